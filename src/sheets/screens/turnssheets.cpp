/*
 * Builds two groups of entry sheets for the test-data screen: turns ratio with winding resistance,
 * and thermal image in a short and a detailed form. Bound controls name their table and field as
 * "alias.field", and the calculations in the editor code work on the session's tables rather than
 * on the widgets. So a handler runs the calculation on the session, reports a failure and then
 * calls ui::refreshControls to show the results. What is not bound (the layout list, customer
 * place, tester, load ratios and pictures) is filled when the screen signals pageActivated, and
 * again by the handlers that change it. registerTurnsSheets hands the screen the factories that
 * make the blocks.
 */
#include "sheets/screens/turnssheets.h"

#include "common/images.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "editor/turnsrules.h"
#include "sheets/turnsthermal.h"
#include "ui/boundcontrols.h"
#include "ui/mirelcheckbox.h"
#include "ui/mirelcombobox.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireloptiongroup.h"
#include "ui/mireltextbox.h"
#include "ui/tcombo.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <tuple>

namespace sheets {

namespace {

using editor::SheetPage;

// The aliases serve two ways: as the first half of a control source such as T_TRX.oil_temp, and as
// the name under which the session hands out the table.
const QString kTrx = QStringLiteral("T_TRX");
const QString kHi = QStringLiteral("T_HI");
const QString kMain = QStringLiteral("T_MAIN");

// Decides how a SheetBox takes the focus and whether it accepts typing. Typed leaves both as the
// base class set them; the other two are enforced in SheetBox::refresh.
enum class Access {
    Typed,        // in the tab order
    OutsideTab,   // editable, reached by the mouse only
    Computed,     // read-only, outside the tab order
};

// A bound text box of a sheet: numbers blank for zero unless told, computed boxes read-only,
// the seconds of the detailed sheet with two digits.
class SheetBox final : public ui::Mireltextbox
{
public:
    SheetBox(const QString &source, QWidget *parent, Access access, bool blankZero)
        : ui::Mireltextbox(parent), m_access(access), m_blankZero(blankZero)
    {
        // The object name is the part after the dot, so T_TRX.tap1_kv gives tap1_kv. Renaming a
        // field therefore also renames the widget for whoever looks it up by name.
        setControlSource(source);
        setObjectName(source.section(QLatin1Char('.'), 1));
    }
    // Set after construction, by timeBoxes, and read at each refresh.
    bool twoDigits = false;

