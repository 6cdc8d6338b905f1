#include "common/reportchoice.h"

#include "common/prompt.h"
#include "common/treehelpers.h"

#include "db/session.h"
#include "db/table.h"
#include "expr/expression.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/renderer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace common;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

db::FieldDef fd(const char *name, char type, int width, int decimals = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

db::Table *cursor(db::DataSession &s, const char *alias, const QList<db::FieldDef> &fields)
{
    QString err;
    db::Table *t = s.createCursor(QString::fromLatin1(alias), db::Structure(fields), {}, &err);
    EXPECT_NE(t, nullptr) << err.toStdString();
    return t;
}

// ---- layout choice -----------------------------------------------------------------------------

struct FormCase
{
    const char *name;
    int tType;
    qint64 pfFlag;
    bool useCrpt;
    int crptNo;
    bool useD1rpt;
    int d1rptNo;
    int selRepDz, selRepHi, rptTList, prtRsSg;
    const char *expected;
    const char *base;
};

// Test lists show the case by its name.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.name;
}

qint64 bit(int b) { return qint64(1) << b; }

const FormCase kForms[] = {
    {"DcWithFactor", 11, bit(11), false, 0, false, 0, 1, 1, 1, 1, "a1", "a1"},
    {"DcWithoutFactor", 11, bit(21), false, 0, false, 0, 1, 1, 1, 1, "a1x", "a1x"},
    {"AcWithFactor", 21, bit(21), false, 0, false, 0, 1, 1, 1, 1, "a2", "a2"},
    {"AcWithoutFactor", 21, 0, false, 0, false, 0, 1, 1, 1, 1, "a2x", "a2x"},
    {"BreakerWithoutBit1", 1, bit(11), false, 0, false, 0, 1, 1, 1, 1, "b1x", "b1x"},
    {"BreakerWithBit1", 1, bit(1), false, 0, false, 0, 1, 1, 1, 1, "b1", "b1"},
    {"CapacitorOwnBit", 15, bit(15), false, 0, false, 0, 1, 1, 1, 1, "c1", "c1"},
    {"ArresterOtherBit", 10, bit(15), false, 0, false, 0, 1, 1, 1, 1, "c1x", "c1x"},
    {"TurnsRatioCopy3", 19, 0, true, 3, false, 0, 1, 1, 1, 1, "c2-3", "c2"},
    {"CopyNumberMissingIsOne", 19, 0, true, 0, false, 0, 1, 1, 1, 1, "c2-1", "c2"},
    {"EarthCopy", 18, 0, false, 0, true, 4, 1, 1, 1, 1, "g1-4", "g1"},
    {"CrptBeforeD1rpt", 18, 0, true, 2, true, 5, 1, 1, 1, 1, "g1-2", "g1"},
    {"DifferentialOwnTable", 6, 0, true, 4, false, 0, 2, 1, 1, 1, "d3-1", "d3"},
    {"DifferentialOriginal", 6, 0, false, 0, false, 0, 1, 1, 1, 1, "d3", "d3"},
    {"ThermalOwnTableNoCopy", 23, 0, true, 2, false, 0, 1, 2, 1, 1, "j1-1", "j1-1"},
    {"ThermalOriginal", 23, 0, false, 0, false, 0, 1, 1, 1, 1, "j1", "j1"},
    {"Relay", 3, 0, false, 0, false, 0, 1, 1, 1, 1, "d1", "d1"},
    {"LowVoltage", 14, 0, false, 0, false, 0, 1, 1, 1, 1, "e1", "e1"},
    {"Oil", 12, 0, false, 0, false, 0, 1, 1, 1, 1, "f1", "f1"},
    {"Current", 22, 0, false, 0, false, 0, 1, 1, 1, 1, "i1", "i1"},
    {"FirstCover", -1, 0, false, 0, false, 0, 1, 1, 1, 1, "r_cvp1", "r_cvp1"},
    {"SecondCover", -2, 0, false, 0, false, 0, 1, 1, 1, 1, "r_cvp2", "r_cvp2"},
    {"ContentsDefault", -3, 0, false, 0, false, 0, 1, 1, 0, 1, "report_index1", "report_index1"},
    {"ContentsThird", -3, 0, false, 0, false, 0, 1, 1, 3, 1, "report_index3", "report_index3"},
    {"Standard", -4, 0, false, 0, false, 0, 1, 1, 1, 1, "檢驗標準表", "檢驗標準表"},
    {"ResultWithNames", -5, 0, false, 0, false, 0, 1, 1, 1, 2, "m1", "m1"},
    {"ResultWithoutNames", -5, 0, false, 0, false, 0, 1, 1, 1, 1, "m2", "m2"},
    {"NoLayout2", 2, 0, true, 1, false, 0, 1, 1, 1, 1, "", ""},
    {"NoLayout24", 24, 0, false, 0, false, 0, 1, 1, 1, 1, "", ""},
};

