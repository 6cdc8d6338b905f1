/*
 * Checks the pages that reports::buildAuthorityTable writes into the PrintWork cursor for tables A
 * to F, the summary and the cover, and the transformer remark and test date texts made from the
 * same case. A paging or cell test adds nodes and items to the AuthorityCase, calls numberItems
 * after the last one, builds, and then reads PrintWork, where one record is one page. The slots of
 * a page are numbered fields such as v1 or ct1, and a slot field can hold several cells. The
 * builder and the reading helpers share one session, so a new build replaces the pages that
 * earlier expectations read.
 */
#include "authorityfixture.h"

#include "common/format.h"
#include "reports/authoritytables.h"

#include <gtest/gtest.h>

namespace {

using namespace authorityTest;
using reports::AuthorityOptions;

class AuthorityTables : public ::testing::Test
{
protected:
    AuthorityCase c;

    // Closes PrintWork first, because buildAuthorityTable returns an error while that cursor is
    // still open; this lets one test build several times. On failure it records the error and
    // returns a default AuthorityBuild, so the test goes on to its own expectations instead of
    // reading a missing value.
    reports::AuthorityBuild build(int kind, int sort = 1, bool good = false)
    {
        c.session.close(S("PrintWork"));
        AuthorityOptions o;
        o.kind = kind;
        o.sortType = sort;
        o.resultIsGood = good;
        o.custId = S("CUST000001");
        auto r = reports::buildAuthorityTable(c.session, o);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        return r.ok() ? r.value() : reports::AuthorityBuild{};
    }
    db::Table &work() { return c.table("PrintWork"); }
    // Field f of page (from 1).
    QString at(int page, const QString &f)
    {
        // Moves the shared PrintWork cursor and leaves it on that page. A page that does not exist
        // fails the expectation here, and the value is still read afterwards.
        db::Table &w = work();
        EXPECT_TRUE(w.goTo(page));
        return w.value(f).toString();
    }
    double num(int page, const QString &f)
    {
        db::Table &w = work();
        EXPECT_TRUE(w.goTo(page));
        return w.value(f).toDouble();
    }
    // Cells count from 1: in table A cell 1 of v1 is the equipment number and cell 2 the equipment
    // with its test item.
    QString cell(int page, const QString &f, int i) { return common::strAt(at(page, f), i); }
    // "ct1,ct2,…" of a page.
    QString cts(int page, int count)
    {
        // A slot without a numbered row reads 0, so three items on a page of six give
        // "1,2,3,0,0,0".
        QStringList out;
        for (int n = 1; n <= count; ++n)
            out << QString::number(int(num(page, S("ct") + QString::number(n))));
        return out.join(u',');
    }
};

// ---- paging ------------------------------------------------------------------------------------

struct PagingCase
{
    // Becomes the last part of the test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    int kind;
    int type;
    int rows;        // items (or detail rows of one item for E and F)
    int pages;
    int secondCt1;   // ct1 of page 2
};

class Paging : public AuthorityTables, public ::testing::WithParamInterface<PagingCase>
{
};

TEST_P(Paging, PageSizeBreaksPagesUnderSortOne)
{
    const PagingCase &p = GetParam();
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    // Tables E and F print one row per detail row, not per item, so a single item has to carry all
    // the rows here.
    if (p.kind == reports::kTableE || p.kind == reports::kTableF) {
        const QString id = c.addItem(S("N1________"), p.type);
        const char *t = p.kind == reports::kTableE ? "T_RX" : "T_HI";
        // Starts at 1 because addItem has already written the first detail row: 31 rows for table
        // E are that one and 30 more, numbered 2 to 31.
        for (int i = 1; i < p.rows; ++i)
            c.addDetail(t, id, p.kind == reports::kTableE ? Values{{S("ckt_no"), i + 1}} : Values{});
    } else {
        for (int i = 0; i < p.rows; ++i)
            c.addItem(S("N1________"), p.type);
    }
    c.numberItems();
    const auto b = build(p.kind);
    EXPECT_EQ(b.pages, p.pages);
    // Under sort one the numbering runs on across pages, so the last number equals the count of
    // rows.
    EXPECT_EQ(b.lastCt, p.rows);
    EXPECT_EQ(int(num(2, S("ct1"))), p.secondCt1);
    // Under sort one the page carries the t_place of the project row, 總廠, and not the place of the
    // node, 一樓.
    EXPECT_EQ(at(1, S("olplace")).trimmed(), S("總廠"));
}

// Each row count is one more than a page holds: 6 rows for A, 5 for C, 4 for D, 30 for E and 8 for
// F. The second page therefore starts with the last row, and its first number equals the row
// count.
const PagingCase kPaging[] = {
    {"A_seventh_row", reports::kTableA, 11, 7, 2, 7},
    {"A_AC_withstand", reports::kTableA, 21, 7, 2, 7},
    {"C_sixth_row", reports::kTableC, 7, 6, 2, 6},
    {"D_fifth_row", reports::kTableD, 3, 5, 2, 5},
    {"E_thirty_first_row", reports::kTableE, 14, 31, 2, 31},
    {"F_ninth_row", reports::kTableF, 23, 9, 2, 9},
};

INSTANTIATE_TEST_SUITE_P(Tables, Paging, ::testing::ValuesIn(kPaging),
                         [](const ::testing::TestParamInfo<PagingCase> &info) { return std::string(info.param.name); });

TEST_F(AuthorityTables, RecurringPlacesOpenPagesOnlyUnderSortTwo)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    c.addNode(S("N2________"), c.root(), S("P2"), S("二樓"));
    c.addNode(S("N3________"), c.root(), S("P3"), S("一樓"));
    c.addItem(S("N1________"), 11);
    c.addItem(S("N2________"), 11);
    c.addItem(S("N3________"), 11);
    // The places run 一樓, 二樓, 一樓. Sort two compares an item with the one before it, so the third
    // item opens a page of its own and does not join the first page of the same place. The item
    // number still runs on, which is why page 3 starts with 3.
    c.numberItems();
    const auto one = build(reports::kTableA, 1);
    EXPECT_EQ(one.pages, 1);
    EXPECT_EQ(cts(1, 6), S("1,2,3,0,0,0"));
    const auto two = build(reports::kTableA, 2);
    ASSERT_EQ(two.pages, 3);
    EXPECT_EQ(at(1, S("olplace")).trimmed(), S("一樓"));
    EXPECT_EQ(at(2, S("olplace")).trimmed(), S("二樓"));
    EXPECT_EQ(at(3, S("olplace")).trimmed(), S("一樓"));
    EXPECT_EQ(cts(3, 6), S("3,0,0,0,0,0"));
    EXPECT_EQ(two.lastCt, 3);
}

