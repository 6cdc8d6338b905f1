#include "cases/projectrecord.h"

#include "common/recordid.h"
#include "recordfixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cases;
using casesTest::addRow;
using casesTest::catalogCursor;

namespace {

const QDate kToday(2025, 12, 9); // ROC 114, month 12

db::Value fieldValue(const db::Table &t, const char *field)
{
    const db::Value v = t.value(QLatin1String(field));
    return v.isText() ? db::Value(v.toString().trimmed()) : v;
}

// Appends a new case of _CUSTOMER1 as the manager does, from the current row when fromCurrent
// and projects stands on one; returns the new id.
QString addNewCase(db::Table &p, bool fromCurrent)
{
    const bool withSource = fromCurrent && !p.eof();
    const RowValues source = withSource ? rowValues(p) : RowValues();
    const QString id = common::newId();
    const RowValues row = newCaseValues(withSource ? &source : nullptr, QStringLiteral("_CUSTOMER1"), id,
                                        nextCaseNumber(p, kToday), kToday);
    return p.appendValues(row) ? id : QString();
}

} // namespace

TEST(CaseNumber, PrefixAndSerial)
{
    struct Case { QDate day; const char *prefix; };
    const Case prefixes[] = {{QDate(2025, 12, 1), "11412"}, {QDate(2011, 1, 31), "10001"},
                             {QDate(2010, 11, 23), "9911"}, {QDate(1921, 5, 5), "1005"}};
    for (const Case &c : prefixes)
        EXPECT_EQ(caseNumberPrefix(c.day), QLatin1String(c.prefix)) << c.prefix;

    struct Serial { const char *number; qint64 serial; };
    const Serial serials[] = {{"114120007", 7}, {"11412", 0}, {"11412ABC1", 0}, {"1141200031", 31},
                              {"11412 0005", 0}, {"114110009", -1}, {"", -1},
                              {"11412999999999999999999", 999999999999999999}};
    for (const Serial &s : serials)
        EXPECT_EQ(caseSerial(QLatin1String(s.number), QStringLiteral("11412")), s.serial) << s.number;
}

TEST(CaseNumber, NextIsHighestLiveSerialPlusOne)
{
    struct Row { const char *number; bool deleted; };
    struct Case { QList<Row> rows; const char *next; };
    const Case cases[] = {
        {{}, "114120001"},
        {{{"114120001", false}, {"114120005", false}}, "114120006"},     // gaps are not filled
        {{{"114120001", false}, {"114120007", true}}, "114120002"},      // deleted rows left out
        {{{"11412ABC", false}}, "114120001"},                            // letters count as 0
        {{{"114110009", false}, {"114120003", false}}, "114120004"},     // other months ignored
        {{{"114129999", false}}, "1141210000"},                          // grows, never wraps
        {{{"1141200012", false}, {"114120002", false}}, "114120013"},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *p = catalogCursor(s, "projects");
        ASSERT_TRUE(p);
        for (const Row &r : c.rows)
            addRow(*p, {{"PRJ_NO", db::Value(r.number)}, {"CUST_ID", db::Value("_CUSTOMER1")}}, r.deleted);
        EXPECT_EQ(nextCaseNumber(*p, kToday), QLatin1String(c.next)) << c.next;
    }
}

TEST(CaseNumber, CountsRowsOfEveryCustomerAndOtherHandles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString err;
    const QString path = casesTest::writeCatalogTable(dir.path(), "projects");
    ASSERT_FALSE(path.isEmpty());
    db::DataSession one, two;
    db::Table *mine = one.open(path, QStringLiteral("projects"), &err);
    db::Table *theirs = two.open(path, QStringLiteral("projects"), &err);
    ASSERT_TRUE(mine && theirs) << err.toStdString();
    addRow(*mine, {{"PRJ_NO", db::Value("114120002")}, {"CUST_ID", db::Value("_CUSTOMER1")}});
    const int mineRow = mine->recno();
    addRow(*theirs, {{"PRJ_NO", db::Value("114120008")}, {"CUST_ID", db::Value("_CUSTOMER2")}});
    mine->setFilter([](const db::Table &t) { return t.value(QStringLiteral("CUST_ID")).toString() == QLatin1String("_CUSTOMER1"); });
    EXPECT_EQ(nextCaseNumber(*mine, kToday), QStringLiteral("114120009"));
    EXPECT_EQ(mine->recno(), mineRow);
}

