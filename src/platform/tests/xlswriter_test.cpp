#include "platform/xlswriter.h"
#include "tools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::XlsWriter;

namespace {

// What xlrd sees in a workbook: codepage, sheets with their names, cells as [type, value] and
// column widths (1/256 character).
const char *const kReadBack = R"PY(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = {'biff': b.biff_version, 'codepage': b.codepage, 'sheets': []}
for s in b.sheets():
    rows = []
    for r in range(s.nrows):
        row = []
        for c in range(s.ncols):
            cell = s.cell(r, c)
            v = list(xlrd.xldate_as_tuple(cell.value, b.datemode)[:3]) if cell.ctype == xlrd.XL_CELL_DATE else cell.value
            bold = b.font_list[b.xf_list[cell.xf_index].font_index].bold if cell.ctype else 0
            row.append([cell.ctype, v, bold])
        rows.append(row)
    widths = {str(k): v.width for k, v in s.colinfo_map.items()}
    out['sheets'].append({'name': s.name, 'rows': rows, 'widths': widths})
print(json.dumps(out, ensure_ascii=False))
)PY";

QJsonObject readBack(const QString &path)
{
    const QString python = platform::testing::pythonWith(QStringLiteral("xlrd"));
    if (python.isEmpty())
        return {};
    const auto out = platform::testing::runTool(python, {QStringLiteral("-c"), QString::fromUtf8(kReadBack), path});
    return out ? QJsonDocument::fromJson(*out).object() : QJsonObject{{QStringLiteral("failed"), true}};
}

class XlsReadBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (platform::testing::pythonWith(QStringLiteral("xlrd")).isEmpty())
            GTEST_SKIP() << "python3-xlrd is not installed";
    }
    QJsonObject saveAndRead(const XlsWriter &xls)
    {
        const QString path = tmp.filePath(QStringLiteral("客戶資料檔.xls"));
        QString error;
        EXPECT_TRUE(xls.save(path, &error)) << error.toStdString();
        return readBack(path);
    }
    QTemporaryDir tmp;
};

TEST_F(XlsReadBack, TextNumbersAndDatesOnTwoSheets)
{
    XlsWriter xls;
    const int first = xls.addSheet(QStringLiteral("客戶資料"));
    const int second = xls.addSheet(QStringLiteral("第二頁"));
    ASSERT_TRUE(xls.setText(first, 0, 0, QStringLiteral("客戶編號"), XlsWriter::Style::Bold));
    ASSERT_TRUE(xls.setText(first, 0, 1, QStringLiteral("核准日期"), XlsWriter::Style::Bold));
    ASSERT_TRUE(xls.setText(first, 0, 2, QStringLiteral("契約容量"), XlsWriter::Style::Bold));
    ASSERT_TRUE(xls.setText(first, 1, 0, QStringLiteral("A001 台北市信義區")));
    ASSERT_TRUE(xls.setDate(first, 1, 1, QDate(2019, 2, 15)));
    ASSERT_TRUE(xls.setNumber(first, 1, 2, 1234.5));
    ASSERT_TRUE(xls.setText(first, 2, 0, QStringLiteral("表情😀")));
    ASSERT_TRUE(xls.setDate(first, 2, 1, QDate(2000, 2, 29)));
    ASSERT_TRUE(xls.setNumber(first, 2, 2, -0.25));
    ASSERT_TRUE(xls.setDate(first, 3, 1, QDate()));
    ASSERT_TRUE(xls.setNumber(first, 3, 2, 0, XlsWriter::Style::Bold));
    ASSERT_TRUE(xls.setColumnWidth(first, 0, 20));
    ASSERT_TRUE(xls.setText(second, 0, 0, QStringLiteral("only")));
    EXPECT_EQ(xls.replacedCharacters(), 1);

    const QJsonObject wb = saveAndRead(xls);
    ASSERT_FALSE(wb.contains(QStringLiteral("failed")));
    EXPECT_TRUE(wb[QStringLiteral("biff")].toInt() == 50 || wb[QStringLiteral("biff")].toInt() == 70); // Excel 5/95
    EXPECT_EQ(wb[QStringLiteral("codepage")].toInt(), 950);
    const QJsonArray sheets = wb[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("客戶資料"));
    EXPECT_EQ(sheets[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("第二頁"));

    const QJsonArray expected = QJsonDocument::fromJson(R"([
        [[1, "客戶編號", 1], [1, "核准日期", 1], [1, "契約容量", 1]],
        [[1, "A001 台北市信義區", 0], [3, [2019, 2, 15], 0], [2, 1234.5, 0]],
        [[1, "表情?", 0], [3, [2000, 2, 29], 0], [2, -0.25, 0]],
        [[0, "", 0], [0, "", 0], [2, 0.0, 1]]
    ])").array();
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("rows")].toArray(), expected)
        << QJsonDocument(sheets[0].toObject()[QStringLiteral("rows")].toArray()).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("widths")].toObject()[QStringLiteral("0")].toInt(), 20 * 256);
    EXPECT_EQ(sheets[1].toObject()[QStringLiteral("rows")].toArray(), QJsonDocument::fromJson(R"([[[1, "only", 0]]])").array());
}

