#include "cases/screens/datamgrs.h"

#include "hubfixtures.h"

#include "cases/casefile.h"
#include "cases/records.h"
#include "common/commonfunctions.h"
#include "common/prompt.h"
#include "frame/globals.h"
#include "report/layout.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace cases;

QStringList texts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text)
                out.append(q.text);
    return out;
}

QStringList column(const QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

void select(QTreeWidget *list, const QList<int> &rows)
{
    list->clearSelection();
    for (int i : rows)
        list->topLevelItem(i)->setSelected(true);
}

QList<int> selected(const QTreeWidget *list)
{
    QList<int> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            out << i;
    return out;
}

class DataManagers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        common::registerCommonFunctions(expr::Registry::global());
        frame::properties().TempDir = data.temp();
        frame::properties().ReportsDir = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
        folders.tablesDir = data.path();
        folders.tempDir = data.temp();
        backup = data.outside();
        c1 = data.addCustomer(QStringLiteral("C002"), QStringLiteral("甲公司"));
        c2 = data.addCustomer(QStringLiteral("C001"), QStringLiteral("乙公司"));
    }
    QString addCase(const QString &cust, const QString &no, const QDate &date, bool withFile)
    {
        const QString id = common::newId();
        data.add(QStringLiteral("projects"), {{"prj_id", db::Value(id)}, {"cust_id", db::Value(cust)},
                                              {"prj_no", db::Value(no)}, {"b_date", db::Value(date)}});
        if (withFile) {
            EXPECT_TRUE(updatedbzcp(data.path() + cust + id + ".dbz", folders).ok());
        }
        return id;
    }
    hubTest::DataFolder data;
    CaseFileFolders folders;
    QString backup, c1, c2;
};

