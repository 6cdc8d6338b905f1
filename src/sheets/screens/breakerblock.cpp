/*
 * Builds the breaker test page as one scrolling widget and keeps it in step with the tables
 * T_MAIN, T_BK and T_BK2. Most boxes are bound to a field by their control source; after an entry,
 * a box's handler calls the case editor's calculation where one is needed, and most handlers then
 * call redraw(). redraw() reads the settings again, shows or hides columns, refreshes the bound
 * controls and fills the unbound ones. Controls are found by object name, which is mostly the
 * field name, so names given while building must match those used while drawing. m_settings holds
 * the settings of the last redraw, and m_drawing keeps handlers from writing while the page is
 * being drawn.
 */
#include "sheets/screens/breakerblock.h"

#include "common/format.h"
#include "common/messages.h"
#include "db/big5.h"
#include "db/storedtext.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/adjust.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "ui/boundcontrol.h"
#include "ui/boundcontrols.h"
#include "ui/mireloptiongroup.h"
#include "ui/mireltextbox.h"
#include "ui/tcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace sheets {

namespace {

const QString kMain = QStringLiteral("T_MAIN");
const QString kBk = QStringLiteral("T_BK");
const QString kBk2 = QStringLiteral("T_BK2");

// A text box of the sheet: the base box, then the sheet's own rule on top of the report-input
// rule (a box the rule refuses is read-only and skipped by the focus), an empty box for 0 where
// asked, and a value of its own where the box is not bound.
class SheetBox : public ui::Mireltextbox
{
public:
    using ui::Mireltextbox::Mireltextbox;

    // Left empty, the box follows the base rule alone. It is asked at each refresh, so the answer
    // can change with the settings.
    std::function<bool()> takesEntries;
    // Fills a box that has no control source. It runs after the base refresh, so its value is the
    // one that stays.
    std::function<void(SheetBox &)> show;
    bool blankZero = false;

    // The order matters: the base refresh sets value and locks, show may replace the value, and
    // blanking then sees the final number. The last step can lock a box but never unlocks one, so
    // a lock set by the base rule stays.
    void refresh() override
    {
        ui::Mireltextbox::refresh();
        if (show)
            show(*this);
        if (blankZero && isNumeric() && value().toDouble() == 0)
            setText(QString());
        if (takesEntries && !takesEntries()) {
            setReadOnly(true);
            setFocusPolicy(Qt::NoFocus);
        }
    }
};

// The pattern carries %1 where the row goes: "io_%1_rmk" with row r gives "io_r_rmk".
QString rowField(const char *pattern, QChar row)
{
    return QString::fromLatin1(pattern).arg(row);
}

// A titled block named name with a grid whose first line holds the column headings.
QGridLayout *headedGrid(QGroupBox *box, const QString &name, const QStringList &heads)
{
    box->setObjectName(name);
    auto *g = new QGridLayout(box);
    g->setHorizontalSpacing(2);
    for (int c = 0; c < heads.size(); ++c)
        g->addWidget(new QLabel(heads.at(c), box), 0, c);
    return g;
}

// A grade box bound to source, named by its field, out of the tab order.
ui::Mireltextbox_gdib *gradeBox(QWidget *parent, const QString &table, const QString &field, bool green)
{
    auto *b = new ui::Mireltextbox_gdib(parent);
    b->setControlSource(table + u'.' + field);
    b->setObjectName(field);
    // Click focus still lets the mouse reach the box while Tab passes it by.
    b->setFocusPolicy(Qt::ClickFocus);
    b->setMaximumWidth(28);
    b->green_field = green;
    return b;
}

} // namespace

