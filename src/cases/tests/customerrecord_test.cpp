#include "cases/customerrecord.h"
#include "cases/records.h"

#include "common/recordid.h"
#include "recordfixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cases;
using casesTest::addRow;
using casesTest::catalogCursor;

namespace {

const QString kEqs = QString::fromUtf8("1. 動力總開關 :\r\n2. 照明總開關 :");

struct FieldValue { const char *field; db::Value value; };

} // namespace

TEST(CustomerRecord, NewRowDefaultsSurviveTheTableFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString err;
    const QString path = casesTest::writeCatalogTable(dir.path(), "customer");
    ASSERT_FALSE(path.isEmpty());
    QString id;
    {
        db::DataSession s;
        db::Table *t = s.open(path, QStringLiteral("customer"), &err);
        ASSERT_TRUE(t) << err.toStdString();
        id = appendNewCustomer(*t, QString(), QStringLiteral("A-12345"));
        ASSERT_FALSE(id.isEmpty()) << t->lastError().toStdString();
        EXPECT_TRUE(common::isRecordId(id));
        EXPECT_EQ(appendNewCustomer(*t, QStringLiteral("_GIVEN0001"), QString()), QStringLiteral("_GIVEN0001"));
    }
    db::DataSession s;
    db::Table *t = s.open(path, QStringLiteral("customer"), &err);
    ASSERT_TRUE(t) << err.toStdString();
    ASSERT_TRUE(t->goTo(1));
    const FieldValue expected[] = {
        {"CUST_ID", db::Value(id)},
        {"CUSTOMER", db::Value("未命名")},
        {"EQS", db::Value(kEqs)},
        {"P_NO", db::Value("經能電技中字第000000號")},
        {"P_NO2", db::Value("A-12345")},
        {"PLACE", db::Value("")},
        {"CUST_NO", db::Value("")},
        {"PRT_FLAG0", db::Value(0)},
        {"CHK_CYCLE", db::Value(0)},
    };
    for (const FieldValue &e : expected) {
        const db::Value v = t->value(QLatin1String(e.field));
        if (v.isText())
            EXPECT_EQ(v.toString().trimmed(), e.value.toString()) << e.field;
        else
            EXPECT_EQ(v, e.value) << e.field;
    }
    ASSERT_TRUE(t->goTo(2));
    EXPECT_EQ(fieldText(*t, QStringLiteral("CUST_ID")), QStringLiteral("_GIVEN0001"));
    EXPECT_EQ(fieldText(*t, QStringLiteral("P_NO2")), QString());
}

TEST(CustomerRecord, SiteStubHoldsOnlyIdAndSiteCode)
{
    db::DataSession s;
    db::Table *c = catalogCursor(s, "customer");
    ASSERT_TRUE(c);
    const QString id = appendSiteStub(*c, QStringLiteral("07-12-3456-78"));
    ASSERT_TRUE(common::isRecordId(id));
    EXPECT_EQ(fieldText(*c, QStringLiteral("T_NO")), QStringLiteral("07-12-3456-78"));
    for (const char *f : {"CUSTOMER", "P_NO", "EQS", "P_NO2"})
        EXPECT_EQ(fieldText(*c, QLatin1String(f)), QString()) << f;
}

TEST(CustomerRecord, DefaultCompany)
{
    struct Case { const char *selected; QList<std::pair<const char *, bool>> companies; bool table; const char *expected; };
    const Case cases[] = {
        {"G-1", {{"G-2", false}}, true, "G-1"},
        {"  ", {{"G-9", true}, {"G-2", false}, {"G-3", false}}, true, "G-2"}, // first row not deleted
        {"", {}, true, ""},                                                   // no company at all
        {"", {{"", false}, {"G-3", false}}, true, ""},                        // the first one has none
        {"", {}, false, ""},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *co = catalogCursor(s, "tb_co");
        ASSERT_TRUE(co);
        for (const auto &[no, deleted] : c.companies)
            addRow(*co, {{QStringLiteral("P_NO2"), db::Value(no)}}, deleted);
        EXPECT_EQ(defaultCompany(QString::fromUtf8(c.selected), c.table ? co : nullptr), QString::fromUtf8(c.expected))
            << c.selected;
    }
}

