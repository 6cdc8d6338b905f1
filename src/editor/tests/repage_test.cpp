#include "editor/repage.h"

#include "cases/casecursors.h"
#include "db/session.h"
#include "db/table.h"

#include <gtest/gtest.h>

namespace {

const QString kRoot = QStringLiteral("_000000000");

struct Node
{
    const char *id;
    const char *parent;
    int order;
};

struct Item
{
    const char *eq;
    const char *node;
    int order;
    int type;
    int rows = 0;           // detail rows counted by the type (oil, low voltage, earth)
    bool longText = false;  // earth rows with an equipment text above 40 bytes
    int ownPages = 0;       // the entered page count of other tests
};

struct Case
{
    const char *name;
    int resultRows;
    QList<Node> nodes;
    QList<Item> items;
    QStringList expected;   // "eq page/pages/ordinal" in the items' order given
    int sheetPages;
    int total;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

QString id10(const char *id)
{
    return QString::fromLatin1(id).leftJustified(10, u'_');
}

class RepageTest : public ::testing::TestWithParam<Case>
{
protected:
    db::DataSession s;

    void SetUp() override
    {
        s.settings().deletedHidden = true;
        QString err;
        ASSERT_TRUE(cases::newcursor(s, cases::CursorWidths{2, 2}, &err) && cases::relateDetails(s, &err))
            << err.toStdString();
        QList<db::FieldDef> fields;
        for (const char *f : {"PAGES", "PAGES_PPS"}) {
            db::FieldDef d;
            d.name = QLatin1String(f);
            d.type = 'N';
            d.width = 4;
            fields.append(d);
        }
        db::Table *projects = s.createCursor(QStringLiteral("projects"), db::Structure(fields), {}, &err);
        ASSERT_NE(projects, nullptr) << err.toStdString();
        ASSERT_TRUE(projects->appendValues({{QStringLiteral("pages"), 99}, {QStringLiteral("pages_pps"), 99}}));
    }

    db::Table &t(const char *name) { return *s.table(QLatin1String(name)); }

    void build(const Case &c)
    {
        ASSERT_TRUE(t("ONELINE").appendValues({{QStringLiteral("id"), kRoot}, {QStringLiteral("name"), QStringLiteral("TPC")}}));
        for (const Node &n : c.nodes)
            ASSERT_TRUE(t("ONELINE").appendValues({{QStringLiteral("id"), id10(n.id)},
                                                   {QStringLiteral("id_priv"), QString::fromLatin1(n.parent) == QLatin1String("root") ? kRoot : id10(n.parent)},
                                                   {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), n.order}}));
        for (int i = 0; i < c.resultRows; ++i)
            ASSERT_TRUE(t("RESULT").appendBlank());
        for (const Item &it : c.items) {
            const QString node = QString::fromLatin1(it.node) == QLatin1String("root") ? kRoot : id10(it.node);
            ASSERT_TRUE(t("T_MAIN").appendValues({{QStringLiteral("eq_id"), id10(it.eq)}, {QStringLiteral("id"), node},
                                                  {QStringLiteral("ckt_no"), it.order}, {QStringLiteral("t_type"), it.type},
                                                  {QStringLiteral("pages"), it.ownPages}, {QStringLiteral("page"), -7},
                                                  {QStringLiteral("page_ct"), -7}}));
            const char *detail = it.type == 12 ? "T_OIL" : it.type == 14 ? "T_RX" : it.type == 18 ? "T_GND" : nullptr;
            if (!detail)
                continue;
            for (int r = 0; r < it.rows; ++r) {
                QList<std::pair<QString, db::Value>> v{{QStringLiteral("eq_id"), id10(it.eq)}};
                if (it.type == 18)
                    v.append({QStringLiteral("eqs"), it.longText ? QString(21, QChar(0x96FB)) : QString(20, QChar(0x96FB))});
                ASSERT_TRUE(t(detail).appendValues(v)) << t(detail).lastError().toStdString();
            }
        }
    }