TEST_F(AuthorityTables, LowVoltageSequenceRestartsPerPlaceUnderSortTwo)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    c.addNode(S("N2________"), c.root(), S("P2"), S("二樓"));
    // Three detail rows on the first place and two on the second. Unlike table A, table E starts
    // again at 1 when the place changes under sort two, so lastCt is 2, the last number printed.
    // Under sort one the same rows fill one page and count up to 5.
    const QString a = c.addItem(S("N1________"), 14);
    c.addDetail("T_RX", a, {{S("ckt_no"), 2}});
    c.addDetail("T_RX", a, {{S("ckt_no"), 3}});
    const QString b = c.addItem(S("N2________"), 14);
    c.addDetail("T_RX", b, {{S("ckt_no"), 2}});
    c.numberItems();
    const auto two = build(reports::kTableE, 2);
    ASSERT_EQ(two.pages, 2);
    EXPECT_EQ(cts(1, 4), S("1,2,3,0"));
    EXPECT_EQ(cts(2, 4), S("1,2,0,0"));
    EXPECT_EQ(two.lastCt, 2);
    const auto one = build(reports::kTableE, 1);
    EXPECT_EQ(one.pages, 1);
    EXPECT_EQ(one.lastCt, 5);
}

TEST_F(AuthorityTables, DetailRowsWithoutItemAreLeftOut)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    c.addItem(S("N1________"), 14);
    db::Table &rx = c.table("T_RX");
    // The relation to the parent is taken off while a row is appended whose eq_id belongs to no
    // item; relateDetails sets it up again before the build, as the report needs it.
    rx.clearRelation();
    EXPECT_TRUE(rx.appendValues({{S("eq_id"), S("NOITEM0000")}}));
    ASSERT_TRUE(cases::relateDetails(c.session));
    c.numberItems();
    // T_RX holds two rows, the one written by addItem and the stray one, and only the first is
    // counted.
    EXPECT_EQ(build(reports::kTableE).lastCt, 1);
}

