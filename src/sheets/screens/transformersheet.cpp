/*
 * Builds and runs the transformer page of the test sheet as one scrolling widget for each inner
 * page, 1 or 2, made of a header, an insulation section, a power factor section and a remark
 * block. Boxes bound to T_MAIN and T_TR hold the values, and m_boxes finds them again by field
 * name. An entry that others depend on goes to a handler, which writes or recalculates through the
 * case editor and then calls refreshBlock to redraw captions, visibility and computed cells.
 * refreshBlock also stores the item's type in m_type, which the word filters and the temperature
 * chain read later. Field names are put together from phase, group and reading time, so the
 * patterns used while building must match those in the refresh and the handlers.
 */
#include "sheets/screens/transformersheet.h"

#include "common/grading.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "sheets/transformerrules.h"
#include "ui/boundcontrol.h"
#include "ui/boundcontrols.h"
#include "ui/mireltextbox.h"
#include "ui/tcombo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <random>

namespace sheets {

namespace {

using editor::SheetPage;

const QString kTr = QStringLiteral("T_TR");
const QString kMain = QStringLiteral("T_MAIN");
// The letters are parts of field and object names, such as t_v3_r or nm_s, so they must stay lower
// case. The order also sets the order of the rows, with r first because its entries are copied to
// s and t.
constexpr QChar kPhases[] = {u'r', u's', u't'};

QString source(const QString &table, const QString &field)
{
    return table + QLatin1Char('.') + field;
}

// Reads one number from a settings table without failing: a null table, an unknown field and an
// empty table all give 0. Callers therefore treat 0 as "not set".
double rowNum(db::Table *t, const QString &field)
{
    if (!t || t->fieldIndex(field) < 0)
        return 0;
    // With the cursor past the last record, the value comes from the first record instead, inside
    // a RecordGuard because goTop moves the cursor.
    if (t->eof()) {
        db::RecordGuard keep(*t);
        return t->goTop() && !t->eof() ? t->value(field).toDouble() : 0;
    }
    return t->value(field).toDouble();
}

editor::Scatter &programScatter()
{
    // Seeded once, on the first call, and then shared by all blocks. Creating it anew for each
    // call would start a new random sequence every time.
    static editor::Scatter scatter{std::random_device{}()};
    return scatter;
}

// The block of one inner page.
class TransformerBlock final : public QWidget
{
public:
    TransformerBlock(editor::edit_data &screen, int inner, QWidget *parent);

    // The captions, visibility and editability of the item's type and the settings; the
    // computed displays. With values, the bound controls show their fields again first.
    void refreshBlock(bool values);

private:
    db::DataSession &session() { return m_screen.session(); }
    db::Table *table(const QString &name) { return session().table(name); }
    editor::edit *doc() { return m_screen.caseEditor(); }
    bool active() const
    {
        // Both blocks receive the same page signal, so the inner number has to match too, or the
        // hidden block would refresh as well.
        return m_screen.activePage() == SheetPage::Tr && m_screen.activeInner() == m_inner;
    }
    // Shows a failure of a rule; true when it went through.
    bool shown(const base::Status &st)
    {
        if (st.ok())
            return true;
        common::Alert(st.error());
        return false;
    }
    void markChanged()
    {
        if (doc())
            doc()->markChanged();
        m_screen.setUpdated(true);
    }
    // Stores several fields of the current record in one call. Without a table or a current record
    // it returns false silently; a refusal by the table is shown to the user first. The document
    // is marked changed only after a successful write, so callers can stop or skip their follow-up
    // work on false.
    bool write(const QString &name, const QList<std::pair<QString, db::Value>> &values)
    {
        db::Table *t = table(name);
        if (!t || t->eof())
            return false;
        if (!t->setValues(values)) {
            common::Alert(ui::writeRefusal(*t));
            return false;
        }
        markChanged();
        return true;
    }
    // The document's own scatter comes first; the program-wide one serves only when there is no
    // case editor or it has none.
    editor::Scatter &scatter() { return doc() && doc()->scatter ? *doc()->scatter : programScatter(); }

    ui::Mireltextbox *text(const QString &table, const QString &field, bool green, QWidget *parent = nullptr);
    ui::t_combo *word(const QString &field, const QString &table, const QString &list, bool green);
    ui::Mireltextbox_gdib *grade(const QString &field, bool green = false);
    void addPair(QGridLayout *g, int row, int col, const QString &caption, QWidget *w, const QString &unit = QString());

    QWidget *buildHeader();
    QWidget *buildInsulation();
    QWidget *buildPowerFactor();
    QWidget *buildRemark();

    // Handlers.
    void ratedVoltageTyped();
    void temperatureChanged();
    void testVoltageChanged(QChar phase, int group, bool fromR);
    void readingEntered(TrTime t, QChar phase, int group);
    void refill();
    void recalculate();
    void pfChanged(int n, bool pair);

    // Held by reference, so the screen must outlive the block.
    editor::edit_data &m_screen;
    const int m_inner;
    // The t_type of the current T_MAIN record as of the last refreshBlock, or 0 without a record.
    // Handlers and word filters use this copy, so a change of type takes effect for them only
    // after a refresh.
    int m_type = 0;