TEST(NewCase, DefaultsWithAndWithoutSource)
{
    const QDate old(2024, 5, 6);
    const RowValues source = {
        {"PRJ_ID", db::Value("_SOURCE001")}, {"CUST_ID", db::Value("_OTHER0001")},
        {"PRJ_NO", db::Value("113050001")},  {"B_DATE", db::Value(old)},
        {"FILL_DATE", db::Value(old)},       {"FCHK_DATE", db::Value(old)},
        {"DP_OFFER", db::Value(old)},        {"DATE_SEND", db::Value(old)},
        {"DATE_BACK", db::Value(old)},       {"TEMP", db::Value(28)},
        {"TEMP_OLD", db::Value(28)},         {"FLAG", db::Value(6)},
        {"APPROVED", db::Value(1)},          {"T_ITEM", db::Value("高壓設備定檢")},
        {"PRT_S_X_TP", db::Value(2)},        {"PRT_S_T_TP", db::Value(0)},
        {"PF_FLAG", db::Value(2)},           {"PRT_MASTER", db::Value(0)},
        {"FILL_TYPE", db::Value(5)},         {"I_RPT_TYPE", db::Value(2)},
        {"RESULT", db::Value("I")},          {"PROPOSAL", db::Value("第一行\r\n第二行")},
        {"PRT_10M_A", db::Value(1)},         {"PRT_TR_G3", db::Value(1)},
    };
    struct Case { const char *field; db::Value without; db::Value with; };
    const Case cases[] = {
        {"CUST_ID", db::Value("_CUSTOMER1"), db::Value("_CUSTOMER1")},
        {"PRJ_NO", db::Value("114120001"), db::Value("114120001")},
        {"B_DATE", db::Value(kToday), db::Value(kToday)},
        {"FILL_DATE", db::Value(kToday), db::Value(kToday)},
        {"FCHK_DATE", db::Value(kToday), db::Value(kToday)},
        {"DP_OFFER", db::Value(kToday), db::Value(kToday)},
        {"DATE_SEND", db::Value::emptyDate(), db::Value::emptyDate()},
        {"DATE_BACK", db::Value::emptyDate(), db::Value::emptyDate()},
        {"FLAG", db::Value(1), db::Value(1)},
        {"TEMP_OLD", db::Value(-1), db::Value(27)},
        {"PRT_S_X_TP", db::Value(1), db::Value(2)},
        {"PRT_S_T_TP", db::Value(1), db::Value(1)},
        {"PF_FLAG", db::Value((1 << 1) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 15) | (1 << 16)), db::Value(2)},
        {"PRT_MASTER", db::Value(1), db::Value(0)},
        {"PRT_T_TM", db::Value(1), db::Value(0)},
        {"I_RPT_TYPE", db::Value(1), db::Value(2)},
        {"FILL_TYPE", db::Value(2), db::Value(5)},
        {"PRT_10M_A", db::Value(0), db::Value(1)},
        {"PRT_TR_G3", db::Value(0), db::Value(1)},
        {"APPROVED", db::Value(0), db::Value(1)},
        {"T_ITEM", db::Value(""), db::Value("高壓設備定檢")},
        {"RESULT", db::Value(""), db::Value("I")},
        {"PROPOSAL", db::Value(""), db::Value("第一行\r\n第二行")},
        {"TEMP", db::Value(0), db::Value(28)},
    };
    for (bool withSource : {false, true}) {
        db::DataSession s;
        db::Table *p = catalogCursor(s, "projects");
        ASSERT_TRUE(p);
        if (withSource) {
            ASSERT_TRUE(p->appendValues(source));
        }
        const QString id = addNewCase(*p, true);
        ASSERT_TRUE(common::isRecordId(id)) << p->lastError().toStdString();
        EXPECT_EQ(p->recordCount(), withSource ? 2 : 1);
        EXPECT_EQ(fieldText(*p, QStringLiteral("PRJ_ID")), id);
        for (const Case &c : cases)
            EXPECT_EQ(fieldValue(*p, c.field), withSource ? c.with : c.without)
                << c.field << (withSource ? " with source" : " without source");
        EXPECT_TRUE(needsRecompute(*p));
        EXPECT_TRUE(needsTestDateCopy(*p));
    }
}

