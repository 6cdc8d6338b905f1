#include "common/screens/designmenu.h"
#include "common/screens/printdialog.h"

#include "common/pdffolders.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"
#include "designer/designerwindow.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "ui/screenhost.h"
#include "platform/ghostscript.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "reportview/previewwidget.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace common;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// An opener that records the words it gets; a word may run an action of the test.
class RecordingOpener final : public PrintOpener
{
public:
    void report_x(const QString &word) override
    {
        words.append(word);
        if (onWord)
            onWord(word);
    }
    QStringList words;
    std::function<void(const QString &)> onWord;
};

// ---- the dialog -------------------------------------------------------------------------------------

enum class Act { Enter, Escape, RightOnPreview, ClickPrint, ClickPreview, ClickPdf, ClickAbort };

struct DialogCase
{
    const char *name;
    const char *title;
    Act act;
    const char *words;     // recorded words, "," separated
    bool openAfter;
};

// Test lists show the case by its name.
void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

const DialogCase kDialog[] = {
    {"EnterPreviews", "電氣事故報告表", Act::Enter, "PREVIEW", true},
    {"EscapeCloses", "電氣事故報告表", Act::Escape, "", false},
    {"RightClickModifies", "目錄", Act::RightOnPreview, "MODIFY", true},
    {"PrintStaysOpen", "目錄", Act::ClickPrint, "PRINT", true},
    {"PreviewStaysOpen", "目錄", Act::ClickPreview, "PREVIEW", true},
    {"PdfStaysOpen", "目錄", Act::ClickPdf, "PDF", true},
    {"AbortCloses", "目錄", Act::ClickAbort, "", false},
    {"AuthorityEnterNothing", "台電及建設廳試驗表A", Act::Enter, "", true},
    {"AuthorityRightClickNothing", "台電及建設廳試驗表A", Act::RightOnPreview, "", true},
    {"AuthorityPrints", "台電及建設廳試驗表A", Act::ClickPrint, "PRINT", true},
    {"AuthorityPdf", "台電及建設廳試驗表B", Act::ClickPdf, "PDF", true},
};

class PrintDialogActs : public testing::TestWithParam<DialogCase>
{
protected:
    void SetUp() override { frame::properties().GhostScriptExe = QStringLiteral("/converter"); }
    void TearDown() override { frame::resetProperties(); }
};

TEST_P(PrintDialogActs, HandTheWordToTheOpener)
{
    const DialogCase &c = GetParam();
    RecordingOpener opener;
    PrintScreen dialog(&opener, u(c.title));
    dialog.show();
    switch (c.act) {
    case Act::Enter: QTest::keyClick(&dialog, Qt::Key_Return); break;
    case Act::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
    case Act::RightOnPreview: QTest::mouseClick(dialog.previewButton(), Qt::RightButton); break;
    case Act::ClickPrint: QTest::mouseClick(dialog.printButton(), Qt::LeftButton); break;
    case Act::ClickPreview: QTest::mouseClick(dialog.previewButton(), Qt::LeftButton); break;
    case Act::ClickPdf: QTest::mouseClick(dialog.pdfButton(), Qt::LeftButton); break;
    case Act::ClickAbort: QTest::mouseClick(dialog.abortButton(), Qt::LeftButton); break;
    }
    const QString words = QString::fromLatin1(c.words);
    EXPECT_EQ(opener.words, words.isEmpty() ? QStringList() : words.split(u','));
    EXPECT_EQ(dialog.isVisible(), c.openAfter);
}