class ReportFormChoice : public testing::TestWithParam<FormCase> {};

TEST_P(ReportFormChoice, NamesTheLayoutOfTheItem)
{
    const FormCase &c = GetParam();
    ReportSettings s;
    s.pfFlag = c.pfFlag;
    s.selRepDz = c.selRepDz;
    s.selRepHi = c.selRepHi;
    s.rptTList = c.rptTList;
    s.prtRsSg = c.prtRsSg;
    const ReportForm f = chooseReportForm(c.tType, c.useCrpt, c.crptNo, c.useD1rpt, c.d1rptNo, s);
    EXPECT_EQ(f.name, u(c.expected));
    EXPECT_EQ(f.base, u(c.base));
    EXPECT_EQ(f.copy > 0, f.name != f.base);
}

INSTANTIATE_TEST_SUITE_P(Types, ReportFormChoice, testing::ValuesIn(kForms),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReportSettingsRead, ComesFromTheCaseAndTheSystemRow)
{
    db::DataSession s;
    db::Table *p = cursor(s, "projects", {fd("pf_flag", 'N', 10)});
    ASSERT_TRUE(p->appendValues({{"pf_flag", double(bit(1) | bit(7))}}));
    db::Table *sys = cursor(s, "system", {fd("sel_rep_dz", 'N', 1), fd("prt_pg_st", 'N', 1), fd("prt_lv_sp", 'N', 1)});
    ASSERT_TRUE(sys->appendValues({{"sel_rep_dz", 2}, {"prt_pg_st", 3}, {"prt_lv_sp", 1}}));
    const ReportSettings r = readReportSettings(s);
    EXPECT_EQ(r.pfFlag, bit(1) | bit(7));
    EXPECT_EQ(r.selRepDz, 2);
    EXPECT_EQ(r.prtPgSt, 3);
    EXPECT_EQ(r.prtLvSp, 1);
    EXPECT_EQ(r.selRepHi, 1);   // a field the row lacks keeps its default
}

// ---- user copies ---------------------------------------------------------------------------------

report::Layout titledLayout(const QString &title, double width)
{
    report::Layout l;
    l.name = QStringLiteral("base");
    report::Band b;
    b.type = report::BandType::PageHeader;
    b.height = 20;
    report::ReportObject t;
    t.type = report::ObjectType::Field;
    t.title = true;
    t.comment = QStringLiteral("*ReportName*");
    t.expression = u'"' + title + u'"';
    t.rect = QRectF(10, 5, width, 8);
    b.objects.append(t);
    l.bands.append(b);
    return l;
}

void saveLayout(const report::Layout &l, const QString &path)
{
    QString err;
    ASSERT_TRUE(l.save(path, &err)) << err.toStdString();
}

report::Layout loadLayout(const QString &path)
{
    report::Layout l;
    QString err;
    EXPECT_TRUE(report::Layout::load(path, &l, &err)) << err.toStdString();
    return l;
}

TEST(UserCopy, IsMadeOnceRetitledAndNeverReplaced)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    saveLayout(titledLayout(QStringLiteral("c2"), 20), layoutFilePath(dir.path(), QStringLiteral("c2")));
    db::DataSession s;

    EXPECT_EQ(GetReportForm(s, dir.path(), 19, true, 3, false, 0), QStringLiteral("c2-3"));
    const QString copy = layoutFilePath(dir.path(), QStringLiteral("c2-3"));
    report::Layout made = loadLayout(copy);
    ASSERT_NE(made.titleObject(), nullptr);
    EXPECT_EQ(made.titleObject()->expression, u("\"C2－3\""));
    EXPECT_DOUBLE_EQ(made.titleObject()->rect.width(), 20.0 * 5 / 2);   // 5 bytes for 2
    EXPECT_TRUE(prompter.prompts().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.new")}, QDir::Files).isEmpty());

    // The user redesigns the copy; asking again leaves it as the user saved it.
    saveLayout(titledLayout(QStringLiteral("mine"), 33), copy);
    EXPECT_EQ(GetReportForm(s, dir.path(), 19, true, 3, false, 0), QStringLiteral("c2-3"));
    EXPECT_EQ(loadLayout(copy).titleObject()->expression, QStringLiteral("\"mine\""));
    EXPECT_TRUE(CheckRptFile(dir.path(), QStringLiteral("c2"), QStringLiteral("c2-3"), 3).ok());
    EXPECT_EQ(loadLayout(copy).titleObject()->rect.width(), 33);
}

