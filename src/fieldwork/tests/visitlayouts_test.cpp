/*
 * Takes the shipped sheet layouts through the whole printing chain and checks what lands on page
 * 1. renderSheet turns a fixed set of items into pages, the pages into the PrintWork table, and
 * renders that table with a layout read from the source tree. The variables helper supplies the
 * values the sheets read as globals, and picture makes real PNG files for the picture paths. Both
 * tests run once for each of the four kind letters.
 */
#include "fieldwork/visitsheets.h"

#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"
#include "report/layout.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fieldwork {
namespace {

struct Rendered
{
    QStringList texts;   // page 1, in painting order
    int images = 0;      // pictures placed on page 1
    // Counts the whole document, while the two members above cover page 1 only.
    int pages = 0;
};

// Renders the shipped sheet layout of a kind over a page record built here, with the
// sheet variables as program-wide values.
Rendered renderSheet(const QString &letter, const QHash<QString, db::Value> &variables)
{
    Rendered out;
    report::Layout layout;
    QString err;
    const QString path = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + sheetLayoutName(letter) + QStringLiteral(".layout");
    // EXPECT rather than ASSERT, because the fatal macros only compile in functions that return
    // void; a failed load is reported and the run goes on.
    EXPECT_TRUE(report::Layout::load(path, &layout, &err)) << err.toStdString();
    db::DataSession s;
    // Station 01 holds the results 0, 1, 2 and 3 and a note line. The row of station 02 has to
    // start a second page, so its grade does not show up in the page 1 texts.
    const QList<SheetItem> rows{{QStringLiteral("01"), QStringLiteral("一"), QStringLiteral("高壓設備"), QString(), 0},
                                {QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("外觀檢查"), QString(), 1},
                                {QStringLiteral("01"), QStringLiteral("2"), QStringLiteral("接地"), QString(), 2},
                                {QStringLiteral("01"), QStringLiteral("3"), QStringLiteral("避雷器"), QString(), 3},
                                {QStringLiteral("01"), QStringLiteral("*1"), QStringLiteral("備註"), QStringLiteral("下次更換"), 0},
                                {QStringLiteral("02"), QStringLiteral("1"), QStringLiteral("二站外觀"), QString(), 0}};
    // Only station 01 has a section in the suggestion text, which is the one page 1 must show.
    const QList<SheetPage> pages = buildSheetPages(rows, kDefaultSheetRows, QStringLiteral("<S01>加強清潔</S01>"));
    base::Result<db::Table *> work = buildPrintWork(s, QStringLiteral("V1"), pages, kDefaultSheetRows);
    EXPECT_TRUE(work.ok());
    // The data source finds the table by name in the session, so buildPrintWork has to run first
    // on the same session.
    report::TableDataSource data(s, QStringLiteral("PrintWork"));
    report::Globals globals;
    for (auto it = variables.begin(); it != variables.end(); ++it)
        globals.set(it.key(), it.value());
    report::RenderOptions options;
    // options keeps a pointer, so globals must live until render has returned.
    options.globals = &globals;
    const report::RenderResult r = report::render(layout, data, options);
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('\n')).toStdString();
    out.pages = r.pageCount;
    // first() needs at least one page; an empty document returns here with its page count but no
    // texts or pictures.
    if (r.document.pages.isEmpty())
        return out;
    for (const report::Primitive &p : r.document.pages.first().items) {
        if (p.kind == report::Primitive::Kind::Text && !p.text.isEmpty())
            out.texts.append(p.text);
        if (p.kind == report::Primitive::Kind::Image)
            ++out.images;
    }
    return out;
}

// Writes a small PNG into dir and returns its path. The file is deleted with dir, so dir has to
// outlive the rendering.
QString picture(const QTemporaryDir &dir, const char *name)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QLatin1String(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// The picture paths are empty by default; a test that wants pictures inserts its own path under
// the same key, which replaces the empty one.
QHash<QString, db::Value> variables(const QString &letter)
{
    return {{QStringLiteral("date"), QDate(2024, 5, 10)},
            {QStringLiteral("caption"), kindCaption(letter)},
            {QStringLiteral("type"), letter},
            {QStringLiteral("cust_no"), QStringLiteral("N001")},
            {QStringLiteral("place"), QStringLiteral("甲工廠")},
            {QStringLiteral("c_kw"), 300.0},
            {QStringLiteral("emps"), QStringLiteral("王一、李二")},
            {QStringLiteral("sign_img"), QString()},
            {QStringLiteral("logo"), QString()},
            {QStringLiteral("logo_co_s"), QString()},
            {QStringLiteral("logo_am_s"), QString()},
            {QStringLiteral("logo_mw_s"), QString()}};
}

class SheetLayouts : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SheetLayouts, CellsWordsAndSuggestion)
{
    const QString letter = QString::fromLatin1(GetParam());
    const Rendered r = renderSheet(letter, variables(letter));
    EXPECT_EQ(r.pages, 2);   // a page per station
    EXPECT_TRUE(r.texts.contains(kindCaption(letter) + QStringLiteral("巡檢單")));
    // The date prints in the Minguo calendar: 2024 - 1911 = 113.
    EXPECT_TRUE(r.texts.contains(QStringLiteral("巡檢日期：113/05/10")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("站別：01")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("N001")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("300.0")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("王一、李二")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("一")));
    // contains compares whole texts, so leading wide spaces would make this fail.
    EXPECT_TRUE(r.texts.contains(QStringLiteral("高壓設備"))) << r.texts.join(QLatin1Char('|')).toStdString();       // a heading, not indented
    EXPECT_TRUE(r.texts.contains(QStringLiteral("　　外觀檢查")));   // a sub-item, indented
    EXPECT_TRUE(r.texts.contains(QStringLiteral("　　備註 下次更換")));
    // Each grade word appears once: the heading has result 0, 外觀檢查 1 and 接地 2. The note is stored
    // with 0 too, so grading it would raise this count to 2.
    EXPECT_EQ(r.texts.count(QStringLiteral("良")), 1);
    EXPECT_EQ(r.texts.count(QStringLiteral("劣化")), 1);
    EXPECT_EQ(r.texts.count(QStringLiteral("不良")), 1);
    EXPECT_FALSE(r.texts.contains(QStringLiteral("{|}")));
    // The section's text arrives without its <S01> tags.
    EXPECT_TRUE(r.texts.contains(QStringLiteral("加強清潔")));
    EXPECT_EQ(r.images, 0);   // no picture path: no stamp, no signature
}

TEST_P(SheetLayouts, StampsAndSignatureOnlyWithPaths)
{
    const QString letter = QString::fromLatin1(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QHash<QString, db::Value> v = variables(letter);
    v.insert(QStringLiteral("sign_img"), picture(dir, "V1.png"));
    v.insert(QStringLiteral("logo_am_s"), picture(dir, "am.png"));
    // The signature and one stamp; the other three picture paths are still empty.
    EXPECT_EQ(renderSheet(letter, v).images, 2);
    v.insert(QStringLiteral("logo"), picture(dir, "logo.png"));
    v.insert(QStringLiteral("logo_co_s"), picture(dir, "co.png"));
    v.insert(QStringLiteral("logo_mw_s"), picture(dir, "mw.png"));
    // v still holds the first two pictures, so three more make five.
    EXPECT_EQ(renderSheet(letter, v).images, 5);
}

// The letter itself becomes the test's suffix, so a failing kind can be read from the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, SheetLayouts, ::testing::Values("A", "H", "L", "E"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
} // namespace fieldwork
