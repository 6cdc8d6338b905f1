#include "cases/screens/prjset.h"

#include "cases/records.h"
#include "cases/screens/prjmgr.h"
#include "common/messages.h"
#include "db/table.h"
#include "ui/mirelcheckbox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cases {

namespace {

struct SettingBit
{
    const char *caption;
    int bit;
};

// The test types of the power-factor and 20 ℃ boxes, in their screen orders.
const SettingBit kPfTypes[] = {{"斷路器...", 1},   {"變壓器...", 7},   {"比壓器...", 8},
                            {"比流器...", 9},   {"避雷器...", 10},  {"直流耐壓...", 11},
                            {"電容器...", 15},  {"電感器...", 16},  {"交流耐壓...", 21}};
const SettingBit kCal20Types[] = {{"斷路器", 1},  {"變壓器", 7},  {"比壓器", 8},    {"比流器", 9},   {"避雷器", 10},
                               {"電容器", 15}, {"電感器", 16}, {"直流耐壓", 11}, {"交流耐壓", 21}};

QString buttonName(const QString &field, int bit, int choice)
{
    if (choice > 0)
        return field + QLatin1Char('_') + QString::number(choice);
    return bit < 0 ? field : field + QLatin1Char('_') + QString::number(bit);
}

} // namespace

prj_set::prj_set(QWidget *parent) : ui::Mirelform(QStringLiteral("PRJ_SET"), parent)
{
    setObjectName(QStringLiteral("prj_set"));
    setWindowTitle(QStringLiteral("案件設定"));
    setWritesThrough(true);
    build();
}

prj_set::~prj_set() = default;

db::Table *prj_set::target() const
{
    if (m_target)
        return m_target;
    auto *manager = qobject_cast<prjmgr *>(mainform.data());
    return manager ? manager->projects() : nullptr;
}

QCheckBox *prj_set::addBox(QWidget *parent, const QString &caption, const QString &field, int bit, bool marksTemp)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(buttonName(field, bit, 0));
    m_bindings.append({box, field, bit, 0, marksTemp});
    const Binding b = m_bindings.last();
    connect(box, &QCheckBox::toggled, this, [this, b](bool on) { changed(b, on); });
    return box;
}

QRadioButton *prj_set::addChoice(QWidget *parent, const QString &caption, const QString &field, int value)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(buttonName(field, -1, value));
    m_bindings.append({button, field, -1, value, false});
    const Binding b = m_bindings.last();
    connect(button, &QRadioButton::toggled, this, [this, b](bool on) {
        if (on)
            changed(b, on);
    });
    return button;
}

