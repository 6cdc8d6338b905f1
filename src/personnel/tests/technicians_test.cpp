#include "personnel/technicians.h"

#include "cases/tests/hubfixtures.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"

#include <gtest/gtest.h>

namespace {

const QDate kToday(2026, 5, 20);
const QString kEE = QStringLiteral("電機技師  ");
const QString kH = QStringLiteral("高級技術員");
const QString kM = QStringLiteral("中級技術員");
const QString kL = QStringLiteral("初級技術員");

// ---- the register's hiding rule -----------------------------------------------------------------

struct HideCase
{
    const char *name;
    QDate dismissal;
    bool shown;
    bool listed;
};

class RegisterHiding : public ::testing::TestWithParam<HideCase>
{
};

TEST_P(RegisterHiding, HidesDismissalsOfTodayAndEarlierUnlessShown)
{
    const HideCase &c = GetParam();
    EXPECT_EQ(personnel::listedOnRegister(c.dismissal, kToday, c.shown), c.listed);
}

const HideCase kHide[] = {
    {"NoDateBoxOff", {}, false, true},          {"TomorrowBoxOff", kToday.addDays(1), false, true},
    {"TodayBoxOff", kToday, false, false},      {"YesterdayBoxOff", kToday.addDays(-1), false, false},
    {"TodayBoxOn", kToday, true, true},         {"YesterdayBoxOn", kToday.addDays(-1), true, true},
    {"TomorrowBoxOn", kToday.addDays(1), true, true},
};

INSTANTIATE_TEST_SUITE_P(Dates, RegisterHiding, ::testing::ValuesIn(kHide),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- class order ---------------------------------------------------------------------------------

TEST(TechnicianClasses, OrderAndRosterNumber)
{
    const struct
    {
        QString cls;
        int odr;
        int number;
    } cases[] = {{kEE, 1, 1}, {kH, 11, 2}, {kM, 21, 3}, {kL, 31, 4}, {QStringLiteral("電機技師"), 0, 0},
                 {QString(), 0, 0}, {QStringLiteral("技術員"), 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(personnel::classOrder(c.cls), c.odr) << c.cls.toStdString();
        EXPECT_EQ(personnel::classNumber(c.cls), c.number) << c.cls.toStdString();
    }
}

// ---- covering shortfalls ---------------------------------------------------------------------------

struct CoverCase
{
    const char *name;
    personnel::Remaining in;
    personnel::Remaining out;
};

class Covering : public ::testing::TestWithParam<CoverCase>
{
};

TEST_P(Covering, HigherSurplusCoversLowerShortfallInOrder)
{
    const personnel::Remaining r = personnel::coverShortfalls(GetParam().in);
    EXPECT_EQ(r.h, GetParam().out.h);
    EXPECT_EQ(r.m, GetParam().out.m);
    EXPECT_EQ(r.l, GetParam().out.l);
}

const CoverCase kCover[] = {
    {"SeniorShortfallStays", {-2, 7, -4}, {-2, 3, 0}},
    {"SeniorServesJuniorThenIntermediate", {5, -3, -4}, {0, -2, 0}},
    {"ExactSumLeavesBothZero", {4, -4, 0}, {0, 0, 0}},
    {"LowerNeverCoversHigher", {0, -5, 3}, {0, -5, 3}},
    {"IntermediateCoversJuniorExactly", {0, 4, -4}, {0, 0, 0}},
    {"IntermediateTooSmallForJunior", {0, 2, -5}, {0, 0, -3}},
    {"IntermediateZeroDoesNotCover", {0, 0, -3}, {0, 0, -3}},
    {"SeniorZeroDoesNotCover", {0, -1, -1}, {0, -1, -1}},
    {"SeniorCoversIntermediateWithRest", {6, -2, 0}, {4, 0, 0}},
    {"SeniorTooSmallForIntermediate", {1, -3, 0}, {0, -2, 0}},
    {"NothingShort", {3, 4, 5}, {3, 4, 5}},
    {"AllStepsRun", {10, 1, -3}, {8, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Steps, Covering, ::testing::ValuesIn(kCover),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LicenceClasses, WordsCountIndependently)
{
    const struct
    {
        const char *p_no;
        personnel::Maintained m;
    } cases[] = {{"經能電技中字第000000號", {0, 1, 0}}, {"高技字第1號", {1, 0, 0}}, {"初字第2號", {0, 0, 1}},
                 {"高字 中字", {1, 1, 0}},               {"第000000號", {0, 0, 0}},   {"初技字高技字", {1, 0, 1}}};
    for (const auto &c : cases)
        EXPECT_EQ(personnel::licenceClasses(QString::fromUtf8(c.p_no)), c.m) << c.p_no;
}

// ---- on a data folder --------------------------------------------------------------------------------

class Technicians : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(data.ok); }
    QString tech(const QString &p_no2, const QString &name, const QString &cls, const QDate &x = {})
    {
        const QString id = common::newId();
        data.add(QStringLiteral("staffs"), {{QStringLiteral("staffs_id"), id}, {QStringLiteral("p_no2"), p_no2},
                                            {QStringLiteral("name"), name}, {QStringLiteral("class"), cls},
                                            {QStringLiteral("sex"), db::Value(1)}, {QStringLiteral("x_date"), x}});
        return id;
    }
    void company(const QString &p_no2, const QString &name)
    {
        data.add(QStringLiteral("tb_co"), {{QStringLiteral("p_no2"), p_no2}, {QStringLiteral("name"), name},
                                           {QStringLiteral("sex"), db::Value(1)}, {QStringLiteral("type"), db::Value(3)}});
    }
    void customer(const QString &custId, const QString &t_tm, const QString &p_no, const QString &staffsId = {})
    {
        data.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), custId}, {QStringLiteral("t_tm"), t_tm},
                                              {QStringLiteral("p_no"), p_no}, {QStringLiteral("staffs_id"), staffsId}});
    }
    // The stored text of field in the row whose key holds id, read afresh; empty when none.
    QString stored(const QString &table, const QString &key, const QString &id, const QString &field)
    {
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, data.path(), table, QString(), ro);
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            if (cases::fieldText(*t, key) == id)
                return cases::fieldText(*t, field);
        return QString();
    }
    hubTest::DataFolder data;
};