TEST_F(AuthorityTables, MainCursorComesBackWithoutFilterInItsOrder)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    c.addItem(S("N1________"), 11);
    c.addItem(S("N1________"), 1);
    c.numberItems();
    db::Table &m = c.table("T_MAIN");
    ASSERT_TRUE(m.setOrder(S("ckt_no")));
    // This filter would hide the type 11 item, the one that belongs in table A. The single page
    // shows that the build scanned without it, and afterwards the cursor has no filter but keeps
    // the order set above.
    m.setFilter([](const db::Table &t) { return t.value(QStringLiteral("t_type")).toDouble() == 1; });
    const auto b = build(reports::kTableA);
    EXPECT_EQ(b.pages, 1) << "the filter is removed before the scan";
    EXPECT_FALSE(m.hasFilter());
    EXPECT_EQ(m.order().toLower(), S("ckt_no"));
}

// ---- breakers ----------------------------------------------------------------------------------

TEST_F(AuthorityTables, OpenBreakerInLastSlotSendsLowerRowToNewPage)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    // Five closed breakers fill slots 1 to 5 and leave one slot free, the case where an open
    // breaker has to be split over two pages.
    for (int i = 0; i < 5; ++i)
        c.addItem(S("N1________"), 1, {}, {{S("t_v1_a"), 10.0}});   // closed: one row each
    // The voltages on phases R and U of group 2 make this breaker open, so it needs an upper row
    // for R and a lower row for U. The group read is the one in calc_rc_gp, which the fixture sets
    // to 2.
    const QString open = c.addItem(S("N1________"), 1, {{S("mf"), S("士林")}},
                                   {{S("t_v2_r"), 12.5}, {S("t_v2_u"), 12.5}, {S("bk_type"), S("VCB")},
                                    {S("ua_10s_u2"), 0.25}, {S("r_1_r"), 35.0}});
    c.numberItems();
    auto b = build(reports::kTableB);
    ASSERT_EQ(b.pages, 2);
    // The upper row takes slot 6 with number 6. The lower row lands in slot 1 of page 2 without a
    // number, so all numbers on that page are 0 and lastCt stays 6.
    EXPECT_EQ(cts(1, 6), S("1,2,3,4,5,6"));
    EXPECT_EQ(cts(2, 6), S("0,0,0,0,0,0"));
    EXPECT_EQ(at(2, S("olplace")).trimmed(), S("總廠"));
    EXPECT_EQ(cell(1, S("v6"), 1), S("EQ6"));
    EXPECT_EQ(cell(1, S("v6"), 2), S("VCB"));
    EXPECT_EQ(cell(2, S("v1"), 1), QString()) << "the lower row has no number and no type";
    EXPECT_EQ(cell(2, S("v1"), 2), QString());
    EXPECT_EQ(cell(2, S("v1"), 3), S("士林"));
    EXPECT_EQ(cell(1, S("vr6"), 1), S("12.5"));
    EXPECT_EQ(cell(2, S("vr1"), 1), S("12.5")) << "phase U";
    // The current is padded to ten characters with the two decimals of ua_dec, while the voltage
    // in the cell before it is printed without padding.
    EXPECT_EQ(cell(2, S("vr1"), 2), S("      0.25"));
    EXPECT_EQ(cell(2, S("vr1"), 6), S("35")) << "pole 1 contact resistance";
    EXPECT_EQ(b.lastCt, 6);

    // With prt_bk_st at 2 instead of the fixture's 1, the same six breakers fit on one page.
    c.setSystem("prt_bk_st", 2);
    b = build(reports::kTableB);
    EXPECT_EQ(b.pages, 1);
    (void)open;
}