void prj_set::build()
{
    auto *grid = new QGridLayout(body());
    const auto group = [this](const QString &title) {
        auto *g = new QGroupBox(title, body());
        new QVBoxLayout(g);
        return g;
    };
    const auto add = [](QGroupBox *g, QWidget *w) { g->layout()->addWidget(w); };

    QGroupBox *report = group(QStringLiteral("報表選項"));
    add(report, addBox(report, QStringLiteral("列印 十分加壓時間 ( 表A1,A2 )"), QStringLiteral("prt_10m_a"), -1, false));
    add(report, addBox(report, QStringLiteral("備註耐壓試驗不印出DC(AC)"), QStringLiteral("prt_10m_fg"), 0, false));
    add(report, addBox(report, QStringLiteral("列印 十分加壓時間 ( 表B1,C1 )"), QStringLiteral("prt_10m_bc"), -1, false));
    add(report, addBox(report, QStringLiteral("備註耐壓試驗不印出DC(AC)"), QStringLiteral("prt_10m_fg"), 1, false));
    add(report, addBox(report, QStringLiteral("只顯示列印第三組試驗電壓 ( 表A1,A2,C1 )"), QStringLiteral("prt_tr_g3"), -1, false));
    add(report, addBox(report, QStringLiteral("列印  用電場所負責人簽章"), QStringLiteral("prt_master"), -1, false));
    add(report, addBox(report, QStringLiteral("列印 專任電氣技術人員或檢驗維護業簽章"), QStringLiteral("prt_t_tm"), -1, false));
    grid->addWidget(report, 0, 0);

    auto *pf = new QGroupBox(QStringLiteral("選用表格"), body());
    auto *pfGrid = new QGridLayout(pf);
    int row = 0;
    for (const SettingBit &t : kPfTypes) {
        pfGrid->addWidget(new QLabel(QString::fromUtf8(t.caption), pf), row, 0);
        pfGrid->addWidget(addBox(pf, QStringLiteral("含介質電力因數"), QStringLiteral("pf_flag"), t.bit, false), row, 1);
        ++row;
    }
    grid->addWidget(pf, 0, 1, 2, 1);

    QGroupBox *fill = group(QStringLiteral("填表依據"));
    auto *fillButtons = new QButtonGroup(fill);
    const char *fillCaptions[] = {"10秒值", "60秒值", "手動填寫", "計算值", "10分值", "10秒同值"};
    for (int v = 1; v <= 6; ++v) {
        QRadioButton *b = addChoice(fill, QString::fromUtf8(fillCaptions[v - 1]), QStringLiteral("fill_type"), v);
        fillButtons->addButton(b);
        add(fill, b);
    }
    grid->addWidget(fill, 1, 0);

    QGroupBox *mode = group(QStringLiteral("報表輸入方式 "));
    auto *modeButtons = new QButtonGroup(mode);
    for (const auto &[caption, v] : {std::pair{"檢測報表 ", 1}, std::pair{"台電及建設廳報表", 2}}) {
        QRadioButton *b = addChoice(mode, QString::fromUtf8(caption), QStringLiteral("i_rpt_type"), v);
        modeButtons->addButton(b);
        add(mode, b);
    }
    grid->addWidget(mode, 2, 0);

    auto *seals = new QGroupBox(QStringLiteral("蓋章"), body());
    auto *sealGrid = new QGridLayout(seals);
    const auto sealKind = [&](const QString &caption, const QString &field, const QString &kindField, int r) {
        sealGrid->addWidget(addBox(seals, caption, field, -1, false), r, 0);
        auto *kinds = new QButtonGroup(seals);
        int c = 1;
        for (const auto &[kindCaption, v] : {std::pair{"檢驗章", 1}, std::pair{"公司章", 2}}) {
            QRadioButton *b = addChoice(seals, QString::fromUtf8(kindCaption), kindField, v);
            kinds->addButton(b);
            sealGrid->addWidget(b, r, c++);
        }
    };
    sealKind(QStringLiteral("列印 台電及主管機關定檢報表蓋章"), QStringLiteral("prt_s_x"), QStringLiteral("prt_s_x_tp"), 0);
    sealKind(QStringLiteral("列印 檢測報表(竣工報表)蓋章"), QStringLiteral("prt_s_t"), QStringLiteral("prt_s_t_tp"), 1);
    sealGrid->addWidget(addBox(seals, QStringLiteral("列印 電機技師章"), QStringLiteral("prt_s_ee"), -1, false), 2, 0);
    sealGrid->addWidget(addBox(seals, QStringLiteral("列印 審核章"), QStringLiteral("prt_s_ap"), -1, false), 3, 0);
    sealGrid->addWidget(addBox(seals, QStringLiteral("列印 技術員章"), QStringLiteral("prt_s_tech"), -1, false), 4, 0);
    grid->addWidget(seals, 2, 1);

    QGroupBox *cal20 = group(QStringLiteral("20℃校正"));
    add(cal20, addBox(cal20, QStringLiteral("計算20℃校正值由 案件設定"), QStringLiteral("pcalc_by_s"), -1, true));
    m_cal20Heading = new QLabel(QStringLiteral("計算20℃校正值"), cal20);
    m_cal20Heading->setObjectName(QStringLiteral("cal20_heading"));
    add(cal20, m_cal20Heading);
    m_cal20Group << m_cal20Heading;
    auto *types = new QWidget(cal20);
    auto *typeGrid = new QGridLayout(types);
    typeGrid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const SettingBit &t : kCal20Types) {
        typeGrid->addWidget(addBox(types, QString::fromUtf8(t.caption), QStringLiteral("cal20_flag"), t.bit, true), i / 3, i % 3);
        ++i;
    }
    add(cal20, types);
    m_cal20Group << types;
    QCheckBox *oil = addBox(cal20, QStringLiteral("有油溫才計算"), QStringLiteral("calc_by_ot"), -1, true);
    add(cal20, oil);
    m_cal20Group << oil;
    grid->addWidget(cal20, 0, 2, 3, 1, Qt::AlignTop);
}