INSTANTIATE_TEST_SUITE_P(Keys, PrintDialogActs, testing::ValuesIn(kDialog),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PrintDialog, LooksAsTheProtocolSays)
{
    RecordingOpener opener;
    PrintScreen dialog(&opener, u("電氣事故報告表"));
    EXPECT_EQ(dialog.windowTitle(), u("電氣事故報告表 列印"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("print"));
    EXPECT_EQ(dialog.toolbarcontrolstring, QStringLiteral("|PRTS"));
    EXPECT_FALSE(dialog.minMaxButtons());
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/common/images/printer.svg")));
    EXPECT_FALSE(dialog.windowIcon().pixmap(32).isNull());
    EXPECT_EQ(dialog.mainform(), &opener);
    const std::tuple<QPushButton *, const char *, const char *> buttons[] = {
        {dialog.printButton(), "Command_Print", "列印(&P)"},
        {dialog.abortButton(), "BtnAbort", "取消列印(&X)"},
        {dialog.previewButton(), "Command_Preivew", "預覽(&V)"},
        {dialog.pdfButton(), "Command_PDF", "產生 PDF(&D)"}};
    for (const auto &[b, name, caption] : buttons) {
        EXPECT_EQ(b->objectName(), QString::fromLatin1(name));
        EXPECT_EQ(b->text(), u(caption));
        EXPECT_EQ(b->isDefault(), b == dialog.previewButton()) << name;
    }
}

TEST(PrintDialog, PdfFollowsTheConverterAtEachRefresh)
{
    frame::properties().GhostScriptExe.clear();
    RecordingOpener opener;
    PrintScreen dialog(&opener, u("目錄"));
    dialog.show();
    EXPECT_FALSE(dialog.pdfButton()->isEnabled());
    frame::properties().GhostScriptExe = QStringLiteral("/converter");
    dialog.refresh();
    EXPECT_TRUE(dialog.pdfButton()->isEnabled());
    // A command that loses the converter leaves the button off afterwards.
    opener.onWord = [](const QString &) { frame::properties().GhostScriptExe.clear(); };
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.pdfButton()->isEnabled());
    frame::resetProperties();
}

TEST(PrintDialog, OpensModallyAndReturnsWhenClosed)
{
    RecordingOpener opener;
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<PrintScreen *>(w); d && d->isVisible()) {
                sawDialog = d->windowTitle() == u("目錄 列印");
                QTest::keyClick(d, Qt::Key_Return);
                QTest::keyClick(d, Qt::Key_Escape);
            }
    });
    openPrintDialog(opener, u("目錄"));
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(opener.words, QStringList{QStringLiteral("PREVIEW")});
}

TEST(PrintDialog, ShowsWholeInTheMainWindowWithItsIcon)
{
    frame::MainWindow main;
    main.resize(1000, 600);
    main.show();
    ui::setScreenWindow(&main);
    RecordingOpener opener;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<PrintScreen *>(w)) {
                ASSERT_NE(d->subWindow(), nullptr);
                EXPECT_EQ(d->subWindow()->windowIcon().cacheKey(), d->windowIcon().cacheKey());
                // The whole row of buttons fits the client area.
                const QSize room = d->subWindow()->contentsRect().size();
                EXPECT_GE(room.width(), d->body()->sizeHint().width());
                EXPECT_GE(room.height(), d->body()->sizeHint().height());
                EXPECT_FALSE(d->subWindow()->windowFlags() & Qt::WindowMinimizeButtonHint);
                EXPECT_FALSE(d->subWindow()->windowFlags() & Qt::WindowMaximizeButtonHint);
                checked = true;
                QTest::keyClick(d, Qt::Key_Escape);
                break;
            }
    });
    openPrintDialog(opener, u("電氣事故報告表"));
    ui::setScreenWindow(nullptr);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(opener.words.isEmpty());
}

// ---- the usual opener's commands ------------------------------------------------------------------------

// A layout of one row a page, with the row's name and the page number.
QString writeLayout(const QString &folder)
{
    report::Layout l;
    report::Band detail;
    detail.type = report::BandType::Detail;
    detail.height = 250;
    report::ReportObject f;
    f.type = report::ObjectType::Field;
    f.expression = QStringLiteral("name");
    f.rect = QRectF(0, 0, 60, 8);
    detail.objects.append(f);
    f.expression = QStringLiteral("_pageno");
    f.rect = QRectF(0, 10, 60, 8);
    detail.objects.append(f);
    l.bands.append(detail);
    const QString path = folder + QStringLiteral("/list.layout");
    QString err;
    EXPECT_TRUE(l.save(path, &err)) << err.toStdString();
    return path;
}