TEST(NewCase, NotFromCurrentOrAtEndTakesNoSource)
{
    db::DataSession s;
    db::Table *p = catalogCursor(s, "projects");
    ASSERT_TRUE(p);
    addRow(*p, {{"PRJ_NO", db::Value("114120004")}, {"T_ITEM", db::Value("甲")}, {"FILL_TYPE", db::Value(5)}});
    ASSERT_FALSE(addNewCase(*p, false).isEmpty());
    EXPECT_EQ(fieldText(*p, QStringLiteral("T_ITEM")), QString());
    EXPECT_EQ(fieldText(*p, QStringLiteral("PRJ_NO")), QStringLiteral("114120005"));
    p->goTo(p->recordCount() + 1);
    ASSERT_TRUE(p->eof());
    ASSERT_FALSE(addNewCase(*p, true).isEmpty());
    EXPECT_EQ(fieldInt(*p, QStringLiteral("FILL_TYPE")), 2);
    EXPECT_EQ(fieldText(*p, QStringLiteral("PRJ_NO")), QStringLiteral("114120006"));
}

TEST(NewCase, RenewedIdentityKeepsEverythingElse)
{
    const RowValues source = {{"PRJ_ID", db::Value("_SOURCE001")}, {"CUST_ID", db::Value("_OTHER0001")},
                              {"PRJ_NO", db::Value("113050001")}, {"FLAG", db::Value(2)},
                              {"TEMP_OLD", db::Value(20)}, {"APPROVED", db::Value(1)}};
    const RowValues v = renewedCaseValues(source, QStringLiteral("_CUST00002"), QStringLiteral("_NEWPRJ001"),
                                          QStringLiteral("114120003"));
    EXPECT_EQ(v.size(), source.size());
    EXPECT_EQ(valueOf(v, QStringLiteral("PRJ_ID")).toString(), QStringLiteral("_NEWPRJ001"));
    EXPECT_EQ(valueOf(v, QStringLiteral("CUST_ID")).toString(), QStringLiteral("_CUST00002"));
    EXPECT_EQ(valueOf(v, QStringLiteral("PRJ_NO")).toString(), QStringLiteral("114120003"));
    EXPECT_EQ(valueOf(v, QStringLiteral("FLAG")).toDouble(), 2);
    EXPECT_EQ(valueOf(v, QStringLiteral("TEMP_OLD")).toDouble(), 20);
}