QAbstractButton *prj_set::control(const QString &name) const
{
    for (const Binding &b : m_bindings)
        if (b.button->objectName() == name)
            return b.button;
    return nullptr;
}

void prj_set::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        const base::Status s = openSettings();
        if (!s.ok())
            common::Alert(s.error());
    }
    ui::Mirelform::showEvent(event);
}

base::Status prj_set::openSettings()
{
    if (m_opened)
        return base::ok();
    m_opened = true;
    db::Table *p = target();
    if (!p || p->eof()) {
        refresh();
        return base::ok();
    }
    QList<std::pair<QString, db::Value>> conversions;
    for (const char *seal : {"prt_s_x_tp", "prt_s_t_tp"})
        if (fieldInt(*p, QLatin1String(seal)) == 0)
            conversions.append({QLatin1String(seal), db::Value(1)});
    if (fieldInt(*p, QStringLiteral("fill_type")) == 0)
        conversions.append({QStringLiteral("fill_type"), db::Value(2)});
    const bool stored = conversions.isEmpty() || p->setValues(conversions);
    refresh();
    if (!stored)
        return base::fail(p->lastError());
    return base::ok();
}

void prj_set::refresh()
{
    ui::Mirelform::refresh();
    db::Table *p = target();
    const bool there = p && !p->eof();
    m_showing = true;
    for (const Binding &b : m_bindings) {
        const qint64 v = there ? fieldInt(*p, b.field) : 0;
        const bool on = b.choice > 0 ? v == b.choice : b.bit >= 0 ? ui::bitSet(v, b.bit) : v != 0;
        b.button->setChecked(on);
        b.button->setEnabled(there);
    }
    m_showing = false;
    showCouplings();
}

void prj_set::showCouplings()
{
    db::Table *p = target();
    const bool there = p && !p->eof();
    if (QAbstractButton *b = control(QStringLiteral("prt_10m_fg_0")))
        b->setEnabled(there && control(QStringLiteral("prt_10m_a"))->isChecked());
    if (QAbstractButton *b = control(QStringLiteral("prt_10m_fg_1")))
        b->setEnabled(there && control(QStringLiteral("prt_10m_bc"))->isChecked());
    const bool own = control(QStringLiteral("pcalc_by_s"))->isChecked();
    for (QWidget *w : m_cal20Group)
        w->setVisible(own);
}

void prj_set::write(const QString &field, qint64 value, bool marksTemp)
{
    db::Table *p = target();
    QList<std::pair<QString, db::Value>> values = {{field, db::Value(double(value))}};
    if (marksTemp)
        values.append({QStringLiteral("temp_old"), db::Value(double(fieldInt(*p, QStringLiteral("temp")) - 1))});
    if (!p->setValues(values))
        common::Alert(p->lastError());
}

void prj_set::changed(const Binding &b, bool on)
{
    db::Table *p = target();
    if (m_showing || !p || p->eof())
        return;
    // The row as stored now, so that a bit of another setting changed meanwhile is kept.
    if (!p->refresh()) {
        common::Alert(p->lastError());
        return;
    }
    if (b.choice > 0) {
        write(b.field, b.choice, false);
    } else if (b.bit >= 0) {
        write(b.field, ui::withBit(fieldInt(*p, b.field), b.bit, on), b.marksTemp);
    } else {
        write(b.field, on ? 1 : 0, b.marksTemp);
        // Unticking a ten-minute option clears its remark bit with it.
        const int remarkBit = b.field == QLatin1String("prt_10m_a") ? 0 : b.field == QLatin1String("prt_10m_bc") ? 1 : -1;
        if (!on && remarkBit >= 0) {
            write(QStringLiteral("prt_10m_fg"), ui::withBit(fieldInt(*p, QStringLiteral("prt_10m_fg")), remarkBit, false), false);
            m_showing = true;
            control(QStringLiteral("prt_10m_fg_") + QString::number(remarkBit))->setChecked(false);
            m_showing = false;
        }
    }
    showCouplings();
}

} // namespace cases