    // The base class refresh runs first because it puts in the plain value; the special formats
    // and the access rules are then laid over its result. Doing it in the other order would let
    // the base text replace the formatted one.
    void refresh() override
    {
        ui::Mireltextbox::refresh();
        // This test stands before the blank-zero one, so 0 seconds go through hiSecondsText and
        // are not blanked. The int conversion drops a fraction: 7.9 is passed on as 7.
        if (isNumeric() && twoDigits)
            setText(hiSecondsText(int(value().toDouble()), true));
        else if (isNumeric() && m_blankZero && value().toDouble() == 0)
            setText(QString());
        // Applied again at each refresh, so a computed box ends up read-only whatever state the
        // base refresh left it in.
        if (m_access == Access::Computed) {
            setReadOnly(true);
            setFocusPolicy(Qt::NoFocus);
        } else if (m_access == Access::OutsideTab && focusPolicy() != Qt::NoFocus) {
            // Reached only when the policy is not NoFocus: a box that was shut off from focus
            // altogether must not become clickable again here.
            setFocusPolicy(Qt::ClickFocus);
        }
    }

private:
    Access m_access;
    bool m_blankZero;
};

// The grade box of a sheet, outside the tab order.
class GradeBox final : public ui::Mireltextbox_gdib
{
public:
    // The grade is still editable after a mouse click. Unlike in SheetBox, the focus policy is set
    // once here and not again at each refresh.
    GradeBox(const QString &source, QWidget *parent) : ui::Mireltextbox_gdib(parent)
    {
        setControlSource(source);
        setObjectName(source.section(QLatin1Char('.'), 1));
        setFocusPolicy(Qt::ClickFocus);
    }
};

// Does nothing for a good status, so a call that returns a Status can be wrapped in it directly.
// It does not stop the caller, which goes on after the message.
void showFailure(const base::Status &st)
{
    if (!st.ok())
        common::Alert(st.error());
}

// True when the alias has a current row and that row belongs to the equipment on the screen. A
// missing table, an empty one or a row with another eq_id all give false.
bool hasDetailRow(editor::edit_data &screen, const QString &alias)
{
    db::Table *t = screen.session().table(alias);
    return t && !t->eof() && t->value(QStringLiteral("eq_id")).toString().trimmed() == screen.eq_id;
}

// Reads the current row without comparing eq_id. A missing table or row gives 0, which the caller
// can't tell from a stored zero.
double detailNumber(editor::edit_data &screen, const QString &alias, const QString &field)
{
    db::Table *t = screen.session().table(alias);
    return t && !t->eof() ? t->value(field).toDouble() : 0;
}

// Same rule as detailNumber, with an empty string for a missing row. Because of the trimming, a
// field holding just blanks also counts as empty.
QString detailText(editor::edit_data &screen, const QString &alias, const QString &field)
{
    db::Table *t = screen.session().table(alias);
    return t && !t->eof() ? t->value(field).toString().trimmed() : QString();
}

// Centred heading for a column; the caller's layout places it, often across several columns.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A fixed-entry list over a text field: the entries shown, the chosen one stored.
ui::Mirelcombobox *fixedList(const QString &source, const QStringList &entries, QWidget *parent)
{
    auto *box = new ui::Mirelcombobox(parent);
    box->addItems(entries);
    // The user can pick an entry but not type one, so a list that should allow no choice needs an
    // empty entry of its own.
    box->setEditable(false);
    box->setControlSource(source);
    box->setObjectName(source.section(QLatin1Char('.'), 1));
    return box;
}

// ---- turns ratio and winding resistance -----------------------------------------------------

class TrxBlock final : public QWidget
{
public:
    TrxBlock(editor::edit_data &screen, QWidget *parent) : QWidget(parent), m_screen(screen)
    {
        setObjectName(QStringLiteral("trx_block"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(nameplate());
        v->addWidget(turns());
        v->addWidget(winding());
        // The layout list is a plain combo box without a control source, so a refresh of the bound
        // controls doesn't reach it. It is brought in line with the table whenever this page comes
        // up.
        connect(&screen, &editor::edit_data::pageActivated, this, [this](SheetPage p) {
            if (p == SheetPage::Trx)
                followCheck();
        });
    }

private:
    // The block is the first parent; adding the box to a layout later moves it under the widget
    // that owns that layout.
    SheetBox *box(const QString &alias, const QString &field, Access access = Access::Typed, bool blankZero = true)
    {
        return new SheetBox(alias + QLatin1Char('.') + field, this, access, blankZero);
    }

    // Lays out label and control pairs, three to a row, with the custom layout choice on the
    // fourth row.
    QWidget *nameplate()
    {
        auto *w = new QWidget(this);
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        int col = 0;
        // Each call uses two columns and moves the shared counter on, so the third pair of a row
        // lands in columns 4 and 5. The counter must be set back to 0 before a new row starts.
        auto add = [&](const QString &label, QWidget *control, int row) {
            g->addWidget(new QLabel(label, w), row, col);
            g->addWidget(control, row, col + 1);
            col += 2;
        };
        // Maker and type come from word lists of their own (mf_tr, type_tr) but are stored in
        // T_MAIN, like the serial number and date beside them. The controls are made editable, so
        // text outside the list can be typed.
        for (const auto &[field, list, label] : {std::tuple{"mf", "mf_tr", "製造廠商"}, std::tuple{"type", "type_tr", "型式"}}) {
            auto *c = static_cast<ui::t_combo *>(
                ui::makeBoundControl(ui::BoundKind::Word, kMain + QLatin1Char('.') + QLatin1String(field), w, QLatin1String(list)));
            c->setEditable(true);
            c->filterword = QString(QChar(48 + 19));
            c->setObjectName(QLatin1String(field));
            add(QString::fromUtf8(label), c, 0);
        }
        add(QStringLiteral("製造編號"), box(kMain, QStringLiteral("mk_no")), 0);
        col = 0;
        add(QStringLiteral("製造日期"), box(kMain, QStringLiteral("mk_ym")), 1);
        add(QStringLiteral("油溫(℃)"), box(kTrx, QStringLiteral("oil_temp")), 1);
        add(QStringLiteral("氮氣壓力"), box(kTrx, QStringLiteral("ni_prs")), 1);
        col = 0;
        add(QStringLiteral("乾燥劑狀況"), box(kTrx, QStringLiteral("x7")), 2);
        add(QStringLiteral("油位指示"), box(kTrx, QStringLiteral("oil")), 2);
        add(QStringLiteral("容量KVA"), box(kTrx, QStringLiteral("tr_kva")), 2);
        m_useCrpt = new ui::b_checkbox(w);
        m_useCrpt->setText(QStringLiteral("使用自訂表格"));
        m_useCrpt->setObjectName(QStringLiteral("use_crpt"));
        m_useCrpt->setControlSource(kMain + QStringLiteral(".use_crpt"));
        m_crptNo = new QComboBox(w);
        m_crptNo->setObjectName(QStringLiteral("crpt_no"));
        // The position in this list is what gets stored, counted from 1, so entries may be added
        // at the end but not reordered. The limit of 6 appears again in followCheck.
        for (int i = 1; i <= 6; ++i)
            m_crptNo->addItem(QStringLiteral("C2-%1").arg(i));
        g->addWidget(m_useCrpt, 3, 0, 1, 2);
        g->addWidget(m_crptNo, 3, 2);
        // The clicked signal comes from the user and not from a refresh that sets the tick. The
        // handler reads use_crpt from the table, so the check box must have stored its new state
        // before this slot runs.
        connect(m_useCrpt, &QCheckBox::clicked, this, [this] { crptClicked(); });
        // The activated signal is not sent by setCurrentIndex, so followCheck can set the list
        // without causing a write. Choosing C2-4 gives index 3 and stores 4.
        connect(m_crptNo, &QComboBox::activated, this, [this](int i) { writeMain(QStringLiteral("crpt_no"), i + 1); });
        return w;
    }

    // One grid holds two tables: rows 0 to 5 for the nominal voltages of the taps and the winding
    // connections, and from row 7 on the measured values with their errors, reference and grade.
    QWidget *turns()
    {
        auto *group = new QGroupBox(QStringLiteral("&1. 匝比檢測"), this);
        auto *g = new QGridLayout(group);
        g->addWidget(caption(QStringLiteral("端    子"), group), 0, 0);
        g->addWidget(caption(QStringLiteral("高 壓 測"), group), 0, 1);
        g->addWidget(caption(QStringLiteral("低 壓 測"), group), 0, 2, 1, 3);
        g->addWidget(caption(QStringLiteral("結   線   方   式"), group), 0, 5, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("一次側"), group), 1, 5);
        g->addWidget(new QLabel(QStringLiteral("二次側"), group), 2, 5);
        const QStringList connections{QString(), QStringLiteral("△"), QStringLiteral("Ｙ")};
        for (const char *field : {"cn_t1", "cn_t2"}) {
            ui::Mirelcombobox *c = fixedList(kTrx + QLatin1Char('.') + QLatin1String(field), connections, group);
            // The connection is common to the whole transformer, so a change works out all five
            // taps again, whereas a tap's own box works out just that tap.
            c->onUservalid = [this] { recalcTaps(); };
            // The fifth character tells the two fields apart: cn_t1 goes to row 1 beside the
            // primary label, cn_t2 to row 2 beside the secondary one.
            g->addWidget(c, field[4] == '1' ? 1 : 2, 6);
        }
        for (int n = 1; n <= 5; ++n) {
            const QString tap = QStringLiteral("tap%1_").arg(n);
            g->addWidget(new QLabel(QStringLiteral("TAP%1").arg(n), group), n, 0);
            auto *kv = new QHBoxLayout;
            // The three nominal values of a tap are made by typedTap, because a change in one of
            // them calls for a new calculation just as a changed reading does.
            kv->addWidget(typedTap(tap + QStringLiteral("kv"), n));
            kv->addWidget(new QLabel(QStringLiteral("KV"), group));
            g->addLayout(kv, n, 1);
            g->addWidget(typedTap(tap + QStringLiteral("v"), n), n, 2);
            g->addWidget(new QLabel(QStringLiteral("~"), group), n, 3);
            auto *v2 = new QHBoxLayout;
            v2->addWidget(typedTap(tap + QStringLiteral("v2"), n));
            v2->addWidget(new QLabel(QStringLiteral("V"), group));
            g->addLayout(v2, n, 4);
        }
        // First row of the lower table. It takes two heading rows, so the taps fill rows 9 to 13
        // and the remark goes to row 14 (top + 7); another tap would need the remark moved down.
        const int top = 7;
        g->addWidget(caption(QStringLiteral("對稱測試接線方式"), group), top, 0);
        for (int c = 1; c <= 3; ++c)
            g->addWidget(box(kTrx, QStringLiteral("bt_cn%1").arg(c)), top, c);
        g->addWidget(caption(QStringLiteral("測  試  值"), group), top + 1, 1, 1, 3);
        g->addWidget(caption(QStringLiteral("誤  差 (%)"), group), top + 1, 4, 1, 3);
        g->addWidget(caption(QStringLiteral("參 考 值"), group), top + 1, 7);
        g->addWidget(caption(QStringLiteral("評判"), group), top + 1, 8);
        for (int n = 1; n <= 5; ++n) {
            const QString tap = QStringLiteral("tap%1_").arg(n);
            const int row = top + 1 + n;
            g->addWidget(new QLabel(QStringLiteral("TAP%1").arg(n), group), row, 0);
            for (int c = 1; c <= 3; ++c) {
                const bool zeros = n >= 3 && c == 2;   // the second column of taps 3 to 5 shows zeros
                // The blank-zero flag is the opposite of zeros. The error box beside the reading
                // gets the same flag, so the two show a zero in the same way.
                SheetBox *t = typedTap(tap + QStringLiteral("t%1").arg(c), n, !zeros);
                g->addWidget(t, row, c);
                // The errors sit three columns to the right of their readings: t1 in column 1 has
                // i1 in column 4. They are computed boxes and change through calc_trx, not by
                // typing.
                g->addWidget(box(kTrx, tap + QStringLiteral("i%1").arg(c), Access::Computed, !zeros), row, 3 + c);
            }
            g->addWidget(box(kTrx, tap + QStringLiteral("rv"), Access::Computed), row, 7);
            // Taps 1 and 2 get the grade box; for taps 3 to 5 the same field is an ordinary text
            // box, still outside the tab order.
            if (n <= 2)
                g->addWidget(new GradeBox(kTrx + QLatin1Char('.') + tap + QLatin1Char('s'), group), row, 8);
            else
                g->addWidget(box(kTrx, tap + QLatin1Char('s'), Access::OutsideTab), row, 8);
        }
        g->addWidget(new QLabel(QStringLiteral("備註"), group), top + 7, 0);
        auto *remark = static_cast<ui::Mireleditbox *>(ui::makeBoundControl(ui::BoundKind::Memo, kTrx + QStringLiteral(".tap_rmk"), group));
        remark->setObjectName(QStringLiteral("tap_rmk"));
        remark->setFocusPolicy(Qt::ClickFocus);
        remark->setMaximumHeight(48);
        // textChanged is also sent when the program fills the memo. The focus test keeps loading a
        // record from marking the case as changed.
        connect(remark, &QPlainTextEdit::textChanged, this, [this, remark] {
            if (remark->hasFocus())
                m_screen.setUpdated(true);
        });
        g->addWidget(remark, top + 7, 1, 1, 8);
        return group;
    }

    // A reading or nominal value whose entry starts the calculation of its tap. The whole block is
    // refreshed afterwards, since errors, reference and grade stand in other boxes.
    SheetBox *typedTap(const QString &field, int tap, bool blankZero = true)
    {
        SheetBox *b = box(kTrx, field, Access::Typed, blankZero);
        b->onUservalid = [this, tap] {
            // A failed calculation is reported, but the handler still refreshes and returns true,
            // so the typed value is not turned down because of it.
            showFailure(editor::calc_trx(m_screen.session(), QString::number(tap)));
            ui::refreshControls(this);
            return true;
        };
        return b;
    }

    // Each row compares three resistances of one phase pair, and the field in the first column
    // also names the row's grade and remark: h1_h2 leads to h1_h2_s and h1_h2_r.
    QWidget *winding()
    {
        auto *group = new QGroupBox(QStringLiteral("&2. 線圈電阻檢測"), this);
        auto *g = new QGridLayout(group);
        g->addWidget(caption(QStringLiteral("高 壓 一 次 側"), group), 0, 0, 1, 3);
        g->addWidget(caption(QStringLiteral("低   壓   二   次   側"), group), 0, 3, 1, 6);
        g->addWidget(caption(QStringLiteral("評判"), group), 0, 9);
        g->addWidget(caption(QStringLiteral("備  註"), group), 0, 10);
        const char *rows[3][3] = {{"h1_h2", "x1_x2", "x0_x1"}, {"h2_h3", "x2_x3", "x0_x2"}, {"h3_h1", "x3_x1", "x0_x3"}};
        for (int r = 0; r < 3; ++r) {
            const QString grade = QLatin1String(rows[r][0]) + QStringLiteral("_s");
            for (int c = 0; c < 3; ++c) {
                const QString field = QLatin1String(rows[r][c]);
                // A value takes three columns: label, number, unit. For x0_x1 (c = 2) these are
                // columns 6, 7 and 8, which leaves 9 for the grade and 10 for the remark. The
                // label is made from the field name, here X0-X1.
                g->addWidget(new QLabel(field.toUpper().replace(QLatin1Char('_'), QLatin1Char('-')), group), r + 1, c * 3);
                SheetBox *value = box(kTrx, field);
                // The array is captured by value because the handler runs long after this function
                // has returned. What is copied are pointers to string literals, which stay valid.
                value->onUservalid = [this, r, rows, grade] {
                    // Whichever of the three boxes was changed, all three values of the row are
                    // read from the table, so the new entry must be stored there before this
                    // handler runs.
                    showFailure(editor::calc_trx2(m_screen.session(), detailNumber(m_screen, kTrx, QLatin1String(rows[r][0])),
                                                  detailNumber(m_screen, kTrx, QLatin1String(rows[r][1])),
                                                  detailNumber(m_screen, kTrx, QLatin1String(rows[r][2])), grade));
                    ui::refreshControls(this);
                    return true;
                };
                g->addWidget(value, r + 1, c * 3 + 1);
                SheetBox *unit = box(kTrx, field + QStringLiteral("_u"));
                unit->setMaximumWidth(50);
                g->addWidget(unit, r + 1, c * 3 + 2);
            }
            g->addWidget(new GradeBox(kTrx + QLatin1Char('.') + grade, group), r + 1, 9);
            g->addWidget(box(kTrx, QLatin1String(rows[r][0]) + QStringLiteral("_r"), Access::OutsideTab), r + 1, 10);
        }
        return group;
    }

    // Writes one number into the current T_MAIN row and marks the screen as changed, but only if
    // the write succeeded. Without a row it returns silently.
    void writeMain(const QString &field, int value)
    {
        db::Table *m = m_screen.session().table(kMain);
        if (!m || m->eof())
            return;
        if (!m->setValue(field, value)) {
            common::Alert(m->lastError());
            return;
        }
        m_screen.setUpdated(true);
    }

    // Runs on ticking and on unticking. A row that has no layout yet (0) is given the first one,
    // so the list has something to show; a layout chosen earlier is kept.
    void crptClicked()
    {
        db::Table *m = m_screen.session().table(kMain);
        if (m && !m->eof() && int(m->value(QStringLiteral("crpt_no")).toDouble()) == 0)
            writeMain(QStringLiteral("crpt_no"), 1);
        // Comes after the write, because followCheck takes both the position and the enabled state
        // from the table.
        followCheck();
    }

    // The layout list shows the stored position and is enabled exactly while the box is ticked.
    void followCheck()
    {
        db::Table *m = m_screen.session().table(kMain);
        const int no = m && !m->eof() ? int(m->value(QStringLiteral("crpt_no")).toDouble()) : 0;
        // A stored 1 to 6 becomes index 0 to 5. Anything else, such as 0 for a row never set,
        // gives -1, which shows the list with no choice.
        m_crptNo->setCurrentIndex(no >= 1 && no <= 6 ? no - 1 : -1);
        m_crptNo->setEnabled(m && !m->eof() && m->value(QStringLiteral("use_crpt")).toDouble() != 0);
    }

    // Stops at the first tap that fails, so one cause doesn't bring up five messages. The refresh
    // runs in any case and shows the taps worked out before it.
    void recalcTaps()
    {
        for (int n = 1; n <= 5; ++n)
            if (const base::Status st = editor::calc_trx(m_screen.session(), QString::number(n)); !st.ok()) {
                common::Alert(st.error());
                break;
            }
        ui::refreshControls(this);
    }

    // Held by reference and used in the handlers, so the screen has to outlive the block.
    editor::edit_data &m_screen;
    ui::b_checkbox *m_useCrpt = nullptr;
    QComboBox *m_crptNo = nullptr;
};

// ---- thermal image --------------------------------------------------------------------------

// One of the two pictures of a thermal item, with its fields.
struct HiPicture
{
    // Selects the slot in m_shown and m_buttons (0 for thermal, 1 for visible) and the kinds of
    // file copy asked for through hiPictureKinds.
    bool thermal;
    // This and the next two are T_HI field names: the picture's content, the path it was chosen
    // from, and the list of boxes drawn on it.
    const char *bytes;
    const char *source;
    const char *boxes;
};
// The button handlers keep pointers to these two constants, which is sound because they live as
// long as the program.
const HiPicture kThermal{true, "img_h", "img_h_src", "img_h_box"};
const HiPicture kVisible{false, "img", "img_src", "img_box"};

// One class serves both inner pages: 2 has the detailed sheet, 1 the short one, and the lower part
// is shared. The place box and the ratio boxes are made for the detailed sheet alone, so code that
// both pages run must test those pointers.
class HiBlock final : public QWidget
{
public:
    HiBlock(editor::edit_data &screen, int inner, QWidget *parent) : QWidget(parent), m_screen(screen), m_inner(inner)
    {
        setObjectName(QStringLiteral("hi_block_%1").arg(inner));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(inner == 2 ? detailed() : shortSheet());
        v->addWidget(common());
        // Both blocks listen to the same signal. The test for the active inner page keeps the
        // other block from loading the pictures too and repeating the same failure message.
        connect(&screen, &editor::edit_data::pageActivated, this, [this](SheetPage p) {
            if (p == SheetPage::Hi && m_screen.activeInner() == m_inner)
                refreshPage();
        });
    }

private:
    // The T_HI counterpart of TrxBlock::box, which also passes on the green_field setting.
    SheetBox *box(const QString &field, bool green, Access access = Access::Typed, bool blankZero = true)
    {
        auto *b = new SheetBox(kHi + QLatin1Char('.') + field, this, access, blankZero);
        b->green_field = green;
        return b;
    }