TEST(CustomerRecord, CopyRules)
{
    struct Case
    {
        const char *field;
        const char *before;   // value of field before the edit
        const char *after;    // value typed
        const char *target;   // field watched
        const char *held;     // target's value before the edit
        const char *expected; // target's value after the rules
        bool written;
    };
    const Case cases[] = {
        {"CUSTOMER", "未命名", "台灣電子廠", "PLACE", "", "台灣電子廠", true},
        {"CUSTOMER", "未命名", "台灣電子廠", "PLACE", "舊場所", "舊場所", false},
        {"CUSTOMER", "台灣電子廠", "台灣電子廠  ", "PLACE", "", "", false},  // not changed
        {"ADDRESS", "", "台北市信義路1號", "U_ADDRESS", "  ", "台北市信義路1號", true},
        {"ADDRESS", "", "台北市信義路1號", "U_ADDRESS", "110台北市", "110台北市", false},
        {"TEL_1", "02-1111", "02-2222", "TEL_3", "03-9999", "02-2222", true},  // always replaced
        {"TEL_1", "02-1111", "", "TEL_3", "03-9999", "", true},
        {"TEL_2", "", "02-3333", "TEL_4", "07-1", "02-3333", true},
        {"FAX", "", "02-4444", "FAX2", "07-2", "02-4444", true},
        {"TEL_1", "02-1111", "02-1111", "TEL_3", "03-9999", "03-9999", false},
        {"PLACE", "", "新場所", "CUSTOMER", "甲", "甲", false},               // no rule backwards
        {"TEL_3", "", "02-5555", "TEL_1", "02-1", "02-1", false},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *t = catalogCursor(s, "customer");
        ASSERT_TRUE(t);
        addRow(*t, {{QLatin1String(c.target), db::Value(QString::fromUtf8(c.held))},
                    {QLatin1String(c.field), db::Value(QString::fromUtf8(c.after))}});
        const QStringList written =
            applyCustomerCopyRules(*t, QLatin1String(c.field), db::Value(QString::fromUtf8(c.before)));
        EXPECT_EQ(fieldText(*t, QLatin1String(c.target)), QString::fromUtf8(c.expected).trimmed())
            << c.field << " " << c.after;
        EXPECT_EQ(written, c.written ? QStringList{QLatin1String(c.target)} : QStringList()) << c.field;
    }
}

TEST(CustomerRecord, TechnicianLookup)
{
    struct Case { const char *tTm; TechnicianLink link; const char *id; const char *address; };
    const Case cases[] = {
        {"王小明", TechnicianLink::Linked, "_S00000001", "台北市一路"},
        {"王小", TechnicianLink::Linked, "_S00000001", "台北市一路"},         // beginning of a name
        {"陳大文技師事務所", TechnicianLink::Linked, "_S00000002", "新竹市二路"}, // first 8 bytes
        {"ABCDEFG王", TechnicianLink::Linked, "_S00000004", "台中市四路"},   // cut never halves 王
        {"AB", TechnicianLink::Linked, "_S00000004", "台中市四路"},          // another company still links
        {"林一", TechnicianLink::NotFound, "_OLD000000", "舊址"},             // only a deleted row has it
        {"無此人", TechnicianLink::NotFound, "_OLD000000", "舊址"},
        {"", TechnicianLink::NoName, "_OLD000000", "舊址"},
        {"   ", TechnicianLink::NoName, "_OLD000000", "舊址"},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *st = catalogCursor(s, "staffs");
        db::Table *cu = catalogCursor(s, "customer");
        ASSERT_TRUE(st && cu);
        addRow(*st, {{"STAFFS_ID", db::Value("_S00000001")}, {"NAME", db::Value("王小明")},
                     {"P_NO2", db::Value("G-1")}, {"ADDRESS", db::Value("台北市一路")}});
        addRow(*st, {{"STAFFS_ID", db::Value("_S00000002")}, {"NAME", db::Value("陳大文技")},
                     {"P_NO2", db::Value("G-1")}, {"ADDRESS", db::Value("新竹市二路")}});
        addRow(*st, {{"STAFFS_ID", db::Value("_S00000003")}, {"NAME", db::Value("林一")},
                     {"ADDRESS", db::Value("高雄市三路")}}, true);
        addRow(*st, {{"STAFFS_ID", db::Value("_S00000004")}, {"NAME", db::Value("ABCDEFG")},
                     {"P_NO2", db::Value("G-2")}, {"ADDRESS", db::Value("台中市四路")}});
        ASSERT_TRUE(st->goTo(2));
        addRow(*cu, {{"T_TM", db::Value(QString::fromUtf8(c.tTm))}, {"P_NO2", db::Value("G-1")},
                     {"STAFFS_ID", db::Value("_OLD000000")}, {"T_TM_ADDR", db::Value("舊址")}});
        EXPECT_EQ(lookupTechnician(*cu, *st), c.link) << c.tTm;
        EXPECT_EQ(fieldText(*cu, QStringLiteral("STAFFS_ID")), QString::fromUtf8(c.id)) << c.tTm;
        EXPECT_EQ(fieldText(*cu, QStringLiteral("T_TM_ADDR")), QString::fromUtf8(c.address)) << c.tTm;
        EXPECT_EQ(st->recno(), 2) << c.tTm;
    }
}

