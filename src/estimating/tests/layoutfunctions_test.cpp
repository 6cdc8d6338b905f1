/*
 * Runs the estimating functions the way a report layout does: each expression goes through the
 * function registry and the renderer, and the first text on the first page is compared with the
 * expected one. The fixture builds a small estimate, puts the item table on row 3 and sets the
 * tree session, so that Dprice has items to look up by key. Each render lays out a single field
 * over a single data row, with report globals that the expression can read and fill.
 */
#include "estimating/layoutfunctions.h"

#include "common/treehelpers.h"
#include "estimating/tests/estimatefixture.h"
#include "expr/expression.h"
#include "frame/globals.h"
#include "report/datasource.h"
#include "report/renderer.h"

#include <gtest/gtest.h>

namespace estimating {
namespace {

using db::Value;
using testing::EstimateFixture;

struct CallCase
{
    const char *name;
    const char *expression;
    const char *printed;
};

// An @ passes a variable by reference, so the rest of the expression can print what the call
// stored. Dprice adds no text of its own: for the second row, no holds the folder's 壹. followed by
// the item's 一., and the price has two decimals. With an unknown key, no stays empty.
const CallCase kCalls[] = {
    {"GetCnum", "GetCnum('3', ' 佰 ', .T.) + '|' + GetCnum(' ', 'x', .F.) + '|'", "參 佰 |  |"},
    {"GetCnum2", "GetCnum2('0', '仟') + GetCnum2('5', '拾')", "零伍拾"},
    {"CAmt", "CAmt(10001)", "壹萬零壹"},
    {"CAmtPositional", "CAmtPositional(1203, .T.)", "壹 仟 貳 佰 零 拾 參"},
    {"PrintPrice", "PrintPrice(1234.5, @shown) + '|' + shown", "      1,235|      1,235"},
    {"PrintPrice_decimals", "PrintPrice(1234.5)", "      1,234.50"},
    {"Dprice", "Dprice('_T00000002', @no, @name, @unit, @price) + no + '|' + trim(name) + '|' + trim(unit) + '|' + price",
     "壹.一.|電纜|M|12.50"},
    {"Dprice_folder", "Dprice('_T00000001', @no, @name, @unit, @price) + no + '|' + trim(name)", "壹.|配管"},
    {"Dprice_unknown", "Dprice('_NONE', @no, @name, @unit, @price) + '[' + no + ']'", "[]"},
};

class EstimateLayoutCalls : public ::testing::TestWithParam<CallCase>
{
protected:
    static void SetUpTestSuite()
    {
        // The registry is shared by the tests of a suite and holds no estimate data; that comes
        // from the fixture of each test.
        functions = new expr::Registry;
        registerEstimatingFunctions(*functions);
    }
    static void TearDownTestSuite()
    {
        delete functions;
        functions = nullptr;
    }
    void SetUp() override
    {
        frame::resetGlobals();
        ASSERT_TRUE(fx.build(QStringLiteral(R"(
header amount=1200
F "配管" itemno_c=壹.
  I "電纜" unit=M oprice=12.5 itemno_c=一.
  I "其他" itemno_c=二.
)")).ok());
        // Row 3 is none of the rows the Dprice cases ask for, so a lookup that did not restore the
        // position would show in the check of recno.
        fx.bom->goTo(3);
        fx.session.select(QStringLiteral("WorkBase"));
        common::setTreeSession(&fx.session);
    }
    // The session is a member of the fixture, so the global pointer to it has to be cleared before
    // the fixture is destroyed.
    void TearDown() override { common::setTreeSession(nullptr); }

    report::RenderResult render(const QString &expression, bool decimals)
    {
        report::Layout l;
        l.name = QStringLiteral("calls");
        report::ReportObject o;
        o.type = report::ObjectType::Field;
        o.expression = expression;
        o.rect = QRectF(0, 0, 150, 5);
        l.bands.append(report::Band{report::BandType::Detail, 6, QString(), {o}});
        report::MemoryDataSource data(QStringLiteral("prt"), {QStringLiteral("code")});
        // One data row makes the detail band, and with it the expression, print once.
        data.append({Value("A")});
        globals.set(QStringLiteral("p_dec"), Value(decimals ? 1 : 0));
        for (const char *name : {"shown", "no", "name", "unit", "price"})
            globals.set(QLatin1String(name), Value(QString()));
        report::RenderOptions options;
        options.functions = functions;
        options.globals = &globals;
        return report::render(l, data, options);
    }

    static expr::Registry *functions;
    EstimateFixture fx;
    report::Globals globals;
};

expr::Registry *EstimateLayoutCalls::functions = nullptr;

TEST_P(EstimateLayoutCalls, PrintWhatTheProcedureGives)
{
    const CallCase &c = GetParam();
    // The end of the case name chooses p_dec: 1234.5 prints as 1,234.50 with it and as 1,235
    // without.
    const bool decimals = QByteArray(c.name).endsWith("decimals");
    const report::RenderResult r = render(QString::fromUtf8(c.expression), decimals);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(r.document.pages.isEmpty());
    QStringList printed;
    for (const report::Primitive &p : r.document.pages.first().items)
        if (p.kind == report::Primitive::Kind::Text)
            printed.append(p.text);
    EXPECT_EQ(printed.value(0), QString::fromUtf8(c.printed)) << "[" << printed.value(0).toStdString() << "]";
    // The procedures leave the selected table and the item row as they were.
    EXPECT_EQ(fx.bom->recno(), 3);
    EXPECT_EQ(fx.session.current(), fx.base);
}

INSTANTIATE_TEST_SUITE_P(Registered, EstimateLayoutCalls, ::testing::ValuesIn(kCalls),
                         [](const ::testing::TestParamInfo<CallCase> &i) { return std::string(i.param.name); });

TEST_F(EstimateLayoutCalls, NegativeAmountPrintsNothingAndWarns)
{
    // A negative amount fails inside the function; the render still succeeds and reports it as one
    // warning.
    const report::RenderResult r = render(QStringLiteral("CAmt(-5)"), false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.warnings.size(), 1);
}

} // namespace
} // namespace estimating