    // Keyed by the bare field name, without the table. Two boxes for the same name would replace
    // each other here, so a name may be used once in the block, even across T_MAIN and T_TR.
    QHash<QString, QWidget *> m_boxes;
    // Not bound to a field, since the table holds volts and the box shows kilovolts; refreshBlock
    // and ratedVoltageTyped convert between them.
    ui::Mireltextbox *m_stav = nullptr;
    QComboBox *m_ac = nullptr;
    QLabel *m_section1 = nullptr;
    QLabel *m_dcLabel = nullptr;
    // Created on inner page 1 only and null on the other, so it needs a check before use.
    QWidget *m_oilRow = nullptr;
    QList<QWidget *> m_oilValues;
    // Shown exactly when m_oilValues is hidden; both share the grid below the readings.
    QList<QWidget *> m_contact;
    QLabel *m_contactCaption = nullptr;
    QList<QWidget *> m_calc20;        // r_20 boxes and temp_adj1 with caption
    QList<QWidget *> m_tenMinuteOnly; // the polarisation index column and its caption
    QHash<QString, QLabel *> m_ratio; // "ar_<p>" absorption, "pi_<p>" polarisation
    QButtonGroup *m_fill = nullptr;
    QToolButton *m_refill = nullptr;
    QToolButton *m_recalc = nullptr;
    QLabel *m_section2 = nullptr;
    QWidget *m_pf = nullptr;
    QWidget *m_wiringHeader = nullptr;
    // Everything that belongs to the 20 ℃ correction of section 2; it needs both the power factor
    // section and the 20 ℃ calculation to be on.
    QList<QWidget *> m_pf20;
    // Read-only result cells: index 0 holds the row for tests 1 and 2, index 1 the row for tests 3
    // and 4.
    QList<QLineEdit *> m_chl[2];
    QCheckBox *m_useCrpt = nullptr;
    QComboBox *m_crpt = nullptr;
};

TransformerBlock::TransformerBlock(editor::edit_data &screen, int inner, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_inner(inner)
{
    setObjectName(QStringLiteral("Container_tr_%1").arg(inner));
    // The block scrolls below the header: its natural height exceeds a 768-pixel screen.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(buildHeader());
    m_section1 = new QLabel(this);
    m_section1->setObjectName(QStringLiteral("lbl_section1"));
    v->addWidget(m_section1);
    v->addWidget(buildInsulation());
    m_section2 = new QLabel(QStringLiteral("&2. 介質電力因數檢測"), this);
    m_section2->setObjectName(QStringLiteral("lbl_section2"));
    v->addWidget(m_section2);
    v->addWidget(buildPowerFactor());
    v->addWidget(buildRemark());
    v->addStretch(1);
    // The buddies are looked up in m_boxes, which the build functions fill, so this has to come
    // after them. The access key in each caption then moves the focus to the first box of its
    // section.
    m_section1->setBuddy(m_boxes.value(QStringLiteral("nm_r")));
    m_section2->setBuddy(m_boxes.value(QStringLiteral("pfh_l1")));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    setMinimumHeight(200);

    // The header's temperature runs the whole chain of this page.
    if (auto *temp = qobject_cast<ui::Mireltextbox *>(screen.headerControl(SheetPage::Tr, inner, QStringLiteral("temp"))))
        temp->onUservalid = [this] {
            temperatureChanged();
            return true;
        };
    // Passing this as the context ends the connection when the block is destroyed. The refresh
    // leaves the bound controls alone and redraws only what is derived from type, settings and
    // readings.
    connect(&screen, &editor::edit_data::pageActivated, this, [this](SheetPage p) {
        if (p == SheetPage::Tr && active())
            refreshBlock(false);
    });
}

// Creates a bound box, names it after its field and enters it in m_boxes. The object name matters
// beyond lookup: addPair builds label names from it, and the 10 second handler passes it on as the
// field name. Without a parent the box starts on the block itself and is moved later.
ui::Mireltextbox *TransformerBlock::text(const QString &table, const QString &field, bool green, QWidget *parent)
{
    // The cast is unchecked and relies on the Text kind producing a Mireltextbox.
    auto *box = static_cast<ui::Mireltextbox *>(ui::makeBoundControl(ui::BoundKind::Text, source(table, field), parent ? parent : this));
    box->setObjectName(field);
    box->green_field = green;
    m_boxes.insert(field, box);
    return box;
}

ui::t_combo *TransformerBlock::word(const QString &field, const QString &table, const QString &list, bool green)
{
    auto *box = static_cast<ui::t_combo *>(ui::makeBoundControl(ui::BoundKind::Word, source(table, field), this, list));
    box->setObjectName(field);
    box->setEditable(true);
    box->green_field = green;
    // The prefix depends on m_type, so it is worked out at each call instead of once at creation.
    // setitemed is cleared only when the prefix differs, so a refresh with the same type leaves
    // the combo's state as it was.
    box->onSetfilterword = [this, box, list] {
        const QString prefix = trWordPrefix(list, m_type, m_inner);
        if (box->filterword != prefix) {
            box->filterword = prefix;
            box->setitemed = false;
        }
    };
    m_boxes.insert(field, box);
    return box;
}

// Grade boxes are bound to T_TR only. The box starts as a child of the block, and the grid it is
// added to moves it to the grid's own widget.
ui::Mireltextbox_gdib *TransformerBlock::grade(const QString &field, bool green)
{
    auto *box = new ui::Mireltextbox_gdib(this);
    box->setControlSource(source(kTr, field));
    box->setObjectName(field);
    box->green_field = green;
    box->setMaximumWidth(30);
    m_boxes.insert(field, box);
    return box;
}

// Fills two columns, the caption in col and the box in col + 1, where a unit shares the cell with
// the box. The labels take the box's parent, so the box must already sit in its final container.
// Their names, lbl_ or unit_ plus the box name, are how buildInsulation finds them again.
void TransformerBlock::addPair(QGridLayout *g, int row, int col, const QString &caption, QWidget *w, const QString &unit)
{
    auto *l = new QLabel(caption, w->parentWidget());
    l->setObjectName(QStringLiteral("lbl_") + w->objectName());
    l->setBuddy(w);
    g->addWidget(l, row, col);
    if (unit.isEmpty()) {
        g->addWidget(w, row, col + 1);
        return;
    }
    auto *h = new QHBoxLayout;
    h->addWidget(w);
    auto *u = new QLabel(unit, w->parentWidget());
    u->setObjectName(QStringLiteral("unit_") + w->objectName());
    h->addWidget(u);
    g->addLayout(h, row, col + 1);
}

// ---- the header -----------------------------------------------------------------------------

QWidget *TransformerBlock::buildHeader()
{
    const bool p1 = m_inner == 1;
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("tr_header"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    // Boxes from text and word start on the block. Moving them here before addPair runs puts their
    // captions in the header too.
    auto place = [w](QWidget *box) { box->setParent(w); return box; };

    ui::t_combo *mf = word(QStringLiteral("mf"), kMain, QStringLiteral("MF_TR"), true);
    ui::t_combo *type = word(QStringLiteral("type"), kMain, QStringLiteral("TYPE_TR"), true);
    // The type is cleared when the manufacturer changes, so that no type of the former one stays
    // behind. The type combo is refreshed only if the write went through.
    mf->onUservalid = [this, type] {
        if (write(kMain, {{QStringLiteral("type"), QString()}}))
            type->refresh();
    };
    // A new type recalculates all three phases and then refreshes with values, which also brings
    // m_type and everything depending on it up to date. A failed calculation is shown and leaves
    // the display as it is.
    type->onUservalid = [this] {
        if (doc() && shown(doc()->calc_tr_n(QStringLiteral("rst"))))
            refreshBlock(true);
    };
    addPair(g, 0, 0, QStringLiteral("製造廠商"), place(mf));
    addPair(g, 0, 2, QStringLiteral("型式"), place(type));
    addPair(g, 0, 4, QStringLiteral("製造日期"), place(text(kMain, QStringLiteral("mk_ym"), p1)));
    addPair(g, 1, 0, QStringLiteral("製造編號"), place(text(kMain, QStringLiteral("mk_no"), p1)));

    m_ac = new QComboBox(w);
    m_ac->setObjectName(QStringLiteral("ac"));
    // The activated signal comes from the user's choice only, so refilling the list in
    // refreshBlock writes nothing. The field counts from 1: picking the second entry, index 1,
    // stores 2.
    connect(m_ac, &QComboBox::activated, this, [this](int index) {
        if (!write(kMain, {{QStringLiteral("ac"), index + 1}}))
            return;
        if (m_inner == 1)
            refreshBlock(false);
    });
    addPair(g, 1, 2, QStringLiteral("型式"), m_ac);

    // First row of the part that both layouts share. Inner page 1 uses row 2 for the second
    // voltage and the oil quantity and goes on at row 3; the other page fills only columns 0 and 1
    // of row 2, so the capacity still fits there at column 4.
    int row = 2;
    if (p1) {
        addPair(g, 1, 4, QStringLiteral("一次電壓(流)"), place(text(kTr, QStringLiteral("va1"), true)), QStringLiteral("(請輸入單位)"));
        addPair(g, 2, 0, QStringLiteral("二次電壓(流)"), place(text(kTr, QStringLiteral("va2"), true)), QStringLiteral("(請輸入單位)"));
        // The oil quantity with its caption and unit sits in a widget of its own, so refreshBlock
        // can hide all three with one call.
        m_oilRow = new QWidget(w);
        auto *oh = new QHBoxLayout(m_oilRow);
        oh->setContentsMargins(0, 0, 0, 0);
        auto *oilLabel = new QLabel(QStringLiteral("油量"), m_oilRow);
        ui::Mireltextbox *oil = text(kTr, QStringLiteral("oil"), false, m_oilRow);
        oilLabel->setBuddy(oil);
        oh->addWidget(oilLabel);
        oh->addWidget(oil);
        oh->addWidget(new QLabel(QStringLiteral("(L)"), m_oilRow));
        g->addWidget(m_oilRow, 2, 2, 1, 2);
        row = 3;
    } else {
        addPair(g, 1, 4, QStringLiteral("額定電流"), place(text(kTr, QStringLiteral("st_a"), true)));
        auto *ic = new QWidget(w);
        auto *ih = new QHBoxLayout(ic);
        ih->setContentsMargins(0, 0, 0, 0);
        ui::Mireltextbox *icBox = text(kTr, QStringLiteral("ic"), true, ic);
        ui::t_combo *unit = word(QStringLiteral("ic_unit"), kTr, QStringLiteral("IC_UNIT"), true);
        unit->setParent(ic);
        ih->addWidget(icBox);
        ih->addWidget(unit);
        auto *icLabel = new QLabel(QStringLiteral("遮斷容量"), w);
        icLabel->setBuddy(icBox);
        g->addWidget(icLabel, 2, 0);
        g->addWidget(ic, 2, 1);
        row = 2;
    }
    ui::Mireltextbox *kva = text(kTr, QStringLiteral("tr_kva"), true);
    kva->setToolTip(QStringLiteral("(請輸入單位)"));
    addPair(g, row, 4, QStringLiteral("容量"), place(kva));
    ui::Mireltextbox *oilTemp = text(kTr, QStringLiteral("oil_temp"), true);
    oilTemp->onUservalid = [this] {
        temperatureChanged();
        return true;
    };
    addPair(g, row + 1, 0, QStringLiteral("油溫"), place(oilTemp), QStringLiteral("(℃)"));

    m_stav = new ui::Mireltextbox(w);
    m_stav->setObjectName(QStringLiteral("st_av"));
    m_stav->green_field = !p1;
    // Allows up to three digits and two decimals: 22.8 and 161 pass, 1000 does not. Empty text
    // passes too and is read as 0 by the handler.
    m_stav->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,3}(\\.\\d{0,2})?$")), m_stav));
    m_stav->onUservalid = [this] {
        ratedVoltageTyped();
        return true;
    };
    addPair(g, row + 1, 2, QStringLiteral("額定電壓"), m_stav, QStringLiteral("(KV)"));
    addPair(g, row + 1, 4, QStringLiteral("耐壓設備明細"), place(text(kTr, QStringLiteral("eqs"), !p1)));
    addPair(g, row + 2, 0, QStringLiteral("檢測種類(&M)"), place(word(QStringLiteral("test_item"), kTr, QStringLiteral("TEST_ITEM"), true)));
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    return w;
}

// ---- section 1 ------------------------------------------------------------------------------

QWidget *TransformerBlock::buildInsulation()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("Container1"));
    auto *g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(2);
    // The position in this list is the grid column, and the code below uses those numbers
    // directly. Adding or moving a heading means changing the column tests in the loop and the
    // columns of the boxes as well.
    const QStringList heads = {QStringLiteral("檢測部份"), QStringLiteral("加壓部份"), QStringLiteral("接地部份"),
                               QStringLiteral("防護部份"), QStringLiteral("試驗電壓(KV)"), QStringLiteral("10 秒"),
                               QStringLiteral("30 秒"), QStringLiteral("一 分"), QStringLiteral("十 分"),
                               QStringLiteral("絕緣電阻\n(MΩ)"), QStringLiteral("20℃"), QStringLiteral("評      判"),
                               QStringLiteral("DC"), QStringLiteral("30秒/60秒\n計算值"), QStringLiteral("1分/10分\n計算值")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *l = new QLabel(heads.at(c), box);
        l->setAlignment(Qt::AlignCenter);
        l->setObjectName(QStringLiteral("head1_%1").arg(c));
        g->addWidget(l, 0, c);
        if (c == 8)
            m_tenMinuteOnly << l;
        if (c == 10)
            m_calc20 << l;
        if (c == 12)
            m_dcLabel = l;
        if (c == 14)
            m_tenMinuteOnly << l;
    }
    // Each phase takes three rows, one for each group, so the phases fill rows 1 to 3, 4 to 6 and
    // 7 to 9, below the headings in row 0.
    int row = 1;
    for (QChar p : kPhases) {
        const QString P(p);
        for (int grp = 1; grp <= 3; ++grp, ++row) {
            ui::Mireltextbox *tv = text(kTr, QStringLiteral("t_v%1_%2").arg(grp).arg(p), true, box);
            // The last argument is true for phase r only and makes the handler copy the voltage to
            // s and t.
            tv->onUservalid = [this, p, grp] {
                testVoltageChanged(p, grp, p == u'r');
                return true;
            };
            g->addWidget(tv, row, 4);
            for (int c = 0; c < 4; ++c) {
                const TrTime t = kTrTimes[c];
                ui::Mireltextbox *r = text(kTr, trReadingField(t, p, grp), t != TrTime::M10, box);
                // In groups 1 and 2 only the 10 second reading has follow-up work: the rules fill
                // from it, using the object name, which equals the field name. Their other
                // readings get no handler.
                if (grp < 3 && t == TrTime::S10)
                    r->onUservalid = [this, r] {
                        if (doc() && shown(doc()->rules().fill_from_s10(r->objectName()))) {
                            markChanged();
                            refreshBlock(true);
                        }
                        return true;
                    };
                else if (grp == 3 && t != TrTime::S30)
                    r->onUservalid = [this, t, p] {
                        readingEntered(t, p, 3);
                        return true;
                    };
                g->addWidget(r, row, 5 + c);
            }
        }
        // The loop has already moved row past the group, so row - 1 is the phase's group 3 row: 3
        // for r, 6 for s and 9 for t. The boxes that exist once for each phase sit on that row.
        const int g3 = row - 1;
        ui::Mireltextbox *nm = text(kTr, QStringLiteral("nm_") + P, true, box);
        g->addWidget(nm, g3, 0);
        // Emptying the name of phase s or t also clears its three wiring parts, so no leftovers
        // stay in a row without a name. Phase r has no such handler.
        if (p != u'r')
            nm->onUservalid = [this, nm, P] {
                if (nm->text().trimmed().isEmpty()) {
                    if (write(kTr, {{QStringLiteral("vp_") + P, QString()}, {QStringLiteral("gd_") + P, QString()}, {QStringLiteral("pt_") + P, QString()}}))
                        refreshBlock(true);
                }
                return true;
            };
        int c = 1;
        for (const char *part : {"vp_", "gd_", "pt_"}) {
            ui::Mireltextbox *t = text(kTr, QLatin1String(part) + P, false, box);
            // Phase r leads: its entry is written to the same part of s and t, replacing what
            // stood there. Entries in s and t stay their own until r is entered again.
            if (p == u'r')
                t->onUservalid = [this, t, part] {
                    const db::Value v = t->value();
                    if (write(kTr, {{QLatin1String(part) + QStringLiteral("s"), v}, {QLatin1String(part) + QStringLiteral("t"), v}}))
                        refreshBlock(true);
                    return true;
                };
            g->addWidget(t, g3, c++);
        }
        ui::Mireltextbox *cal = text(kTr, P + QStringLiteral("_cal"), true, box);
        // Works the other way round from a typed reading: the phase is recalculated from its
        // resistance value, with scatter. refreshBlock enables this box for fill type 4 only.
        cal->onUservalid = [this, p] {
            if (doc() && shown(doc()->calc_tr_n_x(QString(p), scatter())))
                refreshBlock(true);
            return true;
        };
        g->addWidget(cal, g3, 9);
        // Display only; the value is computed, so the box stays disabled whatever the fill type.
        ui::Mireltextbox *r20 = text(kTr, P + QStringLiteral("_20"), false, box);
        r20->setEnabled(false);
        m_calc20 << r20;
        g->addWidget(r20, g3, 10);
        g->addWidget(grade(P + QStringLiteral("_result")), g3, 11);
        g->addWidget(text(kTr, P + QStringLiteral("_dc2kv"), true, box), g3, 12);
        // The labels are stored under their object names, such as ar_r and pi_r, which
        // refreshBlock rebuilds to set the text. The first letter picks the column, 13 or 14, and
        // puts the polarisation labels among those shown for ten-minute tests only.
        for (const char *kind : {"ar_", "pi_"}) {
            auto *l = new QLabel(box);
            l->setObjectName(QLatin1String(kind) + P);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFont(QFont(QStringLiteral("monospace")));
            m_ratio.insert(l->objectName(), l);
            if (kind[0] == 'p')
                m_tenMinuteOnly << l;
            g->addWidget(l, g3, kind[0] == 'a' ? 13 : 14);
        }
    }

