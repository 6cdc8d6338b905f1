#pragma once

#include "db/session.h"
#include "frame/closablescreen.h"
#include "ui/geometryfile.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QEventLoop;
class QKeyEvent;
class QMdiSubWindow;
class QScrollArea;

namespace ui {

// The folder of the window-geometry files: the user's own folder (common::helperAppDir()).
QString layoutFolder();

// Twips per pixel (1440 / logical dots per inch) of the screen w stands on, per axis; the
// fallback's coordinate where the screen or its density is unknown.
QPointF twipsPerPixel(const QWidget *w, QPointF fallback);

// Gives a screen's data session the program's run-time settings (rows marked deleted hidden,
// inexact comparison); the engine has no echo, prompts or Esc interruption to switch off.
void applyEnvironment(db::DataSession &session);

// The base form of the data screens, shown in a sub-window of the main window's MDI area.
// Its protocol: the changed flag `updated` drives the toolbar's Save button; closing a changed
// screen asks "是否存檔" (Yes runs FileSave, No FileRevert, Cancel keeps it); a screen that is
// not centred automatically remembers its position (and, when sizable, its size) in the
// geometry file; while loaded its control string switches the main toolbar's buttons, and the
// earlier status comes back when it unloads; a modal screen returns its Tag.
//
// Load runs when the screen is first shown (after the derived screen's constructor, so the
// screen's own settings are in place); unload runs once, when the close request went through
// or, without a question, when the screen is destroyed by code.
class Mirelform : public QWidget, public frame::ClosableScreen
{
    Q_OBJECT
public:
    enum class ScrollBars { None, Horizontal, Vertical, Both };

    // What sets the screens of one class library apart from those of another.
    struct Policy
    {
        bool pageKeys = true;        // PgDn and PgUp scroll a screen with a vertical bar
        bool visibleWidth = true;    // the stored width leaves out an always-shown vertical bar
        bool backupAlways = true;    // the toolbar status is kept whenever the toolbar exists;
                                     // false: only while the toolbar is shown
        bool tagAlways = true;       // a modeless screen hands over its Tag too; false: empty
    };
    const Policy &policy() const { return m_policy; }
    void setPolicy(const Policy &p) { m_policy = p; }

    // name: the screen's name as designed (the geometry record's name, case kept).
    explicit Mirelform(const QString &name, QWidget *parent = nullptr);
    ~Mirelform() override;

    const QString &formName() const { return m_name; }
    db::DataSession &session() { return m_shared ? *m_shared : m_session; }
    // Makes the screen work in other's set of open tables (the opener's, which outlives the
    // screen) instead of its own; its bound controls then read and write there.
    void shareSession(db::DataSession &other) { m_shared = &other; }
    // Where a screen puts its controls. The body lies in a scroll area that shows its bars
    // when the window is smaller than the body needs (always, as set, for scrollBars()).
    QWidget *body() const { return m_body; }
    // The body's designed size (plus a vertical bar that is always shown).
    QSize sizeHint() const override;

    // The changed flag; every assignment sets the main toolbar's Save button to the new value.
    bool updated() const override { return m_updated; }
    void setUpdated(bool changed);
    // Every later assignment of updated goes to target instead (while it exists); this
    // screen's own flag then never changes.
    void forwardUpdated(Mirelform *target) { m_forward = target; }
    // A screen whose controls write straight into their tables: it never counts as changed,
    // leaves the Save button as its control string set it, and closing it asks nothing.
    bool writesThrough() const { return m_writesThrough; }
    void setWritesThrough(bool on);

    QString toolbarcontrolstring = QStringLiteral("|");   // applied at load; "|" holds no letters
    QString ini_file = QStringLiteral("re50.ini");
    int imemode = 0;
    QString activegrid;
    QString activealias;
    int activerecno = 0;
    QPointer<QWidget> mainform;              // the opener, for screens that call back into it

    const QString &toolbarcontrolbackup() const { return m_backup; }
    const QString &Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    // Window settings; change them before the screen is shown.
    bool autoCenter() const { return m_autoCenter; }
    void setAutoCenter(bool on) { m_autoCenter = on; }
    bool sizable() const { return m_sizable; }
    void setSizable(bool on) { m_sizable = on; }
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on);
    // False: the screen's window offers no minimise and maximise buttons.
    bool minMaxButtons() const { return m_minMaxButtons; }
    void setMinMaxButtons(bool on) { m_minMaxButtons = on; }
    // The bars the screen is designed with; None still scrolls when the body does not fit.
    ScrollBars scrollBars() const { return m_scrollBars; }
    void setScrollBars(ScrollBars bars);
    QScrollArea *scrollArea() const { return m_scroll; }

    // Discards the screen's changes; the base only clears updated.
    virtual void FileRevert();
    // Saves the screen's data; the base only clears updated and returns true.
    virtual bool FileSave();
    // The toolbar's Delete and Print act through these. A screen whose delete or print is not
    // there yet says so (the base's message names the screen) instead of doing nothing.
    virtual void DeleteData();
    virtual void Report();

    // Positions the current table of the session on record n and returns the new record number;
    // 0 or a number past the last record puts it at the end (record count + 1). 0 without a table.
    int gorecno(int n);

    // Shows the current values again: every bound control of the screen reads its field.
    virtual void refresh();

    // The close request without closing: no question when unchanged; Yes saves (false when
    // saving failed), No reverts, Cancel gives false.
    bool queryClose() override;

    // Shows the screen as a modal screen in the MDI area: the other screens are disabled (the
    // main menu and toolbar keep working on this one) until it unloads. Returns its Tag.
    QString exec();
    bool isModal() const { return m_modal; }

    bool isLoaded() const { return m_loaded; }
    bool isUnloaded() const { return m_unloaded; }
    // The load steps (session settings, toolbar letters, geometry); runs once. Called at the
    // first show; a host may call it earlier.
    void load();

    // The geometry the record of this screen would hold now: sub-window position, screen
    // size (the visible width when it has a vertical scroll bar).
    WindowGeometry currentGeometry() const;
    // The sub-window holding the screen, or null.
    QMdiSubWindow *subWindow() const;

signals:
    // The screen has unloaded; tag is its result.
    void unloaded(const QString &tag);

protected:
    // A key for the form: PgDn scrolls a scrolling screen down by the whole part of 75 % of its
    // height, PgUp up by as much (never above the top). Screens extend it for their own keys.
    virtual void formKeyPress(QKeyEvent *event);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void unload(const WindowGeometry &geometry);
    void restoreGeometryRecord();
    void saveGeometryRecord(const WindowGeometry &geometry);
    void centreInArea();
    void resizeClient(int width, int height);
    QString geometryPath() const;
    bool hasVerticalBar() const;
    int verticalBarExtent() const;

    QString m_name;
    Policy m_policy;
    db::DataSession m_session;
    db::DataSession *m_shared = nullptr;
    QPointer<Mirelform> m_forward;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_updated = false;
    bool m_writesThrough = false;
    QString m_backup = QStringLiteral("|");
    bool m_backupTaken = false;
    QString m_tag;
    bool m_autoCenter = true;
    bool m_sizable = true;
    bool m_keyPreview = false;
    bool m_minMaxButtons = true;
    ScrollBars m_scrollBars = ScrollBars::None;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_modal = false;
    WindowGeometry m_lastGeometry;   // kept current while shown, for an unload by destruction
    QPointer<QMdiSubWindow> m_sub;
    QEventLoop *m_loop = nullptr;
    std::shared_ptr<QString> m_result;
    const QEvent *m_previewed = nullptr;
};

} // namespace ui