TEST(CustomerRecord, LicenceClass)
{
    struct Case { const char *pNo; LicenceClass cls; };
    const Case cases[] = {
        {"經能電技中字第000000號", LicenceClass::Intermediate},
        {"經能電技初字第123號", LicenceClass::Junior},
        {"經能電技高技字第9號", LicenceClass::Senior},
        {"北市初技字第1號", LicenceClass::Junior},
        {"中技字", LicenceClass::Intermediate},
        {"高字中字", LicenceClass::Intermediate}, // tested in the order 初字, 中字, 高字
        {"經能電技字第1號", LicenceClass::None},
        {"", LicenceClass::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(licenceClass(QString::fromUtf8(c.pNo)), c.cls) << c.pNo;
}

TEST(CustomerRecord, DerivedValues)
{
    db::DataSession s;
    db::Table *c = catalogCursor(s, "customer");
    ASSERT_TRUE(c);
    addRow(*c, {{"C_PWR", db::Value(100.5)}, {"C_HOT", db::Value(20.25)}, {"C_LTG", db::Value(0.125)},
                {"C_EQ_KW", db::Value(3)}});
    EXPECT_DOUBLE_EQ(installedLoad(*c), 123.875);

    struct PeriodCase { int y1, m1, ms; int year, month, months; };
    const PeriodCase periods[] = {{0, 0, 0, 114, 3, 12}, {113, 7, 0, 114, 3, 12}, {112, 5, 6, 112, 5, 6}};
    for (const PeriodCase &p : periods) {
        ASSERT_TRUE(c->setValues({{"EP_Y1", db::Value(p.y1)}, {"EP_M1", db::Value(p.m1)}, {"EP_MS", db::Value(p.ms)}}));
        const PricePeriod got = pricePeriod(*c, QDate(2025, 3, 31));
        EXPECT_EQ(got.year, p.year) << p.ms;
        EXPECT_EQ(got.month, p.month) << p.ms;
        EXPECT_EQ(got.months, p.months) << p.ms;
    }
    for (int code = -1; code <= 10; ++code)
        EXPECT_EQ(hasCycle(code), code >= 1 && code <= 8) << code;
    EXPECT_EQ(tariffClass(0), 2);
    EXPECT_EQ(tariffClass(1), 1);
    EXPECT_EQ(tariffClass(4), 4);
}

TEST(CustomerRecord, FirstCaseOpeningSetsPrintBitsOnce)
{
    struct Case { int before; bool first; int after; };
    const Case cases[] = {{0, true, 3}, {4, true, 7}, {2, true, 3}, {1, false, 1}, {5, false, 5}};
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *t = catalogCursor(s, "customer");
        ASSERT_TRUE(t);
        addRow(*t, {{"PRT_FLAG0", db::Value(c.before)}});
        EXPECT_EQ(markFirstCaseOpening(*t), c.first) << c.before;
        EXPECT_EQ(fieldInt(*t, QStringLiteral("PRT_FLAG0")), c.after) << c.before;
        EXPECT_FALSE(markFirstCaseOpening(*t)) << c.before;
    }
}

TEST(CustomerRecord, EditorOpensOrMakesItsRow)
{
    struct Case { const char *id; bool deletedRow; bool created; const char *pNo2; };
    const Case cases[] = {
        {"_CUST00001", false, false, "G-OWN"},  // the row as it is
        {"_CUST00001", true, true, "G-SEL"},    // deleted meanwhile: made again with that id
        {"_CUST00009", false, true, "G-SEL"},   // unknown id
        {"", false, true, "G-SEL"},             // a new customer
    };
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *cu = catalogCursor(s, "customer");
        db::Table *co = catalogCursor(s, "tb_co");
        ASSERT_TRUE(cu && co);
        addRow(*co, {{"P_NO2", db::Value("G-FIRST")}});
        addRow(*cu, {{"CUST_ID", db::Value("_CUST00002")}, {"P_NO2", db::Value("G-TWO")}});
        addRow(*cu, {{"CUST_ID", db::Value("_CUST00001")}, {"P_NO2", db::Value("G-OWN")},
                     {"CUSTOMER", db::Value("甲廠")}}, c.deletedRow);
        ASSERT_TRUE(cu->goTo(1));
        bool created = false;
        const QString id = openCustomerRow(*cu, QLatin1String(c.id), QStringLiteral("G-SEL"), co, &created);
        ASSERT_FALSE(id.isEmpty()) << c.id;
        if (*c.id) {
            EXPECT_EQ(id, QLatin1String(c.id));
        }
        EXPECT_EQ(created, c.created) << c.id;
        EXPECT_EQ(fieldText(*cu, QStringLiteral("CUST_ID")), id) << c.id;
        EXPECT_EQ(fieldText(*cu, QStringLiteral("P_NO2")), QLatin1String(c.pNo2)) << c.id;
        EXPECT_EQ(fieldText(*cu, QStringLiteral("CUSTOMER")), c.created ? QStringLiteral("未命名") : QStringLiteral("甲廠"));
        EXPECT_EQ(cu->recordCount(), c.created ? 3 : 2) << c.id;
    }
}