    QWidget *timeBoxes(bool detailed)
    {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        // Zeros are not blanked here, since 0 is a valid part of a time and a blank would read as
        // not entered.
        SheetBox *minutes = box(QStringLiteral("time_min"), true, Access::Typed, false);
        SheetBox *seconds = box(QStringLiteral("time_sec"), true, Access::Typed, false);
        seconds->twoDigits = detailed;
        h->addWidget(minutes);
        h->addWidget(new QLabel(QStringLiteral(":"), w));
        h->addWidget(seconds);
        return w;
    }

    // Places the fields three to a row from a table, so a new field needs just one more entry and
    // the time moves along by itself.
    QWidget *shortSheet()
    {
        auto *w = new QWidget(this);
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        const struct { const char *field; const char *label; bool green; } boxes[] = {
            {"temp", "檢測溫度(℃)", true}, {"distance", "檢測距離", false}, {"eqs", "設備名稱", true},
            {"location_x", "異常位置", true}, {"area", "區域", true},      {"temp_x", "異常溫度(℃)", true},
            {"remark", "備註", true},
        };
        int at = 0;
        for (const auto &b : boxes) {
            // Field number at goes to row at / 3 and to columns (at % 3) * 2 and the one after it.
            // location_x is number 3 and starts row 1; the time follows as number 7 in row 2,
            // columns 2 and 3.
            g->addWidget(new QLabel(QString::fromUtf8(b.label), w), at / 3, (at % 3) * 2);
            g->addWidget(box(QLatin1String(b.field), b.green), at / 3, (at % 3) * 2 + 1);
            ++at;
        }
        g->addWidget(new QLabel(QStringLiteral("時間"), w), at / 3, (at % 3) * 2);
        g->addWidget(timeBoxes(false), at / 3, (at % 3) * 2 + 1);
        return w;
    }