TEST(UserCopy, ThatCannotBeMadeLeavesNothingAndPrintsTheBase)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    db::DataSession s;
    db::Table *sys = cursor(s, "system", {fd("sel_rep_dz", 'N', 1)});
    ASSERT_TRUE(sys->appendValues({{"sel_rep_dz", 2}}));
    // No d3 layout to copy from.
    EXPECT_EQ(GetReportForm(s, dir.path(), 6, false, 0, false, 0), QStringLiteral("d3"));
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().at(0).text,
              u("無法建立自訂表格，請檢查是否具有") + QDir::toNativeSeparators(dir.path()) + u("目錄之讀寫權限"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(UserCopy, ThermalOwnTableMakesNoCopy)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    db::DataSession s;
    db::Table *sys = cursor(s, "system", {fd("sel_rep_hi", 'N', 1)});
    ASSERT_TRUE(sys->appendValues({{"sel_rep_hi", 2}}));
    EXPECT_EQ(GetReportForm(s, dir.path(), 23, false, 0, false, 0), QStringLiteral("j1-1"));
    EXPECT_TRUE(prompter.prompts().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// ---- codes and names ---------------------------------------------------------------------------------

TEST(ReportCodes, NameTheSheetWithoutVariantOrCopy)
{
    const std::pair<int, const char *> codes[] = {{11, "A1"}, {21, "A2"}, {1, "B1"}, {7, "C1"}, {16, "C1"},
                                                  {19, "C2"}, {3, "D1"}, {5, "D2"}, {6, "D3"}, {14, "E1"},
                                                  {12, "F1"}, {20, "F2"}, {18, "G1"}, {17, "H1"}, {22, "I1"},
                                                  {23, "J1"}, {24, "O"}, {2, "  "}, {-1, "  "}};
    for (const auto &[type, code] : codes)
        EXPECT_EQ(GetReportCode(type), QString::fromLatin1(code)) << type;
    const std::tuple<int, const char *, const char *> names[] = {
        {1, "斷路器試驗", ""}, {11, "直流耐壓 絕緣電阻檢測", ""}, {21, "交流耐壓 絕緣電阻檢測", ""},
        {7, "變壓器試驗", "變壓器"}, {8, "比壓器試驗", "比壓器"}, {9, "比流器試驗", "比流器"},
        {10, "避雷器試驗", "避雷器"}, {15, "電容器試驗", "電容器"}, {16, "電感器試驗", "電感器"},
        {3, "", ""}, {19, "", ""}};
    for (const auto &[type, test, device] : names) {
        EXPECT_EQ(TestName(type), u(test)) << type;
        EXPECT_EQ(TrReportname(type), u(device)) << type;
    }
}

TEST(ReportNames, ComeFromTheDetailRowOrTheLocation)
{
    db::DataSession s;
    db::Table *items = cursor(s, "T_MAIN", {fd("eq_id", 'C', 10), fd("t_type", 'N', 2), fd("location", 'C', 60)});
    ASSERT_TRUE(items->appendValues({{"eq_id", "E1"}, {"t_type", 1}, {"location", u(" 一號盤 ")}}));
    ASSERT_TRUE(items->appendValues({{"eq_id", "E2"}, {"t_type", 12}, {"location", u(" 油槽 ")}}));
    ASSERT_TRUE(items->appendValues({{"eq_id", "E3"}, {"t_type", 3}, {"location", u("電驛")}}));
    db::Table *bk = cursor(s, "T_BK", {fd("eq_id", 'C', 10), fd("bk_type", 'C', 20)});
    ASSERT_TRUE(bk->appendValues({{"eq_id", "E1"}, {"bk_type", u(" VCB ")}}));
    db::Table *ry = cursor(s, "T_DCO_RY", {fd("eq_id", 'C', 10), fd("ry_type", 'C', 20)});
    ASSERT_TRUE(ry->appendValues({{"eq_id", "E3"}, {"ry_type", u("CO-8")}}));
    ASSERT_TRUE(items->goTo(2));
    s.select(QStringLiteral("T_BK"));

    EXPECT_EQ(GetReportName(s, 1, QStringLiteral("E1")), QStringLiteral("VCB"));
    EXPECT_EQ(GetReportName(s, 12, QStringLiteral("E2")), u("油槽"));
    EXPECT_EQ(GetReportName(s, 3, QStringLiteral("E3")), QStringLiteral("CO-8"));
    EXPECT_EQ(GetReportName(s, 1, QStringLiteral("E9")), QString());
    EXPECT_EQ(items->recno(), 2);
    EXPECT_EQ(s.current(), bk);
}

// ---- page texts --------------------------------------------------------------------------------------

struct PageCase
{
    const char *name;
    int page, pages, pageCt, pagesType, current, prtPgSt;
    const char *expected;
};

// Test lists show the case by its name.
void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << c.name;
}

const PageCase kPages[] = {
    {"NoPagesNoPage", 0, 0, 3, 1, 1, 1, ""},
    {"NoPagesWithPage", 5, 0, 3, 1, 2, 1, "頁次：5"},
    {"OfTotalFirst", 5, 12, 3, 1, 1, 1, "頁次：5/12"},
    {"OfTotalThird", 5, 12, 3, 1, 3, 0, "頁次：7/12"},
    {"ItemOnePage", 5, 12, 7, 1, 1, 2, "頁次：7"},
    {"ItemSecondPage", 5, 12, 7, 2, 2, 2, "頁次：7-2"},
    {"PageOnly", 5, 12, 7, 2, 4, 3, "頁次：8"},
};

class PageTexts : public testing::TestWithParam<PageCase> {};

TEST_P(PageTexts, FollowThePageNumbering)
{
    const PageCase &c = GetParam();
    EXPECT_EQ(GetPageSz(c.page, c.pages, c.pageCt, c.pagesType, c.current, c.prtPgSt), u(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Numbering, PageTexts, testing::ValuesIn(kPages),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PageTexts, OfListsAndAuthorityTables)
{
    EXPECT_EQ(ShowPageNo(7, 3, 12, 1), QStringLiteral("         3/12"));
    EXPECT_EQ(ShowPageNo(7, 3, 12, 2), QStringLiteral("         7"));
    EXPECT_EQ(ShowPageNo(7, 3, 12, 3), QStringLiteral("         3"));
    const QString t = u("頁次:3-5  序:12");
    EXPECT_EQ(GetPgCt(t, 1), t);
    EXPECT_EQ(GetPgCt(t, 2), u("頁次:3-5"));
    EXPECT_EQ(GetPgCt(t, 3), QString());
}

// ---- bad results --------------------------------------------------------------------------------------

// A kind-1 print cursor (6 rows of three phases, grade in cell 8): rows given as
// (ct, gradeR, gradeS, gradeT), one list per page.
db::Table *errsCursor(db::DataSession &s, const QList<QList<std::tuple<int, const char *, const char *, const char *>>> &pages)
{
    QList<db::FieldDef> f;
    for (int n = 1; n <= 6; ++n) {
        f << fd(qPrintable(QStringLiteral("ct%1").arg(n)), 'N', 4);
        for (const char *p : {"vR", "vS", "vT"})
            f << fd(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(p)).arg(n)), 'C', 80);
    }
    db::Table *t = cursor(s, "PrintWork", f);
    auto cell8 = [](const char *grade) { return QStringLiteral("1{|}2{|}3{|}4{|}5{|}6{|}7{|}%1").arg(QLatin1String(grade)); };
    for (const auto &rows : pages) {
        EXPECT_TRUE(t->appendBlank());
        for (int n = 1; n <= rows.size(); ++n) {
            const auto &[ct, r, sg, tg] = rows.at(n - 1);
            EXPECT_TRUE(t->setValues({{QStringLiteral("ct%1").arg(n), ct}, {QStringLiteral("vR%1").arg(n), cell8(r)},
                                      {QStringLiteral("vS%1").arg(n), cell8(sg)}, {QStringLiteral("vT%1").arg(n), cell8(tg)}}));
        }
    }
    EXPECT_TRUE(t->goTop());
    return t;
}

TEST(BadResults, OneLinePerPageAndSequence)
{
    db::DataSession s;
    db::Table *t = errsCursor(s, {
        {{1, "G", "D", "I"},     // two bad phases on one row: one line
         {0, "B", "", ""},       // continuation of 1, same page: already listed
         {2, "G", "G", "G"},
         {0, "", "", "I"}},      // continuation of 2
        {{0, "D", "", ""},       // continues 2 on the next page: a new pair
         {3, "G", "", ""},
         {4, "", "", "B"},
         {0, "D", "", ""}}});    // again (page 4, sequence 4): not repeated
    EXPECT_EQ(GetErrs(*t, 1, 2), u("D頁:3,序:1\rI頁:3,序:2\rD頁:4,序:2\rB頁:4,序:4"));
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->goTop());
    EXPECT_EQ(GetErrs(*t, 9, 0), QString());
}