TEST_F(XlsReadBack, ALargeSheetSpansSeveralFatSectors)
{
    XlsWriter xls;
    const int s = xls.addSheet(QStringLiteral("大量"));
    const int rows = 4000;
    for (int r = 0; r < rows; ++r) {
        ASSERT_TRUE(xls.setNumber(s, r, 0, r));
        ASSERT_TRUE(xls.setText(s, r, 1, QStringLiteral("第%1列的文字內容").arg(r)));
    }
    ASSERT_GT(xls.bookStream().size(), 128 * 512 * 2);
    const QJsonObject wb = saveAndRead(xls);
    const QJsonArray got = wb[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("rows")].toArray();
    ASSERT_EQ(got.size(), rows);
    EXPECT_EQ(got[rows - 1].toArray()[1].toArray()[1].toString(), QStringLiteral("第3999列的文字內容"));
    EXPECT_EQ(got[2345].toArray()[0].toArray()[1].toDouble(), 2345.0);
}

TEST(XlsWriter, CompoundFileStreamsOfEverySizeReadBack)
{
    const QString python = platform::testing::pythonWith(QStringLiteral("xlrd"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3-xlrd is not installed";
    QTemporaryDir tmp;
    // 100 bytes (padded), one FAT sector exactly full, several FAT sectors, and past 109 FAT
    // sectors, where the sector list continues in DIFAT sectors.
    for (const int size : {100, 4096, 125 * 512, 700000, 8 * 1024 * 1024 + 17}) {
        QByteArray stream(size, '\0');
        for (int i = 0; i < size; ++i)
            stream[i] = char((i * 7919) >> 3);
        const QString path = tmp.filePath(QStringLiteral("s%1.cfb").arg(size));
        ASSERT_TRUE(platform::testing::writeFile(path, platform::compoundFile(stream)));
        const auto out = platform::testing::runTool(
            python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, os, hashlib\nfrom xlrd import compdoc\n"
                                    "cd = compdoc.CompDoc(open(sys.argv[1], 'rb').read(), logfile=open(os.devnull, 'w'))\n"
                                    "s = cd.get_named_stream('Book')\n"
                                    "print(len(s), hashlib.md5(s[:int(sys.argv[2])]).hexdigest())"),
                     path, QString::number(size)});
        ASSERT_TRUE(out.has_value()) << size;
        const QByteArray md5 = QCryptographicHash::hash(stream, QCryptographicHash::Md5).toHex();
        EXPECT_EQ(QString::fromUtf8(*out).trimmed(),
                  QStringLiteral("%1 %2").arg(qMax(size, 4096)).arg(QString::fromLatin1(md5)))
            << size;
    }
}

struct SheetNameCase
{
    const char *given;
    const char *expected;
};

TEST(XlsWriter, SheetNamesAreCleanedCutAndUnique)
{
    const SheetNameCase cases[] = {
        {"a/b:c*d?[e]", "a_b_c_d__e_"},
        {"", "Sheet3"},
        {"一二三四五六七八九十一二三四五六七八", "一二三四五六七八九十一二三四五"},
        {"a/b:c*d?[e]", "a_b_c_d__e_(2)"},
        {"A_B_C_D__E_", "A_B_C_D__E_(3)"},
    };
    XlsWriter xls;
    ASSERT_EQ(xls.addSheet(QStringLiteral("first")), 0);
    for (const SheetNameCase &c : cases) {
        const int s = xls.addSheet(QString::fromUtf8(c.given));
        EXPECT_EQ(xls.sheetName(s), QString::fromUtf8(c.expected)) << c.given;
    }
}

TEST(XlsWriter, CellsOutsideTheSheetAndNonFiniteNumbersAreRefused)
{
    XlsWriter xls;
    const int s = xls.addSheet(QStringLiteral("x"));
    EXPECT_FALSE(xls.setText(s, XlsWriter::kMaxRows, 0, QStringLiteral("x")));
    EXPECT_FALSE(xls.setText(s, 0, XlsWriter::kMaxColumns, QStringLiteral("x")));
    EXPECT_FALSE(xls.setText(s + 1, 0, 0, QStringLiteral("x")));
    EXPECT_FALSE(xls.setNumber(s, -1, 0, 1));
    EXPECT_FALSE(xls.setNumber(s, 0, 0, std::nan("")));
    EXPECT_FALSE(xls.setNumber(s, 0, 0, HUGE_VAL));
    EXPECT_TRUE(xls.setNumber(s, XlsWriter::kMaxRows - 1, XlsWriter::kMaxColumns - 1, 1));
}

TEST(XlsWriter, LongTextIsCutWithoutSplittingACharacter)
{
    XlsWriter xls;
    const int s = xls.addSheet(QStringLiteral("x"));
    ASSERT_TRUE(xls.setText(s, 0, 0, QStringLiteral("a") + QString(3000, QChar(0x4E2D))));
    const QByteArray book = xls.bookStream();
    // The LABEL record: type 0x0204, then row, column, XF and the byte count.
    const qsizetype at = book.indexOf(QByteArray("\x04\x02", 2));
    ASSERT_GE(at, 0);
    const int count = quint8(book[at + 10]) | quint8(book[at + 11]) << 8;
    EXPECT_EQ(count, 255); // "a" and 127 whole characters fill the 255 bytes exactly
    EXPECT_EQ(count % 2, 1) << "one ASCII byte and whole two-byte characters";
}

struct SerialCase
{
    QDate date;
    double serial;
};

TEST(XlsWriter, SerialDaysFollowExcels1900System)
{
    const SerialCase cases[] = {{QDate(1900, 1, 1), 1},    {QDate(1900, 2, 28), 59},   {QDate(1900, 3, 1), 61},
                                {QDate(2019, 2, 15), 43511}, {QDate(2010, 11, 23), 40505}};
    for (const SerialCase &c : cases)
        EXPECT_EQ(platform::excelSerial(c.date), c.serial) << c.date.toString(Qt::ISODate).toStdString();
}

} // namespace