    auto *below = new QGridLayout;
    ui::Mireltextbox *dckv = text(kTr, QStringLiteral("dckv"), false, box);
    addPair(below, 0, 0, QStringLiteral("DC 電壓"), dckv, QStringLiteral("KV-MΩ"));
    ui::Mireltextbox *mg = text(kTr, QStringLiteral("oil_mg"), true, box);
    ui::Mireltextbox *kv = text(kTr, QStringLiteral("oil_kv"), true, box);
    addPair(below, 0, 2, QStringLiteral("絕緣油酸價值:"), mg, QStringLiteral("(mgKOH/gOil)"));
    addPair(below, 0, 4, QStringLiteral("絕緣油破壞電壓"), kv, QStringLiteral("(KV)"));
    // addPair does not return its labels, so they are found by name in order to be hidden together
    // with the boxes.
    for (QWidget *w : {static_cast<QWidget *>(mg), static_cast<QWidget *>(kv)}) {
        m_oilValues << w;
        if (QLabel *l = box->findChild<QLabel *>(QStringLiteral("lbl_") + w->objectName()))
            m_oilValues << l;
        if (QLabel *l = box->findChild<QLabel *>(QStringLiteral("unit_") + w->objectName()))
            m_oilValues << l;
    }
    m_contactCaption = new QLabel(box);
    m_contactCaption->setObjectName(QStringLiteral("lbl_contact"));
    below->addWidget(m_contactCaption, 1, 0);
    m_contact << m_contactCaption;
    // Caption and box alternate, so the three phases take columns 1 to 6 after the common caption
    // in column 0.
    int c = 1;
    for (QChar p : kPhases) {
        auto *l = new QLabel(QString(p.toUpper()) + QStringLiteral("相:"), box);
        ui::Mireltextbox *t = text(kTr, QString(p) + QStringLiteral("_t_r"), true, box);
        below->addWidget(l, 1, c++);
        below->addWidget(t, 1, c++);
        m_contact << l << t;
    }
    ui::Mireltextbox *adj1 = text(kTr, QStringLiteral("temp_adj1"), false, box);
    adj1->setEnabled(false);
    auto *adjLabel = new QLabel(QStringLiteral("溫度校正"), box);
    below->addWidget(adjLabel, 2, 0);
    below->addWidget(adj1, 2, 1);
    m_calc20 << adj1 << adjLabel;