TEST(BadResults, LowVoltageFallsBackToTheSecondCell)
{
    db::DataSession s;
    QList<db::FieldDef> f;
    for (int n = 1; n <= 30; ++n)
        f << fd(qPrintable(QStringLiteral("ct%1").arg(n)), 'N', 4) << fd(qPrintable(QStringLiteral("v%1").arg(n)), 'C', 90);
    db::Table *t = cursor(s, "PrintWork", f);
    ASSERT_TRUE(t->appendValues({{"ct1", 5}, {"v1", "1{|}2{|}3{|}4{|}5{|}6{|}7{|}8{|}9{|}G{|}11{|}B"},
                                 {"ct2", 6}, {"v2", "1{|}2{|}3{|}4{|}5{|}6{|}7{|}8{|}9{|}D{|}11{|}G"}}));
    ASSERT_TRUE(t->goTop());
    EXPECT_EQ(GetErrs(*t, 5, 0), u("B頁:1,序:5\rD頁:1,序:6"));
}

// ---- print cursors --------------------------------------------------------------------------------------

struct SlotCase
{
    const char *name;
    int kind;          // 12, 14 or 18
    int rows;
    int longRowAt;     // 0-based row whose description takes two lines (-1: none)
    int records;
    int lastSlotUsed;  // slot of the last line in the last record
};