    // Builds the upper part of inner page 2: form numbers and previous date, customer place,
    // equipment and time, then voltage and protection rating above the analysis table.
    QWidget *detailed()
    {
        auto *w = new QWidget(this);
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(new QLabel(QStringLiteral("表格編號"), w), 0, 0);
        g->addWidget(lineBox(QStringLiteral("form_no"), true), 0, 1);
        g->addWidget(new QLabel(QStringLiteral("上次檢驗日期編號"), w), 0, 2);
        auto *prev = new QHBoxLayout;
        auto *date = static_cast<ui::Mireldatex *>(ui::makeBoundControl(ui::BoundKind::Date, kHi + QStringLiteral(".date_p"), w));
        date->setObjectName(QStringLiteral("date_p"));
        // Does the same as lineBox for the date, and has to be written out because the date
        // control comes from makeBoundControl. The case editor may be absent, hence the test.
        date->onUservalid = [this] {
            if (m_screen.caseEditor())
                m_screen.caseEditor()->set_lv_item_selected();
        };
        prev->addWidget(date);
        prev->addWidget(lineBox(QStringLiteral("form_no_p"), true));
        g->addLayout(prev, 0, 3);
        auto *customer = new QLabel(QStringLiteral("客戶(&C)"), w);
        // Not bound: refreshPage fills it from the customer table, and it stays read-only here.
        m_place = new QLineEdit(w);
        m_place->setObjectName(QStringLiteral("place"));
        m_place->setReadOnly(true);
        // The buddy makes the &C in the label work as a shortcut that moves the focus to the place
        // box.
        customer->setBuddy(m_place);
        g->addWidget(customer, 1, 0);
        g->addWidget(m_place, 1, 1, 1, 2);
        ui::Mirelcombobox *io = fixedList(kHi + QStringLiteral(".detect_io"), {QString(), QStringLiteral("屋內"), QStringLiteral("屋外")}, w);
        io->green_field = true;
        g->addWidget(io, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("設備名稱"), w), 2, 0);
        g->addWidget(box(QStringLiteral("eqs"), true), 2, 1);
        g->addWidget(new QLabel(QStringLiteral("時間"), w), 2, 2);
        auto *time = new QHBoxLayout;
        time->addWidget(timeBoxes(true));
        auto *ampm = new ui::Mireloptiongroup(w, {QStringLiteral("AM"), QStringLiteral("PM")});
        ampm->setObjectName(QStringLiteral("am_pm"));
        ampm->setControlSource(kHi + QStringLiteral(".am_pm"));
        ampm->green_field = true;
        // The option group's changes are reported to the screen here, so that a switch between AM
        // and PM marks the case as changed.
        connect(ampm, &ui::Mireloptiongroup::interactiveChange, this, [this] { m_screen.setUpdated(true); });
        time->addWidget(ampm);
        g->addLayout(time, 2, 3);
        g->addWidget(new QLabel(QStringLiteral("線路電壓(V)"), w), 3, 0);
        g->addWidget(box(QStringLiteral("voltage"), true), 3, 1);
        g->addWidget(new QLabel(QStringLiteral("保護開關(A)"), w), 3, 2);
        SheetBox *at = box(QStringLiteral("at"), true);
        // The rating enters the load ratio of all four phases, so each of them is shown again.
        at->onUservalid = [this] {
            showRatios();
            return true;
        };
        g->addWidget(at, 3, 3);
        g->addWidget(analysis(w), 4, 0, 1, 4);
        return w;
    }

