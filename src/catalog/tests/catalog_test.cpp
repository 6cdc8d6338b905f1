#include "catalog/catalog.h"
#include "db/big5.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <cmath>

using catalog::Catalog;
using catalog::KeyFunction;
using catalog::TableDef;
using catalog::TableKind;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QLatin1Char(' ')).toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

const Catalog &cat() { return Catalog::instance(); }

const TableDef &mustTable(const char *name)
{
    const TableDef *t = cat().table(QString::fromLatin1(name));
    if (!t)
        throw std::runtime_error(std::string("no table ") + name);
    return *t;
}

} // namespace

TEST(Catalog, BuiltinParsesWithoutError)
{
    const auto parsed = Catalog::fromText(Catalog::builtinText());
    EXPECT_TRUE(parsed->errors().isEmpty()) << parsed->errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cat().isValid());
    EXPECT_EQ(cat().dataVersion(), QDate(2016, 5, 27));
}

TEST(Catalog, TemplateTablesInRebuildOrder)
{
    const QStringList expected = QStringLiteral(
        "customer projects tb_adj tb_co tb_dic events upmain upfiles check quotation contract "
        "contract_pay products user mf equipment e_price_list e_price price kw_pic price_pic staffs prj "
        "bom dw_finish dw_invoice c_datetime c_person c_test employee worktime worktime_q quo_emps stations")
                                     .split(QLatin1Char(' '));
    ASSERT_EQ(expected.size(), 34);
    EXPECT_EQ(cat().templateTableNames(), expected);
    QStringList templates;
    for (const QString &n : cat().tableNames())
        if (cat().table(n)->kind() == TableKind::Template)
            templates.append(n);
    EXPECT_EQ(templates, expected) << "every template table is in the rebuild list and no other";
}

TEST(Catalog, NamedListsAndLookups)
{
    EXPECT_EQ(cat().cursorNames().join(QLatin1Char(' ')),
              QStringLiteral("RESULT ONELINE T_MAIN T_TR T_BK T_BK2 T_RX T_DCO_RY T_DF_RY T_TRX T_MTR_RY T_LC T_OIL T_GND T_HI T_OTHER"));
    EXPECT_EQ(cat().testTableNames().join(QLatin1Char(' ')),
              QStringLiteral("T_TR T_BK T_RX T_TRX T_MTR_RY T_MAIN T_DF_RY T_DCO_RY T_BK2 T_LC T_OIL T_GND T_HI T_OTHER"));
    for (const QString &m : cat().caseMemberNames())
        EXPECT_NE(cat().table(m), nullptr) << m.toStdString();
    EXPECT_EQ(cat().table(QStringLiteral("Customer")), cat().table(QStringLiteral("CUSTOMER")));
    EXPECT_EQ(cat().table(QStringLiteral("t_main")), cat().table(QStringLiteral("T_MAIN")));
    EXPECT_EQ(cat().table(QStringLiteral("nosuch")), nullptr);
    for (const char *n : {"system", "qx", "tbs"})
        EXPECT_NE(cat().table(QString::fromLatin1(n)), nullptr) << n;
    EXPECT_EQ(mustTable("system").kind(), TableKind::Settings);
    EXPECT_EQ(mustTable("qx").kind(), TableKind::Version);
    EXPECT_EQ(mustTable("tbs").kind(), TableKind::Structure);
}

// Every field of every table, at the widest and the narrowest settings, is a valid DBF field.
TEST(Catalog, EveryFieldIsValid)
{
    static const QRegularExpression nameRe(QStringLiteral("^[A-Z][A-Z0-9_]{0,9}$"));
    for (const QString &n : cat().tableNames()) {
        const TableDef *t = cat().table(n);
        for (const auto &[ua, r] : {std::pair{0, 0}, std::pair{4, 2}}) {
            const QList<db::FieldDef> defs = t->fieldDefs(ua, r);
            EXPECT_LE(defs.size(), 255) << n.toStdString();
            QSet<QString> names;
            for (const db::FieldDef &f : defs) {
                const std::string where = n.toStdString() + "." + f.name.toStdString();
                EXPECT_TRUE(nameRe.match(f.name).hasMatch()) << where;
                EXPECT_FALSE(names.contains(f.name)) << "duplicate " << where;
                names.insert(f.name);
                switch (f.type) {
                case 'C': EXPECT_TRUE(f.width >= 1 && f.width <= 254 && f.decimals == 0) << where; break;
                case 'N': case 'F':
                    EXPECT_TRUE(f.width >= 1 && f.width <= 20) << where;
                    EXPECT_TRUE(f.decimals == 0 || f.decimals < f.width - 1) << where;
                    break;
                case 'D': case 'T': EXPECT_EQ(f.width, 8) << where; break;
                case 'M': case 'G': case 'I': EXPECT_EQ(f.width, 4) << where; break;
                case 'L': EXPECT_EQ(f.width, 1) << where; break;
                default: ADD_FAILURE() << "type " << f.type << " of " << where;
                }
            }
            int record = 1;
            for (const db::FieldDef &f : defs)
                record += f.width;
            EXPECT_LT(record, 65500) << n.toStdString();
        }
    }
}

