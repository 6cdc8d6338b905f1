/*
 * Previews one breaker through the editor and checks what ends up on the sheet. The fixture opens
 * a prepared case, adds a breaker to it and replaces the editor's preview runner with one that
 * loads the chosen layout, renders it and keeps the path and the document. A test writes fields
 * into the session's tables first, then calls preview and reads the two results back. The layout
 * files are also put through the designer, and the rendered document is written as a PDF and read
 * again.
 */
#include "sheets/screens/breakerblock.h"

#include "breakercase.h"
#include "editorcase.h"
#include "hubfixtures.h"

#include "common/commonfunctions.h"
#include "common/grading.h"
#include "common/images.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "common/reportchoice.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/table.h"
#include "designer/designerwindow.h"
#include "editor/judgement.h"
#include "editor/screens/edit.h"
#include "expr/expression.h"
#include "frame/globals.h"
#include "report/layout.h"
#include "report/painter.h"
#include "report/renderer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// A case with one breaker with readings, the shipped breaker layouts in the reports folder,
// and the editor's preview rendered by the engine.
class BreakerLayoutTest : public ::testing::Test
{
protected:
    // Layout expressions find their functions in the global registry, so these are registered
    // before any layout is rendered. GoogleTest calls this once for each suite built on the
    // fixture, the parameterised one included.
    static void SetUpTestSuite()
    {
        expr::Registry &r = expr::Registry::global();
        common::registerCommonFunctions(r);
        common::registerTreeFunctions(r);
        common::registerGradingFunctions(r);
        common::registerReportChoiceFunctions(r);
        common::registerImageFunctions(r);
        editor::registerJudgementFunctions(r);
    }
    void SetUp() override
    {
        const editorTest::EditorCase c = editorTest::prepareEditorCase(folder);
        // The properties are shared by the whole process; they are reset before the two folders
        // are set, so nothing from an earlier test stays in them.
        frame::resetProperties();
        frame::properties().TablesDir = folder.path();
        frame::properties().ReportsDir = reports.path();
        // The tests work on copies in a temporary folder, because the designer test saves over the
        // files it opens.
        for (const char *name : {"b1", "b1x"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/%1.layout").arg(QLatin1String(name)),
                                    reports.filePath(QStringLiteral("%1.layout").arg(QLatin1String(name)))));
        e = new editor::edit(folder.path());
        // The case file is given before show(); the editor must report itself open right after it.
        e->setProperty("dbzfile", c.dbz);
        e->show();
        ASSERT_TRUE(e->isOpened());
        id = breakerTest::addSelectedBreaker(*e, QStringLiteral("主斷路器CB1"));
        ASSERT_FALSE(id.isEmpty());
        // Stands in for the preview window. The path is kept before the load, so it can be checked
        // even when the layout fails to load, while shown is set after a successful render and
        // otherwise keeps its empty document.
        e->previewRunner = [this](const editor::PreviewRun &run) -> base::Status {
            path = run.layoutPath;
            report::Layout layout;
            QString err;
            if (!report::Layout::load(run.layoutPath, &layout, &err))
                return base::fail(err);
            // Rendering starts from the first record, wherever the data stood before.
            run.data->first();
            const report::RenderResult rendered = report::render(layout, *run.data, run.options);
            if (!rendered.ok())
                return base::fail(rendered.message);
            shown = rendered.document;
            return base::ok();
        };
    }
    // Runs even when SetUp stopped at a failed assertion; e may then still be null, which delete
    // accepts.
    void TearDown() override
    {
        delete e;
        frame::resetGlobals();
        frame::resetProperties();
    }
    db::Table &table(const char *name) { return table(QLatin1String(name)); }
    db::Table &table(const QString &name) { return *e->session().table(name); }
    // ASSERT_TRUE returns from this helper alone: a failed write is reported and the calling test
    // goes on.
    void set(const char *t, const char *field, const db::Value &v) { ASSERT_TRUE(table(t).setValue(QLatin1String(field), v)); }
    void readings()
    {
        set("T_BK", "bk_type", QStringLiteral("VCB"));
        set("T_BK", "st_v", 22800.0);
        set("T_BK2", "t_v1_r", 5.0);
        set("T_BK2", "ua_60s_r1", 3.5);
        set("T_BK2", "ua_10s_r1", 4.25);
        set("T_BK2", "r_cal", 1234.0);
        set("T_BK2", "r_result", QStringLiteral("G"));
        set("T_BK", "po_v_kv", 10.0);
        set("T_BK", "r_1_o1", 12.5);
        set("T_BK", "r_2_c1", 30.0);
        set("T_BK", "r_2_c2", 40.0);
        set("T_MAIN", "r_sys", QStringLiteral("3.2"));
        set("system", "prt_10s", 0);
        set("system", "prt_30s", 0);
        set("system", "prt_5m", 0);
        set("projects", "prt_10m_bc", 0);
    }
    // The rendered texts in page and item order, trimmed and without the blank ones, so a test can
    // compare whole entries.
    QStringList texts() const
    {
        QStringList out;
        for (const report::Page &p : shown.pages)
            for (const report::Primitive &i : p.items)
                if (!i.text.trimmed().isEmpty())
                    out << i.text.trimmed();
        return out;
    }