    // A box whose entry must also be passed on to the case editor through set_lv_item_selected;
    // used for both form numbers.
    SheetBox *lineBox(const QString &field, bool green)
    {
        SheetBox *b = box(field, green);
        b->onUservalid = [this] {
            if (m_screen.caseEditor())
                m_screen.caseEditor()->set_lv_item_selected();
            return true;
        };
        return b;
    }

    // A table with one column for each of the phases a, b, c and n and one row for each quantity.
    // The ratio row is worked out for display; the other rows are bound to T_HI.
    QWidget *analysis(QWidget *parent)
    {
        auto *group = new QGroupBox(QStringLiteral("檢測分析"), parent);
        auto *g = new QGridLayout(group);
        const char *phases[] = {"a", "b", "c", "n"};
        for (int c = 0; c < 4; ++c)
            g->addWidget(caption(QStringLiteral("%1相").arg(QChar(phases[c][0]).toUpper()), group), 0, c + 1);
        const QStringList rows{QStringLiteral("負載分佈狀況(A)"), QStringLiteral("線徑(mm²)"), QStringLiteral("所測溫度(℃)"),
                               QStringLiteral("檢測部位"), QStringLiteral("負載比例%"), QStringLiteral("物體放射率")};
        for (int r = 0; r < rows.size(); ++r)
            g->addWidget(new QLabel(rows.at(r), group), r + 1, 0);
        for (int c = 0; c < 4; ++c) {
            // The phase letter ends each field name, but not in one style: lds_a, temp_a and
            // obj_fr_a have an underscore, wire_sizea and test_parta have none.
            const QString p = QLatin1String(phases[c]);
            SheetBox *load = box(QStringLiteral("lds_") + p, true);
            // A load affects the ratio of its own phase and nothing else, so the judgement is not
            // run again here.
            load->onUservalid = [this, c] {
                showRatio(c);
                return true;
            };
            g->addWidget(load, 1, c + 1);
            g->addWidget(box(QStringLiteral("wire_size") + p, true), 2, c + 1);
            SheetBox *temp = box(QStringLiteral("temp_") + p, true);
            // The temperature of any phase can change the judgement, so all four boxes run it.
            temp->onUservalid = [this] {
                judge();
                return true;
            };
            g->addWidget(temp, 3, c + 1);
            auto *part = static_cast<ui::t_combo *>(
                ui::makeBoundControl(ui::BoundKind::Word, kHi + QStringLiteral(".test_part") + p, group, QStringLiteral("hi_test_part")));
            part->setObjectName(QStringLiteral("test_part") + p);
            part->setEditable(true);
            // Of the four test parts only that of phase a starts the judgement; the others are
            // merely stored.
            if (c == 0)
                part->onUservalid = [this] { judge(); };
            g->addWidget(part, 4, c + 1);
            // A plain read-only line without a control source. A refresh of the bound controls
            // does not fill it; showRatio does.
            auto *ratio = new QLineEdit(group);
            ratio->setObjectName(QStringLiteral("ratio_") + p);
            ratio->setReadOnly(true);
            ratio->setFocusPolicy(Qt::NoFocus);
            ratio->setAlignment(Qt::AlignRight);
            m_ratios[c] = ratio;
            g->addWidget(ratio, 5, c + 1);
            SheetBox *fr = box(QStringLiteral("obj_fr_") + p, true);
            // The mask takes one digit, the point and two digits, as in 0.95, so a value of 10 or
            // more can't be typed.
            fr->setInputMask(QStringLiteral("9.99"));
            g->addWidget(fr, 6, c + 1);
        }
        return group;
    }