// Field counts of the case tables, and fields whose position or width is easy to get wrong.
struct FieldCase
{
    const char *table;
    int position;        // 1-based
    const char *name;
    char type;
    int width;           // at ua_dec = r_dec = 2
    int decimals;
};

// Test lists show the case by what tells it apart.
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.table << '_' << c.position;
}

class CaseFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CaseFieldTest, SitsWhereTheCaseFileHasIt)
{
    const FieldCase &c = GetParam();
    const QList<db::FieldDef> defs = mustTable(c.table).fieldDefs(2, 2);
    ASSERT_GE(defs.size(), c.position);
    const db::FieldDef &f = defs.at(c.position - 1);
    EXPECT_EQ(f.name, QString::fromLatin1(c.name).toUpper());
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.decimals, c.decimals);
}

INSTANTIATE_TEST_SUITE_P(Positions, CaseFieldTest, ::testing::Values(
    FieldCase{"T_TR", 30, "temp_adj1", 'N', 6, 3},
    FieldCase{"T_TR", 52, "prt_10m", 'N', 1, 0},
    FieldCase{"T_TR", 53, "ua_10s_r1", 'N', 8, 2},
    FieldCase{"T_TR", 160, "ua_10m_t4", 'N', 8, 2},
    FieldCase{"T_TR", 161, "dckv", 'N', 6, 2},
    FieldCase{"T_TR", 164, "r_rv", 'N', 9, 2},
    FieldCase{"T_TR", 171, "s_rv", 'N', 8, 2},
    FieldCase{"T_TR", 183, "r_result", 'C', 1, 0},
    FieldCase{"T_TR", 236, "use_spec", 'M', 4, 0},
    FieldCase{"T_TR", 245, "test_flag", 'N', 1, 0},
    FieldCase{"T_BK", 39, "po_ac_kv", 'N', 6, 1},
    FieldCase{"T_BK", 40, "po_t_kv", 'N', 4, 1},
    FieldCase{"T_BK", 140, "r_3_rmk", 'C', 10, 0},
    FieldCase{"T_BK2", 14, "r_cal", 'N', 11, 2},
    FieldCase{"T_BK2", 154, "io_c_rmk", 'C', 20, 0},
    FieldCase{"T_RX", 14, "pr_r", 'N', 11, 2},
    FieldCase{"T_RX", 32, "pe_ic", 'C', 40, 0},
    FieldCase{"T_TRX", 74, "tap_rmk", 'M', 4, 0},
    FieldCase{"T_TRX", 100, "test_flag", 'N', 1, 0},
    FieldCase{"T_LC", 21, "bk_esc_t", 'N', 7, 3},
    FieldCase{"T_OIL", 11, "remark", 'C', 30, 0},
    FieldCase{"T_GND", 6, "test_r", 'N', 11, 4},
    FieldCase{"T_HI", 26, "wire_sizen", 'C', 12, 0},
    FieldCase{"T_HI", 49, "remark", 'C', 24, 0},
    FieldCase{"T_OTHER", 4, "file", 'C', 200, 0},
    FieldCase{"T_DCO_RY", 25, "mk_ym_t", 'D', 8, 0},
    FieldCase{"T_DCO_RY", 176, "t4r_dc_v", 'N', 6, 0},
    FieldCase{"T_DCO_RY", 204, "r_iit", 'N', 9, 3},
    FieldCase{"T_DCO_RY", 226, "s_t_iit", 'C', 3, 0},
    FieldCase{"T_DCO_RY", 255, "n_t_status", 'C', 1, 0},
    FieldCase{"T_DF_RY", 138, "t_flag", 'I', 4, 0},
    FieldCase{"T_DF_RY", 220, "t4t_rmk", 'C', 10, 0},
    FieldCase{"T_MTR_RY", 85, "t7_s_n2", 'C', 20, 0},
    FieldCase{"T_MTR_RY", 86, "t8r_dc_v", 'N', 6, 0},
    FieldCase{"T_MTR_RY", 110, "t8n_rmk", 'C', 10, 0},
    FieldCase{"T_MAIN", 38, "remark", 'M', 4, 0},
    FieldCase{"ONELINE", 16, "name", 'C', 20, 0},
    FieldCase{"RESULT", 6, "pages", 'C', 10, 0}));