BreakerBlock::BreakerBlock(editor::edit_data &screen, QWidget *parent) : QScrollArea(parent), m_screen(&screen)
{
    setObjectName(QStringLiteral("bk_block"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(this);
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(buildHeader(inner));
    v->addWidget(m_insulation = buildInsulation(inner));
    v->addWidget(m_powerFactor = buildPowerFactor(inner));
    v->addWidget(m_contacts = buildContacts(inner));
    v->addWidget(m_remarks = buildRemarks(inner));
    v->addStretch(1);
    // redraw() and updateAverages() search under widget(), so inner has to be set before either of
    // them runs. The scroll area owns inner from here on.
    setWidget(inner);
    // Each time the breaker page comes up it is drawn afresh, so changes made while another page
    // was in front are picked up. With this as context, the connection ends when the block is
    // destroyed.
    QObject::connect(&screen, &editor::edit_data::pageActivated, this, [this](editor::SheetPage p) {
        if (p == editor::SheetPage::Bk)
            redraw();
    });
}

// May be null, so the handlers test the result before they calculate.
editor::edit *BreakerBlock::caseEditor() const
{
    return m_screen ? m_screen->caseEditor() : nullptr;
}

// Reports a failure and passes on whether things went well. Handlers chain it with &&, so the
// first failure is told once and the later steps are left out.
bool BreakerBlock::shown(const base::Status &st) const
{
    if (st.ok())
        return true;
    common::Alert(st.error());
    return false;
}

// Gives 0 when there is no screen, no table or no current row, just as for a stored 0. Callers
// treat 0 as "not set".
int BreakerBlock::mainNumber(const QString &field) const
{
    if (!m_screen)
        return 0;
    db::Table *m = m_screen->session().table(kMain);
    return m && !m->eof() ? int(m->value(field).toDouble()) : 0;
}

// The screen is marked as updated after an accepted write alone. Callers compare with mainNumber()
// first, so choosing the same value again leaves the case unmarked.
void BreakerBlock::writeMain(const QString &field, int value)
{
    if (!m_screen)
        return;
    db::Table *m = m_screen->session().table(kMain);
    if (!m || m->eof())
        return;
    if (!m->setValue(field, value)) {
        common::Alert(ui::writeRefusal(*m));
        return;
    }
    m_screen->setUpdated(true);
}

// ---- building -------------------------------------------------------------------------------

QWidget *BreakerBlock::buildHeader(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("bk_header"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    int at = 0;
    const auto place = [&](const QString &label, QWidget *control, const QString &unit = QString()) {
        auto *l = new QLabel(label, w);
        l->setObjectName(QStringLiteral("lbl_") + control->objectName());
        l->setBuddy(control);
        const int row = at / 3, col = (at % 3) * 3;
        g->addWidget(l, row, col);
        g->addWidget(control, row, col + 1);
        if (!unit.isEmpty()) {
            auto *u = new QLabel(unit, w);
            u->setObjectName(QStringLiteral("unit_") + control->objectName());
            g->addWidget(u, row, col + 2);
        }
        ++at;
    };
    const auto text = [&](const QString &source, const QString &name, bool green) {
        auto *box = new SheetBox(w);
        box->setControlSource(source);
        box->setObjectName(name);
        box->green_field = green;
        return box;
    };
    const auto word = [&](const QString &source, const QString &name, const QString &list) {
        // The cast holds as long as makeBoundControl() builds a t_combo for the Word kind.
        auto *box = static_cast<ui::t_combo *>(ui::makeBoundControl(ui::BoundKind::Word, source, w, list));
        box->setEditable(true);
        box->setObjectName(name);
        box->green_field = true;
        return box;
    };

    ui::t_combo *kind = word(kBk + QStringLiteral(".bk_type"), QStringLiteral("bk_type"), QStringLiteral("bk_type"));
    // The breaker type decides whether the oil temperature is shown and forms part of the filter
    // of the type list; redraw() brings both up to date.
    kind->onUservalid = [this] { redraw(); };
    place(QStringLiteral("斷路器種類(&M)"), kind);

    // The table holds volts and the box shows kilovolts, so the box has no control source. show
    // divides by 1000, turning 22800 into 22.80, and the handler below multiplies on the way back.
    SheetBox *rated = text(QString(), QStringLiteral("st_v"), true);
    rated->show = [this](SheetBox &b) {
        db::Table *bk = m_screen ? m_screen->session().table(kBk) : nullptr;
        b.setValue(db::Value(bk && !bk->eof() ? bk->value(QStringLiteral("st_v")).toDouble() / 1000.0 : 0.0), 2);
    };
    rated->setMaxLength(6);
    rated->onUservalid = [this, rated] {
        db::Table *bk = m_screen ? m_screen->session().table(kBk) : nullptr;
        if (!bk || bk->eof())
            return true;
        // An empty box reads as 0 and is stored as 0. A number outside 0 to 999.99 is not written,
        // and the refresh puts the stored voltage back into the box.
        const double kv = rated->text().trimmed().toDouble();
        if (kv < 0 || kv > 999.99) {
            common::Alert(ui::wrongNumberMessage());
            rated->refresh();
            return true;
        }
        // Rounding removes the small binary error of the product, so 11.4 kV is stored as the
        // whole number 11400.
        if (!bk->setValue(QStringLiteral("st_v"), std::round(kv * 1000))) {
            common::Alert(ui::writeRefusal(*bk));
            return true;
        }
        // bkRegradeRated() works on the session and not on the box, so it has to come after the
        // write.
        if (shown(bkRegradeRated(m_screen->session())))
            redraw();
        return true;
    };
    place(QStringLiteral("額定電壓"), rated, QStringLiteral("(KV)"));
    place(QStringLiteral("額定電流"), text(kBk + QStringLiteral(".st_a"), QStringLiteral("st_a"), true), QStringLiteral("(A)"));

    // The capacity and its unit combo share one cell that spans the control and unit columns.
    // place() can't do that, so the position is worked out by the same formula and at is stepped
    // by hand, or the next control would land on top.
    auto *ic = new QWidget(w);
    ic->setObjectName(QStringLiteral("ic_pair"));
    auto *icRow = new QHBoxLayout(ic);
    icRow->setContentsMargins(0, 0, 0, 0);
    SheetBox *icBox = text(kBk + QStringLiteral(".ic"), QStringLiteral("ic"), true);
    icRow->addWidget(icBox);
    icRow->addWidget(word(kBk + QStringLiteral(".ic_unit"), QStringLiteral("ic_unit"), QStringLiteral("ic_unit")));
    auto *icLabel = new QLabel(QStringLiteral("遮斷容量"), w);
    icLabel->setBuddy(icBox);
    g->addWidget(icLabel, at / 3, (at % 3) * 3);
    g->addWidget(ic, at / 3, (at % 3) * 3 + 1, 1, 2);
    ++at;

    ui::t_combo *maker = word(kMain + QStringLiteral(".mf"), QStringLiteral("mf"), QStringLiteral("mf_bk"));
    // The list of types depends on the maker, so a new maker empties the type before the list is
    // filtered again. The test of m_typeList is there because that combo is created after this
    // handler.
    maker->onUservalid = [this] {
        db::Table *m = m_screen ? m_screen->session().table(kMain) : nullptr;
        if (m && !m->eof() && !m->setValue(QStringLiteral("type"), QString()))
            common::Alert(ui::writeRefusal(*m));
        updateTypeList();
        if (m_typeList)
            m_typeList->refresh();
    };
    place(QStringLiteral("製造廠商"), maker);
    place(QStringLiteral("製造編號"), text(kMain + QStringLiteral(".mk_no"), QStringLiteral("mk_no"), true));
    m_typeList = word(kMain + QStringLiteral(".type"), QStringLiteral("type"), QStringLiteral("type_bk"));
    // The list can also ask for its filter itself; it then gets one built from the rows that are
    // current at that moment.
    m_typeList->onSetfilterword = [this] { updateTypeList(); };
    place(QStringLiteral("型式"), m_typeList);

    SheetBox *oil = text(kBk + QStringLiteral(".temp_oil"), QStringLiteral("temp_oil"), false);
    // The correction factor is worked out first and the rows after it. If the factor fails, the
    // rows are not recalculated and the page is not redrawn.
    oil->onUservalid = [this] {
        editor::edit *e = caseEditor();
        if (e && shown(e->calc_bk_temp_adj()) && shown(e->calc_bk_n(bkRecomputeRows())))
            redraw();
        return true;
    };
    place(QStringLiteral("油溫"), oil, QStringLiteral("(℃)"));
    place(QStringLiteral("製造日期"), text(kMain + QStringLiteral(".mk_ym"), QStringLiteral("mk_ym"), true));
    SheetBox *adj = text(kBk + QStringLiteral(".temp_adj"), QStringLiteral("temp_adj"), false);
    // The factor is a calculated value, so it is displayed but can't be typed.
    adj->setEnabled(false);
    place(QStringLiteral("溫度校正係數"), adj);

    m_ac = new QComboBox(w);
    m_ac->setObjectName(QStringLiteral("ac"));
    m_ac->addItems({QStringLiteral("DC"), QStringLiteral("AC")});
    // activated comes from the user's choice and not from setCurrentIndex(). The table counts from
    // 1: DC at index 0 is stored as 1 and AC as 2; redraw() turns it back, with any value other
    // than 2 shown as DC.
    QObject::connect(m_ac, &QComboBox::activated, this, [this](int i) {
        if (!m_drawing && mainNumber(QStringLiteral("ac")) != i + 1)
            writeMain(QStringLiteral("ac"), i + 1);
    });
    place(QStringLiteral("加壓"), m_ac);
    return w;
}

// Builds the filter of the type list from the breaker type and the maker, and empties the list
// when that filter has changed. It doesn't load items itself; clearing setitemed marks the list as
// not yet filled.
void BreakerBlock::updateTypeList()
{
    if (!m_typeList || !m_screen)
        return;
    db::DataSession &s = m_screen->session();
    db::Table *bk = s.table(kBk);
    db::Table *m = s.table(kMain);
    // Each part is padded to its field's width, so the maker starts at the same place whatever the
    // length of the type: with a width of 6, "OCB" is followed by three blanks. A missing table,
    // row or field gives an empty part without padding.
    const auto part = [](db::Table *t, const QString &field) {
        if (!t || t->eof() || t->fieldIndex(field) < 0)
            return QString();
        return db::big5PadRight(db::rightTrimmed(t->value(field).toString()), t->structure().field(t->fieldIndex(field)).width);
    };
    const QString filter = part(bk, QStringLiteral("bk_type")) + part(m, QStringLiteral("mf"));
    // With an unchanged filter the loaded items are kept. After a change the maker's handler and
    // redraw() refresh the combo, so it shows its bound value again.
    if (m_typeList->filterword != filter) {
        m_typeList->filterword = filter;
        m_typeList->setitemed = false;
        m_typeList->clear();
    }
}

QGroupBox *BreakerBlock::buildInsulation(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("介質吸收特性檢測︵直流加壓 ︶"), parent);
    box->setObjectName(QStringLiteral("Container1"));
    auto *outer = new QVBoxLayout(box);

    auto *tools = new QHBoxLayout;
    m_fillBasis = new ui::Mireloptiongroup(box, {QStringLiteral("10秒值"), QStringLiteral("60秒值"), QStringLiteral("手動填寫"),
                                                 QStringLiteral("計算值"), QStringLiteral("10分值"), QStringLiteral("10秒同值 ")});
    m_fillBasis->setObjectName(QStringLiteral("CheckBy"));
    // The choice is bound to the projects table, so it belongs to the project and not to this
    // breaker.
    m_fillBasis->setControlSource(QStringLiteral("projects.fill_type"));
    for (int i = 0; i < m_fillBasis->buttonCount(); ++i)
        m_fillBasis->button(i)->setFocusPolicy(Qt::ClickFocus);
    // The fill type decides which cells take entries, which columns are yellow and whether
    // refilling is possible, so a change has to redraw the page.
    QObject::connect(m_fillBasis, &ui::Mireloptiongroup::interactiveChange, this, [this] { redraw(); });
    auto *basisLabel = new QLabel(QStringLiteral("自動填表依據 &Y"), box);
    basisLabel->setBuddy(m_fillBasis->button(0));
    tools->addWidget(basisLabel);
    tools->addWidget(m_fillBasis);
    m_refill = new QToolButton(box);
    m_refill->setObjectName(QStringLiteral("cmd_refill"));
    m_refill->setText(QStringLiteral("自動重填"));
    m_refill->setToolTip(QStringLiteral("依據【自動填表依據】之設定，重新計算所有洩漏電流。"));
    m_refill->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_refill, &QToolButton::clicked, this, [this] { refill(); });
    m_recompute = new QToolButton(box);
    m_recompute->setObjectName(QStringLiteral("cmd_recalc"));
    m_recompute->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_recompute->setToolTip(QStringLiteral("重新計算【絕緣電阻、20℃絕緣及評判】"));
    m_recompute->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_recompute, &QToolButton::clicked, this, [this] { recompute(); });
    tools->addWidget(m_refill);
    tools->addWidget(m_recompute);
    tools->addStretch(1);
    outer->addLayout(tools);

    auto *g = new QGridLayout;
    g->setHorizontalSpacing(2);
    outer->addLayout(g);
    const QStringList captions = {QStringLiteral("加壓(KV)"), QStringLiteral("10 秒"), QStringLiteral("30 秒"),
                                  QStringLiteral("60 秒"), QStringLiteral(" 5 分"), QStringLiteral("10 分")};
    // Columns: caption, then per group the voltage and five readings, then the results.
    auto *head = new QLabel(QStringLiteral("檢  測  部  份"), box);
    g->addWidget(head, 1, 0);
    for (int group = 1; group <= 2; ++group) {
        // Column 0 holds the caption, group 1 takes columns 1 to 6 and group 2 columns 7 to 12;
        // the five results follow from 13 to 17.
        const int base = 1 + (group - 1) * 6;
        auto *title = new QLabel(QStringLiteral("洩漏電流 μA (第%1組)").arg(group), box);
        title->setAlignment(Qt::AlignCenter);
        g->addWidget(title, 0, base, 1, 6);
        for (int c = 0; c < 6; ++c) {
            // Caption 0 is the voltage, so reading c uses kBkColumns[c - 1]. The heading carries
            // the column key and group in its name, which lets redraw() hide it together with its
            // cells.
            auto *l = new QLabel(captions.at(c), box);
            l->setObjectName(c == 0 ? QStringLiteral("hd_tv%1").arg(group)
                                    : QStringLiteral("hd_%1_%2").arg(bkColumnKey(kBkColumns[c - 1])).arg(group));
            g->addWidget(l, 1, base + c);
        }
    }
    const QStringList results = {QStringLiteral("絕緣電阻(MΩ)"), QStringLiteral("評判"), QStringLiteral("20℃絕緣校正(MΩ)"),
                                 QStringLiteral("KV"), QStringLiteral("附註")};
    for (int c = 0; c < results.size(); ++c) {
        auto *l = new QLabel(results.at(c), box);
        // The 20 ℃ heading gets a fixed name because redraw() shows or hides it with the settings.
        l->setObjectName(c == 2 ? QStringLiteral("hd_20") : QStringLiteral("hd_result%1").arg(c));
        g->addWidget(l, 1, 13 + c);
    }
    // One voltage for the whole block, kept in T_BK while the cells below belong to T_BK2. Column
    // 16 puts it right above the KV column of the results.
    SheetBox *abKv = new SheetBox(box);
    abKv->setControlSource(kBk + QStringLiteral(".ab_kv"));
    abKv->setObjectName(QStringLiteral("ab_kv"));
    abKv->setMaximumWidth(50);
    g->addWidget(abKv, 0, 16);

    const QStringList rowCaptions = {QStringLiteral("(R相上段)套管1"), QStringLiteral("(R相下段)套管2"), QStringLiteral("(S相上段)套管3"),
                                     QStringLiteral("(S相下段)套管4"), QStringLiteral("(T相上段)套管5"), QStringLiteral("(T相下段)套管6"),
                                     QStringLiteral("R相 (A相)(ON)"), QStringLiteral("S相 (B相)(ON)"), QStringLiteral("T相 (C相)(ON)")};
    // The rows must come in the order of rowCaptions and number no more than its nine entries,
    // since both are read with the same index.
    const QString rows = bkSheetRows();
    for (int i = 0; i < rows.size(); ++i) {
        const QChar row = rows.at(i);
        // Each set's caption stands on a line of its own above its rows.
        const int line = 3 + i + (i >= 6 ? 1 : 0);
        if (i == 0 || i == 6)
            g->addWidget(new QLabel(i == 0 ? QStringLiteral("開關開路ＯＦＦ") : QStringLiteral("開關閉路"), box), line - 1, 0);
        g->addWidget(new QLabel(rowCaptions.at(i), box), line, 0, Qt::AlignRight);
        // Makes a cell whose object name is its field name, the name by which redraw() finds it.
        // Zero is shown as an empty cell unless the caller switches that off.
        const auto cell = [&](const QString &field, int column, int width) {
            auto *b = new SheetBox(box);
            b->setControlSource(kBk2 + u'.' + field);
            b->setObjectName(field);
            b->setMaximumWidth(width);
            b->blankZero = true;
            g->addWidget(b, line, column);
            return b;
        };
        for (int group = 1; group <= 2; ++group) {
            const int base = 1 + (group - 1) * 6;
            SheetBox *volts = cell(QStringLiteral("t_v%1_%2").arg(group).arg(row), base, 52);
            volts->green_field = true;
            // Recalculates the row for its new voltage, then copies the voltage to the rows that
            // follow this one, within the same group: from group 2 a follower x gets t_v2_x. The
            // copies go out in one write. A failed calculation ends the handler before anything is
            // copied.
            volts->onUservalid = [this, row, group, volts] {
                editor::edit *e = caseEditor();
                if (!e || !shown(e->calc_bk_n(QString(row))))
                    return true;
                const QString followers = bkVoltageFollowers(row);
                if (!followers.isEmpty()) {
                    db::Table *bk2 = m_screen->session().table(kBk2);
                    QList<std::pair<QString, db::Value>> values;
                    for (QChar f : followers)
                        values.append({QStringLiteral("t_v%1_%2").arg(group).arg(f), volts->value().toDouble()});
                    if (bk2 && !bk2->eof() && !bk2->setValues(values))
                        common::Alert(ui::writeRefusal(*bk2));
                }
                redraw();
                return true;
            };
            for (int c = 0; c < 5; ++c) {
                const BkColumn column = kBkColumns[c];
                const QString field = bkReadingField(column, row, group);
                SheetBox *b = cell(field, base + 1 + c, 52);
                b->green_field = column == BkColumn::S10 || column == BkColumn::S30 || column == BkColumn::S60;
                // Reads m_settings when the box is refreshed, not when it is built. That is why
                // redraw() loads the settings before it refreshes the controls.
                b->takesEntries = [this, column] { return bkReadingEditable(m_settings.fillType, column); };
                b->setProperty("column", int(c));
                // The 30-second and 5-minute readings start no filling of other readings, so they
                // need no handler; redraw() leaves their colour alone too.
                if (column == BkColumn::S30 || column == BkColumn::M5)
                    continue;
                b->onUservalid = [this, field, row] {
                    editor::edit *e = caseEditor();
                    if (!e)
                        return true;
                    // The case editor's own scatter is used when it has one, otherwise the one
                    // shared by the program. refill() makes the same choice.
                    editor::Scatter &scatter = e->scatter ? *e->scatter : editor::programScatter();
                    // Filling comes first so that calc_bk_n() works on the filled readings. If
                    // filling is refused, the row is not recalculated and the case is not marked
                    // as changed, but the page is still redrawn.
                    if (shown(e->rules().fill_ua_bk_1(field, scatter))) {
                        e->markChanged();
                        (void)shown(e->calc_bk_n(QString(row)));
                    }
                    redraw();
                    return true;
                };
            }
        }
        SheetBox *r = cell(rowField("%1_cal", row), 13, 80);
        r->green_field = true;
        r->takesEntries = [this] { return bkResistanceEditable(m_settings.fillType); };
        // Works the other way round from the readings: a typed resistance goes through
        // calc_bk_n_x(), the same calculation refill() uses for fill type 4.
        r->onUservalid = [this, row] {
            editor::edit *e = caseEditor();
            if (!e)
                return true;
            editor::Scatter &scatter = e->scatter ? *e->scatter : editor::programScatter();
            (void)shown(e->calc_bk_n_x(QString(row), scatter));
            redraw();
            return true;
        };
        g->addWidget(gradeBox(box, kBk2, rowField("%1_result", row), false), line, 14);
        SheetBox *r20 = cell(rowField("%1_20", row), 15, 80);
        r20->setEnabled(false);
        cell(rowField("%1_2k", row), 16, 50);
        SheetBox *note = cell(rowField("io_%1_rmk", row), 17, 120);
        // A remark is shown as it stands, without the blanking of zeros.
        note->blankZero = false;
    }
    return box;
}