    auto *fill = new QGroupBox(QStringLiteral("自動填表依據(&Y)"), box);
    fill->setObjectName(QStringLiteral("CheckBy"));
    auto *fh = new QHBoxLayout(fill);
    m_fill = new QButtonGroup(fill);
    // With exclusive handling the group would always keep one button checked. Here refreshBlock
    // sets each button from fill_type, so a stored value outside 1 to 6 can leave them all
    // unchecked.
    m_fill->setExclusive(false);
    const QStringList options = {QStringLiteral("10秒值"), QStringLiteral("60秒值"), QStringLiteral("手動填寫"),
                                 QStringLiteral("計算值"), QStringLiteral("10分值"), QStringLiteral("10秒同值 ")};
    // The button id is the stored fill_type, so the order of the options is part of the data
    // format: 3 is filling by hand and 4 is the calculated value, and the code tests for both
    // numbers.
    for (int n = 1; n <= options.size(); ++n) {
        auto *b = new QRadioButton(options.at(n - 1), fill);
        b->setObjectName(QStringLiteral("CheckBy_%1").arg(n));
        // A click does not take the focus away from the box the user is in.
        b->setFocusPolicy(Qt::NoFocus);
        m_fill->addButton(b, n);
        fh->addWidget(b);
    }
    // Reacts to clicks only, not to the setChecked calls of a refresh. Both branches refresh:
    // after a successful write the editable and yellow readings follow the new type, and after a
    // refused one the clicked button returns to the stored state.
    connect(m_fill, &QButtonGroup::idClicked, this, [this](int n) {
        if (write(QStringLiteral("projects"), {{QStringLiteral("fill_type"), n}}))
            refreshBlock(false);
        else
            refreshBlock(false);
    });
    m_refill = new QToolButton(box);
    m_refill->setObjectName(QStringLiteral("Btn_refill"));
    m_refill->setText(QStringLiteral("自動重填"));
    m_refill->setToolTip(QStringLiteral("依據【自動填表依據】之設定，重新計算所有洩漏電流。"));
    m_refill->setFocusPolicy(Qt::NoFocus);
    connect(m_refill, &QToolButton::clicked, this, [this] { refill(); });
    fh->addWidget(m_refill);
    m_recalc = new QToolButton(box);
    m_recalc->setObjectName(QStringLiteral("Btn_recalc"));
    m_recalc->setIcon(QIcon(QStringLiteral(":/images/calc.bmp")));
    m_recalc->setToolTip(QStringLiteral("重新計算【絕緣電阻、20℃絕緣及評判】"));
    m_recalc->setFocusPolicy(Qt::NoFocus);
    connect(m_recalc, &QToolButton::clicked, this, [this] { recalculate(); });
    fh->addWidget(m_recalc);
    below->addWidget(fill, 3, 0, 1, 8);
    // This row follows the nine reading rows and spans all heading columns, so the width of these
    // controls does not push a single reading column apart.
    g->addLayout(below, row, 0, 1, heads.size());
    return box;
}

// ---- section 2 ------------------------------------------------------------------------------

QWidget *TransformerBlock::buildPowerFactor()
{
    m_pf = new QWidget(this);
    m_pf->setObjectName(QStringLiteral("Container_ipf1"));
    auto *g = new QGridLayout(m_pf);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(2);
    m_wiringHeader = new QLabel(QStringLiteral("試驗接線法\n加壓 線圈 接地 線圈 防護 線圈\n檢測別"), m_pf);
    m_wiringHeader->setObjectName(QStringLiteral("lbl_wiring"));
    g->addWidget(m_wiringHeader, 0, 0);
    const QStringList heads = {QStringLiteral("試驗\n電壓\n(&KV)"), QStringLiteral("電  流  值\n讀數"), QStringLiteral("倍數"),
                               QStringLiteral("mVA/mA"), QStringLiteral("損  失  值\n讀數"), QStringLiteral("倍數"),
                               QStringLiteral("mW/W"), QStringLiteral("電力因數(%)\n計算值"), QStringLiteral("20 ℃\n校正值"),
                               QStringLiteral("評判"), QStringLiteral("試驗部分")};
    // Column 0 holds the wiring caption, so heading c stands in column c + 1. Index 8 is therefore
    // column 9, where the r_20 boxes are placed below.
    for (int c = 0; c < heads.size(); ++c) {
        auto *l = new QLabel(heads.at(c), m_pf);
        l->setAlignment(Qt::AlignCenter);
        g->addWidget(l, 0, c + 1);
        if (c == 8)
            m_pf20 << l;
    }
    auto *eqv = new QLabel(QStringLiteral("AC 2.5KV 等效值"), m_pf);
    g->addWidget(eqv, 0, heads.size() + 1);
    for (int n = 1; n <= 4; ++n) {
        const QString t = QStringLiteral("t%1_").arg(n);
        ui::Mireltextbox *wiring = text(kTr, QStringLiteral("pfh_l%1").arg(n), false, m_pf);
        // A changed wiring text recalculates its own test but not the grade of the pair, unlike
        // voltage, readings and multipliers, which pass true.
        wiring->onUservalid = [this, n] {
            pfChanged(n, false);
            return true;
        };
        g->addWidget(wiring, n, 0);
        ui::Mireltextbox *kv = text(kTr, t + QStringLiteral("kv"), false, m_pf);
        kv->onUservalid = [this, n] {
            pfChanged(n, true);
            return true;
        };
        g->addWidget(kv, n, 1);
        // The fields continue in the order of the headings from column 2 and end with r_20 in
        // column 9, so the grade and the remark land in columns 10 and 11.
        int c = 2;
        for (const char *f : {"ir", "it", "imva", "lr", "lt", "lmva", "r_cal", "r_20"}) {
            ui::Mireltextbox *b = text(kTr, t + QLatin1String(f), false, m_pf);
            const QString name = QLatin1String(f);
            // These four are computed and stay disabled. The remaining ones are inputs, and each
            // recalculates its test and its pair.
            if (name == u"imva" || name == u"lmva" || name == u"r_cal" || name == u"r_20")
                b->setEnabled(false);
            else
                b->onUservalid = [this, n] {
                    pfChanged(n, true);
                    return true;
                };
            if (name == u"r_20")
                m_pf20 << b;
            g->addWidget(b, n, c++);
        }
        g->addWidget(grade(t + QStringLiteral("result")), n, c++);
        g->addWidget(text(kTr, t + QStringLiteral("rmk"), false, m_pf), n, c++);
    }
    // The pair rows of "計算結果".
    auto *result = new QLabel(QStringLiteral("計算結果"), m_pf);
    result->setObjectName(QStringLiteral("Container_ipf2"));
    g->addWidget(result, 5, 0);
    const QString rowHeads[2] = {QStringLiteral("CHL(1減2)"), QStringLiteral("*  (3減4)")};
    // Row 0 belongs to tests 1 and 2, row 1 to tests 3 and 4. The cells start at column 2, so each
    // stands under the test column it is derived from; the eighth falls under the 20 ℃ column and
    // is hidden with it.
    for (int r = 0; r < 2; ++r) {
        g->addWidget(new QLabel(rowHeads[r], m_pf), 6 + r, 0);
        for (int c = 0; c < 8; ++c) {
            auto *cell = new QLineEdit(m_pf);
            cell->setObjectName(QStringLiteral("chl%1_%2").arg(r + 1).arg(c + 1));
            cell->setReadOnly(true);
            cell->setFocusPolicy(Qt::NoFocus);
            m_chl[r] << cell;
            if (c == 7)
                m_pf20 << cell;
            g->addWidget(cell, 6 + r, 2 + c);
        }
        ui::Mireltextbox *pairGrade = text(kTr, r == 0 ? QStringLiteral("t12_result") : QStringLiteral("t22_result"), false, m_pf);
        pairGrade->setFocusPolicy(Qt::NoFocus);
        pairGrade->setMaximumWidth(30);
        // textEdited is sent for typing only, not for setText, so the correction to upper case
        // does not call this handler again.
        connect(pairGrade, &QLineEdit::textEdited, pairGrade, [pairGrade](const QString &s) {
            if (s != s.toUpper())
                pairGrade->setText(s.toUpper());
        });
        g->addWidget(pairGrade, 6 + r, 10);
    }
    ui::Mireltextbox *adj2 = text(kTr, QStringLiteral("temp_adj2"), false, m_pf);
    adj2->setReadOnly(true);
    adj2->setEnabled(false);
    auto *adjLabel = new QLabel(QStringLiteral("溫度校正係數"), m_pf);
    g->addWidget(adjLabel, 8, 0);
    g->addWidget(adj2, 8, 1);
    m_pf20 << adj2 << adjLabel;
    return m_pf;
}

// ---- the remark block -----------------------------------------------------------------------

QWidget *TransformerBlock::buildRemark()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("Container_remark"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    m_useCrpt = new QCheckBox(QStringLiteral("使用自訂表格"), w);
    m_useCrpt->setObjectName(QStringLiteral("use_crpt"));
    m_crpt = new QComboBox(w);
    m_crpt->setObjectName(QStringLiteral("crpt_no"));
    // Uses clicked instead of toggled because refreshBlock calls setChecked, which must not write
    // to the table.
    connect(m_useCrpt, &QCheckBox::clicked, this, [this](bool on) {
        db::Table *m = table(kMain);
        if (!m || m->eof())
            return;
        QList<std::pair<QString, db::Value>> values{{QStringLiteral("use_crpt"), on ? 1 : 0}};
        // Number 0 means that no table has been chosen yet. Switching the option on then stores
        // number 1 in the same write, so the combo has a valid selection at once; a number chosen
        // earlier is kept.
        if (on && int(m->value(QStringLiteral("crpt_no")).toDouble()) == 0)
            values.append({QStringLiteral("crpt_no"), 1});
        (void)write(kMain, values);
        refreshBlock(false);
    });
    // The table number counts from 1, so the entry at index 2 is stored as 3.
    connect(m_crpt, &QComboBox::activated, this, [this](int index) {
        (void)write(kMain, {{QStringLiteral("crpt_no"), index + 1}});
    });
    g->addWidget(m_useCrpt, 0, 0);
    g->addWidget(m_crpt, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("接地電阻值 (Ω)"), w), 1, 0);
    addPair(g, 2, 0, QStringLiteral("(1)系統接地電阻:"), text(kMain, QStringLiteral("r_sys"), true, w));
    addPair(g, 2, 2, QStringLiteral("(2)避雷器專用接地電阻:"), text(kMain, QStringLiteral("r_la"), true, w));
    addPair(g, 2, 4, QStringLiteral("(3)其他接地電阻:"), text(kMain, QStringLiteral("r_gnd"), true, w));
    return w;
}