TEST_F(AuthorityTables, LowerRowTakesItsOwnSlotAndReadsGroupOne)
{
    c.setSystem("calc_rc_gp", 1);
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    // Read from group 1, the phase S voltage makes this breaker open. It uses slot 1 for the upper
    // row and slot 2, with number 0, for the lower one, so the next breaker gets number 2 in slot
    // 3.
    c.addItem(S("N1________"), 1, {}, {{S("t_v1_s"), 7.2}, {S("ua_30s_s1"), 1.5}, {S("s_result"), S("B")}});
    c.addItem(S("N1________"), 1, {}, {{S("t_v2_a"), 7.2}});   // closed, but group 2 is not read
    c.numberItems();
    const auto b = build(reports::kTableB, 1, true);
    EXPECT_EQ(cts(1, 6), S("1,0,2,0,0,0")) << "the second breaker is closed under group 1";
    EXPECT_EQ(cell(1, S("vs1"), 1), S("7.2"));
    EXPECT_EQ(cell(1, S("vs1"), 3), S("      1.50"));
    EXPECT_EQ(cell(1, S("vs1"), 9), S("B")) << "breaker grades ignore the good-results option";
    EXPECT_EQ(b.lastCt, 2);
}

// ---- cells of A, C, D -------------------------------------------------------------------------

TEST_F(AuthorityTables, WithstandRowCells)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    // The values are chosen for the edge cases of one row: an oil temperature of 0 that also
    // suppresses the correction 1.234, a test voltage of exactly 5 kV, a negative resistance, and
    // one graded beside one blank result.
    c.addItem(S("N1________"), 11, {{S("mf"), S("華城")}, {S("type"), S("XLPE")}},
              {{S("eqs"), S("電纜")}, {S("test_item"), S("R相")}, {S("st_av"), 11400.0}, {S("oil_temp"), 0.0},
               {S("temp_adj1"), 1.234}, {S("dckv"), 5.0}, {S("r_dc2kv"), 12.35}, {S("nm_r"), S("R1 ")},
               {S("ua_10s_r3"), 0.5}, {S("r_cal"), 2500.0}, {S("r_result"), S("B")}, {S("s_result"), S(" ")},
               {S("r_t_r"), -1.0}});
    c.numberItems();
    build(reports::kTableA, 1, true);
    const QString v = at(1, S("v1"));
    EXPECT_EQ(common::strAt(v, 1), S("EQ1"));
    EXPECT_EQ(common::strAt(v, 2), S("電纜 R相"));
    // 11400 V is printed in kV, and the decimal is kept.
    EXPECT_EQ(common::strAt(v, 6), S("11.4KV"));
    EXPECT_EQ(common::strAt(v, 8), QString()) << "oil temperature 0";
    EXPECT_EQ(common::strAt(v, 9), QString()) << "no correction without oil temperature";
    EXPECT_EQ(common::strAt(v, 13), S("G"));
    // At 5 kV the reading goes to cell 14 and cell 16 stays empty, so the limit itself belongs to
    // the lower range.
    EXPECT_EQ(common::strAt(v, 14), S("12.35")) << "5 kV and less";
    EXPECT_EQ(common::strAt(v, 16), QString());
    // The stored name fills its field width of 20, and the cell keeps the trailing blanks.
    // Trimming it would break this expectation.
    EXPECT_EQ(cell(1, S("vr1"), 1), S("R1").leftJustified(20)) << "as stored";
    EXPECT_EQ(cell(1, S("vr1"), 3), S("      0.50"));
    EXPECT_EQ(cell(1, S("vr1"), 4), QString());
    EXPECT_EQ(cell(1, S("vr1"), 6), S("   2500.00"));
    // The negative value appears with two decimals but without the padding to ten characters that
    // the positive 2500 gets in the cell before.
    EXPECT_EQ(cell(1, S("vr1"), 7), S("-1.00"));
    // The option turns a stored B into G. It does not fill in a grade where none was stored, as
    // the phase S result below shows.
    EXPECT_EQ(cell(1, S("vr1"), 8), S("G")) << "good-results option";
    EXPECT_EQ(cell(1, S("vs1"), 8), QString()) << "blank grade stays blank";
}

