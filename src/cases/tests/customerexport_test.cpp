#include "cases/customerexport.h"

#include "hubfixtures.h"
#include "platform/tests/tools.h"

#include "common/lookups.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Every sheet cell as [ctype, value]; dates as [y, m, d].
const char *const kReadBack = R"PY(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
rows = []
for r in range(s.nrows):
    row = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        v = list(xlrd.xldate_as_tuple(cell.value, b.datemode)[:3]) if cell.ctype == xlrd.XL_CELL_DATE else cell.value
        row.append([cell.ctype, v])
    rows.append(row)
print(json.dumps(rows))
)PY";

constexpr int kText = 1, kNumber = 2, kDate = 3, kEmpty = 0;

cases::ExportTicks ticksOf(const std::vector<int> &boxes)
{
    cases::ExportTicks t{};
    for (int b : boxes)
        t[size_t(b - 1)] = true;
    return t;
}

class CustomerExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        python = platform::testing::pythonWith(QStringLiteral("xlrd"));
        if (python.isEmpty())
            GTEST_SKIP() << "python3-xlrd is not installed";
    }
    QString addCustomer(const char *no, const hubTest::Row &more)
    {
        const QString id = common::newId();
        hubTest::Row row{{S("cust_id"), id}, {S("cust_no"), S(no)}};
        row += more;
        folder.add(S("customer"), row);
        return id;
    }
    void addStaff(const QString &custId, const char *empId, const char *name, const char *type = "C")
    {
        if (!staff.contains(S(empId))) {
            folder.add(S("employee"), {{S("emp_id"), S(empId)}, {S("emp_name"), S(name)}});
            staff << S(empId);
        }
        folder.add(S("quo_emps"), {{S("quo_id"), custId}, {S("emp_id"), S(empId)}, {S("type"), S(type)}});
    }
    QJsonArray exportAndRead(const QStringList &ids, const cases::ExportTicks &ticks)
    {
        const QString path = folder.outside() + S("客戶資料檔.xls");
        const base::Status s = cases::exportCustomers(folder.path(), ids, ticks, path);
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
        const auto out = platform::testing::runTool(python, {S("-c"), S(kReadBack), path});
        EXPECT_TRUE(out.has_value());
        return out ? QJsonDocument::fromJson(*out).array() : QJsonArray();
    }
    static QJsonArray cell(int type, const QJsonValue &v) { return QJsonArray{type, v}; }
    hubTest::DataFolder folder;
    QString python;
    QStringList staff;
};

// The sheet for a table of tick choices: the heading row, then each row's cells with their types.
struct TickCase
{
    const char *name;
    std::vector<int> boxes;
    QStringList headings;
    QList<QJsonArray> firstRow; // the cells of the customer "A1"
};

TEST_F(CustomerExportTest, ColumnsFollowTheTicksInBoxOrderWithTheirTypes)
{
    const QString a1 = addCustomer("A1", {{S("customer"), S("甲公司   ")},
                                          {S("c_alias"), S("甲")},
                                          {S("sign_date"), QDate(2024, 3, 5)},
                                          {S("pf"), 95.5},
                                          {S("c_pwr"), 10.5}, {S("c_hot"), 2.0}, {S("c_ltg"), 1.25}, {S("c_eq_kw"), 0.25},
                                          {S("remark"), S("第一行\r\n第二行\r\n")}});
    addStaff(a1, "E000000001", "王大明");
    addStaff(a1, "E000000002", "李小華");
    addStaff(a1, "E000000003", "不是業務", "P");
    const TickCase cases_[] = {
        {"SalesAndRemarkOnly", {38, 22}, {S("業務"), S("備註")},
         {cell(kText, S("王大明、李小華")), cell(kText, S("第一行 第二行 "))}},
        {"NumberNameDate", {1, 3, 25}, {S("客戶編號"), S("客戶名稱"), S("核准日期")},
         {cell(kText, S("A1")), cell(kText, S("甲公司")), cell(kDate, QJsonArray{2024, 3, 5})}},
        {"NumbersAndTheSum", {31, 33, 37}, {S("功率因數"), S("動力"), S("裝置容量")},
         {cell(kNumber, 95.5), cell(kNumber, 10.5), cell(kNumber, 14.0)}},
        {"EmptyTextIsAnEmptyCell", {2, 4}, {S("客戶簡稱"), S("公司地址")},
         {cell(kText, S("甲")), cell(kEmpty, S(""))}},
    };
    for (const TickCase &c : cases_) {
        SCOPED_TRACE(c.name);
        const QJsonArray rows = exportAndRead({a1}, ticksOf(c.boxes));
        ASSERT_EQ(rows.size(), 2);
        QStringList headings;
        for (const QJsonValue &h : rows.at(0).toArray()) {
            EXPECT_EQ(h.toArray().at(0).toInt(), kText);
            headings << h.toArray().at(1).toString();
        }
        EXPECT_EQ(headings, c.headings);
        const QJsonArray first = rows.at(1).toArray();
        ASSERT_EQ(first.size(), c.firstRow.size());
        for (int i = 0; i < first.size(); ++i)
            EXPECT_EQ(first.at(i).toArray(), c.firstRow.at(i)) << "column " << i;
    }
}