// ---- refresh --------------------------------------------------------------------------------

void TransformerBlock::refreshBlock(bool values)
{
    // Comes first so that the bound boxes show the stored values before visibility and colours are
    // set. Callers that changed no bound value pass false, which leaves the boxes untouched.
    if (values)
        ui::refreshControls(this);
    db::DataSession &s = session();
    db::Table *m = table(kMain);
    db::Table *tr = table(kTr);
    db::Table *prj = table(QStringLiteral("projects"));
    db::Table *sys = table(QStringLiteral("system"));
    // Has to be set before the rest, since the word filters, captions, lists and visibility below
    // all depend on the type.
    m_type = m && !m->eof() ? int(m->value(QStringLiteral("t_type")).toDouble()) : 0;
    const int ac = m && !m->eof() ? int(m->value(QStringLiteral("ac")).toDouble()) : 1;
    const qint64 pfFlag = qint64(rowNum(prj, QStringLiteral("pf_flag")));
    // pf_flag holds one bit for each type. For type 7 and a flag of 128, 128 >> 7 is 1 and the
    // section is on; with a flag of 64 the result is 0 and it is off. The bounds keep the shift
    // count between 1 and 62.
    const bool pf = m_type > 0 && m_type < 63 && ((pfFlag >> m_type) & 1);
    double temp = 0;
    // Only the returned flag is used here; temp is there because the call needs a variable to
    // fill.
    const bool calc20 = common::isPrtCalc20(s, m_type, temp);
    const bool locked = ui::reportLocked(this, false);

    // Header.
    for (const char *list : {"mf", "type", "test_item", "ic_unit"})
        if (auto *w = qobject_cast<ui::t_combo *>(m_boxes.value(QLatin1String(list))))
            w->setfilterword();
    if (m_oilRow)
        m_oilRow->setVisible(trShowsOil(m_type));
    // While the user is typing in the box, its text is left alone. Otherwise the stored volts are
    // shown in kilovolts with two decimals, so 22800 appears as 22.80, and oldvalue is set to what
    // is now shown.
    if (!m_stav->hasFocus()) {
        const double volts = tr && !tr->eof() ? tr->value(QStringLiteral("st_av")).toDouble() : 0;
        m_stav->setText(QString::number(volts / 1000.0, 'f', 2));
        m_stav->oldvalue = m_stav->value();
    }
    {
        const QSignalBlocker block(m_ac);
        // The choices depend on the type, so the list is built again at each refresh. A stored 2
        // selects the second entry and any other value the first.
        m_ac->clear();
        m_ac->addItems(trAcList(m_type));
        m_ac->setCurrentIndex(ac == 2 ? 1 : 0);
        m_ac->setEnabled(!locked);
    }

    // Section 1.
    m_section1->setText(QLatin1Char('&') + trSectionCaption(m_type, ac, pf));   // the digit is the access key
    const int fillType = int(rowNum(prj, QStringLiteral("fill_type")));
    // With this setting at 1, groups 1 and 2 are hidden and each phase shows only its group 3 row.
    const bool g3only = int(rowNum(prj, QStringLiteral("prt_tr_g3"))) == 1;
    const bool tenMinutes = trTenMinutes(s, m_type);
    for (QChar p : kPhases)
        for (int grp = 1; grp <= 3; ++grp) {
            const bool groupShown = grp == 3 || !g3only;
            m_boxes.value(QStringLiteral("t_v%1_%2").arg(grp).arg(p))->setVisible(groupShown);
            for (TrTime t : kTrTimes) {
                QWidget *r = m_boxes.value(trReadingField(t, p, grp));
                // A ten-minute reading needs two conditions, a visible group and a test that
                // includes ten minutes; the other times need only the group.
                r->setVisible(groupShown && (t != TrTime::M10 || tenMinutes));
                r->setEnabled(trReadingEditable(fillType, grp, t));
                // Only the readings of group 3 that can be a source are coloured. White is set
                // explicitly, because the yellow of an earlier fill type would otherwise remain.
                if (grp == 3 && t != TrTime::S30) {
                    QPalette pal = r->palette();
                    pal.setColor(QPalette::Base, trReadingYellow(fillType, grp, t) ? QColor(255, 255, 0) : QColor(255, 255, 255));
                    r->setPalette(pal);
                }
            }
            // The resistance is typed only when it is the basis for filling, type 4; for the other
            // types it is a result.
            m_boxes.value(QString(p) + QStringLiteral("_cal"))->setEnabled(fillType == 4);
        }
    for (QWidget *w : m_tenMinuteOnly)
        w->setVisible(tenMinutes);
    for (QWidget *w : m_calc20)
        w->setVisible(calc20);
    // Type 3 is filling by hand, so there is no source to refill from.
    m_refill->setEnabled(fillType != 3);
    {
        // Checking the buttons here reflects the stored setting, so the group stays silent
        // meanwhile. The button whose id equals fill_type is checked and the others are unchecked.
        const QSignalBlocker block(m_fill);
        for (QAbstractButton *b : m_fill->buttons())
            b->setChecked(m_fill->id(b) == fillType);
    }
    const bool oilValues = trShowsOilValues(m_type);
    for (QWidget *w : m_oilValues)
        w->setVisible(oilValues);
    for (QWidget *w : m_contact)
        w->setVisible(!oilValues);
    m_contactCaption->setText(oilValues ? QStringLiteral("接觸電阻μΩ") : QStringLiteral("接觸電阻值μΩ"));
    // Type 11 is fixed to DC and type 21 to AC. For the others the ac field decides: 1 gives DC,
    // anything else AC.
    m_dcLabel->setText(m_type == 11 ? QStringLiteral("DC") : m_type == 21 ? QStringLiteral("AC") : (ac == 1 ? QStringLiteral("DC") : QStringLiteral("AC")));
    const bool calcRate = rowNum(sys, QStringLiteral("calc_rate")) != 0;
    // The ratios use group 3 readings only. An absent record or field counts as 0, so trRatio gets
    // a number in every case.
    auto reading = [tr](TrTime t, QChar p) {
        const QString f = trReadingField(t, p, 3);
        return tr && !tr->eof() && tr->fieldIndex(f) >= 0 ? tr->value(f).toDouble() : 0.0;
    };
    for (QChar p : kPhases) {
        // Absorption compares 30 with 60 seconds, polarisation one minute with ten, so the 60
        // second reading is the second argument here and the first in the next line.
        m_ratio.value(QStringLiteral("ar_") + p)->setText(trRatio(reading(TrTime::S30, p), reading(TrTime::S60, p), calcRate));
        m_ratio.value(QStringLiteral("pi_") + p)->setText(trRatio(reading(TrTime::S60, p), reading(TrTime::M10, p), calcRate));
    }

    // Section 2.
    m_section2->setVisible(pf);
    m_pf->setVisible(pf);
    m_wiringHeader->setEnabled(m_type == 7);
    for (QWidget *w : m_pf20)
        w->setVisible(pf && calc20);
    // Test numbers come from the row: r = 0 gives tests 1 and 2, r = 1 gives 3 and 4. The loop
    // below takes eight texts from each result, so chlCells must return at least that many.
    for (int r = 0; r < 2; ++r) {
        const QStringList cells = chlCells(pfTest(s, 2 * r + 1), pfTest(s, 2 * r + 2), pf && calc20);
        for (int c = 0; c < 8; ++c)
            m_chl[r].at(c)->setText(cells.at(c));
    }

    // Remark block.
    const bool useCrpt = m && !m->eof() && m->value(QStringLiteral("use_crpt")).toDouble() != 0;
    const int crptNo = m && !m->eof() ? int(m->value(QStringLiteral("crpt_no")).toDouble()) : 0;
    m_useCrpt->setChecked(useCrpt);
    {
        const QSignalBlocker block(m_crpt);
        m_crpt->clear();
        m_crpt->addItems(trCustomTables(m_type));
        // Numbers 1 to 6 select index 0 to 5. Anything else, such as 0 for a table not yet chosen,
        // leaves the combo without a selection instead of showing a wrong one.
        m_crpt->setCurrentIndex(crptNo >= 1 && crptNo <= 6 ? crptNo - 1 : -1);
        m_crpt->setEnabled(useCrpt && !locked);
    }
}

