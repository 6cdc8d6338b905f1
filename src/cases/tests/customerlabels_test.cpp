#include "cases/customerlabels.h"

#include "hubfixtures.h"

#include "db/big5.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class CustomerLabelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString err;
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table("system"), folder.path(), &err))
            << err.toStdString();
    }
    QString add(const char *no, const char *name, const char *alias = "", int cancel = 0, const hubTest::Row &more = {})
    {
        const QString id = folder.addCustomer(S(no), S(name), cancel, S(alias));
        if (!more.isEmpty()) {
            db::Table &t = folder.table(S("customer"));
            EXPECT_TRUE(t.goBottom());
            EXPECT_TRUE(t.setValues(more));
        }
        return id;
    }
    QStringList numbers(const cases::LabelSearch &search, const QSet<QString> &chosen = {})
    {
        const auto r = cases::searchLabelCustomers(folder.path(), search, cases::LabelSettings{}, chosen);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().toStdString());
        QStringList out;
        if (r.ok())
            for (const cases::LabelRow &row : r->rows)
                out << row.header;
        return out;
    }
    hubTest::DataFolder folder;
};

struct SearchCase
{
    const char *name;
    const char *number;
    const char *text;
    cases::LabelState state;
    QStringList found;  // the first lines (customer names) in table order
};

