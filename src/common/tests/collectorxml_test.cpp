#include "common/collectorxml.h"

#include "db/session.h"
#include "db/table.h"

#include "cursorfixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using commontest::fd;
using db::Value;

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The rows of a collector file as Python's own XML reader sees them: the root's tag, and per
// row its tag and its children's tags and texts.
QJsonObject independentRead(const QString &path)
{
    const char *script = R"PY(
import json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
rows = [{"tag": r.tag, "fields": [[c.tag, c.text or ""] for c in r]} for r in root]
print(json.dumps({"root": root.tag, "rows": rows}))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

class CollectorWrite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        t = s.createCursor(QStringLiteral("record"),
                           db::Structure({fd(QStringLiteral("條碼編號"), 'C', 20), fd(QStringLiteral("巡檢項目"), 'M'),
                                          fd(QStringLiteral("日期"), 'D'), fd(QStringLiteral("結果"), 'N', 8, 2),
                                          fd(QStringLiteral("站名序號"), 'C', 10), fd(QStringLiteral("合格"), 'L'),
                                          fd(QStringLiteral("次數"), 'I')}));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->appendValues({{QStringLiteral("條碼編號"), Value("A01 變壓器")},
                                     {QStringLiteral("巡檢項目"), Value("外觀 <正常> & \"乾淨\"\r\n第二行  ")},
                                     {QStringLiteral("日期"), Value(QDate(2019, 2, 15))},
                                     {QStringLiteral("結果"), Value(3.5)},
                                     {QStringLiteral("合格"), Value(true)},
                                     {QStringLiteral("次數"), Value(7)}}));
        ASSERT_TRUE(t->appendValues({{QStringLiteral("條碼編號"), Value("B02")}, {QStringLiteral("結果"), Value(-12)}}));
        ASSERT_TRUE(t->goTo(1));
        out = dir.filePath(QStringLiteral("check.xml"));
    }

    QTemporaryDir dir;
    db::DataSession s;
    db::Table *t = nullptr;
    QString out;
};

TEST_F(CollectorWrite, BeginsWithTheMarkAndADeclarationNamingUtf8)
{
    ASSERT_TRUE(common::CreateCollectXml(s, QStringLiteral("record"), out).ok());
    const QByteArray bytes = readBytes(out);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml "));
    const QByteArray declaration = bytes.mid(3, bytes.indexOf("?>") - 1);
    EXPECT_TRUE(declaration.contains("encoding=\"utf-8\"")) << declaration.toStdString();
    EXPECT_FALSE(bytes.contains("xsd:schema"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("變壓器").toUtf8()));
    EXPECT_EQ(t->recno(), 1) << "the cursor keeps its row";
}

TEST_F(CollectorWrite, AnIndependentReaderSeesEveryValueInItsForm)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 not installed";
    ASSERT_TRUE(common::CreateCollectXml(s, QStringLiteral("record"), out).ok());
    const QJsonObject doc = independentRead(out);
    EXPECT_EQ(doc.value(QStringLiteral("root")).toString(), QString::fromLatin1(common::kCollectorRoot));
    const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 2);
    const QList<QStringList> expected = {
        {QStringLiteral("條碼編號"), QStringLiteral("A01 變壓器"), QStringLiteral("巡檢項目"),
         QStringLiteral("外觀 <正常> & \"乾淨\"\r\n第二行  "), QStringLiteral("日期"), QStringLiteral("2019-02-15"),
         QStringLiteral("結果"), QStringLiteral("3.50"), QStringLiteral("站名序號"), QString(), QStringLiteral("合格"),
         QStringLiteral("true"), QStringLiteral("次數"), QStringLiteral("7")},
        {QStringLiteral("條碼編號"), QStringLiteral("B02"), QStringLiteral("巡檢項目"), QString(), QStringLiteral("日期"),
         QString(), QStringLiteral("結果"), QStringLiteral("-12.00"), QStringLiteral("站名序號"), QString(),
         QStringLiteral("合格"), QStringLiteral("false"), QStringLiteral("次數"), QStringLiteral("0")},
    };
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject row = rows.at(r).toObject();
        EXPECT_EQ(row.value(QStringLiteral("tag")).toString(), QStringLiteral("record"));
        QStringList seen;
        for (const QJsonValue &f : row.value(QStringLiteral("fields")).toArray())
            seen << f.toArray().at(0).toString() << f.toArray().at(1).toString();
        EXPECT_EQ(seen, expected.at(r)) << "row " << r << ": " << seen.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(CollectorWrite, ReplacesTheOutputWhole)
{
    writeBytes(out, QByteArray(100000, 'x'));
    ASSERT_TRUE(common::CreateCollectXml(s, QStringLiteral("record"), out).ok());
    const QByteArray bytes = readBytes(out);
    EXPECT_FALSE(bytes.contains("xxx"));
    EXPECT_TRUE(bytes.trimmed().endsWith("</VFPData>"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("check.xml")});
}

