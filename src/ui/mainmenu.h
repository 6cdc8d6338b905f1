#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class QMainWindow;
class QMenu;
class QWidget;

// The main menu of the main window, the right-click menu of the text controls and the
// symbols both offer.
namespace ui {

// One symbol bar: its prompt (symbol and Big5 code), its shortcut (empty: none), the symbol.
struct SymbolBar
{
    QString prompt;
    QString key;
    QString symbol;
};
// The symbol menu of the main menu's Edit pad, in menu order.
QList<SymbolBar> menuSymbols();
// The symbol bars of the right-click menu, in menu order.
QList<SymbolBar> contextSymbols();

// Types text into target as if the user had typed it (its Big5 width and refusal rules
// apply); for a combo box that accepts typing, into its line. False when target is null.
bool typeText(QWidget *target, const QString &text);

// What decides whether a bar is available.
struct MenuSituation
{
    bool toolbar = false;                      // a main toolbar exists
    bool saveEnabled = false;                  // its Save, Print, Delete and Exit buttons
    bool printEnabled = false;
    bool deleteEnabled = false;
    bool exitEnabled = false;
    std::function<bool(const QString &)> windowExists;   // a screen of that name is open
    QString topWindow;                         // name of the active screen; empty: none
};
// The situation of the run now: the main toolbar's buttons, the open screens, the active one.
MenuSituation currentSituation();
// Whether the bar of that object name is available in situation s; unknown bars are.
bool barAvailable(const QString &bar, const MenuSituation &s);

// The commands of parts the menu cannot reach by itself; an empty one does nothing.
struct MainMenuCommands
{
    std::function<void()> sysSet;              // the settings command (right check, then the screen)
    std::function<void()> appUpdate;           // opens the update page
    std::function<void()> about;               // the About box
    std::function<QString()> pdfToolPage;      // configured download page of the PDF converter
    std::function<void(const QString &)> openUrl;   // opens an address in the web browser
};

// Replaces the menu bar of window by the four pads of the main menu and keeps it visible.
// Availability is worked out each time a menu shows and before every shortcut key.
void installMainMenu(QMainWindow &window, const MainMenuCommands &commands);

// The right-click menu of the text controls for control, built but not shown; the caller
// owns it.
QMenu *makeContextMenu(QWidget *control);
// Opens the right-click menu of control at globalPos and returns after a choice or dismissal.
void openTextContextMenu(QWidget *control, const QPoint &globalPos);

} // namespace ui