TEST_F(DataManagers, TestDataListBacksUpRestoresDeletesAndPrints)
{
    addCase(c1, "114003", QDate(2025, 3, 1), true);
    addCase(c2, "114001", QDate(2025, 1, 1), false);
    addCase(c2, "114002", QDate(2025, 2, 1), true);
    addCase(c1, "113001", QDate(2024, 2, 1), true);
    tdata_mgr screen(data.path());
    screen.memoryPath = data.dir.filePath("bkup_dir.ini");
    screen.yearBox()->setValue(100);
    EXPECT_EQ(screen.list()->topLevelItemCount(), 0);
    EXPECT_FALSE(screen.backupButton()->isEnabled());
    EXPECT_FALSE(screen.selectAllButton()->isEnabled());
    EXPECT_TRUE(screen.restoreButton()->isEnabled());
    EXPECT_TRUE(screen.restoreButton()->isDefault());
    screen.yearBox()->setValue(114);
    EXPECT_EQ(column(screen.list(), 0), QStringList({"114001", "114002", "114003"}));
    EXPECT_EQ(column(screen.list(), 1), QStringList({"C001", "C001", "C002"}));
    EXPECT_EQ(column(screen.list(), 4), QStringList({"114/01/01", "114/02/01", "114/03/01"}));
    EXPECT_TRUE(screen.backupButton()->isEnabled());

    // Backup: the rows whose files were missing stay selected.
    QTest::mouseClick(screen.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(selected(screen.list()), QList<int>({0, 1, 2}));
    {
        common::ScriptedPrompter prompts;
        prompts.addChoice({backup});
        QTest::mouseClick(screen.backupButton(), Qt::LeftButton);
        EXPECT_EQ(prompts.texts(), QStringList({"2個檔案 備份完成!\r1個檔案 沒有測試資料或檔案遺失!"}));
        ASSERT_EQ(prompts.choices().size(), 1);
        EXPECT_EQ(prompts.choices().at(0).caption, QStringLiteral("備份到哪個目錄"));
    }
    EXPECT_EQ(selected(screen.list()), QList<int>({0}));
    EXPECT_EQ(hubTest::readFile(screen.memoryPath), backup.toUtf8());
    {
        // The remembered folder is where the next choice starts.
        common::ScriptedPrompter prompts;
        prompts.addChoice({});
        QTest::mouseClick(screen.restoreButton(), Qt::LeftButton);
        ASSERT_EQ(prompts.choices().size(), 1);
        EXPECT_EQ(prompts.choices().at(0).start, backup);
        EXPECT_EQ(prompts.choices().at(0).filter, QStringLiteral("QX 檢測專案資料檔 (*.dbz)"));
        EXPECT_TRUE(prompts.texts().isEmpty());
    }

    // Print: every row, by customer number and case number, under the year.
    QStringList previewed;
    QString title;
    screen.printDialogOpener = [&](common::PrintOpener &opener, const QString &t) {
        title = t;
        opener.report_x(QString::fromLatin1(common::kPreviewWord));
        EXPECT_TRUE(screen.lastPrintStatus().ok()) << screen.lastPrintStatus().error().toStdString();
        ASSERT_NE(screen.printCommands(), nullptr);
        EXPECT_EQ(screen.printCommands()->job().pdfFileName, QStringLiteral("案件檔案資料.PDF"));
        previewed = texts(screen.printCommands()->previewed());
    };
    screen.Report();
    EXPECT_EQ(title, QStringLiteral("案件檔案清單"));
    EXPECT_TRUE(previewed.contains(QStringLiteral("114 年度")));
    EXPECT_TRUE(previewed.contains(QStringLiteral("用電場所")));
    const qsizetype first = previewed.indexOf("114001"), second = previewed.indexOf("114002"), third = previewed.indexOf("114003");
    EXPECT_TRUE(first >= 0 && first < second && second < third) << previewed.join(' ').toStdString();
    EXPECT_TRUE(previewed.contains(QStringLiteral("第 1 頁，共 1 頁")));

    // Delete two rows, one of them without a file; restore the one with a file.
    select(screen.list(), {0, 1});
    {
        common::ScriptedPrompter prompts({common::Answer::Ok});
        screen.DeleteData();
        EXPECT_EQ(prompts.texts(), QStringList({"確定要刪除已選取之測試案件資料檔嗎?", "2個檔案 刪除完成!"}));
    }
    EXPECT_EQ(column(screen.list(), 0), QStringList({"114003"}));
    const QString restored = screen.rows().at(1).fileName();
    {
        common::ScriptedPrompter prompts;
        prompts.addChoice({backup + restored});
        QTest::mouseClick(screen.restoreButton(), Qt::LeftButton);
        EXPECT_EQ(prompts.texts(), QStringList({"1 個檔案抄回完成!"}));
    }
    EXPECT_EQ(column(screen.list(), 0), QStringList({"114002", "114003"}));
}

TEST_F(DataManagers, QuotationListShowsItsColumnsAndPrintsAnEmptyList)
{
    const QString q = common::newId();
    data.add(QStringLiteral("quotation"), {{"quo_id", db::Value(q)}, {"quo_no", db::Value(QStringLiteral("Q2501"))},
                                           {"quo_date", db::Value(QDate(2025, 4, 5))}, {"cust_id", db::Value(c1)},
                                           {"desc", db::Value(QStringLiteral("高壓設備檢測"))},
                                           {"amount", db::Value(1234567.4)}});
    qdata_mgr screen(data.path());
    screen.memoryPath = data.dir.filePath("bkup_dir.ini");
    EXPECT_EQ(screen.findChild<QPushButton *>("Command_cancel"), nullptr);
    for (QPushButton *b : screen.findChildren<QPushButton *>())
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    screen.yearBox()->setValue(114);
    ASSERT_EQ(screen.list()->topLevelItemCount(), 1);
    QStringList row;
    for (int c = 0; c < 6; ++c)
        row << screen.list()->topLevelItem(0)->text(c);
    EXPECT_EQ(row, QStringList({"114/04/05", "Q2501", "高壓設備檢測", "C002 甲公司", "1,234,567", q + ".bom"}));
    {
        common::ScriptedPrompter prompts;
        prompts.addChoice({backup});
        select(screen.list(), {0});
        QTest::mouseClick(screen.backupButton(), Qt::LeftButton);
        EXPECT_EQ(prompts.texts(), QStringList({"0個檔案 備份完成!\r1個檔案 沒有測試資料或檔案遺失!"}));
        EXPECT_EQ(selected(screen.list()), QList<int>({0}));
    }

    screen.yearBox()->setValue(113);
    QStringList previewed;
    screen.printDialogOpener = [&](common::PrintOpener &opener, const QString &t) {
        EXPECT_EQ(t, QStringLiteral("報價檔案清單"));
        opener.report_x(QString::fromLatin1(common::kPreviewWord));
        EXPECT_TRUE(screen.lastPrintStatus().ok()) << screen.lastPrintStatus().error().toStdString();
        previewed = texts(screen.printCommands()->previewed());
    };
    screen.Report();
    EXPECT_TRUE(previewed.contains(QStringLiteral("113 年度")));
    EXPECT_TRUE(previewed.contains(QStringLiteral("報價單號")));
}

} // namespace