// Test lists show the case by its name.
void PrintTo(const SlotCase &c, std::ostream *os)
{
    *os << c.name;
}

const SlotCase kSlots[] = {
    {"Oil30", 12, 30, -1, 1, 30},
    {"Oil31", 12, 31, -1, 2, 1},
    {"LowVoltage13", 14, 13, -1, 1, 13},
    {"LowVoltage14", 14, 14, -1, 2, 1},
    {"Earth30", 18, 30, -1, 1, 30},
    {"EarthSlot30TwoLines", 18, 30, 29, 2, 1},
    {"EarthFirstTwoLines", 18, 3, 0, 1, 4},
};

// The working cursors of one item "E1" with n detail rows (stored in reverse order, so that
// the sort shows) and a row of another item.
void detailRows(db::DataSession &s, int kind, int n, int longRowAt)
{
    db::Table *items = cursor(s, "T_MAIN", {fd("eq_id", 'C', 10)});
    EXPECT_TRUE(items->appendValues({{"eq_id", "E1"}}));
    db::Table *t = nullptr;
    if (kind == 12)
        t = cursor(s, "T_OIL", {fd("eq_id", 'C', 10), fd("order_no", 'N', 4), fd("no", 'C', 10), fd("eqs", 'C', 70),
                                fd("oil_kv", 'N', 8, 2), fd("oil_mg", 'N', 8, 2), fd("pf_g", 'N', 8, 2),
                                fd("oil_temp", 'N', 6, 2), fd("result", 'C', 1), fd("spec", 'C', 20), fd("remark", 'C', 30)});
    else if (kind == 14)
        t = cursor(s, "T_RX", {fd("eq_id", 'C', 10), fd("ckt_no", 'N', 4), fd("no", 'C', 30), fd("bk_p", 'N', 2),
                               fd("bk_at", 'N', 5), fd("bk_af", 'N', 5), fd("bk_ka", 'N', 5, 1), fd("r_r", 'N', 7, 2),
                               fd("r_s", 'N', 7, 2), fd("r_t", 'N', 7, 2), fd("r_rs", 'N', 7, 2), fd("r_rt", 'N', 7, 2),
                               fd("r_st", 'N', 7, 2), fd("remark", 'C', 30), fd("hp", 'N', 8, 2), fd("light_no", 'N', 8),
                               fd("plug_no", 'N', 8), fd("line", 'C', 16), fd("r_a", 'N', 8, 2), fd("s_a", 'N', 8, 2),
                               fd("t_a", 'N', 8, 2), fd("r", 'N', 9, 2), fd("w_result", 'C', 1), fd("result", 'C', 1),
                               fd("pe_ic", 'C', 40)});
    else
        t = cursor(s, "T_GND", {fd("eq_id", 'C', 10), fd("order_no", 'N', 4), fd("eqs", 'C', 60), fd("g_type", 'C', 20),
                                fd("std_r", 'N', 9, 2), fd("test_r", 'N', 11, 4), fd("result", 'C', 1)});
    const QString order = kind == 14 ? QStringLiteral("ckt_no") : QStringLiteral("order_no");
    EXPECT_TRUE(t->appendValues({{"eq_id", "E2"}, {order, 0}}));
    for (int k = n - 1; k >= 0; --k) {
        const QString eqs = k == longRowAt ? u("第一台變壓器的接地點位於配電室北側牆面下方約一公尺") : QStringLiteral("P%1").arg(k);
        QList<std::pair<QString, db::Value>> v{{"eq_id", "E1"}, {order, k + 1}};
        if (kind != 14)
            v.append({"eqs", eqs});
        if (kind != 18)
            v.append({"no", QStringLiteral("N%1").arg(k)});
        if (kind == 14)
            v.append({"r_r", 1.5});
        EXPECT_TRUE(t->appendValues(v));
    }
}

