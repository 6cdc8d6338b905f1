#include "cases/screens/datamgrs.h"

#include "hubfixtures.h"

#include "cases/casefile.h"
#include "cases/records.h"
#include "common/commonfunctions.h"
#include "common/prompt.h"
#include "frame/globals.h"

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