TEST(CaseFieldChange, Rules)
{
    const QDate day(2025, 3, 4), before(2025, 1, 2);
    struct Change { const char *field; db::Value value; };
    struct Case
    {
        const char *name;
        QList<Change> row;                // the row before the edit
        Change edit;                      // field and the value typed
        QList<Change> expected;           // fields after the rules
        QStringList written;
    };
    const QList<Change> base = {{"TEMP", db::Value(25)}, {"TEMP_OLD", db::Value(25)}, {"FLAG", db::Value(4)},
                                {"B_DATE", db::Value(before)}, {"FILL_DATE", db::Value(before)},
                                {"FCHK_DATE", db::Value(before)}, {"PRT_10M_FG", db::Value(3)},
                                {"PRT_10M_A", db::Value(1)}, {"PRT_10M_BC", db::Value(1)}};
    const Case cases[] = {
        {"test date entered", base, {"B_DATE", db::Value(day)},
         {{"FILL_DATE", db::Value(day)}, {"FCHK_DATE", db::Value(day)}, {"FLAG", db::Value(6)}},
         {"FILL_DATE", "FCHK_DATE", "FLAG"}},
        {"test date unchanged", base, {"B_DATE", db::Value(before)},
         {{"FLAG", db::Value(4)}, {"FILL_DATE", db::Value(before)}}, {}},
        {"test date cleared", base, {"B_DATE", db::Value::emptyDate()},
         {{"FLAG", db::Value(4)}, {"FILL_DATE", db::Value(before)}, {"FCHK_DATE", db::Value(before)}}, {}},
        {"20 degree bits", base, {"CAL20_FLAG", db::Value(2)}, {{"TEMP_OLD", db::Value(24)}}, {"TEMP_OLD"}},
        {"20 degree by case", base, {"PCALC_BY_S", db::Value(1)}, {{"TEMP_OLD", db::Value(24)}}, {"TEMP_OLD"}},
        {"oil temperature only", base, {"CALC_BY_OT", db::Value(1)}, {{"TEMP_OLD", db::Value(24)}}, {"TEMP_OLD"}},
        {"power-factor tables", base, {"PF_FLAG", db::Value(2)}, {{"TEMP_OLD", db::Value(25)}}, {}},
        {"temperature, nothing pending", base, {"TEMP", db::Value(26)}, {{"TEMP_OLD", db::Value(25)}}, {}},
        {"temperature onto a pending mark", {{"TEMP", db::Value(25)}, {"TEMP_OLD", db::Value(24)}},
         {"TEMP", db::Value(24)}, {{"TEMP_OLD", db::Value(23)}}, {"TEMP_OLD"}},
        {"temperature elsewhere while pending", {{"TEMP", db::Value(25)}, {"TEMP_OLD", db::Value(24)}},
         {"TEMP", db::Value(30)}, {{"TEMP_OLD", db::Value(24)}}, {}},
        {"ten minutes A off", base, {"PRT_10M_A", db::Value(0)}, {{"PRT_10M_FG", db::Value(2)}}, {"PRT_10M_FG"}},
        {"ten minutes BC off", base, {"PRT_10M_BC", db::Value(0)}, {{"PRT_10M_FG", db::Value(1)}}, {"PRT_10M_FG"}},
        {"ten minutes A on again", {{"PRT_10M_A", db::Value(0)}, {"PRT_10M_FG", db::Value(0)}},
         {"PRT_10M_A", db::Value(1)}, {{"PRT_10M_FG", db::Value(0)}}, {}},
        {"other field", base, {"WEATHER", db::Value("晴")}, {{"TEMP_OLD", db::Value(25)}, {"FLAG", db::Value(4)}}, {}},
    };
    for (const Case &c : cases) {
        db::DataSession s;
        db::Table *p = catalogCursor(s, "projects");
        ASSERT_TRUE(p);
        QList<std::pair<QString, db::Value>> row;
        for (const Change &ch : c.row)
            row.append({QLatin1String(ch.field), ch.value});
        ASSERT_TRUE(p->appendValues(row));
        const QString field = QLatin1String(c.edit.field);
        const db::Value old = p->value(field);
        ASSERT_TRUE(p->setValue(field, c.edit.value));
        EXPECT_EQ(applyCaseFieldChange(*p, field, old), c.written) << c.name;
        for (const Change &e : c.expected)
            EXPECT_EQ(fieldValue(*p, e.field), e.value) << c.name << ": " << e.field;
    }
}

