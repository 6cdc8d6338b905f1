#pragma once

#include "base/result.h"
#include "ui/boundcontrol.h"
#include "ui/mirelform.h"
#include "ui/mirelgrid.h"
#include "ui/mireltextbox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <optional>

// The base classes of the estimating screens. They differ from the application's own classes
// of the same names: screens are not centred, remember their place in qx_se.ini, preview keys,
// hand a Tag over only when modal, and their amount boxes show and switch the amount lock of
// an estimate row of WorkBom.
namespace estimating {

class Mirelform : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit Mirelform(const QString &name, QWidget *parent = nullptr);

    // Twips per pixel of the screen the form stands on (1440 / dots per inch), for converting
    // mouse positions; 15 until measured.
    double ntreefactorx = 15;
    double ntreefactory = 15;
    void measureFactors();

    // The apportioning mode row id takes from above: its own when it is a locked row, else that
    // of the nearest locked ancestor, else the header's. Screens over other cursors override.
    [[nodiscard]] virtual base::Result<int> getdistype(const QString &id);
    // Gives row id and its unlocked folders below the mode (SetDisType).
    [[nodiscard]] virtual base::Status setdistype(const QString &id, int mode);

protected:
    void showEvent(QShowEvent *event) override;
};

// The estimating screens' icon.
QIcon quotationIcon();
// base in the program-wide list font size (OleFontSize), for trees and lists.
QFont estimatingListFont(QFont base);

// The text box of the estimating screens. With lockfield > 0 it shows bit lockfield of the lock
// of its estimate row (row id, or WorkBom's current row when id is empty): yellow when set,
// green when clear; while it has the focus it is the main toolbar's lock field. A change is
// always accepted: form feeds are removed from a text, uservalid runs and the screen counts
// as changed. A number or date its field cannot store is still refused as by every bound box.
class Mireltextbox : public ui::BoundLineEdit
{
    Q_OBJECT
public:
    explicit Mireltextbox(QWidget *parent = nullptr);

    int lockfield = 0;
    QString id;
    db::Value oldvalue;

    std::function<void()> onUservalid;
    std::function<void()> onUsergotfocus;

    // Whether the current value differs from oldvalue (texts without trailing blanks).
    bool changed() const;
    // The change steps; always true.
    bool validate();
    // Shows the field and, with lockfield > 0, the lock colour.
    void refresh() override;
    void paintLock();

    static QColor lockedColour() { return QColor(255, 255, 0); }
    static QColor unlockedColour() { return QColor(0, 255, 0); }

    // Sets (true), clears (false) or toggles (nullopt) the lock bit of the box's row; a row
    // whose amount is then unlocked takes the mode inherited from above. The screen counts as
    // changed. Fails when the screen holds no estimate or the row is missing.
    [[nodiscard]] base::Status setLock(std::optional<bool> setbit);

public slots:
    // The toolbar's lock button: toggles and shows a failure.
    void fieldlock();

protected:
    // A box of a screen that must refuse some changed values (a code in use) answers true;
    // the box keeps the focus and the change steps do not run.
    virtual bool refusesChange() { return false; }
    // The lock the colour shows: that of the box's row of WorkBom; nullopt without an estimate
    // or row. A box showing the header's total reads WorkBase instead.
    virtual std::optional<int> rowLock() const;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

// The combo box of the estimating screens: a changed text loses its form feeds, carriage
// returns and line feeds (nothing else, no trimming), uservalid runs, the screen counts as
// changed. No word lists, no arrow handling.
class Mirelcombobox : public ui::ScreenControl<QComboBox>
{
    Q_OBJECT
public:
    explicit Mirelcombobox(QWidget *parent = nullptr);

    QString id;
    QString oldvalue;   // the text shown when the box got the focus

    std::function<void()> onUservalid;
    std::function<void()> onUsergotfocus;

    // The change steps; true when the text had changed.
    virtual bool validate();

protected:
    bool menuAllowed() const override { return isEditable(); }
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

// The estimate tree: nodes keyed by row id (Qt::UserRole of column 0).
class itemtree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    QString base_id = QStringLiteral("_000000000");

    // Parent steps from node id up to the node base_id (0 for it); -1 when id is not a node
    // below base_id.
    int idlevel(const QString &id) const;
    QTreeWidgetItem *node(const QString &id) const;
};

// The grid of the estimating screens: rows 19 pixels high, no row sizing.
class Mirelgrid : public ui::Mirelgrid
{
    Q_OBJECT
public:
    explicit Mirelgrid(QWidget *parent = nullptr);
    // An empty caption or hide hides the column; otherwise it shows with that caption. A width
    // (at least 0) is given to the column.
    void setcolumnheader(int column, const QString &caption, bool hide = false,
                         std::optional<int> width = std::nullopt);
};

// The price list: seven columns, only the first shown (800 twips wide); the others hold the
// screen's data.
class dpricelist : public ui::ScreenControl<QTreeWidget>
{
    Q_OBJECT
public:
    explicit dpricelist(QWidget *parent = nullptr);
};

// "..." button and the caption label; drops on them go to the screen.
class editbtn : public ui::ScreenControl<QPushButton>
{
    Q_OBJECT
public:
    explicit editbtn(QWidget *parent = nullptr);
};

class editlabel : public ui::ScreenControl<QLabel>
{
    Q_OBJECT
public:
    explicit editlabel(QWidget *parent = nullptr);
};

} // namespace estimating