QGroupBox *BreakerBlock::buildPowerFactor(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("介質電力因數檢測︵直流加壓 ︶"), parent);
    const QStringList heads = {QStringLiteral("試驗部分"), QStringLiteral("試驗電壓(KV)"), QStringLiteral("電流 讀數"),
                               QStringLiteral("倍數"), QStringLiteral("mVA/mA"), QStringLiteral("損失 讀數"), QStringLiteral("倍數"),
                               QStringLiteral("mW/W"), QStringLiteral("電力因數(%)"), QStringLiteral("20 ℃ 校正值"),
                               QStringLiteral("備註"), QStringLiteral("評判")};
    QGridLayout *g = headedGrid(box, QStringLiteral("Container2"), heads);
    g->itemAtPosition(0, 9)->widget()->setObjectName(QStringLiteral("hd_pf20"));
    // Keys and captions run side by side: r and u are the upper and lower part of phase R, s and v
    // of phase S, t and w of phase T. The last three are the closed positions.
    const QStringList keys = {QStringLiteral("r"), QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("v"), QStringLiteral("t"),
                              QStringLiteral("w"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const QStringList captions = {QStringLiteral("(R相上段)套管1"), QStringLiteral("(R相下段)套管2"), QStringLiteral("(S相上段)套管3"),
                                  QStringLiteral("(S相下段)套管4"), QStringLiteral("(T相上段)套管5"), QStringLiteral("(T相下段)套管6"),
                                  QStringLiteral("R相(A相) (ON)"), QStringLiteral("S相(B相) (ON)"), QStringLiteral("T相(C相) (ON)")};
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys.at(i);
        // The first six rows belong to the fields po_, the last three to pc_: i = 1 gives po_u and
        // i = 6 gives pc_1.
        const QString prefix = i < 6 ? QStringLiteral("po_") + key : QStringLiteral("pc_") + key;
        const int line = 1 + i;
        g->addWidget(new QLabel(captions.at(i), box), line, 0);
        const auto cell = [&](const char *suffix, int column, int width) {
            auto *b = new SheetBox(box);
            const QString field = prefix + QLatin1String(suffix);
            b->setControlSource(kBk + u'.' + field);
            b->setObjectName(field);
            b->setMaximumWidth(width);
            b->blankZero = true;
            g->addWidget(b, line, column);
            return b;
        };
        // The place in this list plus 1 is the grid column. The empty entry keeps column 4 free
        // for the calculated mVA value, so _w_r still lands in column 5.
        const char *inputs[] = {"_kv", "_a_r", "_a_x", "", "_w_r", "_w_x"};
        for (int c = 0; c < 6; ++c) {
            if (!*inputs[c])
                continue;
            SheetBox *b = cell(inputs[c], 1 + c, 60);
            // Recalculates the row of this key alone. calc_bk_pf() takes a string of keys, as the
            // common voltage below shows by passing six at once.
            b->onUservalid = [this, key] {
                editor::edit *e = caseEditor();
                if (e)
                    (void)shown(e->calc_bk_pf(key));
                redraw();
                return true;
            };
        }
        cell("_a_mva", 4, 66)->setEnabled(false);
        cell("_a_mw", 7, 66)->setEnabled(false);
        cell("_cal", 8, 66)->setEnabled(false);
        SheetBox *adj = cell("_adj", 9, 66);
        adj->setReadOnly(true);
        // A refresh may set the read-only state anew; a rule that refuses each time locks the box
        // again after it.
        adj->takesEntries = [] { return false; };
        cell("_rmk", 10, 90)->blankZero = false;
        g->addWidget(gradeBox(box, kBk, prefix + QStringLiteral("_s"), false), line, 11);
    }
    auto *acLabel = new QLabel(QStringLiteral("A&C:"), box);
    auto *ac = new SheetBox(box);
    ac->setControlSource(kBk + QStringLiteral(".po_ac_kv"));
    ac->setObjectName(QStringLiteral("po_ac_kv"));
    ac->setMaximumWidth(60);
    ac->blankZero = true;
    acLabel->setBuddy(ac);
    // Copies one voltage into the six open-position rows and recalculates them; the closed rows
    // pc_1 to pc_3 keep their own voltages.
    ac->onUservalid = [this, ac] {
        db::Table *bk = m_screen ? m_screen->session().table(kBk) : nullptr;
        editor::edit *e = caseEditor();
        if (!bk || bk->eof() || !e)
            return true;
        const double kv = ac->value().toDouble();
        // The rows' own fields hold no more than 99.9 kV: a larger common voltage is refused.
        if (kv > 99.9 || kv < 0) {
            common::Alert(ui::wrongNumberMessage());
            // The box is bound, so the refused number may already stand in the field. The old
            // value is written back first, and the refresh then shows it.
            if (!bk->setValue(QStringLiteral("po_ac_kv"), ac->oldvalue))
                common::Alert(ui::writeRefusal(*bk));
            ac->refresh();
            return true;
        }
        QList<std::pair<QString, db::Value>> values;
        for (const char *f : {"po_r_kv", "po_s_kv", "po_t_kv", "po_u_kv", "po_v_kv", "po_w_kv"})
            values.append({QLatin1String(f), kv});
        // All six voltages go out in one write, and the calculation follows only when that write
        // was accepted.
        if (!bk->setValues(values)) {
            common::Alert(ui::writeRefusal(*bk));
            return true;
        }
        (void)shown(e->calc_bk_pf(QStringLiteral("rstuvw")));
        redraw();
        return true;
    };
    g->addWidget(acLabel, 10, 0, Qt::AlignRight);
    g->addWidget(ac, 10, 1);
    return box;
}

