#include "common/pdfmaker.h"
#include "common/statusline.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"

#include "db/big5.h"
#include "platform/ghostscript.h"
#include "report/datasource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString converterPath()
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    return gs.isAvailable() ? gs.libraryPath() : QString();
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString &pdf)
{
    const QString info = run(tool("pdfinfo"), {pdf});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// One page holding its own number as text, "P001" …
void onePage(const QString &path, int n)
{
    QPdfWriter w(path);
    QPainter p(&w);
    QFont f = p.font();
    f.setPointSize(40);
    p.setFont(f);
    p.drawText(QPointF(500, 1500), QStringLiteral("P%1").arg(n, 3, 10, QLatin1Char('0')));
}

class PdfMakerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (converterPath().isEmpty())
            GTEST_SKIP() << "no PDF converter on this machine";
        if (tool("pdfinfo").isEmpty() || tool("pdftotext").isEmpty())
            GTEST_SKIP() << "poppler tools are not installed";
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QLatin1Char('/');
        common::setHelperFolders(root, root);
        maker = common::PdfMaker::create(converterPath());
        ASSERT_NE(maker, nullptr);
    }
    void TearDown() override { common::setHelperFolders(QString(), QString()); }

    // names of n one-page files in folder "in/".
    QString makePages(int n)
    {
        QDir().mkpath(root + QStringLiteral("in"));
        QStringList names;
        for (int i = 1; i <= n; ++i) {
            const QString name = QStringLiteral("p%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
            onePage(root + QStringLiteral("in/") + name, i);
            names << name;
        }
        return names.join(QLatin1Char('\r'));
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<common::PdfMaker> maker;
};

TEST_F(PdfMakerTest, MergeRunsInChunksOfTwoHundredAndKeepsThePageOrder)
{
    struct Case
    {
        int names;
        int runs;         // converter runs: chunks, then the final one
    };
    const Case cases[] = {{199, 1}, {200, 2}, {401, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names);
        QDir(root + QStringLiteral("in")).removeRecursively();
        const QString names = makePages(c.names);
        auto m = common::PdfMaker::create(converterPath());
        const QString out = root + QStringLiteral("ALL.PDF");
        ASSERT_TRUE(m->MergePdfs(out, root + QStringLiteral("in/"), names)) << m->cerror.toStdString();
        EXPECT_EQ(m->runs().size(), c.runs);
        EXPECT_EQ(pageCount(out), c.names);
        const QStringList text = run(tool("pdftotext"), {out, QStringLiteral("-")}).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_GE(text.size(), c.names);
        for (int i : {0, c.names / 2, c.names - 1})
            EXPECT_EQ(text[i].trimmed(), QStringLiteral("P%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        // The chunk files are gone.
        EXPECT_TRUE(QDir(root).entryList({QStringLiteral("ALL-*")}, QDir::Files).isEmpty());
    }
}

TEST_F(PdfMakerTest, StatusLineIsClearedWhenTheWorkEndsEitherWay)
{
    QStringList texts;
    const auto previous = common::setStatusLine([&texts](const QString &t) { texts << t; });
    const QString names = makePages(2);
    ASSERT_TRUE(maker->MergePdfs(root + QStringLiteral("ALL.PDF"), root + QStringLiteral("in/"), names)) << maker->cerror.toStdString();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().contains(QStringLiteral("檔案合併中..."))) << texts.first().toStdString();
    EXPECT_EQ(texts.last(), QString());
    texts.clear();
    report::MemoryDataSource none(QStringLiteral("printwork"), {QStringLiteral("node")});
    EXPECT_FALSE(maker->FrxToPdf(root + QStringLiteral("missing"), root + QStringLiteral("x.pdf"), none));
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().contains(QStringLiteral("檔案寫入中...")));
    EXPECT_EQ(texts.last(), QString());
    common::setStatusLine(previous);
}

TEST_F(PdfMakerTest, FailingChunkStopsAtOnceAndTheOldOutputStays)
{
    QString names = makePages(250);
    names.replace(QStringLiteral("p230.pdf"), QStringLiteral("missing.pdf"));
    const QString out = root + QStringLiteral("ALL.PDF");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
    old.close();
    EXPECT_FALSE(maker->MergePdfs(out, root + QStringLiteral("in/"), names));
    EXPECT_EQ(maker->runs().size(), 2);   // chunk 00, then the failing chunk 01; no final run
    EXPECT_FALSE(maker->cerror.isEmpty());
    QFile again(out);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old file"));
}

TEST_F(PdfMakerTest, OutputThatCannotBeReplacedFailsBeforeTheRun)
{
    const QString names = makePages(2);
    // A folder stands where the output would go (as root, folder permissions would not stop us).
    const QString out = root + QStringLiteral("OUT.PDF");
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/inside")));
    EXPECT_FALSE(maker->MergePdfs(out, root + QStringLiteral("in/"), names));
    EXPECT_EQ(maker->cerror, QStringLiteral("無法建立") + QDir::toNativeSeparators(out) + QStringLiteral("，請檢查寫入權限!"));
    EXPECT_TRUE(maker->runs().isEmpty());
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/inside")).isDir());
}

TEST_F(PdfMakerTest, LayoutBecomesAPdfWithItsChineseTextAndNoIntermediateLeft)
{
    report::MemoryDataSource rows(QStringLiteral("printwork"),
                                  {QStringLiteral("node"), QStringLiteral("desc"), QStringLiteral("amount")});
    QFile f(QStringLiteral(RE50_SOURCE_DIR "/src/report/tests/data/rows.big5"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split('\t');
        if (cells.size() == 3)
            rows.append({db::fromBig5(cells[0]), db::fromBig5(cells[1]), cells[2].toDouble()});
    }
    const QString pdf = root + QStringLiteral("sample.pdf");
    ASSERT_TRUE(maker->FrxToPdf(QStringLiteral(RE50_SOURCE_DIR "/src/report/tests/data/sample"), pdf, rows))
        << maker->cerror.toStdString();
    EXPECT_EQ(pageCount(pdf), 2);
    const QString text = run(tool("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("二號盤")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("sample.ps")));
    if (!tool("pdffonts").isEmpty()) {
        const QStringList fonts = run(tool("pdffonts"), {pdf}).split(QLatin1Char('\n')).mid(2);
        for (const QString &line : fonts) {
            if (!line.trimmed().isEmpty()) {
                EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();
            }
        }
    }
    EXPECT_EQ(maker->runs().size(), 1);
    EXPECT_TRUE(maker->runs().first().contains(QStringLiteral("-r300")));
}

struct ConvertedText {
    const char *name;
    const char *family;
    const char *text;       // one label of the layout, UTF-8
};

void PrintTo(const ConvertedText &c, std::ostream *os) { *os << c.name; }

// Text the converted PDF's text layer must give back exactly: ideographs whose glyphs the CJK
// faces share with the Kangxi radicals, digits after Latin letters, amounts.
constexpr ConvertedText kConvertedTexts[] = {
    {"SerifIdeographsSharedWithRadicals", "新細明體", "一大生"},
    {"SansIdeographsSharedWithRadicals", "微軟正黑體", "一大生"},
    {"SerifDigitsAfterALetter", "新細明體", "A001"},
    {"SansAmount", "微軟正黑體", "250.25"},
    {"SerifAmount", "細明體", "250.25"},
    {"SerifNumberAfterCjkAndSpace", "新細明體", "客戶編號 K/01"},
    {"SansNumberAfterCjkAndSpace", "微軟正黑體", "客戶編號 K/01"},
    {"SerifAllInOneLine", "新細明體", "一大生 A001 250.25 客戶編號 K/01"},
};

class PdfMakerText : public PdfMakerTest, public ::testing::WithParamInterface<ConvertedText>
{
};

TEST_P(PdfMakerText, LayoutTextReadsBackAfterTheConversion)
{
    const ConvertedText &c = GetParam();
    const QString layout = root + QStringLiteral("text.layout");
    QFile f(layout);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<layout version=\"1\" units=\"mm\" name=\"text\">\n"
                           " <page paper=\"A4\" orientation=\"portrait\" left=\"15\" top=\"12\" right=\"15\" bottom=\"12\"/>\n"
                           " <band type=\"title\" height=\"12\">\n"
                           "  <label x=\"0\" y=\"0\" width=\"150\" height=\"10\" align=\"left\" valign=\"top\">\n"
                           "   <font family=\"%1\" size=\"14\"/><text>%2</text>\n"
                           "  </label>\n"
                           " </band>\n"
                           "</layout>\n")
                .arg(QString::fromUtf8(c.family), QString::fromUtf8(c.text).toHtmlEscaped())
                .toUtf8());
    f.close();
    report::MemoryDataSource rows(QStringLiteral("rows"), {QStringLiteral("n")});
    rows.append({1});
    const QString pdf = root + QStringLiteral("text.pdf");
    ASSERT_TRUE(maker->FrxToPdf(layout, pdf, rows)) << maker->cerror.toStdString();
    EXPECT_EQ(run(tool("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                  .trimmed()
                  .toStdString(),
              std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfMakerText, ::testing::ValuesIn(kConvertedTexts),
                         [](const ::testing::TestParamInfo<ConvertedText> &info) { return std::string(info.param.name); });

TEST(PdfMakerCreate, WithoutAConverterSaysSoAndGivesNoMaker)
{
    common::ScriptedPrompter prompts;
    EXPECT_EQ(common::PdfMaker::create(QString()), nullptr);
    EXPECT_EQ(prompts.texts(), QStringList{common::noConverterMessage()});
    QString cerror;
    EXPECT_EQ(common::PdfMaker::create(QStringLiteral("/nonexistent/libgs.so"), &cerror), nullptr);
    EXPECT_EQ(cerror, QStringLiteral("無法建立 Ghostscript."));
}

// WaitFile needs no converter run; a maker is made only when one is there.
class WaitFileTest : public PdfMakerTest
{
};

TEST_F(WaitFileTest, GrowingFileIsCompleteOnceItStops)
{
    const QString file = root + QStringLiteral("spool.ps");
    maker->pollIntervalMs = 20;
    int written = 0;
    QTimer grow;
    QObject::connect(&grow, &QTimer::timeout, [&] {
        if (written++ < 3) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(QByteArray(100, 'x'));
        }
    });
    grow.start(15);
    EXPECT_TRUE(maker->WaitFile(file));
    EXPECT_EQ(QFileInfo(file).size(), 300);
}

TEST_F(WaitFileTest, NeverWrittenTimesOutAfterItsLooks)
{
    maker->timeout = 1;
    maker->pollIntervalMs = 5;
    const QString file = root + QStringLiteral("never.ps");
    EXPECT_FALSE(maker->WaitFile(file));
    EXPECT_EQ(maker->lastPolls(), 3);
    EXPECT_EQ(maker->cerror, QDir::toNativeSeparators(file) + QStringLiteral(" 寫入時間逾時!"));
}

TEST_F(WaitFileTest, EscDuringTheWaitCancelsItButOneBeforeDoesNot)
{
    QWidget target;
    target.show();
    const auto esc = [&target] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
    };
    maker->timeout = 1;
    maker->pollIntervalMs = 5;
    esc();  // before the wait
    EXPECT_FALSE(maker->WaitFile(root + QStringLiteral("a.ps")));
    EXPECT_TRUE(maker->cerror.endsWith(QStringLiteral(" 寫入時間逾時!")));

    maker->timeout = 15;
    maker->pollIntervalMs = 20;
    QTimer::singleShot(30, esc);
    EXPECT_FALSE(maker->WaitFile(root + QStringLiteral("b.ps")));
    EXPECT_EQ(maker->cerror, QStringLiteral("只用者中斷執行!"));
    EXPECT_LT(maker->lastPolls(), 31);
}

// A small word-processor document with Chinese text (a flat OpenDocument text file).
QString makeDocument(const QString &folder)
{
    const QString doc = folder + QStringLiteral("report.fodt");
    QFile f(doc);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
                "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
                "<text:p>接地電阻檢測報告</text:p></office:text></office:body></office:document>\n")
                .toUtf8());
    return doc;
}

TEST_F(PdfMakerTest, DocumentBecomesAPdfThroughTheDocumentConverter)
{
    if (tool("soffice").isEmpty())
        GTEST_SKIP() << "no document converter on this machine";
    const QString doc = makeDocument(root);
    const QString pdf = root + QStringLiteral("doc.pdf");
    ASSERT_TRUE(maker->WordToPdf(doc, pdf)) << maker->cerror.toStdString();
    EXPECT_EQ(pageCount(pdf), 1);
    EXPECT_TRUE(run(tool("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("檢測報告")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("doc.PS")));
}

TEST_F(PdfMakerTest, MissingDocumentConverterSaysSoOnceThenStaysSilent)
{
    common::ScriptedPrompter prompts;
    maker->setDocumentConverter(root + QStringLiteral("no-such-converter"));
    EXPECT_FALSE(maker->WordToPdf(root + QStringLiteral("a.doc"), root + QStringLiteral("a.pdf")));
    EXPECT_TRUE(maker->warning_notinstallmsword);
    EXPECT_FALSE(maker->WordToPdf(root + QStringLiteral("a.doc"), root + QStringLiteral("a.pdf")));
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("未安裝 Microsoft Word 無法列印此項【其他檢測項目】")});
}

} // namespace