class LabelSearchTable : public CustomerLabelsTest, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(LabelSearchTable, FindsByNumberPrefixNameOrShortNameAndState)
{
    add("12", "Alpha 甲");
    add("123", "乙", "beta");
    add("1200", "丙 O'Neil");
    add("012", "丁");
    add("99", "戊", "", 1);
    const QString gone = add("129", "已刪");
    db::Table &t = folder.table(S("customer"));
    ASSERT_TRUE(t.goBottom());
    ASSERT_TRUE(t.deleteRecord());
    Q_UNUSED(gone);
    const SearchCase &c = GetParam();
    EXPECT_EQ(numbers({S(c.number), S(c.text), c.state}), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelSearchTable,
    ::testing::Values(
        SearchCase{"NumberPrefix", "12", "", cases::LabelState::Active, {S("Alpha 甲"), S("乙"), S("丙 O'Neil")}},
        SearchCase{"NumberTrimmed", " 12 ", "", cases::LabelState::Active, {S("Alpha 甲"), S("乙"), S("丙 O'Neil")}},
        SearchCase{"NameContains", "", "甲", cases::LabelState::Active, {S("Alpha 甲")}},
        SearchCase{"ShortNameContains", "", "eta", cases::LabelState::Active, {S("乙")}},
        SearchCase{"CaseCounts", "", "alpha", cases::LabelState::Active, {}},
        SearchCase{"QuoteIsData", "", "O'Neil", cases::LabelState::Active, {S("丙 O'Neil")}},
        SearchCase{"QuoteAloneIsData", "", "'", cases::LabelState::Active, {S("丙 O'Neil")}},
        SearchCase{"BothConditions", "120", "丙", cases::LabelState::Active, {S("丙 O'Neil")}},
        SearchCase{"Cancelled", "", "", cases::LabelState::Cancelled, {S("戊")}},
        SearchCase{"All", "9", "", cases::LabelState::All, {S("戊")}},
        SearchCase{"AllStates", "", "", cases::LabelState::All,
                   {S("Alpha 甲"), S("乙"), S("丙 O'Neil"), S("丁"), S("戊")}}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

TEST_F(CustomerLabelsTest, ChosenRowsAreLeftOutAndTheSettingsPickTheTexts)
{
    const QString a = add("A1", "甲公司", "", 0,
                          {{S("place"), S("甲場所")}, {S("address"), S("公司路1號")}, {S("c_address"), S("通訊路2號")},
                           {S("u_address"), S("用電路3號")}, {S("c_contact"), S("陳聯絡")}, {S("person2"), S("林承辦")},
                           {S("tel_1"), S("02-1111")}, {S("tel_3"), S("02-3333")}});
    const QString b = add("A2", "乙公司");
    struct Case
    {
        cases::LabelSettings settings;
        cases::LabelRow row;
    } cases_[] = {
        {{1, 1, 1, false, false}, {a, S("甲公司"), S("公司路1號"), S("陳聯絡"), QString()}},
        {{2, 2, 2, true, false}, {a, S("甲場所"), S("通訊路2號"), S("林承辦"), S("02-1111")}},
        {{1, 3, 1, false, true}, {a, S("甲公司"), S("用電路3號"), S("陳聯絡"), S("02-3333")}},
    };
    for (const Case &c : cases_) {
        const auto r = cases::searchLabelCustomers(folder.path(), {S("A"), QString(), cases::LabelState::Active},
                                                   c.settings, {b});
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r->rows.size(), 1);
        EXPECT_EQ(r->rows.at(0), c.row);
        EXPECT_EQ(r->contactWidth, 20);  // c_contact and person2 are both 20 bytes wide
    }
}

TEST_F(CustomerLabelsTest, SettingsReadAsStoredWithZeroAsOneAndTelephonesExclusive)
{
    const auto fresh = cases::readLabelSettings(folder.path());
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(*fresh, (cases::LabelSettings{1, 2, 2, false, false}));
    ASSERT_TRUE(cases::storeLabelSettings(folder.path(), {2, 3, 1, false, true}).ok());
    EXPECT_EQ(*cases::readLabelSettings(folder.path()), (cases::LabelSettings{2, 3, 1, false, true}));
    db::Table &t = folder.table(S("system"));
    ASSERT_TRUE(t.goTop());
    ASSERT_TRUE(t.setValues({{S("cust_lb_f1"), 0}, {S("cust_lb_f2"), 0}, {S("cust_lb_f3"), 0},
                             {S("cust_lb_t1"), 1}, {S("cust_lb_t2"), 1}}));
    EXPECT_EQ(*cases::readLabelSettings(folder.path()), (cases::LabelSettings{1, 1, 1, true, false}));
}

struct WorkCase
{
    const char *name;
    int start;
    QList<cases::LabelRow> labels;
    QStringList titles;  // every row's title, trailing blanks removed
};

class LabelWork : public ::testing::TestWithParam<WorkCase>
{
};

TEST_P(LabelWork, EmptyRowsBeforeTheStartThenOneRowPerLabel)
{
    const WorkCase &c = GetParam();
    db::DataSession s;
    const auto work = cases::makeLabelWork(s, c.labels, c.start);
    ASSERT_TRUE(work.ok()) << work.error().toStdString();
    db::Table &t = **work;
    EXPECT_EQ(s.current(), &t);
    QStringList titles, headers;
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip()) {
        titles << cases::fieldText(t, S("title"));
        headers << cases::fieldText(t, S("header"));
    }
    EXPECT_EQ(titles, c.titles);
    const int empty = int(c.titles.size() - c.labels.size());
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(headers.at(i), i < empty ? QString() : c.labels.at(i - empty).header);
}

const cases::LabelRow kA{S("1"), S("甲"), S("地址"), S("陳先生"), S("02-1")};
const cases::LabelRow kB{S("2"), S("乙"), S("地址"), S("林小姐"), QString()};
const cases::LabelRow kC{S("3"), S("丙"), S("地址"), QString(), S("03-3")};

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelWork,
    ::testing::Values(
        WorkCase{"StartOne", 1, {kA, kB, kC}, {S("陳先生\r\n02-1"), S("林小姐"), S("\r\n03-3")}},
        WorkCase{"StartFourteen", 14, {kA, kB, kC},
                 QStringList(13, QString()) + QStringList{S("陳先生\r\n02-1"), S("林小姐"), S("\r\n03-3")}},
        WorkCase{"EmptyListAtOne", 1, {}, {}},
        WorkCase{"EmptyListAtFive", 5, {}, QStringList(4, QString())}),
    [](const ::testing::TestParamInfo<WorkCase> &info) { return std::string(info.param.name); });

TEST(LabelWorkCut, TextsAreCutToTheFieldsWithoutSplittingACharacter)
{
    db::DataSession s;
    const QString header = S("A") + QString(40, QChar(0x7532));  // 81 bytes
    const auto work = cases::makeLabelWork(s, {{S("1"), header, QString(90, QLatin1Char('x')), QString(), QString()}}, 1);
    ASSERT_TRUE(work.ok());
    ASSERT_TRUE((*work)->goTop());
    EXPECT_EQ(cases::fieldText(**work, S("header")), S("A") + QString(29, QChar(0x7532)));
    EXPECT_EQ(cases::fieldText(**work, S("address")), QString(80, QLatin1Char('x')));
}

} // namespace