QGroupBox *BreakerBlock::buildContacts(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("接觸電阻及動作特性"), parent);
    const QStringList heads = {QStringLiteral("檢測部份"), QStringLiteral("接觸電阻(μΩ)"), QStringLiteral("評判"),
                               QStringLiteral("跳脫 第一次"), QStringLiteral("第二次"), QStringLiteral("平均"),
                               QStringLiteral("閉合 第一次"), QStringLiteral("第二次"), QStringLiteral("平均"),
                               QStringLiteral("評判"), QStringLiteral("附    註")};
    QGridLayout *g = headedGrid(box, QStringLiteral("Container3"), heads);
    const QStringList captions = {QStringLiteral("R相 (A相)"), QStringLiteral("S相 (B相)"), QStringLiteral("T相 (C相)")};
    for (int n = 1; n <= 3; ++n) {
        g->addWidget(new QLabel(captions.at(n - 1), box), n, 0);
        const auto cell = [&](const QString &field, int column, bool green) {
            auto *b = new SheetBox(box);
            b->setControlSource(kBk + u'.' + field);
            b->setObjectName(field);
            b->setMaximumWidth(80);
            b->green_field = green;
            g->addWidget(b, n, column);
            return b;
        };
        const auto grade = [&](const QString &field, int column, bool green) {
            g->addWidget(gradeBox(box, kBk, field, green), n, column);
        };
        // The averages have no field behind them, so these are plain line edits without a control
        // source. updateAverages() finds them by name and fills them.
        const auto average = [&](const QString &name, int column) {
            auto *b = new QLineEdit(box);
            b->setObjectName(name);
            b->setEnabled(false);
            b->setMaximumWidth(70);
            g->addWidget(b, n, column);
        };
        cell(QStringLiteral("r_%1_r").arg(n), 1, true);
        grade(QStringLiteral("r_%1_r_s").arg(n), 2, false);
        for (const char *t : {"o1", "o2", "c1", "c2"}) {
            const QString field = QStringLiteral("r_%1_%2").arg(n).arg(QLatin1String(t));
            // o1 and o2 go to columns 3 and 4, c1 and c2 to 6 and 7, which leaves 5 and 8 for the
            // averages.
            const int column = t[0] == 'o' ? (t[1] == '1' ? 3 : 4) : (t[1] == '1' ? 6 : 7);
            // A new time changes nothing on the page but its average, so the handler does without
            // a full redraw.
            cell(field, column, true)->onUservalid = [this] {
                updateAverages();
                return true;
            };
        }
        average(QStringLiteral("avg_o_%1").arg(n), 5);
        average(QStringLiteral("avg_c_%1").arg(n), 8);
        grade(QStringLiteral("r_%1_s").arg(n), 9, true);
        cell(QStringLiteral("r_%1_rmk").arg(n), 10, false)->setMaximumWidth(120);
    }
    return box;
}