// ---- handlers -------------------------------------------------------------------------------

void TransformerBlock::ratedVoltageTyped()
{
    // The calculations live in the case editor, so without one the typed voltage has no effect.
    if (!doc())
        return;
    // The value goes on in kilovolts, as typed; empty text becomes 0.
    const double kV = m_stav->text().trimmed().toDouble();
    (void)shown(applyRatedVoltage(*doc(), kV, m_inner));
    // Runs after a failure too, so the boxes show what is really stored. The voltage box itself
    // keeps its text as long as it has the focus.
    refreshBlock(true);
}

// Serves both the header's temperature and the oil temperature. The steps run in a fixed order,
// correction first, then the three phases, the four power factor tests and the two pair grades,
// and the first failure stops the rest.
void TransformerBlock::temperatureChanged()
{
    editor::edit *e = doc();
    if (!e)
        return;
    const qint64 pfFlag = qint64(rowNum(table(QStringLiteral("projects")), QStringLiteral("pf_flag")));
    const bool pf = m_type > 0 && m_type < 63 && ((pfFlag >> m_type) & 1);
    base::Status st = e->calc_tr_temp_adj();
    if (st.ok())
        st = e->calc_tr_n(QStringLiteral("rst"));
    // The four tests are skipped when the section is off for this type; the pair grades below are
    // worked out in either case.
    if (st.ok() && pf)
        st = e->calc_pf_n(QStringLiteral("1234"));
    if (st.ok())
        st = e->rules().calc_pf_t12_result();
    if (st.ok())
        st = e->rules().calc_pf_t22_result();
    // Marked whatever the outcome, because steps before a failure have already run.
    e->markChanged();
    (void)shown(st);
    refreshBlock(true);
}

