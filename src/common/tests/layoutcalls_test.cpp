// Every procedure the shared library registers for layouts, called from a field of a layout
// through the report engine, over a small case the test builds: the positioned cursor, the
// arrays of the printing screen, the working cursors and the message boxes all reach it.
#include "common/commonfunctions.h"
#include "common/grading.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "common/treehelpers.h"

#include "db/session.h"
#include "db/table.h"
#include "expr/expression.h"
#include "report/datasource.h"
#include "report/renderer.h"

#include "cursorfixtures.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using db::Value;

struct CallCase
{
    const char *name;        // the registered name the case calls
    const char *expression;  // the field's expression
    const char *printed;     // what the field prints (UTF-8)
};

// One or more cases per registered name; a name registered later needs a case here.
const CallCase kCalls[] = {
    {"Alert", "iif(Alert('注意'), 'shown', 'no')", "shown"},
    {"Confirm", "iif(Confirm('繼續?'), 'yes', 'no')", "yes"},
    {"BitSwitch", "BitSwitch(5, 2)", "1"},
    {"rtos", "rtos(12.5, 2)", "12.50"},
    {"rtosX", "rtosX(3.14159, 2)", "3.14"},
    {"RtosX0", "RtosX0(0, 2)", ""},
    {"RtosX1", "RtosX1(2.5, 1)", "2.5"},
    {"SpD1", "SpD1(7, 1)", "7"},
    {"V45", "alltrim(V45(1.25, 1)) + str(len(V45(1.25, 1)), 3)", "1.3 15"},
    {"SpaceZero", "SpaceZero('0')", ""},
    {"sZ", "sZ('0')", ""},
    {"BlankIfZero", "BlankIfZero('0.00')", ""},
    {"SpRv", "SpRv('12')", "12"},
    {"SpRv2", "SpRv2(12.345, 8, 2)", "   12.35"},
    {"numAt", "numAt('1{|}2.25{|}3', 2, 1)", "2.3"},
    {"VAs", "VAs(100, 220, 'V')", "100V/220V"},
    {"GetNum", "GetNum('L12A', 'A')", "12"},
    {"LtrimZero", "LtrimZero('0012')", "12"},
    {"cno2eno", "cno2eno('１２３')", "123"},
    {"pnoi", "len(pnoi('A1'))", "20"},
    {"sym_sum6", "sym_sum6(4, 1, 0, 0, 0, 2)", "☆"},
    {"CutFirst", "CutFirst(@place, ',') + '|' + place", "一樓|配電室"},
    {"strAt", "strAt('a{|}b{|}c', 2)", "b"},
    {"Word_Th", "Word_Th('a, b ,c', 2)", "b"},
    {"trimlast", "trimlast('ab;;', ';')", "ab"},
    {"MyTrim", "MyTrim('ab  ')", "ab"},
    {"TrimCrLf", "TrimCrLf(chr(13) + chr(10) + 'ab' + chr(13) + chr(10))", "ab"},
    {"ExtSpace", "ExtSpace('中', 4) + '|'", "中  |"},
    {"Join2s", "Join2s(' a ', '-', 'b ')", "a-b"},
    {"CutLine", "CutLine(@line, 4) + '|' + line", "中文|甲乙"},
    {"LineAt", "LineAt('中文甲乙', 4, 2)", "甲乙"},
    {"CutHelfC", "iif(CutHelfC('ab' + chr(186)), 'cut', 'whole')", "cut"},
    {"Set_T_Place", "Set_T_Place('一樓') + t_place_l1", "一樓"},
    {"TrN2C", "TrN2C(3)", "三"},
    {"TrN2CN", "TrN2CN(15)", "十五"},
    {"TrH2F", "TrH2F('1-2')", "一│二"},
    {"dvd", "dvd(10, 0)", "0"},
    {"myavg", "myavg(4, 0)", "4"},
    {"avg3", "avg3(3, 0, 5)", "4"},
    {"avgx", "avgx(2, '4', 0)", "3"},
    {"fmx", "str(fmx(1), 6, 4)", "1.4142"},
    {"GoRecno", "str(GoRecno(2), 1) + code", "2B"},
    {"dtoc9", "dtoc9({^2019-02-15})", "108/02/15"},
    {"ctod9", "dtoc9(ctod9('108/02/15'))", "108/02/15"},
    {"ctod7", "dtoc9(ctod7('1080215'))", "108/02/15"},
    {"cdate", "cdate({^2019-02-15})", "108年2月15日"},
    {"edate", "edate({^2019-02-15})", "2019.2.15"},
    {"TrDateRange", "TrDateRange(108, 1, 108, 12)", "108/1～108/12"},
    {"AddMonth", "dtoc9(AddMonth({^2019-01-31}, 1))", "108/02/28"},
    {"Mons", "Mons({^2019-02-15})", "24230"},
    {"GetDateTw", "GetDateTw('Q1')", "108/03/10"},
    {"GetDateTw1", "dtoc9(GetDateTw1('Q1', {^2019-03-01}, {^2019-03-31}))", "108/03/10"},
    {"GetResult", "GetResult('GGDG')", "D"},
    {"GetXresult", "GetXresult('arr_err', 1, 3)", "I"},
    {"isPrtCalc20", "iif(isPrtCalc20(7), 'on', 'off') + str(calc_temp, 3)", "on 28"},
    {"GetTempAdj", "GetTempAdj(20, 'A')", "0"},
    {"GetRr", "GetRr(10, 2, 1)", "5000"},
    {"AdjRate", "iif(abs(AdjRate(100) - 100) <= 1.5, 'near', 'far')", "near"},
    {"AdjR13", "str(AdjR13(100, 0, 1), 6, 1)", " 100.0"},
    {"GetTestTimes", "GetTestTimes(7)", "一分鐘"},
    {"GetT_TRRemark", "left(GetT_TRRemark(), 13)", "*耐壓試驗加壓"},
    {"GetT_BKRemark", "left(GetT_BKRemark(), 13)", "*耐壓試驗加壓"},
    {"GetDataAlias", "GetDataAlias(21)", "t_tr"},
    {"ChkPhWire", "ChkPhWire('--' + chr(186))", "1f3w"},
    {"V173", "V173(220)", "380"},
    {"TrKVs", "TrKVs(11400, .T.)", "12"},
    {"TrVdesc", "TrVdesc(11400, 220, 'D-Y')", "11.4KV/220-380V"},
    {"GetLv", "GetLv(110, '--' + chr(186))", "220"},
    {"GetBkDesc", "GetBkDesc(3, 100, 75, 25, 0, 0)", "3P-100AF-75AT-25KA"},
    {"bk_desc", "bk_desc(3, 75, 100, 25)", "3P 100AF 75AT 25KA"},
    {"Prt_r", "Prt_r(-2)", "SP"},
    {"GetScaleDec", "str(GetScaleDec(3, @d), 3, 1) + str(d, 2)", "0.5 1"},
    {"GetPhWires", "GetPhWires('_000000000')", "3f4w,3f3w,1f3w,1f2w"},
    {"GetConType", "GetConType('P1')", "D-U"},
    {"GetIdName", "GetIdName('P1', 3)", "一樓 總盤"},
    {"GetOlPlace", "len(GetOlPlace('P1'))", "60"},
    {"GetFromTo", "GetFromTo('P1')", "TPC -> 一樓 總盤"},
    {"IdVoltage", "IdVoltage('P1')", "220"},
    {"IdVa", "IdVa('P1', 110)", "220"},
    {"SetOrder1", "iif(SetOrder1(), 'numbered', 'not')", "numbered"},
    {"GetReportCode", "GetReportCode(1)", "B1"},
    {"TestName", "TestName(1)", "斷路器試驗"},
    {"TrReportname", "TrReportname(7)", "變壓器"},
    {"GetReportName", "GetReportName(7, 'E1')", ""},
    {"GetPageSz", "GetPageSz(1, 2, 0, 1)", "頁次：1/2"},
    {"ShowPageNo", "ShowPageNo(0, 1, 2)", "         1/2"},
    {"GetPgCt", "GetPgCt('頁次:1  序:3', 2)", "頁次:1"},
    {"save_page_info", "iif(save_page_info(.T., 4, 'code'), code, 'no')", "4"},
    {"GetErrs", "'[' + GetErrs(1, 0) + ']'", "[]"},
    {"SuggestGet", "SuggestGet('<S01>甲</S01><s02>乙</s02>', ' 02 ')", "乙"},
    {"SuggestAdd", "SuggestAdd('<S01>甲</S01>', '02', '乙')", "<S01>甲</S01><S02>乙</S02>"},
    {"CutFirstSuggest", "strtran(CutFirstSuggest(@sg), chr(13), '|') + '|' + sg", "01|甲|<S02>乙</S02>"},
};

