#include "setup/sysset.h"

#include "common/messages.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "setup/checkdir.h"
#include "setup/fieldbinder.h"
#include "setup/updsystem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace setup {

using Kind = SettingControl::Kind;

namespace {

SettingControl spin(const char *caption, const char *field, int minimum, int maximum)
{
    SettingControl c;
    c.kind = Kind::Spin;
    c.caption = QString::fromUtf8(caption);
    c.field = QString::fromLatin1(field);
    c.minimum = minimum;
    c.maximum = maximum;
    return c;
}

SettingControl check(const char *caption, const char *field, QStringList notes = {}, const char *tip = "")
{
    SettingControl c;
    c.kind = Kind::Check;
    c.caption = QString::fromUtf8(caption);
    c.field = QString::fromLatin1(field);
    c.notes = std::move(notes);
    c.toolTip = QString::fromUtf8(tip);
    return c;
}

SettingControl choices(Kind kind, const char *caption, const char *field, QList<std::pair<int, QString>> list,
                       QStringList notes = {}, bool zeroAsFirst = false)
{
    SettingControl c;
    c.kind = kind;
    c.caption = QString::fromUtf8(caption);
    c.field = QString::fromLatin1(field);
    c.choices = std::move(list);
    c.notes = std::move(notes);
    c.zeroAsFirst = zeroAsFirst;
    return c;
}

SettingControl options(const char *caption, const char *field, const QStringList &buttons, bool zeroAsFirst = false)
{
    QList<std::pair<int, QString>> list;
    for (int i = 0; i < buttons.size(); ++i)
        list.append({i + 1, buttons[i]});
    return choices(Kind::Options, caption, field, list, {}, zeroAsFirst);
}

SettingControl note(const char *text)
{
    SettingControl c;
    c.kind = Kind::Note;
    c.caption = QString::fromUtf8(text);
    return c;
}

QList<SettingControl> makeControls()
{
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    SettingControl leakage;
    leakage.kind = Kind::Checks;
    leakage.caption = s("計算列印 洩漏電流 ( 表B1 )");
    leakage.choices = {{0, s("10秒")}, {1, s("30秒")}, {2, s("五分")}};
    leakage.fields = {QStringLiteral("prt_10s"), QStringLiteral("prt_30s"), QStringLiteral("prt_5m")};

    SettingControl format;
    format.kind = Kind::Text;
    format.caption = s("報價單流水編號格式設定");
    format.field = QStringLiteral("quo_no_fmt");
    format.maximum = 12;
    format.notes = {s("B:西元年 Y:年 M:月 D:日 y:年流水號 m:月流水號 d:日流水號"), s("C:公司簡稱"),
                    s("範例:  YYYMMDD-mmm --> 0940212-001")};

    QList<SettingControl> column0 = {
        spin("絕緣電阻小數點精確位數", "r_dec", 0, 2),
        spin("洩漏電流小數點精確位數", "ua_dec", 0, 4),
        note("(需重新開啟檢測資料才會生效)"),
        check("計算 吸收比 ( 小數點精確位數與絕緣電組相同 )", "calc_rate"),
        leakage,
        options("絕緣電阻值計算依 ( 表B1 )", "calc_rc_gp", {s("第一組"), s("第二組")}),
        choices(Kind::Bits, "計算20℃校正值", "cal20_flag",
                {{1, s("斷路器")}, {7, s("變壓器")}, {8, s("比壓器")}, {9, s("比流器")}, {10, s("避雷器")},
                 {11, s("直流耐壓")}, {15, s("電容器")}, {16, s("電感器")}, {21, s("交流耐壓")}},
                {s("(表A1,A2,B1,C1)")}),
        check("有油溫才計算。", "calc_by_ot"),
        check("試驗電壓依額定電壓自動計算填入(表A1,A2,B1,C1)", "auto_testv"),
        options("絕緣電組評判依據(表A1,A2,B1,C1)", "i_cdv_type", {s("額定電壓"), s("測試電壓")}, true),
        choices(Kind::Bits, "低壓用電數值", "adj_lv_val", {{1, s("不微調對地絕緣電阻")}, {2, s("不微調相間絕緣電阻")}}),
        check("低壓用電備註輸入SP時要列印絕緣評判。", "prt_lv_sp"),
    };
    QList<SettingControl> column1 = {
        check("列印 記錄者、審核者及主任技師姓名", "prt_name", {}, "在報表中印出【主任技師、審核者及記錄者】姓名"),
        check("備註列印 *耐壓試驗加壓...", "prt_rmk", {s("( 表A1,A2,B1,C1 評判是G時 )"), s("取第三組中有輸入且加壓時間最大的列印")}),
        options("檢測報表頁次編排方式", "prt_pg_st", {s("第幾頁 / 共幾頁"), s("第幾頁 - 幾"), s("第幾頁")}),
        options("檢驗結果採用表格", "prt_rs_sg", {s("檢驗成果報告書(無設備名稱)"), s("檢驗結果建議書(有設備名稱)")}),
        options("檢測記錄表目錄採用表格", "rpt_t_list",
                {s("試驗名稱.盤面名稱"), s("檢驗記錄表名稱.檢測種類"), s("檢測地點.檢測種類")}),
        check("列印定期檢驗記錄表封面", "prt_rt_cvp"),
        options("台電及主管機關總表列印方式", "prt_x_cvp", {s("檢驗項目"), s("全部")}),
        options("台電及主管機關斷路器(開關開路)列印方式", "prt_bk_st", {s("上下段"), s("上段")}),
        check("不列印  附曲線勾選項 ( 電驛 ) (表D1)", "prt_ry_cv"),
        options("差動電驛...", "sel_rep_dz", {s("原有表格"), s("自選表格")}, true),
        options("熱影像檢測...", "sel_rep_hi", {s("原有表格"), s("自選表格")}, true),
        check("列印負責人身分證字號 ( 用電場所申請表格 )", "prt3_m_id"),
    };
    QList<SettingControl> column2 = {
        format,
        options("報價單客戶名稱採用", "est_title", {s("用電場所"), s("客戶名稱")}),
        check("報價統計表依報價公司分別統計", "q_sum_by_c"),
        options("合約檔案存放位置", "ct_doc_at", {s("複製到 RE50 資料目錄統一存放"), s("只存入檔案位置連結")}),
        check("員工資料連結權限設定", "emp_user"),
    };
    QList<SettingControl> all;
    int column = 0;
    for (QList<SettingControl> *list : {&column0, &column1, &column2}) {
        for (SettingControl &c : *list) {
            c.column = column;
            all.append(c);
        }
        ++column;
    }
    return all;
}

QLabel *noteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

const QList<SettingControl> &sysSetControls()
{
    static const QList<SettingControl> controls = makeControls();
    return controls;
}

QString controlName(const QString &field, int choice)
{
    return choice < 0 ? field : field + QLatin1Char('_') + QString::number(choice);
}

bool dayWithoutDay(const QString &format)
{
    return format.contains(QLatin1Char('d')) && !format.contains(QLatin1Char('D'));
}

QString dayWithoutDayWarning()
{
    return QStringLiteral("未設定日(D)將使日流水號(d)設定失效");
}

SysSet::SysSet(const QString &tablesDir, QWidget *parent) : ui::Mirelform(QStringLiteral("sys_set"), parent)
{
    setWindowTitle(QStringLiteral("系統設定"));
    setMinMaxButtons(false);
    QString err;
    m_table = session().open(systemTablePath(tablesDir), QStringLiteral("system"), &err);
    if (!m_table)
        common::Alert(err);
    m_binder = new FieldBinder(m_table, this);

    auto *columns = new QHBoxLayout(body());
    QVBoxLayout *column[3];
    for (QVBoxLayout *&c : column) {
        c = new QVBoxLayout;
        columns->addLayout(c, 1);
    }
    for (const SettingControl &c : sysSetControls()) {
        QVBoxLayout *into = column[c.column];
        switch (c.kind) {
        case Kind::Note:
            into->addWidget(noteLabel(c.caption, body()));
            break;
        case Kind::Spin: {
            auto *row = new QHBoxLayout;
            row->addWidget(new QLabel(c.caption, body()));
            auto *box = new QSpinBox(body());
            box->setObjectName(controlName(c.field));
            box->setRange(c.minimum, c.maximum);
            row->addWidget(box);
            into->addLayout(row);
            m_binder->bindSpin(box, c.field);
            break;
        }
        case Kind::Check: {
            auto *box = new QCheckBox(c.caption, body());
            box->setObjectName(controlName(c.field));
            box->setToolTip(c.toolTip);
            into->addWidget(box);
            for (const QString &n : c.notes)
                into->addWidget(noteLabel(n, body()));
            m_binder->bindCheck(box, c.field);
            break;
        }
        case Kind::Checks:
        case Kind::Bits:
        case Kind::Options: {
            auto *group = new QGroupBox(c.caption, body());
            group->setObjectName(c.field.isEmpty() ? c.fields.value(0) : c.field);
            auto *inner = new QGridLayout(group);
            auto *buttons = new QButtonGroup(group);
            // Short choices side by side, long lists three to a line, long captions one per line.
            qsizetype captionLength = 0;
            for (const auto &choice : c.choices)
                captionLength += choice.second.size();
            const int perLine = c.choices.size() > 3 ? 3 : (captionLength <= 16 ? int(c.choices.size()) : 1);
            for (int i = 0; i < c.choices.size(); ++i) {
                const auto &[number, text] = c.choices[i];
                QAbstractButton *b = nullptr;
                if (c.kind == Kind::Options) {
                    b = new QRadioButton(text, group);
                    b->setObjectName(controlName(c.field, number));
                    buttons->addButton(b, number);
                } else {
                    auto *box = new QCheckBox(text, group);
                    b = box;
                    if (c.kind == Kind::Bits) {
                        b->setObjectName(controlName(c.field, number));
                        m_binder->bindBit(box, c.field, number);
                    } else {
                        b->setObjectName(controlName(c.fields[i]));
                        m_binder->bindCheck(box, c.fields[i]);
                    }
                }
                inner->addWidget(b, i / perLine, i % perLine);
            }
            for (const QString &n : c.notes)
                inner->addWidget(noteLabel(n, group), inner->rowCount(), 0, 1, perLine);
            if (c.kind == Kind::Options)
                m_binder->bindOptions(buttons, c.field, c.zeroAsFirst);
            into->addWidget(group);
            break;
        }
        case Kind::Text: {
            into->addWidget(new QLabel(c.caption, body()));
            auto *edit = new QLineEdit(body());
            edit->setObjectName(controlName(c.field));
            edit->setMaxLength(c.maximum);
            into->addWidget(edit);
            for (const QString &n : c.notes)
                into->addWidget(noteLabel(n, body()));
            m_binder->bindText(edit, c.field, {}, [](const QString &stored) {
                if (dayWithoutDay(stored))
                    common::Alert(dayWithoutDayWarning());
            });
            break;
        }
        }
    }
    for (QVBoxLayout *c : column)
        c->addStretch(1);

    if (m_table)
        m_binder->load();
    else
        m_binder->setReadOnly(true);
}

SysSet::~SysSet()
{
    m_binder->commitAll();
}

void SysSet::closeEvent(QCloseEvent *event)
{
    m_binder->commitAll();
    ui::Mirelform::closeEvent(event);
}

void runModal(ui::Mirelform *screen)
{
    screen->exec();
    delete screen;
}

bool sys_set(QWidget *parent)
{
    if (!frame::UserAvalible(15))
        return false;
    runModal(new SysSet(frame::properties().TablesDir, parent));
    return true;
}

} // namespace setup