QGroupBox *BreakerBlock::buildRemarks(QWidget *parent)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(QStringLiteral("Container_Remark"));
    auto *h = new QHBoxLayout(box);
    const QStringList captions = {QStringLiteral("接地電阻值 (Ω) (1)系統接地電阻:"), QStringLiteral("(2)避雷器專用接地電阻:"),
                                  QStringLiteral("(3)其他接地電阻:")};
    const QStringList fields = {QStringLiteral("r_sys"), QStringLiteral("r_la"), QStringLiteral("r_gnd")};
    for (int i = 0; i < fields.size(); ++i) {
        auto *b = new SheetBox(box);
        b->setControlSource(kMain + u'.' + fields.at(i));
        b->setObjectName(fields.at(i));
        b->setMaximumWidth(80);
        auto *l = new QLabel(captions.at(i), box);
        l->setBuddy(b);
        h->addWidget(l);
        h->addWidget(b);
    }
    m_useCustom = new QCheckBox(QStringLiteral("使用自訂表格"), box);
    m_useCustom->setObjectName(QStringLiteral("use_d1rpt"));
    QObject::connect(m_useCustom, &QCheckBox::clicked, this, [this](bool on) {
        if (m_drawing)
            return;
        // The tick is written first, then the form number is brought to what bkTickedNumber() asks
        // for, if it differs. This runs on ticking and unticking alike, and the redraw then
        // enables or disables the number list.
        writeMain(QStringLiteral("use_d1rpt"), on ? 1 : 0);
        const int no = mainNumber(QStringLiteral("d1rpt_no"));
        if (bkTickedNumber(no) != no)
            writeMain(QStringLiteral("d1rpt_no"), bkTickedNumber(no));
        redraw();
    });
    m_customNo = new QComboBox(box);
    m_customNo->setObjectName(QStringLiteral("d1rpt_no"));
    // The numbers run from 1 to 6 while the list counts from 0: B1-3 is index 2 and stored as 3.
    for (int i = 1; i <= 6; ++i)
        m_customNo->addItem(QStringLiteral("B1-%1").arg(i));
    QObject::connect(m_customNo, &QComboBox::activated, this, [this](int i) {
        if (!m_drawing && mainNumber(QStringLiteral("d1rpt_no")) != i + 1)
            writeMain(QStringLiteral("d1rpt_no"), i + 1);
    });
    h->addWidget(m_useCustom);
    h->addWidget(m_customNo);
    h->addStretch(1);
    return box;
}