TEST(Catalog, CaseTableFieldCounts)
{
    const std::pair<const char *, int> counts[] = {
        {"T_TR", 245}, {"T_BK", 140}, {"T_BK2", 154}, {"T_RX", 32}, {"T_TRX", 100}, {"T_LC", 21},
        {"T_OIL", 11}, {"T_GND", 8}, {"T_HI", 49}, {"T_OTHER", 4}, {"T_DCO_RY", 255},
        {"T_DF_RY", 220}, {"T_MTR_RY", 110}, {"T_MAIN", 38}, {"ONELINE", 16}, {"RESULT", 6},
        {"system", 57}, {"e_price", 66}, {"qx", 1}};
    for (const auto &[name, n] : counts)
        EXPECT_EQ(mustTable(name).fields().size(), n) << name;
    // Every detail table starts with the item id, its only link to T_MAIN.
    for (const QString &n : cat().testTableNames()) {
        const db::FieldDef &first = cat().table(n)->fields().first().def;
        if (n != QLatin1String("T_MAIN")) {
            EXPECT_EQ(first.name, QStringLiteral("EQ_ID")) << n.toStdString();
        }
    }
}

// The setting-dependent widths, including negative settings taken as 0.
struct WidthCase
{
    int rDec, uaDec;
    int resW, resD, leakW, leakD;
};

// Test lists show the case by what tells it apart.
void PrintTo(const WidthCase &c, std::ostream *os)
{
    *os << "r" << c.rDec << "_ua" << c.uaDec;
}

class SettingWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(SettingWidthTest, ResolvesAsTheSettingsSay)
{
    const WidthCase &c = GetParam();
    EXPECT_EQ(catalog::resistanceWidth(c.rDec), std::pair(c.resW, c.resD));
    EXPECT_EQ(catalog::leakageWidth(c.uaDec), std::pair(c.leakW, c.leakD));
    // Every leakage and resistance field of the case tables takes the width.
    const std::pair<const char *, int> leakFields[] = {{"T_TR", 108}, {"T_BK2", 90}};
    for (const auto &[tn, expected] : leakFields) {
        int n = 0;
        for (const db::FieldDef &f : mustTable(tn).fieldDefs(c.uaDec, c.rDec))
            if (f.name.startsWith(QLatin1String("UA_"))) {
                ++n;
                EXPECT_EQ(std::pair(f.width, f.decimals), std::pair(c.leakW, c.leakD)) << f.name.toStdString();
            }
        EXPECT_EQ(n, expected) << tn;
    }
    const std::pair<const char *, QStringList> resFields[] = {
        {"T_TR", QStringLiteral("R_CAL R_20 S_CAL S_20 T_CAL T_20").split(QLatin1Char(' '))},
        {"T_RX", QStringLiteral("PR_R PR_S PR_T").split(QLatin1Char(' '))},
        {"T_BK2", QStringLiteral("R_CAL R_20 S_CAL S_20 T_CAL T_20 U_CAL U_20 V_CAL V_20 W_CAL W_20 "
                                 "A_CAL A_20 B_CAL B_20 C_CAL C_20").split(QLatin1Char(' '))}};
    for (const auto &[tn, names] : resFields) {
        QStringList found;
        for (const db::FieldDef &f : mustTable(tn).fieldDefs(c.uaDec, c.rDec))
            if (std::pair(f.width, f.decimals) == std::pair(c.resW, c.resD) && f.type == 'N'
                && mustTable(tn).field(f.name)->rule == catalog::WidthRule::Resistance)
                found.append(f.name);
        EXPECT_EQ(found, names) << tn;
    }
    const db::Structure s = mustTable("T_TR").structure(c.uaDec, c.rDec);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("ua_5m_s3"))).width, c.leakW);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("t_20"))).width, c.resW);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingWidthTest, ::testing::Values(
    WidthCase{0, 0, 8, 0, 6, 0},
    WidthCase{1, 1, 10, 1, 7, 1},
    WidthCase{2, 2, 11, 2, 8, 2},
    WidthCase{2, 3, 11, 2, 9, 3},
    WidthCase{1, 4, 10, 1, 10, 4},
    WidthCase{-1, -3, 8, 0, 6, 0}));