TEST_F(CustomerExportTest, ExportsExactlyTheListedCustomersOrderedByNumber)
{
    const QString c = addCustomer("C3", {{S("customer"), S("丙")}});
    addCustomer("B2", {{S("customer"), S("乙 (not listed)")}});
    const QString a = addCustomer("A10", {{S("customer"), S("甲")}});
    const QString d = addCustomer("A09", {{S("customer"), S("丁")}});
    const QJsonArray rows = exportAndRead({c, a, d}, ticksOf({3}));
    QStringList names;
    for (int r = 1; r < rows.size(); ++r)
        names << rows.at(r).toArray().at(0).toArray().at(1).toString();
    EXPECT_EQ(names, (QStringList{S("丁"), S("甲"), S("丙")}));
}

TEST_F(CustomerExportTest, ComputedColumnsAreCutAndAnEmptyStaffGivesAnEmptyCell)
{
    const QString longOne = addCustomer("A1", {{S("remark"), QString(300, QLatin1Char('x'))}});
    const QString wide = addCustomer("A2", {{S("remark"), QString(200, QChar(0x4E00))}});
    const QString none = addCustomer("A3", {});
    for (int i = 0; i < 12; ++i)
        addStaff(longOne, QStringLiteral("E%1").arg(i, 9, 10, QLatin1Char('0')).toLatin1().constData(), "王大明");
    const QJsonArray rows = exportAndRead({longOne, wide, none}, ticksOf({1, 22, 38}));
    ASSERT_EQ(rows.size(), 4);
    const auto at = [&](int r, int c) { return rows.at(r).toArray().at(c).toArray(); };
    const QString staffCell = at(1, 1).at(1).toString();
    EXPECT_EQ(staffCell.size(), 40);
    EXPECT_TRUE(staffCell.startsWith(S("王大明、王大明")));
    EXPECT_EQ(at(1, 2).at(1).toString(), QString(250, QLatin1Char('x')));
    // 200 two-byte characters are 400 bytes: the cell holds the whole characters of 255 bytes.
    EXPECT_EQ(at(2, 2).at(1).toString(), QString(127, QChar(0x4E00)));
    EXPECT_EQ(at(3, 1).at(0).toInt(), kEmpty);
}