TEST_F(Technicians, RegisterListsTheCompanyInTableOrderByTheHidingRule)
{
    tech(QStringLiteral("A1"), QStringLiteral("甲"), kH);
    tech(QStringLiteral("B1"), QStringLiteral("乙"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("丙"), kM, kToday);
    tech(QStringLiteral("A1"), QStringLiteral("丁"), kL, kToday.addDays(1));
    const auto names = [&](bool shown) {
        QStringList out;
        const auto listed = personnel::registerTechnicians(data.path(), QStringLiteral("A1"), shown, kToday);
        EXPECT_TRUE(listed.ok());
        for (const personnel::Technician &t : listed.ok() ? *listed : QList<personnel::Technician>())
            out.append(t.name);
        return out;
    };
    EXPECT_EQ(names(false), (QStringList{"甲", "丁"}));
    EXPECT_EQ(names(true), (QStringList{"甲", "丙", "丁"}));
}

TEST_F(Technicians, StoreInsertsThenRewritesAllFieldsAndDeleteRemovesEveryId)
{
    const QString id = common::newId();
    personnel::Technician t = personnel::newTechnician(id, QStringLiteral("A1"));
    EXPECT_EQ(t.cls, kEE);
    EXPECT_EQ(t.sex, 1);
    ASSERT_TRUE(personnel::storeTechnician(data.path(), t).ok());
    auto back = personnel::findTechnician(data.path(), id);
    ASSERT_TRUE(back.ok() && back->has_value());
    EXPECT_TRUE((*back)->name.isEmpty());
    EXPECT_EQ((*back)->cls, kEE);

    t.name = QStringLiteral("王小明");
    t.cls = kM;
    t.sex = 2;
    t.birthday = QDate(1980, 1, 2);
    t.id_no = QStringLiteral("A123456789");
    t.cert_no = QStringLiteral("C-1");
    t.tel = QStringLiteral("02-1234");
    t.address = QStringLiteral("台北市");
    t.x_date = kToday;
    t.p_no2 = QStringLiteral("B1");
    ASSERT_TRUE(personnel::storeTechnician(data.path(), t).ok());
    back = personnel::findTechnician(data.path(), id);
    ASSERT_TRUE(back.ok() && back->has_value());
    EXPECT_EQ(**back, t);
    EXPECT_EQ(data.count(QStringLiteral("staffs")), 1);

    const QString b = tech(QStringLiteral("A1"), QStringLiteral("b"), kH);
    const QString c = tech(QStringLiteral("A1"), QStringLiteral("c"), kH);
    ASSERT_TRUE(personnel::deleteTechnicians(data.path(), {id, b, c}).ok());
    EXPECT_EQ(data.count(QStringLiteral("staffs")), 0);
}

TEST_F(Technicians, DeleteQuestionCountsTheCustomersNamingThem)
{
    const QString a = tech(QStringLiteral("A1"), QStringLiteral("a"), kH);
    const QString b = tech(QStringLiteral("A1"), QStringLiteral("b"), kH);
    customer(QStringLiteral("C1"), QString(), QString(), a);
    customer(QStringLiteral("C2"), QString(), QString(), a);
    customer(QStringLiteral("C3"), QString(), QString(), b);
    EXPECT_EQ(*personnel::customersNaming(data.path(), {a}), 2);
    EXPECT_EQ(*personnel::customersNaming(data.path(), {a, b}), 3);
    EXPECT_EQ(*personnel::customersNaming(data.path(), {}), 0);
    EXPECT_EQ(personnel::deleteQuestion(0), QStringLiteral("確定要刪除已選取的技術人員資料嗎?"));
    EXPECT_TRUE(personnel::deleteQuestion(3).contains(QStringLiteral("3")));
    EXPECT_TRUE(personnel::deleteQuestion(3).endsWith(QStringLiteral("確定要刪除已選取的技術人員資料嗎?")));
}

TEST_F(Technicians, CapacityCountsOnlyEmptyDismissalAndMaintainedByPaddedName)
{
    company(QStringLiteral("A1"), QStringLiteral("大明公司"));
    tech(QStringLiteral("A1"), QStringLiteral("a"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("b"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("c"), kH, kToday.addDays(1));
    tech(QStringLiteral("A1"), QStringLiteral("d"), kM);
    for (int i = 0; i < 3; ++i)
        tech(QStringLiteral("A1"), QStringLiteral("e%1").arg(i), kEE);
    tech(QStringLiteral("B1"), QStringLiteral("f"), kL);
    const auto counts = personnel::activeCounts(data.path(), QStringLiteral("A1"));
    ASSERT_TRUE(counts.ok());
    EXPECT_EQ(*counts, (personnel::ClassCounts{3, 2, 1, 0}));

    customer(QStringLiteral("C1"), QStringLiteral("大明公司"), QStringLiteral("經能電技中字第000000號"));
    customer(QStringLiteral("C1"), QStringLiteral("大明公司"), QStringLiteral("經能電技中字第000000號"));   // same pair
    customer(QStringLiteral("C2"), QStringLiteral("大明公司"), QStringLiteral("高字 中字"));
    customer(QStringLiteral("C3"), QStringLiteral("大明公司"), QStringLiteral("第1號"));
    customer(QStringLiteral("C4"), QStringLiteral("a"), QStringLiteral("初字"));   // a technician's own name
    customer(QStringLiteral("C5"), QStringLiteral("大明公司X"), QStringLiteral("初字"));
    personnel::CustomerSnapshot snap;
    ASSERT_TRUE(snap.build(data.path()).ok());
    const personnel::Maintained m = snap.maintained(QStringLiteral("大明公司"));
    EXPECT_EQ(m, (personnel::Maintained{1, 2, 0}));
    EXPECT_EQ(m.total(), 3);
    EXPECT_EQ(snap.maintained(QStringLiteral("b")), (personnel::Maintained{}));
    EXPECT_EQ(personnel::remainingCapacity(*counts, {5, 10, 10}, m), (personnel::Remaining{9, 8, 0}));
}

TEST_F(Technicians, MaintainedCountsDoNotNeedTechnicians)
{
    company(QStringLiteral("A1"), QStringLiteral("大明公司"));
    customer(QStringLiteral("C1"), QStringLiteral("大明公司"), QStringLiteral("初字"));
    personnel::CustomerSnapshot snap;
    ASSERT_TRUE(snap.build(data.path()).ok());
    EXPECT_EQ(snap.maintained(QStringLiteral("大明公司")), (personnel::Maintained{0, 0, 1}));
    EXPECT_EQ(*personnel::activeCounts(data.path(), QStringLiteral("A1")), personnel::ClassCounts{});
}

TEST_F(Technicians, QuotaOfZeroIsStoredAndUsed)
{
    QString err;
    ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("system")), data.path(), &err))
        << err.toStdString();
    const base::Status written = personnel::writeQuota(data.path(), QStringLiteral("qp_m"), 0);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    const auto q = personnel::readQuotas(data.path());
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q->h, 5);
    EXPECT_EQ(q->m, 0);
    EXPECT_EQ(q->l, 10);
    EXPECT_EQ(personnel::remainingCapacity({0, 0, 2, 0}, *q, {0, 3, 0}).m, -3);
}