void TransformerBlock::testVoltageChanged(QChar phase, int group, bool fromR)
{
    db::Table *tr = table(kTr);
    if (!tr || tr->eof() || !doc())
        return;
    // Read from the table, not from the box, so it counts on the bound box having stored its entry
    // before the handler is called.
    const double v = tr->value(QStringLiteral("t_v%1_%2").arg(group).arg(phase)).toDouble();
    // Sets the readings of one phase in this group to 0 in a single write, for all times. It
    // returns false when the write is refused, and the handler then stops.
    auto zero = [this, group](QChar p) {
        QList<std::pair<QString, db::Value>> values;
        for (TrTime t : kTrTimes)
            values.append({trReadingField(t, p, group), 0.0});
        return write(kTr, values);
    };
    // Holds the phases to recalculate. Entering 0 in t_v3_r clears the group 3 readings of r,
    // copies the 0 to s and t, clears theirs as well and ends with "rst"; entering 5 in t_v3_s
    // clears and copies nothing and recalculates only s.
    QString phases(phase);
    if (v == 0 && !zero(phase))
        return;
    if (fromR) {
        if (!write(kTr, {{QStringLiteral("t_v%1_s").arg(group), v}, {QStringLiteral("t_v%1_t").arg(group), v}}))
            return;
        if (v == 0 && !(zero(u's') && zero(u't')))
            return;
        phases = QStringLiteral("rst");
    }
    // The phase results are recalculated for group 3 only; groups 1 and 2 need just the refresh.
    if (group == 3)
        (void)shown(doc()->calc_tr_n(phases));
    refreshBlock(true);
}