TEST(RecalcMarks, LifeOfACase)
{
    db::DataSession s;
    db::Table *p = catalogCursor(s, "projects");
    ASSERT_TRUE(p);
    ASSERT_FALSE(addNewCase(*p, false).isEmpty());
    ASSERT_TRUE(p->setValues({{"TEMP", db::Value(22)}, {"FLAG", db::Value(1 | 8)}}));
    EXPECT_TRUE(needsRecompute(*p));
    EXPECT_TRUE(needsTestDateCopy(*p));

    ASSERT_TRUE(clearRecalcMarks(*p));  // the editor's save
    EXPECT_FALSE(needsRecompute(*p));
    EXPECT_FALSE(needsTestDateCopy(*p));
    EXPECT_EQ(fieldInt(*p, QStringLiteral("FLAG")), 8);
    EXPECT_EQ(fieldInt(*p, QStringLiteral("TEMP_OLD")), 22);

    const db::Value before = p->value(QStringLiteral("B_DATE"));
    ASSERT_TRUE(p->setValue(QStringLiteral("B_DATE"), db::Value(QDate(2026, 1, 5))));
    applyCaseFieldChange(*p, QStringLiteral("B_DATE"), before);
    EXPECT_TRUE(needsTestDateCopy(*p));
    EXPECT_FALSE(needsRecompute(*p));

    ASSERT_TRUE(markForRecalc(*p));
    EXPECT_TRUE(needsRecompute(*p));
    EXPECT_EQ(fieldInt(*p, QStringLiteral("TEMP_OLD")), 21);

    for (int t = 0; t <= 25; ++t)
        EXPECT_EQ(isTemperatureDependentType(t), QList<int>({1, 7, 8, 9, 10, 11, 15, 16, 21}).contains(t)) << t;
}

TEST(RecalcMarks, MarkHoldsAtTheEdgesOfTheTemperatureField)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString err;
    const QString path = casesTest::writeCatalogTable(dir.path(), "projects");
    ASSERT_FALSE(path.isEmpty());
    db::DataSession s;
    db::Table *p = s.open(path, QStringLiteral("projects"), &err);
    ASSERT_TRUE(p) << err.toStdString();
    for (int temp : {-99, 0, 999}) {
        ASSERT_TRUE(p->appendValues({{"TEMP", db::Value(temp)}}));
        ASSERT_TRUE(markForRecalc(*p));
        ASSERT_TRUE(p->refresh());
        EXPECT_EQ(fieldInt(*p, QStringLiteral("TEMP_OLD")), temp - 1) << temp;
        EXPECT_TRUE(needsRecompute(*p)) << temp;
    }
}

TEST(CaseSave, ResultAndEmptiedDate)
{
    struct Case { const char *result; const char *stored; };
    for (const Case &c : {Case{"I", "I"}, Case{" ", ""}, Case{"", ""}}) {
        db::DataSession s;
        db::Table *p = catalogCursor(s, "projects");
        ASSERT_TRUE(p);
        addRow(*p, {{"RESULT", db::Value("G")}, {"B_DATE2", db::Value(QDate(2024, 1, 1))}, {"TEMP", db::Value(20)}});
        ASSERT_TRUE(recordCaseFileSave(*p, QLatin1String(c.result)));
        EXPECT_EQ(fieldText(*p, QStringLiteral("RESULT")), QLatin1String(c.stored)) << c.result;
        EXPECT_FALSE(p->value(QStringLiteral("B_DATE2")).toDate().isValid()) << c.result;
        EXPECT_EQ(fieldInt(*p, QStringLiteral("TEMP")), 20);
    }
}

