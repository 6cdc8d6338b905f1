#pragma once

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QToolBar>

#include <functional>

class QAction;

namespace frame {
class MainWindow;
class ScreenRegistry;
struct Globals;
}

namespace ui {

// The main toolbar "功能圖示": launch buttons and the buttons that act on the active screen.
// Every button carries one letter ("1", "2" launch groups, "D" Delete, "S" Save, "P" Print,
// "X" Exit; Lock none); a button may name a relation window, while a window of that name
// exists the toolbar keeps the button disabled at normal refreshes.
class Mireltoolbar final : public QToolBar
{
    Q_OBJECT
public:
    explicit Mireltoolbar(QWidget *parent = nullptr);
    ~Mireltoolbar() override;

    // Letters of the visible enabled buttons, "|", letters of the visible disabled buttons, in
    // toolbar order. At creation "112222222X|DSP".
    QString controlstatus() const;
    // Shows the buttons whose letter is in letters and hides the others that carry one; "*"
    // shows them all. Buttons without a letter keep their visibility.
    void settoolbar(const QString &letters);
    // Applies a control string (defaultstatus when empty): letters before the first "|"
    // enable, letters after it disable, others are left; in normal mode a button whose relation
    // window exists is disabled. unload mode ignores relation windows. Returns the status
    // before. The rights-dependent buttons are shown or hidden first.
    QString Refresh(const QString &letters = QString(), bool unload = false);

    // The amount box whose lock the Lock button toggles (its slot "fieldlock" is invoked);
    // assigning an object enables the Lock button, assigning none disables it.
    void setLockfield(QObject *field);
    QObject *lockfield() const { return m_lockfield; }
    // Shows the Lock button while the estimate editor runs and hides it afterwards.
    void setEstimateEditorRunning(bool running);

    QString removeid = QStringLiteral(" ");   // scratch slot of the estimating screens
    QString defaultstatus;                   // the status taken at creation

    // The button of that object name (CommandSave, CommandDel, ...), or null.
    QAction *button(const QString &objectName) const;
    QAction *CommandSave() const { return m_save; }
    QAction *CommandDel() const { return m_del; }
    QAction *CommandPrint() const { return m_print; }
    QAction *CommandExit() const { return m_exit; }
    QAction *CommandLock() const { return m_lock; }
    QAction *CommandOpen() const { return m_open; }

    // Tests whether a window of that name exists (default: an open screen of that name).
    void setWindowExists(std::function<bool(const QString &)> test);
    // The silent rights test of the rights-dependent buttons (default: the user's rights).
    void setRightsTest(std::function<bool(int right)> test);

    // What the action buttons run, also for the main menu: FileSave, DeleteData and Report of
    // the active screen, and the exit command. False when there is nothing to act on.
    bool saveActive();
    bool deleteActive();
    bool printActive();
    bool exitCommand();

private:
    struct Button
    {
        QAction *action;
        QChar letter;          // null for a button without a letter
        QString relationForm;  // empty: none
        QList<int> rights;     // shown when one of them is granted; empty: always
    };
    QAction *addButton(const char *objectName, QChar letter, const QString &tip, const QString &status,
                       QList<int> rights = {}, const QString &relationForm = QString());
    void launch(const QString &screen, int checkedRight);
    void applyRights();

    QList<Button> m_buttons;
    QPointer<QObject> m_lockfield;
    std::function<bool(const QString &)> m_windowExists;
    std::function<bool(int)> m_rightsTest;
    QAction *m_open = nullptr;
    QAction *m_del = nullptr;
    QAction *m_save = nullptr;
    QAction *m_print = nullptr;
    QAction *m_lock = nullptr;
    QAction *m_exit = nullptr;
};

// The picture name of the main menu and toolbar (":/menu/" + name + ".svg"); a null icon for
// an unknown name.
QIcon menuPicture(const QString &name);
// Every picture name the main menu and the toolbar use.
QStringList menuPictureNames();

// Sets the program-wide values of the estimating library (its version date, the root id, the
// formula brackets and separators, the apportioning methods); workbom is left empty.
void setEstimatingState(frame::Globals &g);

// Registers the placeholders of the screens the toolbar and the main menu open that are not
// built yet (a screen already registered keeps its entry).
void registerToolbarScreens(frame::ScreenRegistry &registry);

// The main toolbar of the run (frame's program-wide "main"), or null when none exists.
Mireltoolbar *mainToolbar();
// Creates the main toolbar docked at the top of window, makes window the screens' window and
// the toolbar the program-wide main toolbar. The window owns the toolbar.
Mireltoolbar *installMainToolbar(frame::MainWindow &window);

} // namespace ui