TEST_F(CustomerExportTest, SalesColumnIsWhatGetStaffNamesGivesEachCustomer)
{
    const QString a = addCustomer("A1", {});
    const QString b = addCustomer("A2", {});
    addStaff(a, "E000000001", "王大明");
    addStaff(b, "E000000002", "李小華");
    addStaff(a, "E000000002", "李小華");
    addStaff(a, "E000000003", "承辦", "P");
    folder.add(S("quo_emps"), {{S("quo_id"), a}, {S("emp_id"), S("E000000099")}, {S("type"), S("C")}});
    addStaff(b, "E000000001", "王大明");
    const QJsonArray rows = exportAndRead({a, b}, ticksOf({22}));
    ASSERT_EQ(rows.size(), 3);
    db::DataSession s;
    ASSERT_NE(cases::openDataTable(s, folder.path(), S("quo_emps")), nullptr);
    ASSERT_NE(cases::openDataTable(s, folder.path(), S("employee")), nullptr);
    for (const auto &[row, id] : {std::pair{1, a}, std::pair{2, b}})
        EXPECT_EQ(rows.at(row).toArray().at(0).toArray().at(1).toString(), common::GetStaffNames(s, id, S("C")));
    EXPECT_EQ(rows.at(1).toArray().at(0).toArray().at(1).toString(), S("王大明、李小華"));
    EXPECT_EQ(rows.at(2).toArray().at(0).toArray().at(1).toString(), S("李小華、王大明"));
}

TEST_F(CustomerExportTest, RefusesNoTicksAndAListLongerThanASheetWritingNothing)
{
    const QString path = folder.outside() + S("out.xls");
    const QString a = addCustomer("A1", {});
    base::Status s = cases::exportCustomers(folder.path(), {a}, ticksOf({}), path);
    EXPECT_EQ(s.error(), S("請先選取要轉出的欄位!"));
    EXPECT_FALSE(QFile::exists(path));

    db::Table &t = folder.table(S("customer"));
    QStringList ids{a};
    for (int i = 0; i < cases::kMaxExportRows; ++i) {
        const QString id = QStringLiteral("X%1").arg(i, 9, 10, QLatin1Char('0'));
        ASSERT_TRUE(t.appendValues({{S("cust_id"), id}, {S("cust_no"), QString::number(i)}}));
        ids << id;
    }
    s = cases::exportCustomers(folder.path(), ids, ticksOf({1}), path);
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.error().contains(S("超過"))) << s.error().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    ids.removeLast();
    EXPECT_TRUE(cases::exportCustomers(folder.path(), ids, ticksOf({1}), path).ok());
    EXPECT_TRUE(QFile::exists(path));
}

struct ChoiceCase
{
    const char *name;
    QString stored;
    std::vector<int> ticked;
};

class ExportChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ExportChoice, TicksReadFromTheTextAndWrittenBackWhole)
{
    const ChoiceCase &c = GetParam();
    const cases::ExportTicks ticks = cases::ticksFromChoice(c.stored);
    EXPECT_EQ(ticks, ticksOf(c.ticked));
    const QString back = cases::choiceFromTicks(ticks);
    EXPECT_EQ(back.size(), 38);
    for (int i = 0; i < 38; ++i)
        EXPECT_EQ(back.at(i), ticks[size_t(i)] ? QLatin1Char('1') : QLatin1Char('0'));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ExportChoice,
    ::testing::Values(ChoiceCase{"Blank", QString(38, QLatin1Char(' ')), {}},
                      ChoiceCase{"Empty", QString(), {}},
                      ChoiceCase{"SalesAndRemark", QString(21, QLatin1Char('0')) + S("1") + QString(15, QLatin1Char('0')) + S("1"), {22, 38}},
                      ChoiceCase{"ShortTextLeavesTheRestUnticked", S("1101"), {1, 2, 4}},
                      ChoiceCase{"OtherCharactersUntick", S("1x1 Y1"), {1, 3, 6}}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

TEST(ExportChoiceStore, WrittenToTheSettingsRowAndReadBack)
{
    hubTest::DataFolder folder;
    QString err;
    ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table("system"), folder.path(), &err))
        << err.toStdString();
    const auto before = cases::readExportChoice(folder.path());
    ASSERT_TRUE(before.ok()) << before.error().toStdString();
    EXPECT_EQ(before->trimmed(), QString());
    const QString choice = cases::choiceFromTicks(ticksOf({1, 22, 38}));
    ASSERT_TRUE(cases::storeExportChoice(folder.path(), choice).ok());
    const auto after = cases::readExportChoice(folder.path());
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(*after, choice);
}

} // namespace