    DataFolder folder;
    QTemporaryDir reports;
    editor::edit *e = nullptr;
    QString id;
    QString path;
    report::Document shown;
};

// A pfFlag of 2 goes with layout b1 and 1 with b1x; the power factor heading and its 10.0 are
// expected with 2 alone.
struct VariantCase
{
    const char *name;
    int pfFlag;
    const char *layout;
    bool calc20;   // the 20 ℃ correction is on for breakers
};

class BreakerVariantTest : public BreakerLayoutTest, public ::testing::WithParamInterface<VariantCase>
{
};

TEST_P(BreakerVariantTest, PreviewPrintsTheItemOnItsLayout)
{
    // It is not passed to anything, yet it collects the messages raised while it is in scope, so
    // it has to exist before the preview runs.
    common::ScriptedPrompter sink;
    readings();
    set("projects", "pf_flag", GetParam().pfFlag);
    set("projects", "pcalc_by_s", 1);
    set("projects", "cal20_flag", GetParam().calc20 ? 2 : 0);
    set("T_MAIN", "temp", 30);
    e->preview(false);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/%1.layout").arg(QLatin1String(GetParam().layout)))) << path.toStdString();
    ASSERT_EQ(shown.pages.size(), 1);
    const QStringList t = texts();
    // Some values are printed converted: 22.80 is the 22800.0 of st_v divided by 1000, and 35.00
    // is the mean of 30.0 and 40.0. A text also counts when it is part of a longer one.
    for (const char *want : {"B1", "斷路器檢測記錄", "主斷路器CB1", "VCB", "22.80", "5.00", "1234", "G", "12.50", "35.00", "3.2", "60 秒"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(want)) || t.filter(QString::fromUtf8(want)).size() > 0) << want;
    // Hidden columns are absent: the 10 s heading and its reading.
    EXPECT_FALSE(t.contains(QStringLiteral("10 秒")));
    // The reading was entered, so its absence comes from prt_10s being 0 and not from missing
    // data.
    EXPECT_TRUE(t.filter(QStringLiteral("4.25")).isEmpty());
    // Comparing two booleans checks both directions: the heading must be there with the correction
    // on and gone with it off.
    EXPECT_EQ(t.contains(QStringLiteral("20℃校正(MΩ)")), GetParam().calc20);
    EXPECT_EQ(t.filter(QStringLiteral("介質電力因數")).isEmpty(), GetParam().pfFlag == 1);
    // Needs a whole text equal to 10.0; a longer number containing it does not count.
    EXPECT_EQ(t.contains(QStringLiteral("10.0")), GetParam().pfFlag == 2);
}

