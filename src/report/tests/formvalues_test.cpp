#include "report/formvalues.h"
#include "report/renderer.h"
#include "testlayouts.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <gtest/gtest.h>

namespace report {
namespace {

using namespace report::test;

QString u(const char *s) { return QString::fromUtf8(s); }

struct PathCase
{
    const char *name;
    const char *alias;
    const char *field;
    const char *path;   // nullptr: not frm's
};

class FormPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(FormPath, NamesTheControl)
{
    const PathCase &c = GetParam();
    const std::optional<QString> path = formPath(QString::fromLatin1(c.alias), QString::fromLatin1(c.field));
    if (!c.path) {
        EXPECT_FALSE(path.has_value());
        return;
    }
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, QString::fromLatin1(c.path));
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, FormPath,
    ::testing::Values(PathCase{"Plain", "frm", "year", "year"}, PathCase{"UpperCase", "FRM", "Year", "Year"},
                      PathCase{"Nested", "frm.Page2", "type_take", "Page2.type_take"},
                      PathCase{"ValueDropped", "frm.year", "value", "year"},
                      PathCase{"PlainValueIsAControl", "frm", "value", "value"},
                      PathCase{"OtherAlias", "customer", "year", nullptr},
                      PathCase{"AliasStartingLikeFrm", "frmx", "year", nullptr},
                      PathCase{"NoAlias", "", "frm", nullptr}),
    [](const ::testing::TestParamInfo<PathCase> &i) { return std::string(i.param.name); });

// A screen with fixed control values.
class FakeForm final : public QObject, public FormValues
{
public:
    QHash<QString, db::Value> values;
    std::optional<db::Value> formValue(const QString &path) const override
    {
        const auto it = values.constFind(path.toLower());
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    }
};

Layout frmLayout()
{
    Layout l = a4();
    l.bands.append(band(BandType::Title, 40,
                        {field(u("\"年 \" + alltrim(str(frm.year))"), 0, 0),
                         field(u("dtoc(frm.date1)"), 0, 6),
                         field(u("frm.page2.unit_tpc"), 0, 12),
                         field(u("iif(frm.opt = 2, \"未檢送\", \"已檢送\")"), 0, 18),
                         field(u("frm.missing"), 0, 24)}));
    return l;
}

TEST(FormValuesInLayouts, ExpressionsReadTheScreensControlsByName)
{
    FakeForm form;
    form.values = {{QStringLiteral("year"), db::Value(115)},
                   {QStringLiteral("date1"), db::Value(QDate(2026, 3, 1))},
                   {QStringLiteral("page2.unit_tpc"), db::Value(u("台北市區營業處"))},
                   {QStringLiteral("opt"), db::Value(2)}};
    MemoryDataSource none(QStringLiteral("PrintWork"), {QStringLiteral("x")});
    RenderOptions o;
    o.frm = &form;
    const RenderResult r = render(frmLayout(), none, o);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_EQ(r.document.pages.size(), 1);
    const QStringList t = texts(r.document.pages[0]);
    EXPECT_TRUE(t.contains(u("年 115"))) << t.join(u("|")).toStdString();
    EXPECT_TRUE(t.contains(u("台北市區營業處")));
    EXPECT_TRUE(t.contains(u("未檢送")));
    EXPECT_FALSE(t.filter(QStringLiteral("03")).isEmpty());
    // The control the screen lacks prints empty and is reported.
    EXPECT_EQ(r.warnings.filter(QStringLiteral("missing"), Qt::CaseInsensitive).size(), 1);
}

TEST(FormValuesInLayouts, WithoutAScreenFrmPrintsEmptyAndFieldsStayReachable)
{
    Layout l = a4();
    l.bands.append(band(BandType::Detail, 6, {field(QStringLiteral("frm.year"), 0, 0), field(QStringLiteral("x"), 50, 0)}));
    MemoryDataSource data(QStringLiteral("PrintWork"), {QStringLiteral("x")});
    data.append({u("甲")});
    QObject plain;   // a printing screen that offers no controls
    RenderOptions o;
    o.frm = &plain;
    const RenderResult r = render(l, data, o);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    QStringList printed = texts(r.document.pages[0]);
    printed.removeAll(QString());
    EXPECT_EQ(printed, QStringList({u("甲")}));
    EXPECT_EQ(r.warnings.size(), 1);
}

} // namespace
} // namespace report