using commontest::cursor;
using commontest::fd;

void PrintTo(const CallCase &c, std::ostream *os)
{
    *os << c.name << ": " << c.expression;
}

class LayoutCalls : public ::testing::TestWithParam<CallCase>
{
protected:
    static void SetUpTestSuite()
    {
        functions = new expr::Registry;
        common::registerCommonFunctions(*functions);
        common::registerTreeFunctions(*functions);
        common::registerGradingFunctions(*functions);
    }
    static void TearDownTestSuite()
    {
        delete functions;
        functions = nullptr;
    }

    void SetUp() override
    {
        const QString root = QString::fromLatin1(common::kRootId);
        cursor(s, "ONELINE",
               {{{"id", root}, {"id_priv", QString()}, {"id_type", 0}, {"ckt_no", 0}, {"ph_wire", "3f4w"},
                 {"voltage", 11400}, {"place", QString()}, {"name", "TPC"}},
                {{"id", "T1"}, {"id_priv", root}, {"id_type", 1}, {"ckt_no", 1}, {"ph_wire", "3f4w"},
                 {"voltage", 220}, {"con_type", "D-U"}, {"place", "機房"}, {"name", "主變"}},
                {{"id", "P1"}, {"id_priv", "T1"}, {"id_type", 2}, {"ckt_no", 1}, {"ph_wire", "3f4w"},
                 {"voltage", 220}, {"place", "一樓"}, {"name", "總盤"}}},
               {fd("id", 'C', 10), fd("id_priv", 'C', 10), fd("id_type", 'N', 1), fd("ckt_no", 'N', 4),
                fd("voltage", 'N', 6), fd("ph_wire", 'C', 4), fd("con_type", 'C', 3), fd("place", 'C', 60),
                fd("name", 'C', 20)});
        cursor(s, "T_MAIN",
               {{{"id", "P1"}, {"eq_id", "E1"}, {"prj_id", "_P"}, {"ckt_no", 1}, {"t_type", 7}, {"temp", 0},
                 {"t_result", "G"}, {"ac", 1}}},
               {fd("id", 'C', 10), fd("eq_id", 'C', 10), fd("prj_id", 'C', 10), fd("ckt_no", 'N', 4),
                fd("t_type", 'N', 2), fd("order1", 'I'), fd("order2", 'C', 60), fd("remark", 'M')});
        cursor(s, "system", {{{"calc_by_ot", 0}, {"cal20_flag", double(1 << 7)}, {"prt_rmk", 1}, {"prt_5m", 1}}});
        cursor(s, "projects", {{{"pcalc_by_s", 0}, {"temp", 28}, {"prt_10m_a", 0}, {"prt_10m_bc", 0},
                                {"prt_10m_fg", 0}}});
        cursor(s, "T_TR", {{{"eq_id", "E1"}, {"oil_temp", 0}, {"t_v3_r", 10}, {"ua_60s_r3", 5}}});
        cursor(s, "T_BK2", {{{"eq_id", "E1"}, {"t_v1_r", 10}, {"ua_60s_r1", 5}}});
        common::setTreeSession(&s);
        common::setDispatchDateSource([](const QString &quoId) {
            return quoId == QLatin1String("Q1") ? QList<QDate>{QDate(2019, 3, 10)} : QList<QDate>{};
        });
        prompts = std::make_unique<common::ScriptedPrompter>(QList<common::Answer>{common::Answer::Ok, common::Answer::Ok});

        globals.setArray(QStringLiteral("arr_err"), {Value("G"), Value("I"), Value("D")});
        globals.set(QStringLiteral("place"), Value("一樓,配電室"));
        globals.set(QStringLiteral("line"), Value("中文甲乙"));
        globals.set(QStringLiteral("d"), Value(0));
        globals.set(QStringLiteral("sg"), Value("<S01>甲</S01><S02>乙</S02>"));
    }
    void TearDown() override
    {
        prompts.reset();
        common::setDispatchDateSource({});
        common::setTreeSession(nullptr);
    }