TEST(Catalog, SameWidthFamilies)
{
    const std::vector<std::vector<std::pair<const char *, const char *>>> families = {
        {{"tb_co", "p_no2"}, {"customer", "p_no2"}, {"staffs", "p_no2"}, {"upmain", "p_no2"}},
        {{"customer", "unit_tpc"}, {"upmain", "unit_tpc"}},
        {{"customer", "unit_mgr"}, {"upmain", "unit_mgr"}},
        {{"customer", "t_tm"}, {"tb_co", "name"}, {"quotation", "co_name"}, {"prj", "co_name"}},
        {{"employee", "emp_name"}, {"prj", "p_maker"}, {"user", "username"}},
        {{"employee", "emp_no"}, {"user", "loginname"}},
        {{"customer", "tel_1"}, {"customer", "tel_3"}}, {{"customer", "tel_2"}, {"customer", "tel_4"}},
        {{"customer", "fax"}, {"customer", "fax2"}},
        {{"customer", "address"}, {"customer", "u_address"}},
        {{"customer", "customer"}, {"customer", "place"}},
        {{"customer", "chk_co"}, {"check", "chk_co"}}, {{"customer", "chk_tel"}, {"check", "chk_tel"}},
        {{"customer", "t_tm_addr"}, {"staffs", "address"}},
        {{"quotation", "quo_no"}, {"prj", "prj_no"}},
        {{"quotation", "prj_addr"}, {"prj", "prj_addr"}, {"worktime_q", "prj_addr"}},
        {{"quotation", "desc"}, {"prj", "prj_name"}},
        {{"customer", "cust_no"}, {"prj", "cust_no"}},
        {{"projects", "t_place"}, {"T_MAIN", "location"}},
        {{"projects", "tester"}, {"T_MAIN", "tester"}},
        {{"projects", "weather"}, {"T_MAIN", "weather"}},
        {{"tb_adj", "temp_adj"}, {"T_BK", "temp_adj"}, {"T_TR", "temp_adj1"}},
        {{"dw_invoice", "amount"}, {"dw_invoice", "amt_sale"}},
    };
    for (const auto &fam : families) {
        const catalog::FieldSpec *first = mustTable(fam.front().first).field(QString::fromLatin1(fam.front().second));
        ASSERT_NE(first, nullptr) << fam.front().first << "." << fam.front().second;
        for (const auto &[t, f] : fam) {
            const catalog::FieldSpec *fs = mustTable(t).field(QString::fromLatin1(f));
            ASSERT_NE(fs, nullptr) << t << "." << f;
            EXPECT_EQ(fs->def.type, first->def.type) << t << "." << f;
            EXPECT_EQ(fs->def.width, first->def.width) << t << "." << f << " vs " << fam.front().first << "." << fam.front().second;
            EXPECT_EQ(fs->def.decimals, first->def.decimals) << t << "." << f;
        }
    }
}

// Record ids and every reference to one are ten characters.
TEST(Catalog, RecordIdsAreTenCharacters)
{
    static const QRegularExpression idName(QStringLiteral(
        "^(ID|EQ_ID|PRJ_ID|CUST_ID|QUO_ID|EMP_ID|U_ID|F_ID|DWF_ID|DWI_ID|STAFFS_ID|CONTRACTID|NEXT_ID|"
        "LIST_ID|CO_ID|BKID|ID_PRIV|MF_ID|TIMEFLAG)$"));
    int seen = 0;
    for (const QString &n : cat().tableNames()) {
        if (n == QLatin1String("tbs"))
            continue;
        for (const catalog::FieldSpec &f : cat().table(n)->fields())
            if (idName.match(f.def.name).hasMatch()) {
                ++seen;
                EXPECT_EQ(f.def.type, 'C') << n.toStdString() << "." << f.def.name.toStdString();
                EXPECT_EQ(f.def.width, 10) << n.toStdString() << "." << f.def.name.toStdString();
            }
    }
    EXPECT_GT(seen, 60);
}