class PrintCursorSlots : public testing::TestWithParam<SlotCase> {};

TEST_P(PrintCursorSlots, FillRecordsSlotBySlot)
{
    const SlotCase &c = GetParam();
    db::DataSession s;
    detailRows(s, c.kind, c.rows, c.longRowAt);
    db::Table *before = s.table(QStringLiteral("T_MAIN"));
    s.select(before);
    base::Status st = c.kind == 12 ? SetPrint12(s, QStringLiteral("E1"))
                    : c.kind == 14 ? SetPrint14(s, QStringLiteral("E1"), 0)
                                   : SetPrint18(s, QStringLiteral("E1"));
    ASSERT_TRUE(st.ok()) << st.error().toStdString();
    EXPECT_EQ(s.current(), before);
    db::Table *pw = s.table(QStringLiteral("PrintWork%1").arg(c.kind));
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->recordCount(), c.records);
    const QString key = c.kind == 12 ? QStringLiteral("recno") : QStringLiteral("EQ_NO");
    const QString keyFirst = c.kind == 12 ? QStringLiteral("N0") : c.kind == 14 ? QString() : QStringLiteral("P0");
    ASSERT_TRUE(pw->goTop());
    if (c.kind == 14) {
        EXPECT_EQ(pw->value(QStringLiteral("NO1")).toString().trimmed(), QStringLiteral("N0"));
    } else if (c.longRowAt != 0) {
        EXPECT_EQ(pw->value(key + u'1').toString().trimmed(), keyFirst);   // sorted, item E2 left out
    }
    ASSERT_TRUE(pw->goBottom());
    const int slotCount = c.kind == 14 ? 13 : 30;
    const QString probe = c.kind == 14 ? QStringLiteral("NO") : c.kind == 12 ? QStringLiteral("recno") : QStringLiteral("EQ_NO");
    for (int n = 1; n <= slotCount; ++n)
        EXPECT_EQ(pw->value(probe + QString::number(n)).toString().trimmed().isEmpty(), n > c.lastSlotUsed) << n;
    if (c.kind == 18 && c.longRowAt >= 0) {
        // The second line of the long description: its rest alone, number 0.
        EXPECT_EQ(pw->value(QStringLiteral("recno%1").arg(c.lastSlotUsed == 1 ? 1 : c.longRowAt + 2)).toDouble(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, PrintCursorSlots, testing::ValuesIn(kSlots),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PrintCursors, OilCellsAndLowVoltageJudgements)
{
    db::DataSession s;
    cursor(s, "T_MAIN", {fd("eq_id", 'C', 10)});
    db::Table *oil = cursor(s, "T_OIL", {fd("eq_id", 'C', 10), fd("order_no", 'N', 4), fd("no", 'C', 10), fd("eqs", 'C', 70),
                                         fd("oil_kv", 'N', 8, 2), fd("oil_mg", 'N', 8, 2), fd("pf_g", 'N', 8, 2),
                                         fd("oil_temp", 'N', 6, 2), fd("result", 'C', 1), fd("spec", 'C', 20), fd("remark", 'C', 30)});
    ASSERT_TRUE(oil->appendValues({{"eq_id", "E1"}, {"oil_kv", 45.5}, {"pf_g", 0.25}, {"result", "G"}, {"spec", "IEC"},
                                   {"remark", u("油色清澈無雜質，建議一年後再測")}}));
    ASSERT_TRUE(SetPrint12(s, QStringLiteral("E1")).ok());
    db::Table *pw = s.table(QStringLiteral("PrintWork12"));
    ASSERT_TRUE(pw->goTop());
    EXPECT_EQ(pw->value(QStringLiteral("id1")).toString().trimmed(), QStringLiteral("E1"));
    EXPECT_EQ(pw->value(QStringLiteral("v1")).toString().trimmed(),
              u("45.5{|}{|}0.25{|}{|}G{|} IEC") + QString(17, u' ') + u("{|} 油色清澈無雜質{|} ，建議一年後再{|} G"));

    struct Judgement { const char *remark; double rr; const char *result; int sp; double r; const char *w; const char *expResult; const char *expW; };
    const Judgement cases[] = {
        {"SP", 1, "", 1, 0, "", "G", ""},       // SP with its judgement printed
        {"SP", 1, "B", 0, 0, "", "", ""},       // SP without
        {"", 0, "", 0, 2, "", "", "G"},         // no insulation readings: as stored
        {"", 2, "", 0, 2, "B", "G", "B"},
        {"", 2, "D", 0, 0, "X", "D", "X"},
    };
    for (const Judgement &j : cases) {
        db::DataSession s2;
        cursor(s2, "T_MAIN", {fd("eq_id", 'C', 10)});
        db::Table *rx = cursor(s2, "T_RX", {fd("eq_id", 'C', 10), fd("ckt_no", 'N', 4), fd("r_r", 'N', 7, 2), fd("r_s", 'N', 7, 2),
                                            fd("r_a", 'N', 8, 2), fd("remark", 'C', 30), fd("r", 'N', 9, 2),
                                            fd("w_result", 'C', 1), fd("result", 'C', 1)});
        ASSERT_TRUE(rx->appendValues({{"eq_id", "E1"}, {"r_r", j.rr}, {"r_s", j.rr == 0 ? 0 : -1}, {"r_a", 12.345}, {"remark", j.remark},
                                      {"r", j.r}, {"w_result", j.w}, {"result", j.result}}));
        ASSERT_TRUE(SetPrint14(s2, QStringLiteral("E1"), j.sp).ok());
        db::Table *p14 = s2.table(QStringLiteral("PrintWork14"));
        ASSERT_TRUE(p14->goTop());
        EXPECT_EQ(p14->value(QStringLiteral("RESULT1")).toString().trimmed(), QString::fromLatin1(j.expResult)) << j.remark << j.rr;
        EXPECT_EQ(p14->value(QStringLiteral("W_RESULT1")).toString().trimmed(), QString::fromLatin1(j.expW)) << j.r;
        const QString first = j.rr == 0 ? QString() : QString::number(j.rr);
        EXPECT_EQ(p14->value(QStringLiteral("RST_R1")).toString().trimmed(),
                  first + (j.rr == 0 ? u("{|}{|}{|}{|}{|}") : u("{|}0{|}{|}{|}{|}")));
        EXPECT_EQ(p14->value(QStringLiteral("RST_A1")).toString().trimmed(), u("12.35{|}{|}"));
    }
}

// ---- tree rows ------------------------------------------------------------------------------------------

TEST(TreeRows, DepthFirstIndentedAndOnceEach)
{
    db::DataSession s;
    db::Table *tree = cursor(s, "ONELINE", {fd("id", 'C', 10), fd("id_priv", 'C', 10), fd("id_type", 'N', 1), fd("name", 'C', 20)});
    const char *rows[][3] = {{"R", "", "0"}, {"A", "R", "1"}, {"B", "R", "2"}, {"A1", "A", "2"}, {"A2", "A", "3"},
                             {"L", "A2", "2"}, {"R", "L", "0"}};   // the last row loops back to the root
    for (const auto &r : rows)
        ASSERT_TRUE(tree->appendValues({{"id", r[0]}, {"id_priv", r[1]}, {"id_type", QString::fromLatin1(r[2]).toInt()},
                                        {"name", QStringLiteral(" n%1 ").arg(QLatin1String(r[0]))}}));
    ASSERT_TRUE(tree->goTo(3));
    db::Table *master = cursor(s, "master", {fd("id", 'C', 10), fd("id_priv", 'C', 10), fd("id_type", 'N', 1),
                                             fd("name", 'C', 20), fd("x", 'N', 8, 2), fd("y", 'N', 8, 2)});
    double x = 0, y = 0;
    ASSERT_TRUE(SetRpt6(s, QStringLiteral("R"), x, y).ok());
    EXPECT_EQ(tree->recno(), 3);
    EXPECT_DOUBLE_EQ(y, -5);
    struct Want { const char *id; double x, y; };
    const Want want[] = {{"A", 0.3, -1}, {"A1", 0.6, -2}, {"A2", 0.6, -3}, {"L", 0.9, -4}, {"B", 0.3, -5}};
    ASSERT_EQ(master->recordCount(), 5);
    ASSERT_TRUE(master->goTop());
    for (const Want &w : want) {
        EXPECT_EQ(master->value(QStringLiteral("id")).toString().trimmed(), QString::fromLatin1(w.id));
        EXPECT_NEAR(master->value(QStringLiteral("x")).toDouble(), w.x, 1e-9) << w.id;
        EXPECT_DOUBLE_EQ(master->value(QStringLiteral("y")).toDouble(), w.y) << w.id;
        EXPECT_EQ(master->value(QStringLiteral("name")).toString().trimmed(), QStringLiteral("n") + QString::fromLatin1(w.id));
        master->skip();
    }
}

TEST(TreeRows, ThroughALayoutCallWithReferenceArguments)
{
    db::DataSession s;
    db::Table *tree = cursor(s, "ONELINE", {fd("id", 'C', 10), fd("id_priv", 'C', 10), fd("id_type", 'N', 1), fd("name", 'C', 20)});
    for (const char *id : {"A", "B"})
        ASSERT_TRUE(tree->appendValues({{"id", id}, {"id_priv", "R"}, {"name", id}}));
    db::Table *master = cursor(s, "master", {fd("id", 'C', 10), fd("id_priv", 'C', 10), fd("id_type", 'N', 1),
                                             fd("name", 'C', 20), fd("x", 'N', 8, 2), fd("y", 'N', 8, 2)});
    expr::Registry reg;
    registerReportChoiceFunctions(reg);
    struct Ctx : expr::Context, TreeSessionSource
    {
        db::DataSession *session = nullptr;
        expr::Registry *reg = nullptr;
        QHash<QString, expr::Value> vars;
        db::DataSession *treeSession() override { return session; }
        expr::Registry &functions() override { return *reg; }
        std::optional<expr::Value> variable(const QString &n) override
        {
            return vars.contains(n.toLower()) ? std::optional(vars.value(n.toLower())) : std::nullopt;
        }
        bool setVariable(const QString &n, const expr::Value &v) override { vars.insert(n.toLower(), v); return true; }
    } ctx;
    ctx.session = &s;
    ctx.reg = &reg;
    ctx.vars = {{QStringLiteral("x"), expr::Value(1.0)}, {QStringLiteral("y"), expr::Value(10.0)}};
    expr::Error err;
    expr::evaluate(QStringLiteral("SetRpt6('R', @x, @y)"), ctx, &err);
    EXPECT_FALSE(err.isError()) << err.message.toStdString();
    EXPECT_DOUBLE_EQ(ctx.vars.value(QStringLiteral("y")).toDouble(), 8);
    EXPECT_NEAR(ctx.vars.value(QStringLiteral("x")).toDouble(), 1.3, 1e-9);
    EXPECT_EQ(master->recordCount(), 2);
}

// ---- layouts --------------------------------------------------------------------------------------------

TEST(LayoutProcedures, PageTextsFollowTheEnginePageAndTheSetting)
{
    expr::Registry reg;
    registerReportChoiceFunctions(reg);
    report::Layout l;
    report::Band detail;
    detail.type = report::BandType::Detail;
    detail.height = 200;   // one row to a page
    report::ReportObject f;
    f.type = report::ObjectType::Field;
    f.expression = QStringLiteral("GetPageSz(5, 12, 7, 2)");
    f.rect = QRectF(0, 0, 60, 8);
    detail.objects.append(f);
    l.bands.append(detail);
    report::MemoryDataSource src(QStringLiteral("PrintWork"), {QStringLiteral("name")});
    for (int i = 0; i < 3; ++i)
        src.append({QStringLiteral("r%1").arg(i)});
    report::RenderOptions o;
    o.functions = &reg;
    auto texts = [&] {
        const report::RenderResult r = report::render(l, src, o);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
        QStringList out;
        for (const report::Page &p : r.document.pages)
            for (const report::Primitive &item : p.items)
                out.append(item.text);
        return out;
    };
    setTreeSession(nullptr);
    EXPECT_EQ(texts(), QStringList({u("頁次：5/12"), u("頁次：6/12"), u("頁次：7/12")}));   // no session: the default
    db::DataSession s;
    db::Table *sys = cursor(s, "system", {fd("prt_pg_st", 'N', 1)});
    ASSERT_TRUE(sys->appendValues({{"prt_pg_st", 2}}));
    setTreeSession(&s);
    EXPECT_EQ(texts(), QStringList({u("頁次：7-1"), u("頁次：7-2"), u("頁次：7-3")}));
    setTreeSession(nullptr);
}

TEST(LayoutProcedures, CountingRunWritesPageNumbersIntoTheCursor)
{
    expr::Registry reg;
    registerReportChoiceFunctions(reg);
    report::Layout l;
    report::Band detail;
    detail.type = report::BandType::Detail;
    detail.height = 100;   // two rows to an A4 page
    report::ReportObject f;
    f.type = report::ObjectType::Field;
    f.expression = QStringLiteral("name");
    f.rect = QRectF(0, 0, 40, 8);
    f.printWhen = QStringLiteral("save_page_info(.T., _pageno, \"page\")");
    detail.objects.append(f);
    f.printWhen = QStringLiteral("save_page_info(.T., 99, \"nosuch\")");   // a field the cursor lacks
    detail.objects.append(f);
    l.bands.append(detail);
    report::MemoryDataSource src(QStringLiteral("PrintWork"), {QStringLiteral("name"), QStringLiteral("page")});
    for (int i = 0; i < 5; ++i)
        src.append({QStringLiteral("r%1").arg(i), 0});
    report::RenderOptions o;
    o.countingRun = true;
    o.functions = &reg;
    const report::RenderResult r = report::render(l, src, o);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    const double pages[] = {1, 1, 2, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(src.row(i).at(1).toDouble(), pages[i]) << i;
}

} // namespace