// ---- drawing --------------------------------------------------------------------------------

void BreakerBlock::updateAverages()
{
    if (!m_screen)
        return;
    db::Table *bk = m_screen->session().table(kBk);
    const bool there = bk && !bk->eof();
    for (int n = 1; n <= 3; ++n)
        for (const char kind : {'o', 'c'}) {
            // For kind o and n = 2 the fields are r_2_o1 and r_2_o2, and the box is avg_o_2.
            const auto field = [&](int i) { return QStringLiteral("r_%1_%2%3").arg(n).arg(QLatin1Char(kind)).arg(i); };
            const double avg = there ? bkAverage(bk->value(field(1)).toDouble(), bk->value(field(2)).toDouble()) : 0;
            // An average of 0 leaves the box empty, and so does a missing row; 35.5 is shown as
            // 35.50.
            if (auto *box = widget()->findChild<QLineEdit *>(QStringLiteral("avg_%1_%2").arg(QLatin1Char(kind)).arg(n)))
                box->setText(avg == 0 ? QString() : QString::number(avg, 'f', 2));
        }
}

// Brings the whole page in line with the tables and settings. The order counts: settings first,
// then what is shown, then the type list and the refresh, and last the colours and the controls
// without a control source.
void BreakerBlock::redraw()
{
    if (!m_screen)
        return;
    // While this is set, the handlers of the voltage kind, the tick box and the form number write
    // nothing.
    m_drawing = true;
    db::DataSession &s = m_screen->session();
    m_settings = readBkSettings(s);
    QWidget *root = widget();
    // Works on each widget of that name under the page, and does nothing when there is none.
    const auto setShown = [root](const QString &name, bool on) {
        for (QWidget *w : root->findChildren<QWidget *>(name))
            w->setVisible(on);
    };
    const QString rows = bkSheetRows();
    for (int c = 0; c < 5; ++c) {
        const BkColumn column = kBkColumns[c];
        // Heading and cells of a reading column go together, in both groups, so no heading is left
        // above an empty column.
        const bool on = bkColumnShown(m_settings, column);
        for (int group = 1; group <= 2; ++group) {
            setShown(QStringLiteral("hd_%1_%2").arg(bkColumnKey(column)).arg(group), on);
            for (QChar row : rows)
                setShown(bkReadingField(column, row, group), on);
        }
    }
    setShown(QStringLiteral("hd_20"), m_settings.calc20);
    for (QChar row : rows)
        setShown(rowField("%1_20", row), m_settings.calc20);
    // The corrected power factor needs both settings: without the power factor test its whole
    // block is hidden, and without the 20 ℃ correction there is nothing to show in this column.
    const bool pf20 = m_settings.powerFactor && m_settings.calc20;
    setShown(QStringLiteral("hd_pf20"), pf20);
    for (const char *p : {"po_r", "po_u", "po_s", "po_v", "po_t", "po_w", "pc_1", "pc_2", "pc_3"})
        setShown(QLatin1String(p) + QStringLiteral("_adj"), pf20);
    m_powerFactor->setVisible(m_settings.powerFactor);

    db::Table *bk = s.table(kBk);
    // The oil temperature depends on the breaker type and is hidden when there is no row. The
    // correction factor follows the 20 ℃ setting instead, and has no unit label to hide.
    const bool oil = bk && !bk->eof() && bkShowsOilTemperature(bk->value(QStringLiteral("bk_type")).toString());
    for (const char *n : {"temp_oil", "lbl_temp_oil", "unit_temp_oil"})
        setShown(QLatin1String(n), oil);
    for (const char *n : {"temp_adj", "lbl_temp_adj"})
        setShown(QLatin1String(n), m_settings.calc20);

    // The filter is settled before the refresh, so that the combo is refreshed after its list may
    // have been emptied.
    updateTypeList();
    ui::refreshControls(root);

    for (int c = 0; c < 5; ++c) {
        const BkColumn column = kBkColumns[c];
        if (column == BkColumn::S30 || column == BkColumn::M5)
            continue;
        // Yellow marks the columns the present fill type takes as its source. White is set
        // explicitly, or a column would stay yellow after the fill type changes. Colouring after
        // the refresh keeps the refresh from painting over it.
        const QColor colour = bkReadingIsSource(m_settings.fillType, column) ? QColor(255, 255, 0) : QColor(Qt::white);
        for (int group = 1; group <= 2; ++group)
            for (QChar row : rows)
                if (auto *b = root->findChild<QLineEdit *>(bkReadingField(column, row, group))) {
                    QPalette p = b->palette();
                    p.setColor(QPalette::Base, colour);
                    b->setPalette(p);
                }
    }
    m_refill->setEnabled(bkRefillEnabled(m_settings.fillType));

    // The controls below have no control source, so the report-input rule (mode 2) and their
    // values are applied by hand here.
    const std::optional<int> mode = ui::reportMode(this);
    const bool reportInput = mode && *mode == 2;
    const int ac = mainNumber(QStringLiteral("ac"));
    m_ac->setCurrentIndex(ac == 2 ? 1 : 0);
    m_ac->setEnabled(!reportInput);
    m_useCustom->setChecked(mainNumber(QStringLiteral("use_d1rpt")) != 0);
    const int no = mainNumber(QStringLiteral("d1rpt_no"));
    // A number outside 1 to 6 selects nothing, so an unset 0 is not shown as B1-1.
    m_customNo->setCurrentIndex(no >= 1 && no <= 6 ? no - 1 : -1);
    // Reads the tick box that was set just above, so the two lines can't change places.
    m_customNo->setEnabled(m_useCustom->isChecked());
    m_customNo->setFocusPolicy(reportInput ? Qt::NoFocus : Qt::StrongFocus);
    updateAverages();
    m_drawing = false;
}