TEST_F(AuthorityTables, TransformerPageFieldsComeFromFirstItemOfPage)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    // Six items on pages of five, with r_sys set to the item's number. Page 2 must then show 6,
    // the value of its own first item, and not the 1 of the first page.
    for (int i = 0; i < 6; ++i)
        c.addItem(S("N1________"), 7, {{S("r_sys"), QString::number(i + 1)}, {S("r_la"), S("L")}, {S("r_gnd"), S("G")}},
                  {{S("oil_temp"), 25.0}, {S("r_20"), 1000.0}, {S("ua_30s_t3"), 0.2}, {S("t_v3_t"), 15.0},
                   {S("t_v3_r"), 15.0}});
    c.numberItems();
    build(reports::kTableC);
    EXPECT_EQ(at(1, S("r_sys")).trimmed(), S("1"));
    EXPECT_EQ(at(2, S("r_sys")).trimmed(), S("6"));
    EXPECT_EQ(cell(1, S("v1"), 10), S("25"));
    EXPECT_EQ(cell(1, S("v1"), 12), S("1000"));
    // Phases T and R both have 15 stored as voltage, but only T has a current. A voltage is
    // printed only beside a reading, so the cell of R stays blank.
    EXPECT_EQ(cell(1, S("vt1"), 2), S("15")) << "a voltage with readings";
    EXPECT_EQ(cell(1, S("vr1"), 2), QString()) << "a voltage without readings";
}

