#include "frame/globals.h"

#include "db/big5.h"

namespace frame {

namespace {

QStringList padded(std::initializer_list<const char *> texts, int width)
{
    QStringList out;
    for (const char *t : texts)
        out << db::big5PadRight(QString::fromUtf8(t), width);
    return out;
}

Globals &instance()
{
    static Globals g = [] {
        Globals fresh;
        fillCodeTables(fresh);
        return fresh;
    }();
    return g;
}

} // namespace

void fillCodeTables(Globals &g)
{
    g.arr_t_item = padded({"斷路器", "電壓電驛", "保護電驛", "感應型電驛", "方向型過電流電驛",
                           "差動電驛", "變壓器", "比壓器", "比流器", "避雷器",
                           "直流耐壓、絕緣電阻", "絕緣油", "檢驗測試成果", "低壓用電設備檢測",
                           "電容器", "電感器", "馬達電驛", "接地電阻", "變壓器匝比、線圈電阻",
                           "頻率電驛", "交流耐壓、絕緣電阻", "大電流注入", "熱影像", "其它檢測"},
                          20);
    g.arr_t_resion = padded({"", "新加入", "定期試驗", "標置更改", "特殊試驗"}, 8);
    // The weather words keep their own widths: the two-character words carry two blanks.
    g.arr_weather = QStringList{QStringLiteral("晴  "), QStringLiteral("陰晴  "),
                                QStringLiteral("陰  "), QStringLiteral("陰雨"),
                                QStringLiteral("雨  ")};
    g.t_files = QStringList{QStringLiteral("T_TR"),     QStringLiteral("T_BK"),
                            QStringLiteral("T_RX"),     QStringLiteral("T_TRX"),
                            QStringLiteral("T_MTR_RY"), QStringLiteral("T_MAIN"),
                            QStringLiteral("T_DF_RY"),  QStringLiteral("T_DCO_RY"),
                            QStringLiteral("T_BK2"),    QStringLiteral("T_LC"),
                            QStringLiteral("T_OIL"),    QStringLiteral("T_GND"),
                            QStringLiteral("T_HI"),     QStringLiteral("T_OTHER")};
    g.arr_pay_type = padded({"1 個月一次", "2 個月一次", "3 個月一次", "4 個月一次", "6 個月一次",
                             "9 個月一次", "1 年一次"},
                            10);
}

Globals &globals()
{
    return instance();
}

void resetGlobals()
{
    Globals fresh;
    fillCodeTables(fresh);
    instance() = fresh;
}

void setEstimatingValues(Globals &g)
{
    g.version_date = QDate(2004, 11, 5);
    g.workbom.clear();
    g.base_id = QStringLiteral("_000000000");
    g.fm_left = QStringLiteral("<");
    g.fm_right = QStringLiteral(">");
    g.sym_split = QStringLiteral("$");
    g.sym_middle = QStringLiteral(";");
    g.arr_dis_type = {QStringLiteral("依報表單價平均分攤"), QStringLiteral("依項目平均分攤")};
}

QString testTypeName(int t)
{
    const QStringList &names = globals().arr_t_item;
    return t >= 1 && t <= names.size() ? names.at(t - 1) : QString();
}

bool hasRight(const Globals &g, int n)
{
    if (!g.checkuser)
        return true;
    return n >= 0 && n < 63 && ((g.userflag >> n) & 1) != 0;
}

AppProperties &properties()
{
    static AppProperties p;
    return p;
}

void resetProperties()
{
    properties() = AppProperties();
}

} // namespace frame