QStringList pageTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages) {
        QStringList texts;
        for (const report::Primitive &item : p.items)
            texts.append(item.text);
        out.append(texts.join(u'|'));
    }
    return out;
}

int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

class PrintCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        common::setHelperFolders(root + u'/', root + u'/');
        common::setPdfRoot(root + QStringLiteral("/pdf/"));
        for (const char *name : {"甲", "乙", "丙"})
            data.append({u(name)});
        job.layoutPath = writeLayout(root);
        job.data = &data;
        job.pdfSubfolder = QStringLiteral("list/");
        job.pdfFileName = u("清單:第1版.pdf");
    }
    void TearDown() override
    {
        frame::resetProperties();
        common::setHelperFolders(QString(), QString());
        common::setPdfRoot(QString());
    }
    // A printer that writes a PDF file, with copies and a page range.
    PrintCommands::PrinterChoice filePrinter(int copies, int from = 0, int to = 0)
    {
        return [this, copies, from, to](QWidget *) {
            auto p = std::make_unique<QPrinter>();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(root + QStringLiteral("/printed-%1.pdf").arg(++printRuns));
            p->setCopyCount(copies);
            if (from > 0)
                p->setFromTo(from, to);
            return p;
        };
    }
    QTemporaryDir dir;
    QString root;
    report::MemoryDataSource data{QStringLiteral("PrintWork"), {QStringLiteral("name")}};
    PrintJob job;
    int printRuns = 0;
};

TEST_F(PrintCommandsTest, PreviewPrintAndPdfInARowOverTheSameData)
{
    ScriptedPrompter prompter;
    PrintCommands commands(job);
    data.go(3);   // the opener left its cursor anywhere: the report starts from the first row
    ASSERT_TRUE(commands.run(QString::fromLatin1(kPreviewWord)).ok());
    ASSERT_NE(commands.previewWidget(), nullptr);
    EXPECT_EQ(commands.previewWidget()->pageCount(), 3);
    EXPECT_EQ(pageTexts(commands.previewed()), QStringList({u("甲|1"), u("乙|2"), u("丙|3")}));

    commands.setPrinterChoice(filePrinter(1));
    ASSERT_TRUE(commands.run(QString::fromLatin1(kPrintWord)).ok());
    EXPECT_EQ(pageTexts(commands.printed()), pageTexts(commands.previewed()));
    EXPECT_EQ(pdfPages(root + QStringLiteral("/printed-1.pdf")), 3);

    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    frame::properties().GhostScriptExe = gs.libraryPath();
    ASSERT_TRUE(commands.run(QString::fromLatin1(kPdfWord)).ok());
    const QString pdf = root + QStringLiteral("/pdf/list/") + u("清單：第1版.pdf");
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_FALSE(prompter.prompts().isEmpty());
    EXPECT_EQ(prompter.prompts().last().text, QDir::toNativeSeparators(pdf) + u(" 產生完成!"));
}

struct CopiesCase
{
    const char *name;
    int copies, from, to;
    const char *pages;   // texts of the printed pages, "," separated
};

// Test lists show the case by its name.
void PrintTo(const CopiesCase &c, std::ostream *os)
{
    *os << c.name;
}

const CopiesCase kCopies[] = {
    {"One", 1, 0, 0, "甲,乙,丙"},
    {"TwoCollated", 2, 0, 0, "甲,乙,丙,甲,乙,丙"},
    {"RangeTwoToThree", 1, 2, 3, "乙,丙"},
    {"RangeWithCopies", 3, 2, 2, "乙,乙,乙"},
};

class PrintCopies : public PrintCommandsTest, public testing::WithParamInterface<CopiesCase> {};