TEST_F(AuthorityTables, RelayRowsOfEachFamily)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    // Types 3, 5 and 6 take slots 1, 2 and 3 of one page, so the digit in v1, v2 and v3 below
    // tells which family a line checks.
    c.addItem(S("N1________"), 3, {},
              {{S("ry_type"), S("OCR")}, {S("mf_rst"), S("ABB")}, {S("mf_n"), S("ABB")}, {S("type_rst"), S("R1")},
               {S("type_n"), S("N1")}, {S("mk_rm_rst"), S("200/5A")}, {S("r_a_t"), 4.0}, {S("r_t_status"), S("D")},
               {S("n_t_status"), S("B")}, {S("it_an_n1"), 2}, {S("dt_b_r"), S("12345678")}, {S("t_flag"), 2048}});
    c.addItem(S("N1________"), 5, {}, {{S("mf_b"), S("GE")}, {S("mf_p"), S("")}, {S("jb"), S("400/5")}});
    c.addItem(S("N1________"), 6, {{S("mf"), S("西門子")}},
              {{S("ry_type"), S("87T")}, {S("rate_r"), S("11400/110V")}, {S("is_a_r"), 0.3}, {S("t3_s_r"), S("I")},
               {S("t_tap_p_r"), S("2")}, {S("t_tap_p_s"), S("4")}});
    c.numberItems();
    build(reports::kTableD);
    EXPECT_EQ(cell(1, S("v1"), 1), S("OCR"));
    EXPECT_EQ(cell(1, S("v1"), 3), S("ABB")) << "equal makers once";
    // Two different values are joined with a comma, while two equal ones, like the makers above,
    // are printed once.
    EXPECT_EQ(cell(1, S("v1"), 4), S("R1,N1"));
    EXPECT_EQ(cell(1, S("v1"), 5), S("200/5A"));
    EXPECT_EQ(cell(1, S("v1"), 6), QString());
    // The ratio of 200/5A, which is 200 / 5 = 40.
    EXPECT_EQ(cell(1, S("v1"), 20), S("40"));
    EXPECT_EQ(cell(1, S("v1"), 22), S("1"));
    EXPECT_EQ(int(num(1, S("t_flag1"))), 2048);
    EXPECT_EQ(cell(1, S("vr1"), 1), S("      4.00"));
    // The eight characters are cut into groups of four. Groups that are not filled print as four
    // blanks, so the text always has four parts in this cell.
    EXPECT_EQ(cell(1, S("vr1"), 12), S("1234。-5678。-    。-    。"));
    EXPECT_EQ(cell(1, S("vr1"), 16), S("D"));
    // A grade B is stored for N, but it is dropped because N has no readings; R has a reading of
    // 4.0 and keeps its D.
    EXPECT_EQ(cell(1, S("vn1"), 16), QString()) << "no readings on N";
    EXPECT_EQ(cell(1, S("vn1"), 15), S("2")) << "type 3 wiring angle of N";
    EXPECT_EQ(cell(1, S("v2"), 3), S("GE")) << "no comma without a second maker";
    EXPECT_EQ(cell(1, S("v2"), 5), S("400/5"));
    EXPECT_EQ(cell(1, S("v3"), 1), S("87T"));
    EXPECT_EQ(cell(1, S("v3"), 3), S("西門子"));
    EXPECT_EQ(cell(1, S("v3"), 6), S("11400/110V"));
    EXPECT_EQ(cell(1, S("v3"), 7), S("3"));
    EXPECT_EQ(cell(1, S("vr3"), 3), S("0.30"));
    EXPECT_EQ(cell(1, S("vr3"), 16), S("I"));
    EXPECT_EQ(cell(1, S("vn3"), 3), QString());
    EXPECT_EQ(cell(1, S("vr3"), 12), S("    。-    。-    。-    。"));
}

// ---- low voltage and thermal rows -----------------------------------------------------------

struct GradeCase
{
    const char *name;
    const char *remark;
    // Stored in r_r; 0 means no insulation reading, which decides whether a good grade is printed.
    double rr;
    double earth;
    const char *result;
    const char *wResult;
    // Written to prt_lv_sp of the system row. With 1, a spare row whose grade is blank prints G.
    int prtLvSp;
    bool good;
    // Expected in cell 10, the grade of the insulation reading; the earthing grade is expected in
    // cell 12.
    const char *insulation;
    const char *earthing;
};

class LowVoltageGrades : public AuthorityTables, public ::testing::WithParamInterface<GradeCase>
{
};

TEST_P(LowVoltageGrades, Cells)
{
    const GradeCase &g = GetParam();
    c.setSystem("prt_lv_sp", g.prtLvSp);
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    c.addItem(S("N1________"), 14, {},
              {{S("remark"), S(g.remark)}, {S("r_r"), g.rr}, {S("r"), g.earth}, {S("result"), S(g.result)},
               {S("w_result"), S(g.wResult)}, {S("no"), S("L-1")}, {S("bk_p"), 3}, {S("bk_at"), 50}, {S("r_rs"), -1.0}});
    c.numberItems();
    build(reports::kTableE, 1, g.good);
    EXPECT_EQ(cell(1, S("v1"), 10).toStdString(), g.insulation);
    EXPECT_EQ(cell(1, S("v1"), 12).toStdString(), g.earthing);
    EXPECT_EQ(cell(1, S("v1"), 2), S("3"));
    // The ampere value is padded to four characters, while the pole count in the cell before is
    // not.
    EXPECT_EQ(cell(1, S("v1"), 3), S("  50"));
    EXPECT_EQ(cell(1, S("v1"), 7), S("0")) << "a negative resistance prints 0";
    EXPECT_EQ(cell(1, S("v1"), 6), QString());
}