// Values the layouts must hold (defaults and copied texts) fit their fields.
TEST(Catalog, KnownValuesFit)
{
    const std::tuple<const char *, const char *, const char *> texts[] = {
        {"customer", "p_no", "經能電技中字第000000號"},
        {"customer", "customer", "未命名"},
        {"tb_co", "name", "未命名"},
        {"staffs", "class", "電機技師  "},
        {"tb_dic", "key", "DCO_T4_ALARM"},
        {"price", "j_type", "週六半尖峰"},
        {"system", "affidavit", "，如有違造事實，願受吊銷電氣技術顧問團體登記執照之處分，絕無異議"},
        {"bom", "unit", "式"},
        {"prj", "notitle", "壹,一,1,A,a"},
        {"prj", "refdbf", "DEFAULT.PRC"},
        {"projects", "prj_no", "1050120001"},
    };
    for (const auto &[t, f, v] : texts) {
        const catalog::FieldSpec *fs = mustTable(t).field(QString::fromLatin1(f));
        ASSERT_NE(fs, nullptr) << t << "." << f;
        if (v) {
            EXPECT_LE(db::big5Len(QString::fromUtf8(v)), fs->def.width) << t << "." << f;
        }
    }
    EXPECT_GE(mustTable("tb_dic").field(QStringLiteral("contents"))->def.width, 201);
    EXPECT_GE(mustTable("user").field(QStringLiteral("password"))->def.width, 110);
    EXPECT_GE(mustTable("system").field(QStringLiteral("o_xls_flag"))->def.width, 38);
    EXPECT_GE(mustTable("equipment").field(QStringLiteral("eq_name"))->def.width, 120);
    EXPECT_LE(mustTable("customer").field(QStringLiteral("t_no"))->def.width, 30);
    EXPECT_GE(mustTable("projects").field(QStringLiteral("equips"))->def.width, 100);
    EXPECT_EQ(mustTable("projects").field(QStringLiteral("equips"))->def.width % 10, 0);
}

// Every shipped row names existing fields and its values fit them as stored.
TEST(Catalog, TemplateRowsFitTheirFields)
{
    int rows = 0;
    for (const QString &n : cat().tableNames()) {
        const TableDef *t = cat().table(n);
        for (const catalog::TemplateRow &r : t->rows()) {
            ++rows;
            for (const auto &[name, v] : r.values) {
                const catalog::FieldSpec *f = t->field(name);
                ASSERT_NE(f, nullptr) << n.toStdString() << "." << name.toStdString();
                const std::string where = n.toStdString() + "." + name.toStdString();
                switch (f->def.type) {
                case 'C':
                    ASSERT_TRUE(v.isText()) << where;
                    EXPECT_EQ(db::firstNonBig5(v.toString()), -1) << where;
                    EXPECT_LE(db::big5Len(v.toString()), f->def.width) << where;
                    break;
                case 'N': {
                    ASSERT_TRUE(v.isNumber()) << where;
                    const QString s = QString::number(v.toDouble(), 'f', f->def.decimals);
                    EXPECT_LE(s.size(), f->def.width) << where;
                    EXPECT_DOUBLE_EQ(s.toDouble(), v.toDouble()) << where << " loses decimals";
                    break;
                }
                case 'D': EXPECT_TRUE(v.isDate()) << where; break;
                case 'I': EXPECT_TRUE(v.isNumber()) << where; break;
                default: ADD_FAILURE() << "unexpected row value for " << where;
                }
            }
        }
    }
    EXPECT_GT(rows, 30);
}