TEST_P(PrintCopies, AreMadeWhenThePrinterCannot)
{
    const CopiesCase &c = GetParam();
    ScriptedPrompter prompter;
    PrintCommands commands(job);
    commands.setPrinterChoice(filePrinter(c.copies, c.from, c.to));
    ASSERT_TRUE(commands.run(QString::fromLatin1(kPrintWord)).ok());
    QStringList names;
    for (const QString &t : pageTexts(commands.printed()))
        names.append(t.section(u'|', 0, 0));
    EXPECT_EQ(names, u(c.pages).split(u','));
    EXPECT_EQ(pdfPages(root + QStringLiteral("/printed-1.pdf")), int(names.size()));
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Printer, PrintCopies, testing::ValuesIn(kCopies),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrintCommandsTest, CancelledPrinterChoicePrintsNothing)
{
    ScriptedPrompter prompter;
    PrintCommands commands(job);
    commands.setPrinterChoice([](QWidget *) { return std::unique_ptr<QPrinter>(); });
    EXPECT_TRUE(commands.run(QString::fromLatin1(kPrintWord)).ok());
    EXPECT_TRUE(commands.printed().pages.isEmpty());
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(PrintCommandsTest, PdfFailuresAreSaidOnce)
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    frame::properties().GhostScriptExe = gs.libraryPath();
    ScriptedPrompter prompter;
    job.layoutPath = root + QStringLiteral("/missing.layout");
    PrintCommands commands(job);
    EXPECT_FALSE(commands.run(QString::fromLatin1(kPdfWord)).ok());
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_FALSE(prompter.prompts().at(0).text.contains(u("產生完成")));
    EXPECT_TRUE(QDir(root + QStringLiteral("/pdf/list")).entryList(QDir::Files).isEmpty());
}

TEST_F(PrintCommandsTest, PdfWithoutAWorkingConverterIsSaidOnce)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/nowhere/libgs.so", "無法建立 Ghostscript."},
        {"", nullptr},   // the maker names the missing converter itself
    };
    for (const auto &[exe, message] : cases) {
        frame::properties().GhostScriptExe = QString::fromLatin1(exe);
        ScriptedPrompter prompter;
        PrintCommands commands(job);
        EXPECT_FALSE(commands.run(QString::fromLatin1(kPdfWord)).ok()) << exe;
        ASSERT_EQ(prompter.prompts().size(), 1) << exe;
        if (message) {
            EXPECT_EQ(prompter.prompts().at(0).text, u(message));
        }
    }
}