INSTANTIATE_TEST_SUITE_P(Variants, BreakerVariantTest,
                         ::testing::Values(VariantCase{"WithPowerFactor", 2, "b1", false}, VariantCase{"WithoutPowerFactor", 1, "b1x", false},
                                           VariantCase{"WithCorrection", 2, "b1", true}),
                         [](const ::testing::TestParamInfo<VariantCase> &i) { return std::string(i.param.name); });

// With pf_flag 0 the base layout is b1x, and d1rpt_no 3 gives both the file b1x-3.layout and the
// title B1－3. SetUp copied no such file, so the preview has to make it before the runner can load
// it.
TEST_F(BreakerLayoutTest, UserCopyIsMadeAndRetitled)
{
    common::ScriptedPrompter sink;
    set("projects", "pf_flag", 0);
    set("T_MAIN", "use_d1rpt", 1);
    set("T_MAIN", "d1rpt_no", 3);
    e->preview(false);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/b1x-3.layout"))) << path.toStdString();
    EXPECT_TRUE(texts().contains(QStringLiteral("B1－3")));
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

TEST_F(BreakerLayoutTest, AnItemWithoutReadingsPrintsBlank)
{
    common::ScriptedPrompter sink;
    set("projects", "pf_flag", 2);
    e->preview(false);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
    ASSERT_EQ(shown.pages.size(), 1);
    const QStringList t = texts();
    // Fields never filled in must print as blanks, not as zeros; the search also catches a longer
    // number such as 10.00.
    EXPECT_TRUE(t.filter(QStringLiteral("0.00")).isEmpty()) << t.join(u'|').toStdString();
}

// Each layout is loaded, opened and saved in the designer under the same name and loaded again;
// the two XML texts must be equal.
TEST_F(BreakerLayoutTest, DesignerOpensAndSavesEachUnchanged)
{
    for (const char *name : {"b1", "b1x"}) {
        const QString file = reports.filePath(QStringLiteral("%1.layout").arg(QLatin1String(name)));
        report::Layout before;
        QString err;
        ASSERT_TRUE(report::Layout::load(file, &before, &err)) << err.toStdString();
        EXPECT_EQ(before.titleObject() != nullptr, true) << name;
        auto *w = new designer::DesignerWindow();
        QStringList alerts;
        // The first two prompts answer with an empty string and 0, so no dialog waits for a user;
        // the third collects the alerts, which explain a failed save.
        w->setPrompts({[] { return QString(); }, [] { return 0; }, [&alerts](const QString &m) { alerts << m; }});
        const base::Status opened = w->open(file, nullptr);
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        EXPECT_TRUE(w->saveFile()) << alerts.join(u'|').toStdString();
        // The window goes before alerts leaves scope, since its prompt holds a reference to that
        // list.
        delete w;
        report::Layout after;
        ASSERT_TRUE(report::Layout::load(file, &after, &err)) << err.toStdString();
        EXPECT_EQ(after.toXml(), before.toXml()) << name;
    }
}

TEST_F(BreakerLayoutTest, PdfCarriesTheSheetText)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The text can be read back with this external tool alone, so a machine without it skips the
    // test instead of failing it.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    common::ScriptedPrompter sink;
    readings();
    set("projects", "pf_flag", 2);
    e->preview(false);
    ASSERT_EQ(shown.pages.size(), 1);
    const QString pdf = reports.filePath(QStringLiteral("b1.pdf"));
    const base::Status written = report::writePdf(shown, pdf);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    QProcess p;
    // The final dash sends the text to standard output, and the encoding option matches the
    // fromUtf8 below, which the Chinese headings need.
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A timeout of -1 waits without limit; the result is false when the process could not start.
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *want : {"斷路器檢測記錄", "主斷路器CB1", "22.80", "12.50", "介質電力因數"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want;
}

} // namespace
