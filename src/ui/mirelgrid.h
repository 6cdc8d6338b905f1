#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

namespace db {
class Table;
}

// The grid of the screens: the columns are defined by the screen, the rows are those of a
// cursor, read when shown. With a layout file name (wp_file) it keeps each user's column
// widths and column order in the program folder.
namespace ui {

// One line of a grid layout file.
struct GridColumnLayout
{
    QString name;      // the column's designed name
    QString caption;   // its header text
    int width = 0;     // pixels
    int position = 0;  // display position, 1 = leftmost
    bool visible = true;
    bool operator==(const GridColumnLayout &) const = default;
};

// The layout file text: per entry name, caption (Big5), width, position and "T"/"F" separated
// by tabs; lines joined by CR LF, none after the last. A width or position that does not fit
// in four characters is written "****".
QByteArray gridLayoutText(const QList<GridColumnLayout> &columns);
// The entries of a layout file text, in file order. A line without five fields, with a blank
// name or with an unreadable width or position is left out; "****" reads as 0.
QList<GridColumnLayout> parseGridLayout(const QByteArray &text);
// The layout file of a grid in the program folder (common::helperAppDir).
QString gridLayoutPath(const QString &wpFile);

class Mirelgrid;

// The rows of the grid's record source, each cell read from the cursor when asked for; the
// cursor's current row stays where it was.
class MirelgridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit MirelgridModel(Mirelgrid *grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    // The record number of row (0 when out of range).
    int recnoAt(int row) const;
    // Collects the visible rows of the record source again.
    void reload();
    // Runs add (which appends one column to the grid) as the insertion of column i.
    template <class F>
    void appendColumn(int i, F add)
    {
        beginInsertColumns({}, i, i);
        add();
        endInsertColumns();
    }

private:
    Mirelgrid *m_grid;
    QList<int> m_recnos;
};

class Mirelgrid : public QTableView
{
    Q_OBJECT
public:
    explicit Mirelgrid(QWidget *parent = nullptr);
    // Writes the layout file when wp_file is set (a failure is logged: the screen is closing).
    ~Mirelgrid() override;

    QString wp_file;               // layout file name in the program folder; empty: no memory
    QString controlsource_backup;  // what save_controlsource stored
    int currentrecno = 0;          // the screen's own slot

    // The table alias the rows come from (the form session's current table when empty).
    QString recordSource() const { return m_recordSource; }
    void setRecordSource(const QString &alias);
    // Adds a column of this designed name, caption, bound field and width; returns its index.
    int addColumn(const QString &name, const QString &caption, const QString &controlSource,
                  int width = 75);
    int columnCountDesigned() const { return int(m_columns.size()); }
    QString columnName(int i) const;
    QString columnCaption(int i) const;
    QString columnSource(int i) const;
    void setColumnCaption(int i, const QString &caption);
    void setColumnSource(int i, const QString &source);
    // The column of this name (case ignored), -1 when none.
    int columnNamed(const QString &name) const;
    // The table the rows come from; null without a form or table.
    db::Table *sourceTable() const;
    // Reads the rows again.
    void requery();

    // The binding backup: record source, a tab, then each column's bound field and a tab.
    void save_controlsource();
    // Binds the grid again from the backup (record source, then the columns in order).
    void restore_controlsource();
    // The part of text before the first sep; text keeps what follows it.
    static QString cutfirst(QString &text, const QString &sep);

    // The layout of the columns as it stands, in column order.
    QList<GridColumnLayout> currentLayout() const;
    // Gives each named column of the entries its width and display position; entries naming
    // no column are skipped. Returns the entries applied.
    int applyLayout(const QList<GridColumnLayout> &entries);
    // Applies the layout file when wp_file is set and the file can be read; returns the lines
    // applied (0 for no file). Runs by itself the first time the grid is shown.
    int restoreLayout();
    // Writes the layout file whole under a temporary name, then over the old one.
    [[nodiscard]] bool saveLayout() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    friend class MirelgridModel;
    struct Column
    {
        QString name;
        QString caption;
        QString source;
    };
    QList<Column> m_columns;
    QString m_recordSource;
    MirelgridModel *m_model;
    bool m_restored = false;
};

} // namespace ui