TEST_F(PrintCommandsTest, PreviewOfABrokenLayoutIsSaid)
{
    ScriptedPrompter prompter;
    QFile f(job.layoutPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<not a layout");
    f.close();
    PrintCommands commands(job);
    EXPECT_FALSE(commands.run(QString::fromLatin1(kPreviewWord)).ok());
    EXPECT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(commands.previewWidget(), nullptr);
}

// ---- the report-design menu ---------------------------------------------------------------------------

// Every pad and bar of a menu bar: prompt, shortcut, enabled state, message, separators.
QStringList describe(const QList<QAction *> &actions, const QString &indent = QString())
{
    QStringList out;
    for (QAction *a : actions) {
        if (a->isSeparator()) {
            out.append(indent + QStringLiteral("----"));
            continue;
        }
        out.append(indent + a->text() + u'|' + a->shortcut().toString() + u'|'
                   + (a->isEnabled() ? u'1' : u'0') + u'|' + a->statusTip());
        if (QMenu *m = a->menu())
            out.append(describe(m->actions(), indent + QStringLiteral("  ")));
    }
    return out;
}

class MainMenu : public testing::Test
{
protected:
    void SetUp() override
    {
        QMenu *file = main.menuBar()->addMenu(u("&F 檔案管理"));
        file->menuAction()->setStatusTip(u("建檔、開檔"));
        file->addAction(u("&O 公司資料"))->setShortcut(Qt::Key_F2);
        file->addSeparator();
        QAction *off = file->addAction(u("&P 列印"));
        off->setShortcut(Qt::Key_F7);
        off->setEnabled(false);
        main.menuBar()->addMenu(u("&W 視窗"))->addAction(u("&C 重排"));
        before = describe(main.menuBar()->actions());
        actionsBefore = main.menuBar()->actions();
    }
    QMainWindow main;
    QStringList before;
    QList<QAction *> actionsBefore;
};

TEST_F(MainMenu, ComesBackAfterAFailedOpen)
{
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const base::Result<bool> r = designLayout(dir.filePath(QStringLiteral("none.layout")), nullptr, main.menuBar());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(describe(main.menuBar()->actions()), before);
    EXPECT_EQ(main.menuBar()->actions(), actionsBefore);
}

TEST_F(MainMenu, GivesWayToTheDesignMenuWhileTheDesignerIsOpen)
{
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QString layout = writeLayout(dir.path());
    QStringList during;
    bool savedThroughMenu = false;
    QTimer::singleShot(0, [&] {
        during = describe(main.menuBar()->actions());
        // The bars run the designer's commands: save through the main window's menu.
        for (QAction *pad : main.menuBar()->actions())
            for (QAction *bar : pad->menu()->actions())
                if (bar->objectName() == QLatin1String("save")) {
                    bar->trigger();
                    savedThroughMenu = true;
                }
        // Rearrange the bar as a screen getting the focus would; the restore still holds.
        main.menuBar()->addMenu(QStringLiteral("stray"));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<designer::DesignerWindow *>(w); d && d->isVisible())
                d->close();
    });
    const base::Result<bool> r = designLayout(layout, nullptr, main.menuBar());
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_TRUE(savedThroughMenu);
    EXPECT_TRUE(*r);
    const QStringList expected{
        u("&F 檔案||1|存檔、列印或結束執行本系統"),
        u("  &C 關閉|Ctrl+F4|1|關閉目前正在使用的檔案"),
        u("  ----"),
        u("  &S 存檔|Ctrl+S|1|儲存您針對目前使用之檔案所作的變更"),
        u("  &A 另存新檔...||1|將目前使用的檔案還原成最近一次儲存的版本"),
        u("  &R 復原||1|復原到最後一次存檔時的內容"),
        u("  ----"),
        u("  &U 頁面設定...||1|更改頁面格式和印表機設定"),
        u("  &V 預覽||1|在列印前先查看所有頁次的列印結果"),
        u("  &P 列印...|Ctrl+P|1|開始列印"),
        u("&E 編輯||1|編輯文字或目前選定內容"),
        u("  &U 還原|Ctrl+Z|0|還原上一次的命令或操作"),
        u("  &D 反還原|Ctrl+R|0|重複上一次的命令或操作"),
        u("  ----"),
        u("  &T 剪下|Ctrl+X|1|移除選定內容並將其存入剪貼板"),
        u("  &C 拷貝|Ctrl+C|1|將選定內容複製到剪貼板中"),
        u("  &P 貼上|Ctrl+V|1|貼上剪貼板中的內容"),
        u("  ----"),
        u("  &L 全選|Ctrl+A|1|選定作用視窗中的所有文字或項目"),
        u("&V 檢視||1|顯示、隱藏或自訂工具列"),
        u("  &T 工具列...||1|顯示、隱藏或自訂工具列"),
    };
    EXPECT_EQ(during, expected);
    EXPECT_EQ(describe(main.menuBar()->actions()), before);
    EXPECT_EQ(main.menuBar()->actions(), actionsBefore);
}

TEST(DesignMenu, BarWithoutItsCommandStaysDisabled)
{
    QAction save(QStringLiteral("save"));
    int saved = 0;
    QObject::connect(&save, &QAction::triggered, [&saved] { ++saved; });
    const auto menus = buildReportDesignMenu([&save](const QString &name) {
        return name == QLatin1String("save") ? &save : nullptr;
    });
    ASSERT_EQ(menus.size(), 3u);
    int enabled = 0;
    for (QAction *bar : menus.front()->actions()) {
        if (bar->isSeparator())
            continue;
        enabled += bar->isEnabled();
        if (bar->objectName() == QLatin1String("save"))
            bar->trigger();
    }
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(saved, 1);
    save.setEnabled(false);   // the command's state follows
    for (QAction *bar : menus.front()->actions()) {
        if (bar->objectName() == QLatin1String("save")) {
            EXPECT_FALSE(bar->isEnabled());
        }
    }
}

} // namespace