    // Builds the part that both inner pages share: texts, accompanying person, result, tester and
    // the two pictures with their buttons.
    QWidget *common()
    {
        auto *w = new QWidget(this);
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        auto memo = [&](const QString &field, const QString &label, int row) {
            auto *e = static_cast<ui::Mireleditbox *>(ui::makeBoundControl(ui::BoundKind::Memo, kHi + QLatin1Char('.') + field, w));
            e->setObjectName(field);
            e->setMaximumHeight(54);
            // As with the remark of the turns sheet, only a change made while the memo has the
            // focus counts as typing.
            connect(e, &QPlainTextEdit::textChanged, this, [this, e] {
                if (e->hasFocus())
                    m_screen.setUpdated(true);
            });
            auto *l = new QLabel(label, w);
            l->setObjectName(QStringLiteral("lbl_") + field);
            g->addWidget(l, row, 0);
            g->addWidget(e, row, 1, 1, 3);
            // Returns the memo and its label together, so that the caller can hide both or make
            // the text read-only.
            return std::pair{e, l};
        };
        auto [analysisText, analysisLabel] = memo(QStringLiteral("desc_img_a"), QStringLiteral("影像分析說明"), 0);
        analysisText->setReadOnly(true);
        analysisText->setFocusPolicy(Qt::NoFocus);
        // The read-only analysis text belongs to the detailed sheet. It is made on both pages and
        // hidden with its label on the short one.
        analysisText->setVisible(m_inner == 2);
        analysisLabel->setVisible(m_inner == 2);
        // On the detailed sheet the caption already stands beside the read-only text above, so
        // this memo has an empty label there; on the short sheet it carries the caption itself.
        memo(QStringLiteral("desc_img"), m_inner == 2 ? QString() : QStringLiteral("影像分析說明"), 1);
        memo(QStringLiteral("suggest"), QStringLiteral("參考建議說明"), 2);
        auto *co = static_cast<ui::t_combo *>(
            ui::makeBoundControl(ui::BoundKind::Word, kHi + QStringLiteral(".co_worker"), w, QStringLiteral("hi_co_worker")));
        co->setObjectName(QStringLiteral("co_worker"));
        co->setEditable(true);
        g->addWidget(new QLabel(QStringLiteral("會同人員"), w), 3, 0);
        g->addWidget(co, 3, 1);
        auto *result = new GradeBox(kHi + QStringLiteral(".result"), w);
        result->green_field = true;
        g->addWidget(new QLabel(QStringLiteral("評判"), w), 3, 2);
        g->addWidget(result, 3, 3);
        // Shown for information and filled by refreshPage from the projects table; it can't be
        // changed here.
        m_tester = new QLineEdit(w);
        m_tester->setObjectName(QStringLiteral("tester"));
        m_tester->setReadOnly(true);
        m_tester->setFocusPolicy(Qt::NoFocus);
        g->addWidget(new QLabel(QStringLiteral("檢測人員"), w), 4, 0);
        g->addWidget(m_tester, 4, 1);
        auto *pictures = new QHBoxLayout;
        for (const HiPicture *pic : {&kThermal, &kVisible}) {
            auto *col = new QVBoxLayout;
            auto *shown = new QLabel(w);
            shown->setObjectName(QLatin1String(pic->thermal ? "picture_h" : "picture"));
            shown->setFixedSize(256, 192);
            shown->setAlignment(Qt::AlignCenter);
            m_shown[pic->thermal ? 0 : 1] = shown;
            // The frame has a fixed size and stays visible, so the buttons below keep their place
            // when showPicture hides the label inside it.
            auto *frame = new QWidget(w);
            frame->setFixedSize(258, 194);
            shown->setParent(frame);
            col->addWidget(frame);
            col->addWidget(new QLabel(QStringLiteral("建議解析度為640x480"), w));
            const int base = pic->thermal ? 0 : 1;
            QPushButton *choose = button(pic->thermal ? QStringLiteral("&1 選取 紅外線熱影像分析圖") : QStringLiteral("&2 選取 可見光位置參考圖"));
            QPushButton *clear = button(pic->thermal ? QStringLiteral("&3 清除") : QStringLiteral("&5 清除"));
            QPushButton *draw = button(pic->thermal ? QStringLiteral("&4 繪製方框") : QStringLiteral("&6 繪製方框"));
            choose->setObjectName(QStringLiteral("btn_choose_%1").arg(base));
            clear->setObjectName(QStringLiteral("btn_clear_%1").arg(base));
            draw->setObjectName(QStringLiteral("btn_boxes_%1").arg(base));
            // The handlers capture the pointer by value, not the loop variable by reference, which
            // would be gone by the time a button is clicked.
            connect(choose, &QPushButton::clicked, this, [this, pic] { choosePicture(*pic); });
            connect(clear, &QPushButton::clicked, this, [this, pic] { clearPicture(*pic); });
            connect(draw, &QPushButton::clicked, this, [this, pic] { drawBoxes(*pic); });
            // enableButtons relies on this order: choose at 0, clear at 1, draw at 2.
            m_buttons[base] = {choose, clear, draw};
            col->addWidget(choose);
            auto *h = new QHBoxLayout;
            h->addWidget(clear);
            h->addWidget(draw);
            col->addLayout(h);
            pictures->addLayout(col);
        }
        g->addLayout(pictures, 5, 0, 1, 4);
        return w;
    }