void TransformerBlock::readingEntered(TrTime t, QChar phase, int group)
{
    editor::edit *e = doc();
    if (!e)
        return;
    // The entered reading, passed by its field name, is the source from which the rules fill. The
    // phase is recalculated afterwards, and only if the filling succeeded, so its result rests on
    // the new readings.
    base::Status st = e->rules().fill_ua_tr_1(trReadingField(t, phase, group), scatter());
    e->markChanged();
    if (st.ok())
        st = e->calc_tr_n(QString(phase));
    (void)shown(st);
    refreshBlock(true);
}

// Fills the group 3 readings of all phases again from the basis the user has chosen, then
// recalculates. Typing into a source box does the same for one phase.
void TransformerBlock::refill()
{
    editor::edit *e = doc();
    if (!e)
        return;
    const int fillType = int(rowNum(table(QStringLiteral("projects")), QStringLiteral("fill_type")));
    base::Status st = base::ok();
    // Type 4 starts from the resistance values. Other types start from a reading column, and if
    // trSourceColumn names none, nothing is filled and only the recalculation below runs.
    if (fillType == 4) {
        st = e->calc_tr_n_x(QStringLiteral("rst"), scatter());
    } else if (const std::optional<TrTime> t = trSourceColumn(fillType)) {
        editor::ValueRules rules = e->rules();
        // After the first failure the remaining phases are skipped, so the message shown is about
        // the phase that failed.
        for (QChar p : kPhases)
            if (st.ok())
                st = rules.fill_ua_tr_1(trReadingField(*t, p, 3), scatter());
        e->markChanged();
    }
    // A failed refill ends here, so no results are calculated from partly filled readings.
    if (!shown(st))
        return;
    recalculate();
}

// Works out the results of all three phases from the readings as they stand, without filling any.
// The refresh follows even without a case editor.
void TransformerBlock::recalculate()
{
    if (doc())
        (void)shown(doc()->calc_tr_n(QStringLiteral("rst")));
    refreshBlock(true);
}

void TransformerBlock::pfChanged(int n, bool pair)
{
    editor::edit *e = doc();
    if (!e)
        return;
    base::Status st = e->calc_pf_n(QString::number(n));
    // The grade of a pair depends on both of its tests, so it follows the calculation of the
    // single test. Tests 1 and 2 lead to t12_result, 3 and 4 to t22_result; a change in test 3
    // therefore leaves the first pair alone.
    if (st.ok() && pair)
        st = n <= 2 ? e->rules().calc_pf_t12_result() : e->rules().calc_pf_t22_result();
    e->markChanged();
    (void)shown(st);
    refreshBlock(true);
}

} // namespace

// Registers one factory for both inner pages; the number it receives decides which header layout
// the block builds. The new block is handed to parent, which deletes it under Qt's ownership
// rules.
void registerTransformerSheet()
{
    for (int inner : {1, 2})
        editor::registerSheetBlock(SheetPage::Tr, inner,
                                   [](editor::edit_data &screen, SheetPage, int in, QWidget *parent) -> QWidget * {
                                       return new TransformerBlock(screen, in, parent);
                                   });
}

} // namespace sheets