TEST_F(CollectorWrite, FailsAndKeepsTheOldFile)
{
    writeBytes(out, "old");
    EXPECT_FALSE(common::CreateCollectXml(s, QStringLiteral("nosuch"), out).ok());
    EXPECT_FALSE(common::CreateCollectXml(s, QStringLiteral("record"), dir.filePath(QStringLiteral("no/dir/x.xml"))).ok());
    EXPECT_EQ(readBytes(out), QByteArray("old"));
}

// --- reading ---------------------------------------------------------------------------------

struct Row
{
    QString place, item, desc, result;
    int level;
    bool operator==(const Row &o) const
    {
        return place == o.place && item == o.item && desc == o.desc && result == o.result && level == o.level;
    }
};

std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << "[" << r.place.toStdString() << "|" << r.item.toStdString() << "|" << r.desc.toStdString() << "|"
              << r.result.toStdString() << "|" << r.level << "]";
}

struct ReadCase
{
    const char *name;
    const char *xml;
    std::vector<Row> rows;
};

const QString k1 = QStringLiteral("P-001");

const ReadCase kReads[] = {
    {"ItemWithAndWithoutABlank",
     "<root><rec><場所編號>P-001</場所編號><items>"
     "<item text=\"A01 外觀檢查 良好\">正常</item><item text=\"A02\">異常</item><item text=\"A03 \"/>"
     "</items></rec></root>",
     {{"P-001", "A01", "外觀檢查 良好", "正常", 1}, {"P-001", "A02", "", "異常", 1}, {"P-001", "A03", "", "", 1}}},
    {"SubItemsFollowTheirItem",
     "<root><rec><場所編號_1>P-001</場所編號_1><items>"
     "<item text=\"B01 斷路器\">良<subitems><subitem text=\"B01a 接點\">可</subitem>"
     "<subitem text=\"B01b 外殼\">否</subitem></subitems><subitems><subitem text=\"X\">略</subitem></subitems></item>"
     "<item text=\"B02 電纜\">良</item>"
     "</items></rec></root>",
     {{"P-001", "B01", "斷路器", "良", 1}, {"P-001", "B01a", "接點", "可", 2}, {"P-001", "B01b", "外殼", "否", 2},
      {"P-001", "B02", "電纜", "良", 1}}},
    {"PrettyPrintedFile",
     "<?xml version=\"1.0\"?>\n<root>\n  <rec>\n    <場所編號>P-001</場所編號>\n    <其他>略過</其他>\n    <items>\n"
     "      <item text=\"C01 接地\">\n        合格\n        <subitems>\n          <subitem text=\"C01a 電阻\">5</subitem>\n"
     "        </subitems>\n      </item>\n    </items>\n  </rec>\n</root>\n",
     {{"P-001", "C01", "接地", "合格", 1}, {"P-001", "C01a", "電阻", "5", 2}}},
    {"PlaceAfterItsItemsTakesEffectForTheNextItems",
     "<root><rec><items><item text=\"D01 一\">甲</item></items><場所編號>P-002</場所編號></rec>"
     "<rec><items><item text=\"D02 二\">乙</item></items><場所編號>P-003</場所編號></rec></root>",
     {{"", "D01", "一", "甲", 1}, {"P-002", "D02", "二", "乙", 1}}},
    {"PlacesOfSeveralRecords",
     "<root><rec><場所編號>P-002</場所編號><items><item text=\"E01 一\">甲</item></items></rec>"
     "<rec><場所編號>P-003</場所編號><items><item text=\"E02 二\">乙</item></items></rec></root>",
     {{"P-002", "E01", "一", "甲", 1}, {"P-003", "E02", "二", "乙", 1}}},
    {"ValuesCutToTheirWidthsBetweenCharacters",
     "<root><rec><場所編號>P</場所編號><items>"
     "<item text=\"ABCDEFGH 一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十\">甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸</item>"
     "</items></rec></root>",
     {{"P", "ABCDEF", "一二三四五六七八九十一二三四五六七八九十一二三四五", "甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊", 1}}},
    {"CharactersBig5CannotHoldBecomeMarks",
     "<root><rec><場所編號>P</場所編號><items><item text=\"F01 \xF0\x9F\x98\x80\">ok</item></items></rec></root>",
     {{"P", "F01", "?", "ok", 1}}},
};