    // The button takes no focus, so a click leaves it in the field the user was in. The shortcuts
    // in the button texts still work.
    QPushButton *button(const QString &text)
    {
        auto *b = new QPushButton(text, this);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    }

    // Names the picture copies of this equipment within its project. Making and removing copies
    // must use the same key, or old copies would be left behind. Without a case editor it is the
    // equipment number alone.
    QString key() const
    {
        const QString prj = m_screen.caseEditor() ? m_screen.caseEditor()->prj_id.trimmed() : QString();
        return prj + m_screen.eq_id.trimmed();
    }

    QByteArray pictureBytes(const HiPicture &pic) const
    {
        db::Table *t = m_screen.session().table(kHi);
        return t && !t->eof() ? t->value(QLatin1String(pic.bytes)).toBinary() : QByteArray();
    }

    // Fills everything on the page that is not bound to a field. It runs when the page comes up
    // and after a picture was chosen or cleared.
    void refreshPage()
    {
        m_inRefresh = true;
        // The place box is null on the short sheet.
        if (m_place) {
            db::Table *c = m_screen.session().table(QStringLiteral("customer"));
            // The column is looked up first because the customer table may come without a place
            // field; the box is then left empty, as it is when there is no customer row.
            m_place->setText(c && !c->eof() && c->fieldIndex(QStringLiteral("place")) >= 0 ? c->value(QStringLiteral("place")).toString().trimmed() : QString());
        }
        db::Table *projects = m_screen.session().table(QStringLiteral("projects"));
        m_tester->setText(projects && !projects->eof() ? projects->value(QStringLiteral("tester")).toString().trimmed() : QString());
        showPicture(kThermal);
        showPicture(kVisible);
        enableButtons();
        showRatios();
        m_inRefresh = false;
    }