const GradeCase kGrades[] = {
    {"graded", "", 5, 10, "B", "", 0, false, "B", "G"},
    {"graded_good_option", "", 5, 10, "B", "D", 0, true, "G", "G"},
    {"no_readings_good_is_empty", "", 0, 0, "G", "G", 0, false, "", ""},
    {"no_readings_bad_kept", "", 0, 0, "D", "", 0, false, "D", ""},
    {"sp_blank_without_option", "SP 備用", 0, 0, " ", "", 0, false, "", ""},
    {"sp_blank_with_option", "SP 備用", 0, 0, " ", "", 1, false, "G", ""},
    {"sp_graded", "SP", 0, 0, "B", "", 1, false, "B", ""},
    {"earth_grade_stored", "", 5, 3, "G", "I", 0, false, "G", "I"},
};

INSTANTIATE_TEST_SUITE_P(Rows, LowVoltageGrades, ::testing::ValuesIn(kGrades),
                         [](const ::testing::TestParamInfo<GradeCase> &info) { return std::string(info.param.name); });

TEST_F(AuthorityTables, ThermalRowsInBothForms)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    const QString id = c.addItem(S("N1________"), 23, {{S("location"), S("配電盤")}},
                                 {{S("eqs"), S("NFB")}, {S("time_min"), 9}, {S("time_sec"), 5}, {S("temp"), 40.5},
                                  {S("temp_x"), 60.0}, {S("temp_b"), 72.5}, {S("result"), S("B")}, {S("area"), S("A區")},
                                  {S("remark"), S("過熱")}});
    (void)id;
    c.numberItems();
    build(reports::kTableF, 1, true);
    // Minutes are padded with a blank and seconds with a zero, so 9 and 5 give " 9:05".
    EXPECT_EQ(at(1, S("time1")), S(" 9:05"));
    EXPECT_EQ(at(1, S("eq_no1")), S("EQ1"));
    EXPECT_EQ(num(1, S("temp1")), 40.5);
    EXPECT_EQ(num(1, S("temp_x1")), 60.0);
    EXPECT_EQ(at(1, S("area1")), S("A區"));
    EXPECT_EQ(at(1, S("result1")), S("G"));
    // Form 2 puts the location in place of the equipment number and temp_b, 72.5, in place of
    // temp_x, 60. The temperature, area and remark stay empty. This build runs without the
    // good-results option, so the stored B shows again.
    c.setSystem("sel_rep_hi", 2);
    build(reports::kTableF);
    EXPECT_EQ(at(1, S("eq_no1")), S("配電盤"));
    EXPECT_EQ(num(1, S("temp1")), 0.0);
    EXPECT_EQ(num(1, S("temp_x1")), 72.5);
    EXPECT_EQ(at(1, S("area1")), QString());
    EXPECT_EQ(at(1, S("remark1")), QString());
    EXPECT_EQ(at(1, S("result1")), S("B"));
}

// ---- table 1, the cover, the date ---------------------------------------------------------