TEST(Catalog, ShippedRows)
{
    EXPECT_EQ(mustTable("e_price").rows().size(), 1);
    EXPECT_DOUBLE_EQ(mustTable("e_price").rows().first().value(QStringLiteral("g_add")).toDouble(), 262.5);
    EXPECT_EQ(mustTable("kw_pic").rows().size(), 1);
    EXPECT_EQ(mustTable("price_pic").rows().size(), 1);
    EXPECT_GE(mustTable("tb_co").rows().size(), 1);
    ASSERT_EQ(mustTable("qx").rows().size(), 1);
    EXPECT_TRUE(mustTable("qx").rows().first().value(QStringLiteral("dbf_vd")).toDate().isNull());
    QSet<QString> words;
    for (const auto &r : mustTable("tb_dic").rows())
        words.insert(r.value(QStringLiteral("key")).toString() + QLatin1Char('/') + r.value(QStringLiteral("contents")).toString());
    EXPECT_TRUE(words.contains(QStringLiteral("CHK_TYPE/大檢")));
    EXPECT_TRUE(words.contains(QStringLiteral("CHK_TYPE/巡檢")));
    // Correction factors: each type's temperatures rise, and 20 degrees is 1.
    QHash<QString, double> lastTemp;
    for (const auto &r : mustTable("tb_adj").rows()) {
        const QString type = r.value(QStringLiteral("type")).toString();
        const double temp = r.value(QStringLiteral("temp")).toDouble();
        if (lastTemp.contains(type)) {
            EXPECT_GT(temp, lastTemp.value(type)) << type.toStdString();
        }
        lastTemp[type] = temp;
        if (temp == 20) {
            EXPECT_DOUBLE_EQ(r.value(QStringLiteral("temp_adj")).toDouble(), 1.0) << type.toStdString();
        }
    }
    EXPECT_TRUE(lastTemp.contains(QStringLiteral("A")));
    for (const char *none : {"projects", "customer", "user", "prj", "bom", "tbs"})
        EXPECT_TRUE(mustTable(none).rows().isEmpty()) << none;
}

TEST(Catalog, SettingsRowGivesEveryDefault)
{
    const TableDef &sys = mustTable("system");
    ASSERT_EQ(sys.rows().size(), 1);
    const catalog::TemplateRow &row = sys.rows().first();
    ASSERT_EQ(row.values.size(), sys.fields().size());
    for (int i = 0; i < sys.fields().size(); ++i)
        EXPECT_EQ(row.values.at(i).first, sys.fields().at(i).def.name) << "defaults in field order";
    EXPECT_EQ(sys.fields().first().def.name, QStringLiteral("PRT_NAME"));
    EXPECT_EQ(sys.fields().last().def.name, QStringLiteral("UA_DEC"));
    const std::pair<const char *, db::Value> defaults[] = {
        {"est_title", db::Value(2)}, {"ua_dec", db::Value(2)}, {"r_dec", db::Value(2)},
        {"qp_h", db::Value(5)}, {"sel_rep_hi", db::Value(0)}, {"prt_flag0", db::Value(2)},
        {"quo_no_fmt", db::Value("YYYMMDDmmm")}, {"ntime_e", db::Value("1700")},
        {"chk_d1", db::Value::emptyDate()}};
    for (const auto &[f, v] : defaults)
        EXPECT_EQ(row.value(QString::fromLatin1(f)), v) << f;
    QStringList fixed;
    for (const catalog::ValueFix &fx : sys.fixes())
        fixed.append(fx.field.toLower() + QLatin1Char(':') + fx.from.toString() + QStringLiteral("->") + fx.to.toString());
    EXPECT_EQ(fixed.join(QLatin1Char(' ')),
              QStringLiteral("quo_no_fmt:->YYYMMDDmmm se_apply_t:0->1 ct_doc_at:0->1 est_title:0->1 prt_x_cvp:0->1 "
                             "prt_bk_st:0->1 qp_h:0->5 qp_m:0->10 qp_l:0->10 ua_dec:0->2"));
}