namespace {

// The two list layouts over a long list: every page has the heading and the captions, the rows
// run in the cursor's order, and the pages are numbered.
struct ListLayoutCase
{
    const char *layout;
    bool quotations;
};

class ListLayouts : public ::testing::TestWithParam<ListLayoutCase>
{
};

TEST_P(ListLayouts, PrintEveryRowOnNumberedPages)
{
    common::registerCommonFunctions(expr::Registry::global());
    db::DataSession s;
    constexpr int kRows = 90;
    base::Status filled = base::ok();
    if (GetParam().quotations) {
        QList<QuotationFileRow> rows;
        for (int i = kRows; i >= 1; --i) {
            QuotationFileRow r;
            r.quoId = QStringLiteral("_Q%1").arg(i, 8, 10, QLatin1Char('0'));
            r.quoNo = QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            r.desc = QStringLiteral("工程");
            r.custNo = QStringLiteral("C1");
            r.custName = QStringLiteral("客戶");
            r.amount = i * 1000;
            r.date = QDate(2025, 1, 1);
            rows << r;
        }
        filled = fillQuotationFilePrint(s, rows);
    } else {
        QList<CaseFileRow> rows;
        for (int i = kRows; i >= 1; --i)
            rows << CaseFileRow{QStringLiteral("_C00000001"), QStringLiteral("_P%1").arg(i, 8, 10, QLatin1Char('0')),
                                QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("C1"),
                                QStringLiteral("甲廠"), QDate(2025, 1, 1)};
        filled = fillCaseFilePrint(s, rows);
    }
    ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
    const QString file = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + GetParam().layout + ".layout";
    report::Layout layout;
    QString error;
    ASSERT_TRUE(report::Layout::load(file, &layout, &error)) << error.toStdString();
    report::Globals globals;
    globals.set(QStringLiteral("sub_title"), db::Value(yearSubTitle(114)));
    report::RenderOptions o;
    o.globals = &globals;
    report::TableDataSource data(s, QStringLiteral("PrintWork"));
    const report::RenderResult r = report::render(layout, data, o);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(' ').toStdString();
    ASSERT_GE(r.document.pages.size(), 2);
    const int pages = int(r.document.pages.size());
    QStringList numbers;
    for (int p = 0; p < pages; ++p) {
        report::Document one;
        one.pages = {r.document.pages.at(p)};
        const QStringList t = texts(one);
        EXPECT_TRUE(t.contains(QStringLiteral("114 年度"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("日期"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("第 %1 頁，共 %2 頁").arg(p + 1).arg(pages))) << p;
        for (const QString &x : t)
            if (x.startsWith('Q') && x.size() == 5)
                numbers << x;
    }
    ASSERT_EQ(numbers.size(), kRows);
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(numbers.at(i), QStringLiteral("Q%1").arg(i + 1, 4, 10, QLatin1Char('0')));

    // An empty list prints its heading alone.
    db::DataSession empty;
    ASSERT_TRUE((GetParam().quotations ? fillQuotationFilePrint(empty, {}) : fillCaseFilePrint(empty, {})).ok());
    report::TableDataSource none(empty, QStringLiteral("PrintWork"));
    const report::RenderResult blank = report::render(layout, none, o);
    ASSERT_TRUE(blank.ok()) << blank.message.toStdString();
    EXPECT_TRUE(blank.warnings.isEmpty()) << blank.warnings.join(' ').toStdString();
    EXPECT_TRUE(texts(blank.document).contains(QStringLiteral("114 年度")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ListLayouts,
                         ::testing::Values(ListLayoutCase{"tdata", false}, ListLayoutCase{"qdata", true}),
                         [](const auto &info) { return std::string(info.param.layout); });

} // namespace