TEST(CaseSettings, ZeroCodesBeforeOpening)
{
    struct Case { const char *field; int before; int forEditor; int forSettings; };
    const Case cases[] = {
        {"I_RPT_TYPE", 0, 1, 1}, {"I_RPT_TYPE", 2, 2, 2},
        {"PRT_S_X_TP", 0, 1, 1}, {"PRT_S_X_TP", 2, 2, 2},
        {"PRT_S_T_TP", 0, 1, 1}, {"PRT_S_T_TP", 2, 2, 2},
        {"FILL_TYPE", 0, 0, 2},  {"FILL_TYPE", 4, 4, 4},
    };
    for (const Case &c : cases) {
        for (bool editor : {true, false}) {
            db::DataSession s;
            db::Table *p = catalogCursor(s, "projects");
            ASSERT_TRUE(p);
            addRow(*p, {{"I_RPT_TYPE", db::Value(2)}, {"PRT_S_X_TP", db::Value(2)}, {"PRT_S_T_TP", db::Value(2)},
                        {"FILL_TYPE", db::Value(4)}, {QLatin1String(c.field), db::Value(c.before)}});
            ASSERT_TRUE(editor ? prepareCaseForEditor(*p) : prepareCaseSettings(*p));
            EXPECT_EQ(fieldInt(*p, QLatin1String(c.field)), editor ? c.forEditor : c.forSettings)
                << c.field << " " << c.before << (editor ? " editor" : " settings");
        }
    }
}

TEST(CaseValues, Derived)
{
    struct Pages { int rows; int pages; };
    for (const Pages &p : {Pages{0, 0}, Pages{1, 1}, Pages{18, 1}, Pages{19, 2}, Pages{36, 2}, Pages{37, 3}})
        EXPECT_EQ(resultSheetPages(p.rows), p.pages) << p.rows;

    for (int code : {0, 1, 2, 3})
        EXPECT_EQ(cutPowerText(code), code == 2 ? QStringLiteral("不停電") : QStringLiteral("停電")) << code;

    struct Reminder { QDate fchk; int days; QDate start; };
    const Reminder reminders[] = {
        {QDate(2024, 8, 31), 10, QDate(2025, 2, 18)},  // six months end on the last day of February
        {QDate(2025, 1, 15), 0, QDate(2025, 7, 15)},
        {QDate(2025, 1, 15), 30, QDate(2025, 6, 15)},
        {QDate(), 10, QDate()},
    };
    for (const Reminder &r : reminders)
        EXPECT_EQ(reportReminderStart(r.fchk, r.days), r.start) << r.fchk.toString().toStdString();

    struct Names { const char *text; QStringList names; };
    const Names names[] = {
        {"王小明　李大同，陳一、林二", {"王小明", "李大同", "陳一", "林二"}},
        {"  王小明  ", {"王小明"}},
        {"王小明,李大同", {"王小明,李大同"}},  // a half-width comma separates nothing
        {"　、", {}},
        {"", {}},
    };
    for (const Names &n : names)
        EXPECT_EQ(testerNames(QString::fromUtf8(n.text)), n.names) << n.text;

    struct Ids { const char *equips; QStringList ids; };
    const Ids ids[] = {
        {"_EQ0000001_EQ0000002", {"_EQ0000001", "_EQ0000002"}},
        {"_EQ0000001          _EQ0000003", {"_EQ0000001", "_EQ0000003"}},
        {"_EQ0000001_EQ", {"_EQ0000001"}},
        {"", {}},
    };
    for (const Ids &i : ids)
        EXPECT_EQ(equipmentIds(QLatin1String(i.equips)), i.ids) << i.equips;
}

TEST(CaseRows, CountOfACustomer)
{
    db::DataSession s;
    db::Table *p = catalogCursor(s, "projects");
    ASSERT_TRUE(p);
    addRow(*p, {{"CUST_ID", db::Value("_CUST00001")}});
    addRow(*p, {{"CUST_ID", db::Value("_CUST00002")}});
    addRow(*p, {{"CUST_ID", db::Value("_CUST00001")}}, true);
    addRow(*p, {{"CUST_ID", db::Value("_CUST00001")}});
    EXPECT_EQ(caseCount(*p, QStringLiteral("_CUST00001")), 2);
    EXPECT_EQ(caseCount(*p, QStringLiteral("_CUST00002")), 1);
    EXPECT_EQ(caseCount(*p, QStringLiteral("_CUST00003")), 0);
}