// Recalculates from the readings as they stand and fills none of them. The page is redrawn even
// without an editor or after a failure, so it shows what the tables now hold.
void BreakerBlock::recompute()
{
    editor::edit *e = caseEditor();
    if (e)
        (void)shown(e->calc_bk_n(bkRecomputeRows()));
    redraw();
}

void BreakerBlock::refill()
{
    editor::edit *e = caseEditor();
    if (!e)
        return;
    // The fill type is read from the session at this moment and not taken from the last redraw. An
    // editor was found, so m_screen is set here.
    const int fillType = readBkSettings(m_screen->session()).fillType;
    editor::Scatter &scatter = e->scatter ? *e->scatter : editor::programScatter();
    editor::ValueRules rules = e->rules();
    base::Status st = base::ok();
    // Type 4 starts from the resistances and works on all recompute rows in one call. The other
    // types fill cell by cell from the list for that type, and the first refusal ends the loop.
    if (fillType == 4)
        st = e->calc_bk_n_x(bkRecomputeRows(), scatter);
    else
        for (const QString &cell : bkRefillCells(fillType))
            if (st = rules.fill_ua_bk_1(cell, scatter); !st.ok())
                break;
    // The case is marked as changed when the whole filling went through. The rows are recalculated
    // in either case, since cells filled before a refusal keep their new values.
    if (shown(st))
        e->markChanged();
    recompute();
}

void registerBreakerSheet()
{
    // The editor receives a factory and not a finished block: each call makes a new one for the
    // given screen, owned by the parent widget passed in.
    editor::registerSheetBlock(editor::SheetPage::Bk, 0, [](editor::edit_data &screen, editor::SheetPage, int, QWidget *parent) {
        return new BreakerBlock(screen, parent);
    });
}

} // namespace sheets