class CollectorRead : public ::testing::TestWithParam<ReadCase>
{
protected:
    QTemporaryDir dir;
    db::DataSession s;
};

std::vector<Row> rowsOf(db::Table *t)
{
    std::vector<Row> rows;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
        rows.push_back({t->value(QStringLiteral("place")).toString().trimmed(),
                        t->value(QStringLiteral("item")).toString().trimmed(),
                        t->value(QStringLiteral("desc")).toString().trimmed(),
                        t->value(QStringLiteral("result")).toString().trimmed(),
                        int(t->value(QStringLiteral("level")).toDouble())});
    return rows;
}

TEST_P(CollectorRead, GivesTheRowsInDocumentOrder)
{
    const QString path = dir.filePath(QStringLiteral("result.xml"));
    writeBytes(path, GetParam().xml);
    const base::Status r = common::ReadCollectorXml(s, path, QStringLiteral("chk"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    db::Table *t = s.table(QStringLiteral("chk"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rowsOf(t), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Files, CollectorRead, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase> &i) { return std::string(i.param.name); });

struct RefusedCase
{
    const char *name;
    const char *xml;
    const char *says; // part of the message
};

const RefusedCase kRefused[] = {
    {"NotWellFormed", "<root><rec><場所編號>P</場所編號><items><item text=\"A\">x</items></rec></root>", "第 1 行"},
    {"NoRoot", "", "XML"},
    {"DeclaresAnInternalEntity",
     "<!DOCTYPE root [<!ENTITY e \"EXPANDED\">]><root><rec><場所編號>P</場所編號><items><item text=\"A01 &e;\">&e;</item>"
     "</items></rec></root>",
     "實體"},
    {"DeclaresAnExternalEntity",
     "<!DOCTYPE root [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><root><rec><items><item text=\"A01\">&e;</item>"
     "</items></rec></root>",
     "實體"},
};

TEST(CollectorReadFile, NestingDeeperThanAnyCollectorWritesIsRefused)
{
    QTemporaryDir dir;
    db::DataSession s;
    const QString path = dir.filePath(QStringLiteral("deep.xml"));
    writeBytes(path, QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000));
    const base::Status r = common::ReadCollectorXml(s, path, QStringLiteral("chk"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("過深"))) << r.error().toStdString();
    EXPECT_EQ(s.table(QStringLiteral("chk"))->recordCount(), 0);
}

class CollectorRefused : public ::testing::TestWithParam<RefusedCase>
{
protected:
    QTemporaryDir dir;
    db::DataSession s;
};

TEST_P(CollectorRefused, LeavesAnEmptyCursorAndSaysWhere)
{
    const QString path = dir.filePath(QStringLiteral("result.xml"));
    writeBytes(path, GetParam().xml);
    const base::Status r = common::ReadCollectorXml(s, path, QStringLiteral("chk"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QString::fromUtf8(GetParam().says))) << r.error().toStdString();
    db::Table *t = s.table(QStringLiteral("chk"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_EQ(t->structure().userFields().size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, CollectorRefused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.name); });

TEST(CollectorReadFile, AMissingFileFails)
{
    db::DataSession s;
    EXPECT_FALSE(common::ReadCollectorXml(s, QStringLiteral("/nonexistent/result.xml"), QStringLiteral("chk")).ok());
    ASSERT_NE(s.table(QStringLiteral("chk")), nullptr);
}

// What the writer makes, the reader's parser takes (one file format, both ways).
TEST(CollectorRoundTrip, AWrittenFileIsWellFormedForTheReader)
{
    QTemporaryDir dir;
    db::DataSession s;
    db::Table *t = commontest::row(s, "record", {{"item", Value("<a&b>")}});
    ASSERT_NE(t, nullptr);
    const QString path = dir.filePath(QStringLiteral("x.xml"));
    ASSERT_TRUE(common::CreateCollectXml(s, QStringLiteral("record"), path).ok());
    const base::Status r = common::ReadCollectorXml(s, path, QStringLiteral("chk"));
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
}

} // namespace