TEST(Catalog, TagsAndOrders)
{
    const catalog::TagSpec *rx = mustTable("T_RX").tag(QStringLiteral("eq_id"));
    ASSERT_NE(rx, nullptr);
    ASSERT_EQ(rx->parts.size(), 2);
    EXPECT_EQ(rx->parts.at(0).field, QStringLiteral("EQ_ID"));
    EXPECT_EQ(rx->parts.at(0).function, KeyFunction::None);
    EXPECT_EQ(rx->parts.at(1).field, QStringLiteral("CKT_NO"));
    EXPECT_EQ(rx->parts.at(1).function, KeyFunction::Int4);
    for (const char *t : {"T_OIL", "T_GND"}) {
        const catalog::TagSpec *tag = mustTable(t).tag(QStringLiteral("eq_id"));
        ASSERT_NE(tag, nullptr);
        ASSERT_EQ(tag->parts.size(), 2);
        EXPECT_EQ(tag->parts.at(1).function, KeyFunction::Int2) << t;
    }
    // Every case cursor is ordered; every detail table by a tag starting with eq_id.
    for (const QString &n : cat().cursorNames()) {
        const TableDef *t = cat().table(n);
        ASSERT_FALSE(t->order().isEmpty()) << n.toStdString();
        if (n.startsWith(QLatin1String("T_")) && n != QLatin1String("T_MAIN")) {
            EXPECT_EQ(t->tag(t->order())->parts.first().field, QStringLiteral("EQ_ID")) << n.toStdString();
        }
    }
    EXPECT_EQ(mustTable("T_MAIN").order(), QStringLiteral("EQ_ID"));
    QStringList mainTags;
    for (const auto &tg : mustTable("T_MAIN").tags())
        mainTags.append(tg.name + (tg.descending ? QStringLiteral("-") : QString()));
    EXPECT_EQ(mainTags.join(QLatin1Char(' ')), QStringLiteral("ID EQ_ID PRJ_ID T_DATE- CKT_NO ORDER1"));
    EXPECT_EQ(mustTable("ONELINE").order(), QStringLiteral("CKT_NO"));
    EXPECT_EQ(mustTable("RESULT").order(), QStringLiteral("ORDER_NO"));
    const std::pair<const char *, const char *> named[] = {
        {"customer", "cust_id"}, {"customer", "cust_no"}, {"projects", "prj_id"}, {"tb_adj", "temp"},
        {"tb_co", "p_no2"}, {"user", "u_id"}, {"user", "loginname"}, {"mf", "type"}, {"products", "id"},
        {"quotation", "quo_id"}, {"quotation", "quo_no"}, {"dw_finish", "quo_id"}, {"dw_invoice", "quo_id"},
        {"check", "id"}, {"check", "cust_id"}, {"c_person", "id"}, {"e_price_list", "cust_id"},
        {"employee", "emp_id"}, {"employee", "emp_no"}, {"events", "cust_id"}};
    for (const auto &[t, g] : named)
        EXPECT_NE(mustTable(t).tag(QString::fromLatin1(g)), nullptr) << t << " " << g;
    EXPECT_TRUE(mustTable("tb_dic").tags().isEmpty()) << "words are found by scanning";
}

TEST(Catalog, MemoAndBinaryFields)
{
    for (const QString &n : QStringLiteral("T_MAIN T_TR T_TRX T_HI").split(QLatin1Char(' ')))
        EXPECT_TRUE(cat().table(n)->structure().hasMemo()) << n.toStdString();
    for (const QString &n : cat().testTableNames())
        if (!QStringLiteral("T_MAIN T_TR T_TRX T_HI").contains(n)) {
            EXPECT_FALSE(cat().table(n)->structure().hasMemo()) << n.toStdString();
        }
    EXPECT_TRUE(mustTable("T_HI").field(QStringLiteral("img_h"))->def.binary);
    EXPECT_TRUE(mustTable("T_HI").field(QStringLiteral("img"))->def.binary);
    EXPECT_FALSE(mustTable("T_HI").field(QStringLiteral("img_h_box"))->def.binary);
    EXPECT_TRUE(mustTable("check").field(QStringLiteral("sign_img"))->def.binary);
}

// The parser refuses faulty catalogue text with the line of the fault.
struct BadText
{
    const char *body;      // statements inside "table t template" ... "end"
    const char *message;   // expected part of the error
};

// Test lists show the case by what tells it apart.
void PrintTo(const BadText &c, std::ostream *os)
{
    *os << c.message << " [" << QString::fromUtf8(c.body).simplified().toStdString() << ']';
}

class CatalogErrorTest : public ::testing::TestWithParam<BadText> {};