    // Shows one picture with its boxes. An item without a picture is a normal case and leaves the
    // frame empty without a message; a picture that can't be produced or loaded is reported.
    void showPicture(const HiPicture &pic)
    {
        QLabel *shown = m_shown[pic.thermal ? 0 : 1];
        // Cleared and hidden before any test, so that each early return leaves an empty frame and
        // not the picture of the previous item.
        shown->clear();
        shown->hide();
        const QString source = detailText(m_screen, kHi, QLatin1String(pic.source));
        if (!hasDetailRow(m_screen, kHi) || source.isEmpty())
            return;
        const base::Result<QString> path = common::SetHiImg(key(), QLatin1String(hiPictureKinds(pic.thermal).shown), source,
                                                            pictureBytes(pic), detailText(m_screen, kHi, QLatin1String(pic.boxes)));
        QPixmap pixmap;
        // A failed status, a path that is no file and a file that won't load all leave the pixmap
        // null, so the single test below covers the three cases.
        if (path.ok() && QFileInfo(path.value()).isFile())
            pixmap.load(path.value());
        if (pixmap.isNull()) {
            common::Alert(hiPictureFailure(m_screen.eq_id, detailText(m_screen, kHi, QStringLiteral("eqs")), source));
            return;
        }
        // Keeps the proportions: 640x480 fits the label exactly as 256x192, while 1000x500 becomes
        // 256x128 and is centred with free space above and below.
        shown->setPixmap(pixmap.scaled(shown->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        shown->setProperty("shownFile", path.value());
        shown->show();
    }

    // Choosing needs just a row for this equipment; clearing and drawing also need a picture,
    // which is judged by its stored path and not by its bytes.
    void enableButtons()
    {
        const bool row = hasDetailRow(m_screen, kHi);
        for (const HiPicture *pic : {&kThermal, &kVisible}) {
            const auto &b = m_buttons[pic->thermal ? 0 : 1];
            const bool present = row && !detailText(m_screen, kHi, QLatin1String(pic->source)).isEmpty();
            b[0]->setEnabled(row);
            b[1]->setEnabled(present);
            b[2]->setEnabled(present);
        }
    }

    // Hands the protection rating and the phase's load to hiLoadRatio. The index follows the order
    // a, b, c, n used in analysis.
    void showRatio(int phase)
    {
        const char *fields[] = {"lds_a", "lds_b", "lds_c", "lds_n"};
        // On the short sheet these pointers are null and nothing is done, so refreshPage can call
        // showRatios for either page.
        if (m_ratios[phase])
            m_ratios[phase]->setText(hiLoadRatio(detailNumber(m_screen, kHi, QStringLiteral("at")),
                                                 detailNumber(m_screen, kHi, QLatin1String(fields[phase]))));
    }

    void showRatios()
    {
        for (int c = 0; c < 4; ++c)
            showRatio(c);
    }

    // set_hi_desc_img works on the session's tables, so the controls must be refreshed afterwards
    // to show what it wrote.
    void judge()
    {
        showFailure(editor::set_hi_desc_img(m_screen.session()));
        ui::refreshControls(this);
    }

    // Writes several T_HI fields in one call, so a path and its bytes go in together, and marks
    // the screen as changed on success. It shows no message and redraws nothing; both are left to
    // the caller.
    [[nodiscard]] base::Status writeHi(const QList<std::pair<QString, db::Value>> &values)
    {
        db::Table *t = m_screen.session().table(kHi);
        if (!t || t->eof())
            return base::fail(QStringLiteral("找不到熱影像資料"));
        if (!t->setValues(values))
            return base::fail(t->lastError());
        m_screen.setUpdated(true);
        return base::ok();
    }

    // Replaces one picture with a file the user picks. The box list is not touched here, unlike in
    // clearPicture.
    void choosePicture(const HiPicture &pic)
    {
        if (!hasDetailRow(m_screen, kHi))
            return;
        common::FileChoice choice;
        choice.caption = pic.thermal ? QStringLiteral("選取 紅外線熱影像分析圖") : QStringLiteral("選取 可見光位置參考圖");
        choice.filter = QStringLiteral("JPG 圖檔 (*.jpg *.jpeg)");
        const QString path = common::chooseFile(choice);
        // An empty path means the user cancelled the file dialog; nothing has been changed up to
        // this point.
        if (path.isEmpty())
            return;
        // The new file is read before anything is removed, so an unreadable file leaves the old
        // picture and its copies as they were.
        const base::Result<QByteArray> data = readPictureFile(path);
        if (!data.ok()) {
            common::Alert(hiPictureFailure(m_screen.eq_id, detailText(m_screen, kHi, QStringLiteral("eqs")), path));
            return;
        }
        // The copies are found through the old path, so this must run before writeHi overwrites
        // it. A failure is shown but does not prevent the new picture from being stored.
        showFailure(removeHiCopies(key(), pic.thermal, detailText(m_screen, kHi, QLatin1String(pic.source))));
        if (const base::Status st = writeHi({{QLatin1String(pic.source), path}, {QLatin1String(pic.bytes), db::Value::binary(data.value())}});
            !st.ok()) {
            common::Alert(st.error());
            return;
        }
        refreshPage();
    }

    // Empties path, bytes and boxes together, so no boxes remain from a picture that is gone. The
    // copies are removed first, while the old path can still be read.
    void clearPicture(const HiPicture &pic)
    {
        if (!hasDetailRow(m_screen, kHi))
            return;
        showFailure(removeHiCopies(key(), pic.thermal, detailText(m_screen, kHi, QLatin1String(pic.source))));
        showFailure(writeHi({{QLatin1String(pic.source), QString()},
                             {QLatin1String(pic.bytes), db::Value::binary(QByteArray())},
                             {QLatin1String(pic.boxes), QString()}}));
        // Runs even if the write failed, so the page shows what the row really holds.
        refreshPage();
    }

    // Lets the user draw boxes on one picture in the edit_pic screen and stores the list it
    // returns. The picture itself is not altered.
    void drawBoxes(const HiPicture &pic)
    {
        const QString source = detailText(m_screen, kHi, QLatin1String(pic.source));
        if (!hasDetailRow(m_screen, kHi) || source.isEmpty())
            return;
        // The empty last argument asks for a copy without boxes. The box editor gets the stored
        // list separately, so boxes already burnt into the picture would appear twice.
        const base::Result<QString> plain =
            common::SetHiImg(key(), QLatin1String(hiPictureKinds(pic.thermal).plain), source, pictureBytes(pic), QString());
        if (!plain.ok() || plain.value().isEmpty()) {
            common::Alert(hiPictureFailure(m_screen.eq_id, detailText(m_screen, kHi, QStringLiteral("eqs")), source));
            return;
        }
        const std::optional<QString> reply = m_screen.screenOpener(
            QStringLiteral("edit_pic"), {{QStringLiteral("picfile"), plain.value()},
                                         {QStringLiteral("boxlist"), detailText(m_screen, kHi, QLatin1String(pic.boxes))}});
        // Called before the reply is looked at, so the screen is activated again even when the
        // user gave up.
        m_screen.Activate();   // the box editor took the test toolbar away while it stood
        // No reply or a single asterisk leaves the stored boxes alone. An empty reply is
        // different: it is written and so removes the boxes.
        if (!reply || *reply == QLatin1String("*"))
            return;
        if (const base::Status st = writeHi({{QLatin1String(pic.boxes), *reply}}); !st.ok()) {
            common::Alert(st.error());
            return;
        }
        // Only the boxes of this picture changed, so the other one need not be loaded again and
        // the buttons keep their state.
        showPicture(pic);
    }

    editor::edit_data &m_screen;
    // 1 for the short sheet, 2 for the detailed one; fixed for the life of the block.
    int m_inner;
    bool m_inRefresh = false;
    QLineEdit *m_place = nullptr;
    QLineEdit *m_tester = nullptr;
    // Index 0 is the thermal picture and 1 the visible one, as in m_buttons.
    QLabel *m_shown[2] = {nullptr, nullptr};
    std::array<QPushButton *, 3> m_buttons[2] = {};
    QLineEdit *m_ratios[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The block in a frameless scroll area, so that the page fits a small screen whole.
QWidget *scrolled(QWidget *block, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(block->objectName() + QStringLiteral("_area"));
    area->setFrameShape(QFrame::NoFrame);
    // The block follows the width of the area, which suits the missing horizontal scroll bar; just
    // the height is scrolled.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area takes ownership of the block, which is why the factories create the blocks without
    // a parent.
    area->setWidget(block);
    area->setMinimumHeight(120);
    return area;
}

} // namespace

// Registers one factory for the turns page under inner page 0 and one each for inner pages 1 and 2
// of the thermal page. No block is built here; that happens when the screen calls a factory.
void registerTurnsSheets()
{
    editor::registerSheetBlock(SheetPage::Trx, 0, [](editor::edit_data &screen, SheetPage, int, QWidget *parent) -> QWidget * {
        return scrolled(new TrxBlock(screen, nullptr), parent);
    });
    for (int inner : {1, 2})
        editor::registerSheetBlock(SheetPage::Hi, inner, [](editor::edit_data &screen, SheetPage, int inner, QWidget *parent) -> QWidget * {
            return scrolled(new HiBlock(screen, inner, nullptr), parent);
        });
}

} // namespace sheets