    QString numbersOf(const char *eq)
    {
        db::Table &m = t("T_MAIN");
        for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
            if (m.value(QStringLiteral("eq_id")).toString().trimmed() == id10(eq))
                return QStringLiteral("%1 %2/%3/%4")
                    .arg(QLatin1String(eq))
                    .arg(int(m.value(QStringLiteral("page")).toDouble()))
                    .arg(int(m.value(QStringLiteral("pages")).toDouble()))
                    .arg(int(m.value(QStringLiteral("page_ct")).toDouble()));
        return QStringLiteral("missing ") + QLatin1String(eq);
    }
};

TEST_P(RepageTest, NumbersEveryItemInTreeOrder)
{
    const Case &c = GetParam();
    build(c);
    // The caller's positions come back.
    db::Table &main = t("T_MAIN");
    ASSERT_TRUE(main.goTo(main.recordCount()));
    const int before = main.recno();
    s.select(QStringLiteral("RESULT"));

    ASSERT_TRUE(editor::repageCase(s, kRoot).ok());

    EXPECT_EQ(main.recno(), before);
    EXPECT_EQ(s.current(), s.table(QStringLiteral("RESULT")));
    QStringList got;
    for (const Item &it : c.items)
        got << numbersOf(it.eq);
    EXPECT_EQ(got, c.expected);
    db::Table &p = t("projects");
    EXPECT_EQ(int(p.value(QStringLiteral("pages_pps")).toDouble()), c.sheetPages);
    EXPECT_EQ(int(p.value(QStringLiteral("pages")).toDouble()), c.total);
}

const Case kCases[] = {
    {"ResultSheetThenThreeBreakers", 20, {{"P1", "root", 1}},
     {{"A", "P1", 1, 1}, {"B", "P1", 2, 1}, {"C", "P1", 3, 1}},
     {"A 3/1/2", "B 4/1/3", "C 5/1/4"}, 2, 5},
    {"NoResultRowsStartOnPageOne", 0, {{"P1", "root", 1}},
     {{"A", "P1", 1, 1}, {"B", "P1", 2, 7}},
     {"A 1/1/1", "B 2/1/2"}, 0, 2},
    {"OilOverOnePage", 0, {{"P1", "root", 1}},
     {{"A", "P1", 1, 12, 31}, {"B", "P1", 2, 1}},
     {"A 1/2/1", "B 3/1/2"}, 0, 3},
    {"OilWithoutRowsTakesNoPage", 18, {{"P1", "root", 1}},
     {{"A", "P1", 1, 1}, {"B", "P1", 2, 12, 0}, {"C", "P1", 3, 1}},
     {"A 2/1/2", "B 3/0/2", "C 3/1/3"}, 1, 3},
    {"LowVoltageThirteenRowsAPage", 0, {{"P1", "root", 1}},
     {{"A", "P1", 1, 14, 13}, {"B", "P1", 2, 14, 14}},
     {"A 1/1/1", "B 2/2/2"}, 0, 3},
    {"EarthLongTextsCountTwice", 0, {{"P1", "root", 1}},
     {{"A", "P1", 1, 18, 16, true}, {"B", "P1", 2, 18, 16, false}},
     {"A 1/2/1", "B 3/1/2"}, 0, 3},
    {"OtherTestsTakeTheirOwnCount", 0, {{"P1", "root", 1}},
     {{"A", "P1", 1, 24, 0, false, 3}, {"B", "P1", 2, 24, 0, false, 0}, {"C", "P1", 3, 1}},
     {"A 1/3/1", "B 4/0/1", "C 4/1/2"}, 0, 4},
    {"NodeItemsBeforeDescendantsAndSubtreeBeforeSibling", 0,
     {{"P2", "root", 2}, {"P1", "root", 1}, {"C1", "P1", 1}, {"G1", "C1", 1}},
     {{"D", "P2", 1, 1}, {"G", "G1", 1, 1}, {"C", "C1", 1, 1}, {"B", "P1", 2, 1}, {"A", "P1", 1, 1}},
     {"D 5/1/5", "G 4/1/4", "C 3/1/3", "B 2/1/2", "A 1/1/1"}, 0, 5},
    {"RootItemsAndTypeZeroKeepTheirNumbers", 0, {{"P1", "root", 1}},
     {{"R", "root", 1, 1}, {"Z", "P1", 1, 0}, {"A", "P1", 2, 1}},
     {"R -7/0/-7", "Z -7/0/-7", "A 1/1/1"}, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, RepageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

struct CountCase
{
    const char *name;
    int rows;
    int perPage;
    int pages;
};

TEST(RepageCounts, PagesAreCeilings)
{
    const CountCase cases[] = {{"none", 0, 30, 0}, {"one", 1, 30, 1}, {"full", 30, 30, 1}, {"over", 31, 30, 2},
                               {"resultSheet", 37, 18, 3}};
    for (const CountCase &c : cases)
        EXPECT_EQ(editor::pagesFor(c.rows, c.perPage), c.pages) << c.name;
}

TEST(RepageCounts, EarthWeightByBig5BytesWithoutTrailingBlanks)
{
    EXPECT_EQ(editor::earthRowWeight(QString(40, u'x')), 1);
    EXPECT_EQ(editor::earthRowWeight(QString(41, u'x')), 2);
    EXPECT_EQ(editor::earthRowWeight(QString(20, QChar(0x96FB)) + QStringLiteral("      ")), 1);
    EXPECT_EQ(editor::earthRowWeight(QString(20, QChar(0x96FB)) + u'x'), 2);
}

} // namespace
