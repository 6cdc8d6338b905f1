#pragma once

#include "designer/layoutedit.h"
#include "report/layout.h"

#include <QObject>
#include <QString>

class QUndoStack;

namespace designer {

// The layout being designed, its file, the selection and the undo history. Every edit is
// one command on the undo stack; an edit that would store an expression that does not
// compile is refused and changes nothing.
class DesignDocument final : public QObject
{
    Q_OBJECT
public:
    explicit DesignDocument(QObject *parent = nullptr);
    ~DesignDocument() override;

    // Loads the layout file; the history starts empty. False with *error when it cannot be read.
    [[nodiscard]] bool open(const QString &path, QString *error);
    // Starts on a layout held in memory (no file until saveAs()).
    void setLayout(const report::Layout &l);
    // Writes the layout to its file. The bytes are read back first, so a layout the file
    // format cannot hold is refused instead of written.
    [[nodiscard]] bool save(QString *error);
    // Writes to another file, which becomes the document's file.
    [[nodiscard]] bool saveAs(const QString &path, QString *error);
    // Reads the file again, as one command that undo takes back.
    [[nodiscard]] bool revert(QString *error);
    // True once save() or saveAs() has written a file.
    bool savedOnce() const { return m_savedOnce; }

    const report::Layout &layout() const { return m_layout; }
    QString path() const { return m_path; }
    bool isModified() const;
    QUndoStack *undoStack() const { return m_undo; }

    Grid grid() const { return m_grid; }
    void setGrid(const Grid &g) { m_grid = g; }

    const Selection &selection() const { return m_selection; }
    // Keeps only the refs that name objects; the band of the first becomes the current band.
    void setSelection(const Selection &s);
    void selectAll() { setSelection(allObjects(m_layout)); }
    bool isSelected(const ObjectRef &r) const { return m_selection.contains(r); }
    // The band whose properties are shown and where pasted and new objects go.
    BandKey currentBand() const { return m_band; }
    void setCurrentBand(const BandKey &k);

    // ---- edits (one undo step each; false when refused or when nothing changes) ----
    // Replaces the whole layout; the base of every other edit.
    bool apply(const report::Layout &after, const QString &text, const Selection &selectionAfter,
               int mergeId = -1);
    // Moves the selection by delta; with snap the grabbed object lands on the grid.
    bool moveSelection(QPointF delta, const ObjectRef &anchor, bool snap = true);
    // An arrow key: moves the selection one step (dx, dy in -1, 0, 1), or with resize
    // changes the size of each selected object by one step.
    bool nudge(int dx, int dy, bool resize);
    bool resizeObject(const ObjectRef &r, Handle h, QPointF delta);
    bool setObjectRect(const ObjectRef &r, const QRectF &rect);
    // Adds an object to a band and selects it; returns its ref (index -1 when refused).
    ObjectRef addObject(const BandKey &band, const report::ReportObject &o);
    bool deleteSelection();
    // The internal clipboard holds layout XML, shared by every designer of the program.
    bool copySelection();
    bool cutSelection();
    // Pastes into the current band (or the first band), shifted when it would cover the
    // objects it came from; selects what it pasted.
    bool paste();
    static QByteArray clipboard();
    bool alignSelection(Align a);
    // Replaces an object; expressions are checked first (see checkObject). Setting the
    // title flag takes it from the object that had it.
    [[nodiscard]] bool setObject(const ObjectRef &r, const report::ReportObject &o, Problem *problem = nullptr);
    bool setBandHeight(const BandKey &k, double height, int mergeId = -1);
    [[nodiscard]] bool setBandPrintWhen(const BandKey &k, const QString &printWhen, Problem *problem = nullptr);
    bool setGroup(int group, const QString &expression, bool newPage, bool reprintHeader,
                  Problem *problem = nullptr);
    [[nodiscard]] bool addVariable(const report::Variable &v, Problem *problem = nullptr);
    [[nodiscard]] bool setVariable(int index, const report::Variable &v, Problem *problem = nullptr);
    bool removeVariable(int index);
    [[nodiscard]] bool setPageSetup(const report::PageSetup &p, QString *error = nullptr);
    // The page set-up and the label sheet together, as one step (checkLabelSheet).
    [[nodiscard]] bool setPageSetup(const report::PageSetup &p, const report::LabelSheet &labels,
                                    QString *error = nullptr);
    // Adds an empty band of a type the layout lacks (not a group band); it becomes current.
    bool addBand(report::BandType type, double height = 10);
    // Adds a group, innermost, with empty header and footer bands.
    [[nodiscard]] bool addGroup(const QString &name, const QString &expression, Problem *problem = nullptr);
    // Removes the band, or the whole group of a group band. A group that a variable
    // resets on stays, with *error saying so.
    [[nodiscard]] bool removeBand(const BandKey &k, QString *error = nullptr);

signals:
    void layoutChanged();
    void selectionChanged();
    void pathChanged(const QString &path);

private:
    friend class LayoutCommand;
    void restore(const report::Layout &l, const Selection &s);
    [[nodiscard]] bool writeTo(const QString &path, QString *error);

    report::Layout m_layout;
    report::Layout m_saved;            // what the file holds
    QString m_path;
    Selection m_selection;
    BandKey m_band;
    Grid m_grid;
    QUndoStack *m_undo = nullptr;
    bool m_savedOnce = false;
};

} // namespace designer