TEST_F(AuthorityTables, TransformerListGroupsByRatingAndOwnMark)
{
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    const Values three{{S("r_cal"), 100.0}, {S("s_cal"), 100.0}, {S("t_cal"), 100.0}};
    Values single = three;
    // Element 1 is s_cal. With one of the three phase values at 0 the transformer counts as
    // single-phase, 1ψ.
    single[1].second = 0.0;
    Values r1000 = three, r50 = single, r1000single = single;
    r1000.append({S("tr_kva"), S("1000KVA")});
    r50.append({S("tr_kva"), S("50KVA")});
    r1000single.append({S("tr_kva"), S("1000KVA")});
    c.addItem(S("N1________"), 7, {}, r1000);
    c.addItem(S("N1________"), 7, {}, r50);
    c.addItem(S("N1________"), 7, {}, r1000);
    c.addItem(S("N1________"), 7, {}, r1000single);
    c.addItem(S("N1________"), 7, {}, three);   // no rating: not listed
    c.addItem(S("N1________"), 8, {}, r50);     // not a transformer
    c.numberItems();
    // Phase and rating together form a group, so the 1000KVA units make two entries. Three-phase
    // groups come first, and within a phase the higher rating, compared as a number: 1000 before
    // 50.
    EXPECT_EQ(reports::transformerRemark(c.session), S("3ψ 1000KVA x 2, 1ψ 1000KVA x 1, 1ψ 50KVA x 1"));
    c.session.close(S("PrintWork"));
    AuthorityOptions o;
    o.kind = reports::kSummaryTable;
    o.custId = S("CUST000001");
    auto off = reports::buildAuthorityTable(c.session, o);
    ASSERT_TRUE(off.ok()) << off.error().toStdString();
    // With the default options the summary leaves the remark empty, although the case has
    // transformers to list.
    EXPECT_EQ(off.value().trRemark, QString());
    EXPECT_EQ(off.value().pages, 1);
    EXPECT_EQ(work().value(S("cust_no")).toString().trimmed(), S("A001"));
}

TEST_F(AuthorityTables, SummaryWithoutCustomerRowIsEmpty)
{
    c.session.close(S("PrintWork"));
    AuthorityOptions o;
    o.kind = reports::kSummaryTable;
    o.custId = S("NOBODY0000");
    auto r = reports::buildAuthorityTable(c.session, o);
    ASSERT_TRUE(r.ok());
    // An unknown customer is not an error: the build succeeds with no pages, and text() still
    // gives the report's title line.
    EXPECT_EQ(r.value().pages, 0);
    EXPECT_EQ(r.value().text(), S("x\r1 高低壓電氣設備定期檢驗報表.PDF"));
}

TEST_F(AuthorityTables, CoverHasOneRecordWithAnId)
{
    const auto b = build(reports::kCoverTable);
    EXPECT_EQ(b.pages, 1);
    EXPECT_EQ(b.layout, S("r_cv0"));
    EXPECT_EQ(at(1, S("id")).trimmed().size(), 10);
}

TEST_F(AuthorityTables, TestDateTerm)
{
    // The fixture leaves fchk_date empty, so mode 1 falls back to fill_date, 2025/03/04, and not
    // to b_date, 2025/03/01.
    EXPECT_EQ(reports::testDateTerm(c.session, 1), S("2025/03/04")) << "fill date when the test date is empty";
    c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
    c.addItem(S("N1________"), 11);
    EXPECT_EQ(reports::testDateTerm(c.session, 2), QString()) << "no item has a date";
    c.addItem(S("N1________"), 11, {{S("t_date"), db::Value(QDate(2025, 2, 15))}});
    // Mode 2 reads t_date of the items and ignores those without one. A single date is printed
    // alone; a second, different date turns the text into a range from the earliest to the latest.
    EXPECT_EQ(reports::testDateTerm(c.session, 2), S("2025/02/15"));
    c.addItem(S("N1________"), 11, {{S("t_date"), db::Value(QDate(2025, 2, 20))}});
    EXPECT_EQ(reports::testDateTerm(c.session, 2), S("2025/02/15 ～ 2025/02/20"));
}

TEST_F(AuthorityTables, EmptyTableAndOpenWorkCursor)
{
    // A case without items gives no pages but still leaves PrintWork open. The second call goes to
    // the builder directly, because the build helper would close the cursor and hide the error.
    const auto b = build(reports::kTableB);
    EXPECT_EQ(b.pages, 0);
    EXPECT_EQ(b.lastCt, 0);
    AuthorityOptions o;
    o.kind = reports::kTableA;
    auto again = reports::buildAuthorityTable(c.session, o);
    EXPECT_FALSE(again.ok()) << "PrintWork is still open";
}

} // namespace