    // Renders a layout whose one detail band prints expression once, on the first record.
    report::RenderResult render(const QString &expression)
    {
        report::Layout l;
        l.name = QStringLiteral("calls");
        report::ReportObject o;
        o.type = report::ObjectType::Field;
        o.expression = expression;
        o.rect = QRectF(0, 0, 150, 5);
        o.printWhen = QStringLiteral("recno() = 1");
        l.bands.append(report::Band{report::BandType::Detail, 6, QString(), {o}});
        report::MemoryDataSource data(QStringLiteral("prt"), {QStringLiteral("code")});
        for (const char *code : {"A", "B", "C"})
            data.append({Value(code)});
        report::RenderOptions options;
        options.functions = functions;
        options.globals = &globals;
        return report::render(l, data, options);
    }

    static expr::Registry *functions;
    db::DataSession s;
    report::Globals globals;
    std::unique_ptr<common::ScriptedPrompter> prompts;
};

expr::Registry *LayoutCalls::functions = nullptr;

TEST_P(LayoutCalls, PrintsWhatTheProcedureGives)
{
    const CallCase &c = GetParam();
    ASSERT_NE(functions->find(QString::fromLatin1(c.name)), nullptr) << c.name << " is not registered";
    const report::RenderResult r = render(QString::fromUtf8(c.expression));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(r.document.pages.isEmpty());
    QStringList printed;
    for (const report::Primitive &p : r.document.pages.first().items)
        if (p.kind == report::Primitive::Kind::Text) printed.append(p.text);
    EXPECT_EQ(printed.value(0), QString::fromUtf8(c.printed)) << c.expression << " printed [" << printed.value(0).toStdString() << "]";
}

INSTANTIATE_TEST_SUITE_P(Registered, LayoutCalls, ::testing::ValuesIn(kCalls),
                         [](const ::testing::TestParamInfo<CallCase> &i) {
                             // Names may repeat across cases: the index keeps them apart.
                             return std::string(i.param.name) + "_" + std::to_string(i.index);
                         });

TEST(LayoutCallsCoverage, EveryRegisteredNameHasACase)
{
    expr::Registry registry;
    common::registerCommonFunctions(registry);
    common::registerTreeFunctions(registry);
    common::registerGradingFunctions(registry);
    // The print-cursor builders need the detail tables of a whole case, which this fixture
    // does not build yet: they are the only names left without a case.
    QSet<QString> covered{QStringLiteral("setprint12"), QStringLiteral("setprint14"),
                          QStringLiteral("setprint18"), QStringLiteral("setrpt6")};
    for (const CallCase &c : kCalls)
        covered.insert(QString::fromLatin1(c.name).toLower());
    for (const QString &name : registry.names())
        EXPECT_TRUE(covered.contains(name)) << "no layout case calls " << name.toStdString();
}

} // namespace