TEST_F(Technicians, OpeningCountsUseFixedFactorsAndSortedEngineerNames)
{
    tech(QStringLiteral("A1"), QStringLiteral("h1"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("h2"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("h3"), kH, kToday.addDays(1));
    tech(QStringLiteral("A1"), QStringLiteral("m1"), kM);
    for (int i = 0; i < 3; ++i)
        tech(QStringLiteral("A1"), QStringLiteral("l%1").arg(i), kL);
    tech(QStringLiteral("A1"), QStringLiteral("zz"), kEE);
    tech(QStringLiteral("A1"), QStringLiteral("aa"), kEE);
    tech(QStringLiteral("A1"), QStringLiteral("aa"), kEE);
    const auto c = personnel::openingCounts(data.path(), QStringLiteral("A1"));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->total(), 6);
    EXPECT_EQ(c->places(), 50);
    EXPECT_EQ(c->eeNames, QStringLiteral("aa, zz"));
    EXPECT_EQ(personnel::maximumPlaces(3, 1, 3), 55);
}

// ---- print cursors ---------------------------------------------------------------------------------

class Rosters : public Technicians, public ::testing::WithParamInterface<int>
{
};

TEST_P(Rosters, FillFiveAndFourSlotsARecord)
{
    const int n = GetParam();
    QList<personnel::SelStaff> sel;
    for (int i = 0; i < n; ++i) {
        personnel::SelStaff s;
        s.staffs_id = tech(QStringLiteral("A1"), QStringLiteral("t%1").arg(i), i % 2 ? kL : kH);
        s.name = QStringLiteral("t%1").arg(i);
        sel.append(s);
    }
    db::DataSession session;
    auto five = personnel::buildRegistrationWork(session, data.path(), 4, QStringLiteral("A1"), sel);
    ASSERT_TRUE(five.ok()) << five.error().toStdString();
    EXPECT_EQ((*five)->recordCount(), (n + 4) / 5);
    if (n > 0) {
        (*five)->goTop();
        EXPECT_EQ(cases::fieldInt(**five, QStringLiteral("class1")), 2) << "senior technicians come first";
        (*five)->goTo((*five)->recordCount());
        const int last = (n - 1) % 5 + 1;
        EXPECT_FALSE(cases::fieldText(**five, QStringLiteral("name%1").arg(last)).isEmpty());
        if (last < 5) {
            EXPECT_TRUE(cases::fieldText(**five, QStringLiteral("name%1").arg(last + 1)).isEmpty());
        }
    }
    auto four = personnel::buildRegistrationWork(session, data.path(), 7, QStringLiteral("A1"), sel);
    ASSERT_TRUE(four.ok());
    EXPECT_EQ((*four)->recordCount(), (n + 3) / 4);
    if (n > 0) {
        (*four)->goTop();
        EXPECT_EQ(cases::fieldText(**four, QStringLiteral("o_name1")), QStringLiteral("t0")) << "in SelStaffs order";
        (*four)->goTo((*four)->recordCount());
        const int last = (n - 1) % 4 + 1;
        EXPECT_EQ(cases::fieldText(**four, QStringLiteral("o_name%1").arg(last)), QStringLiteral("t%1").arg(n - 1));
        if (last < 4) {
            EXPECT_TRUE(cases::fieldText(**four, QStringLiteral("staffs_id%1").arg(last + 1)).isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, Rosters, ::testing::Values(0, 1, 4, 5, 6, 9, 10),
                         [](const auto &info) { return "Selected" + std::to_string(info.param); });

TEST_F(Technicians, FormOneListsEveryCompanyWithoutDismissalByCompanyAndClass)
{
    tech(QStringLiteral("B1"), QStringLiteral("b-l"), kL);
    tech(QStringLiteral("A1"), QStringLiteral("a-m"), kM);
    tech(QStringLiteral("A1"), QStringLiteral("a-x"), kEE, kToday.addDays(3));
    tech(QStringLiteral("A1"), QStringLiteral("a-e"), kEE);
    tech(QStringLiteral("B1"), QStringLiteral("b-h"), kH);
    db::DataSession session;
    auto work = personnel::buildRegistrationWork(session, data.path(), 1, QStringLiteral("A1"), {});
    ASSERT_TRUE(work.ok());
    QStringList names;
    QList<qint64> odr;
    for (bool more = (*work)->goTop(); more && !(*work)->eof(); more = (*work)->skip()) {
        names.append(cases::fieldText(**work, QStringLiteral("name")));
        odr.append(cases::fieldInt(**work, QStringLiteral("odr")));
    }
    EXPECT_EQ(names, (QStringList{"a-e", "a-m", "b-h", "b-l"}));
    EXPECT_EQ(odr, (QList<qint64>{1, 21, 11, 31}));
}

TEST_F(Technicians, CompanyFormsHoldTheCompanyRow)
{
    company(QStringLiteral("A1"), QStringLiteral("大明公司"));
    db::DataSession session;
    for (int form : {2, 3, 5, 6, 8, 9, 10, 11, 12}) {
        auto work = personnel::buildRegistrationWork(session, data.path(), form, QStringLiteral("A1"), {});
        ASSERT_TRUE(work.ok());
        EXPECT_EQ((*work)->recordCount(), 1) << form;
        EXPECT_EQ(cases::fieldText(**work, QStringLiteral("name")), QStringLiteral("大明公司")) << form;
    }
    EXPECT_EQ(personnel::registrationLayouts().at(10), QStringLiteral("用電設備檢驗維護業停業／復業登記申請書"));
    EXPECT_EQ(personnel::registrationLayouts().size(), 12);
}

// ---- write-back ------------------------------------------------------------------------------------

TEST_F(Technicians, CompanyChangesWriteNonEmptyBoxesAndAlwaysTypeAndSex)
{
    company(QStringLiteral("A1"), QStringLiteral("大明公司"));
    ASSERT_TRUE(data.table(QStringLiteral("tb_co")).setValues({{QStringLiteral("contact"), QStringLiteral("老王")}}));
    personnel::CompanyChanges c;
    c.type = 2;
    c.sex = 2;
    c.texts.insert(QStringLiteral("address"), QStringLiteral("新地址"));
    c.texts.insert(QStringLiteral("amount"), QStringLiteral("1000000"));
    c.texts.insert(QStringLiteral("birthday"), QStringLiteral("070/03/04"));
    ASSERT_TRUE(personnel::saveCompanyChanges(data.path(), QStringLiteral("A1"), c, false).ok());
    const auto get = [&](const char *f) { return stored(QStringLiteral("tb_co"), QStringLiteral("p_no2"), QStringLiteral("A1"), QLatin1String(f)); };
    EXPECT_EQ(get("contact"), QStringLiteral("老王")) << "an empty box leaves its field";
    EXPECT_EQ(get("name"), QStringLiteral("大明公司"));
    EXPECT_EQ(get("address"), QStringLiteral("新地址"));
    EXPECT_EQ(get("amount"), QStringLiteral("1000000"));
    EXPECT_EQ(get("type"), QStringLiteral("2"));
    EXPECT_EQ(get("sex"), QStringLiteral("2"));
    EXPECT_EQ(get("birthday"), QStringLiteral("1981/03/04"));

    for (const auto &[field, value] : {std::pair{"amount", "12a"}, std::pair{"birthday", "abc"}}) {
        personnel::CompanyChanges bad = c;
        bad.texts.insert(QLatin1String(field), QLatin1String(value));
        bad.texts.insert(QStringLiteral("address"), QStringLiteral("不寫"));
        EXPECT_FALSE(personnel::saveCompanyChanges(data.path(), QStringLiteral("A1"), bad, false).ok()) << field;
        EXPECT_EQ(get("address"), QStringLiteral("新地址")) << "a refused box writes nothing";
    }
    EXPECT_TRUE(personnel::saveCompanyChanges(data.path(), QStringLiteral("ZZ"), c, false).ok()) << "missing row: nothing";
}

TEST_F(Technicians, RenameCarriesTheNameOverToExactlyTheCustomersOfTheOldName)
{
    company(QStringLiteral("A1"), QStringLiteral("大明公司"));
    customer(QStringLiteral("C1"), QStringLiteral("大明公司"), QString());
    customer(QStringLiteral("C2"), QStringLiteral("大明公司二"), QString());
    EXPECT_EQ(*personnel::customersOfName(data.path(), QStringLiteral("大明公司")), 1);
    personnel::CompanyChanges c;
    c.texts.insert(QStringLiteral("name"), QStringLiteral("小明公司"));
    ASSERT_TRUE(personnel::saveCompanyChanges(data.path(), QStringLiteral("A1"), c, true).ok());
    EXPECT_EQ(stored(QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("C1"), QStringLiteral("t_tm")),
              QStringLiteral("小明公司"));
    EXPECT_EQ(stored(QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("C2"), QStringLiteral("t_tm")),
              QStringLiteral("大明公司二"));
    c.texts.insert(QStringLiteral("name"), QStringLiteral("三明公司"));
    ASSERT_TRUE(personnel::saveCompanyChanges(data.path(), QStringLiteral("A1"), c, false).ok());
    EXPECT_EQ(stored(QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("C1"), QStringLiteral("t_tm")),
              QStringLiteral("小明公司"));
    EXPECT_EQ(stored(QStringLiteral("tb_co"), QStringLiteral("p_no2"), QStringLiteral("A1"), QStringLiteral("name")),
              QStringLiteral("三明公司"));
}

TEST_F(Technicians, ChangeRowsSplitIntoDismissalsAndUpdates)
{
    const QString a = tech(QStringLiteral("A1"), QStringLiteral("甲"), kM);
    const QString b = tech(QStringLiteral("A1"), QStringLiteral("乙"), kM);
    const QString c = tech(QStringLiteral("A1"), QStringLiteral("丙"), kM);
    const QString other = tech(QStringLiteral("A1"), QStringLiteral("丁"), kL);
    QList<personnel::SelStaff> sel(3);
    sel[0].staffs_id = a, sel[0].name = QStringLiteral("甲");
    sel[1].staffs_id = b, sel[1].name = QStringLiteral("乙");
    sel[2].staffs_id = c, sel[2].name = QStringLiteral("丙");
    sel[1].setNew(*personnel::findTechnician(data.path(), b).value());
    sel[1].n_class = kH;
    sel[1].n_tel = QStringLiteral("0912");
    sel[2].setNew(*personnel::findTechnician(data.path(), other).value());
    EXPECT_EQ(personnel::dismissalQuestion(personnel::dismissalRows(sel)),
              QStringLiteral("是否將下列技術員設為解雇 ?\r\n\r\n甲, 丙"));
    EXPECT_EQ(personnel::updateQuestion(personnel::updateRows(sel)), QStringLiteral("是否更新下列技術員資料 ?\r\n\r\n乙"));

    ASSERT_TRUE(personnel::dismissTechnicians(data.path(), personnel::dismissalRows(sel), kToday).ok());
    ASSERT_TRUE(personnel::updateTechnicians(data.path(), personnel::updateRows(sel)).ok());
    const auto get = [&](const QString &id, const char *f) { return stored(QStringLiteral("staffs"), QStringLiteral("staffs_id"), id, QLatin1String(f)); };
    EXPECT_EQ(get(a, "x_date"), QStringLiteral("2026/05/20"));
    EXPECT_EQ(get(c, "x_date"), QStringLiteral("2026/05/20"));
    EXPECT_TRUE(get(b, "x_date").isEmpty());
    EXPECT_EQ(get(b, "class"), kH);
    EXPECT_EQ(get(b, "tel"), QStringLiteral("0912"));
    EXPECT_EQ(get(b, "p_no2"), QStringLiteral("A1"));
    EXPECT_EQ(get(other, "class"), kL) << "a replacement writes nothing";
    EXPECT_TRUE(get(other, "x_date").isEmpty());

    sel[1].setNew(std::nullopt);
    EXPECT_FALSE(sel[1].hasNew());
    EXPECT_EQ(sel[1].n_sex, 0);
    EXPECT_FALSE(sel[1].n_birthday.isValid());
}

} // namespace