TEST(CustomerRecord, CopyRulesStayInTheEditorsBuffer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString err;
    const QString path = casesTest::writeCatalogTable(dir.path(), "customer");
    ASSERT_FALSE(path.isEmpty());
    for (bool save : {false, true}) {
        db::DataSession editor, other;
        db::Table *t = editor.open(path, QStringLiteral("customer"), &err);
        db::Table *seen = other.open(path, QStringLiteral("customer"), &err);
        ASSERT_TRUE(t && seen) << err.toStdString();
        ASSERT_TRUE(t->appendValues({{"CUST_ID", db::Value(save ? "_CUST00002" : "_CUST00001")}}));
        ASSERT_TRUE(t->setBuffering(db::Buffering::Row));
        const db::Value before = t->value(QStringLiteral("TEL_1"));
        ASSERT_TRUE(t->setValue(QStringLiteral("TEL_1"), db::Value("02-2345")));
        EXPECT_EQ(applyCustomerCopyRules(*t, QStringLiteral("TEL_1"), before), QStringList{QStringLiteral("TEL_3")});
        EXPECT_EQ(fieldText(*t, QStringLiteral("TEL_3")), QStringLiteral("02-2345"));
        ASSERT_TRUE(seen->goTo(t->recno()));
        EXPECT_EQ(fieldText(*seen, QStringLiteral("TEL_3")), QString()) << "written before the save";
        if (save)
            ASSERT_TRUE(t->commit());
        else
            t->revert();
        ASSERT_TRUE(seen->refresh());
        EXPECT_EQ(fieldText(*seen, QStringLiteral("TEL_3")), save ? QStringLiteral("02-2345") : QString()) << save;
    }
}