TEST_P(CatalogErrorTest, ReportsTheFault)
{
    const QString text = QStringLiteral("version 2016-05-27\ntable t template\n%1\nend\n").arg(QString::fromUtf8(GetParam().body));
    const auto c = Catalog::fromText(text);
    ASSERT_FALSE(c->errors().isEmpty());
    EXPECT_TRUE(c->errors().join(QLatin1Char('\n')).contains(QString::fromUtf8(GetParam().message)))
        << c->errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(c->errors().first().startsWith(QLatin1String("line "))) << c->errors().first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, CatalogErrorTest, ::testing::Values(
    BadText{"  much_too_long C 10", "bad field name"},
    BadText{"  a C 255", "out of range"},
    BadText{"  a C 0", "out of range"},
    BadText{"  a N 21", "out of range"},
    BadText{"  a N 4 3", "do not fit"},
    BadText{"  a X 4", "unknown type"},
    BadText{"  a D 8", "takes no width"},
    BadText{"  a C", "width needed"},
    BadText{"  a C ua", "setting width"},
    BadText{"  a C 4\n  A N 2", "given twice"},
    BadText{"  a C 4\n  tag t b", "no field B"},
    BadText{"  a N 4\n  tag t upper(a)", "upper() needs a text field"},
    BadText{"  a M\n  tag t a", "memo field cannot be keyed"},
    BadText{"  a C 4\n  order b", "is no tag"},
    BadText{"  a C 4\n  row a=\"12345\"", "does not fit 4 bytes"},
    BadText{"  a C 4\n  row a=\"中文字\"", "does not fit 4 bytes"},
    BadText{"  a N 3 1\n  row a=12.5", "does not fit N(3,1)"},
    BadText{"  a N 5 1\n  row a=1.25", "does not fit N(5,1)"},
    BadText{"  a N 3\n  row a=\"x\"", "text given to a N field"},
    BadText{"  a C 3\n  row a=2016-01-01", "date given to a C field"},
    BadText{"  a C 3\n  row b=\"x\"", "no field b"},
    BadText{"  a C 3\n  row a=\"x", "unterminated text"},
    BadText{"  a C 3\nend\nlist l t u\ntable t2 template\n  b C 1", "list l names no table u"},
    BadText{"  a C 3\n  fix a \"\"", "fix needs a field and two values"}));

TEST(CatalogParser, TooManyFieldsAndMissingEnd)
{
    QString body;
    for (int i = 0; i < 256; ++i)
        body += QStringLiteral("  f%1 C 1\n").arg(i);
    const auto c = Catalog::fromText(QStringLiteral("version 2016-05-27\ntable t cursor\n%1end\n").arg(body));
    EXPECT_TRUE(c->errors().join(QLatin1Char('\n')).contains(QLatin1String("more than 255")));
    const auto open = Catalog::fromText(QStringLiteral("version 2016-05-27\ntable t cursor\n  a C 1\n"));
    EXPECT_TRUE(open->errors().join(QLatin1Char('\n')).contains(QLatin1String("has no end")));
    const auto noVersion = Catalog::fromText(QStringLiteral("table t cursor\n  a C 1\nend\n"));
    EXPECT_TRUE(noVersion->errors().join(QLatin1Char('\n')).contains(QLatin1String("no version")));
}

TEST(CatalogParser, ReadsCommentsEscapesAndFlags)
{
    const auto c = Catalog::fromText(QStringLiteral(
        "version 2016-05-27   # data version\n"
        "# the table's note\n"
        "table t cursor\n"
        "  a C 10 null     # the # inside \"quotes\" stays\n"
        "  b M binary\n"
        "  n N ua\n"
        "  row a=\"x#y\\r\\n\" n=3\n"
        "end\n"));
    ASSERT_TRUE(c->isValid()) << c->errors().join(QLatin1Char('\n')).toStdString();
    const TableDef *t = c->table(QStringLiteral("T"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->comment(), QStringLiteral("the table's note"));
    EXPECT_TRUE(t->fields().at(0).def.nullable);
    EXPECT_EQ(t->fields().at(0).comment, QStringLiteral("the # inside \"quotes\" stays"));
    EXPECT_TRUE(t->fields().at(1).def.binary);
    EXPECT_EQ(t->rows().first().value(QStringLiteral("a")).toString(), QStringLiteral("x#y\r\n"));
    EXPECT_EQ(t->fields().at(2).resolved(3, 0).width, 9);
    EXPECT_TRUE(t->rows().first().value(QStringLiteral("b")).isNull());
}
