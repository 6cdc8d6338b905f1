// Reads tables written by other xBase programs and compares them with the values their
// companion files say a reader must see.
#include "db/codec.h"
#include "db/dbffile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <cmath>

namespace {

QString fixture(const QString &name) { return QStringLiteral(RE50_FIXTURES_DIR "/dbf/") + name; }

#define SKIP_WITHOUT_FIXTURES()                                                        \
    if (!QDir(fixture(QString())).exists())                                           \
        GTEST_SKIP() << "no fixture folder " RE50_FIXTURES_DIR "/dbf"

// RFC 4180 rows: quoted cells may hold commas, quotes and line breaks.
QList<QStringList> readCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

struct SummaryField { QString name; char type; int width, decimals; };

QList<SummaryField> readSummary(const QString &path, int *records)
{
    QFile f(path);
    QList<SummaryField> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    bool inFields = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (line.startsWith("Records:"))
            *records = w.value(1).toInt();
        else if (line.startsWith("-----"))
            inFields = true;
        else if (inFields && w.size() == 4)
            out.append({QString::fromLatin1(w[0]), w[1].at(0), w[2].toInt(), w[3].toInt()});
    }
    return out;
}

// The text the fixture readers showed for a text or memo value, as the file's bytes.
QByteArray storedText(const QString &cell)
{
    QStringEncoder enc("windows-1252");
    return enc.encode(cell);
}

QString rightTrimmed(QByteArray b)
{
    while (!b.isEmpty() && (b.back() == ' ' || b.back() == '\0'))
        b.chop(1);
    return QString::fromLatin1(b);
}

// Compares one decoded field with its expected text; the message says what differed.
void expectCell(db::DbfFile &t, int rec, int i, const QByteArray &raw, const QString &cell)
{
    const db::Structure &s = t.structure();
    const db::FieldDef &f = s.field(i);
    const std::string where = f.name.toStdString() + " row " + std::to_string(rec);
    db::Value v;
    QString err;
    ASSERT_TRUE(db::decodeField(s, i, raw, &t, v, &err)) << where << " " << qPrintable(err);
    switch (f.type) {
    case 'C': {
        bool ascii = true;
        for (QChar ch : cell)
            ascii = ascii && ch.unicode() < 0x80;
        if (ascii)  // the decoded text, as every program sees it
            EXPECT_EQ(v.toString().trimmed(), cell) << where;
        else        // text in another code page: its bytes
            EXPECT_EQ(db::rawField(s, i, raw).trimmed(), storedText(cell)) << where;
        break;
    }
    case 'M': {
        QByteArray data;
        bool ok = false;
        const QByteArray ptr = db::rawField(s, i, raw);
        const quint32 block = f.width == 4 ? qFromLittleEndian<quint32>(ptr.constData()) : ptr.trimmed().toUInt(&ok);
        ASSERT_TRUE(t.readMemo(block, data, &err)) << where;
        // the companion files differ in their line ends only
        EXPECT_EQ(rightTrimmed(data.replace("\r\n", "\n")), rightTrimmed(storedText(cell).replace("\r\n", "\n"))) << where;
        break;
    }
    case 'N': case 'F': case 'B': case 'Y': case 'I':
        if (cell.isEmpty())
            EXPECT_TRUE(db::isBlankField(s, i, raw)) << where;
        else
            EXPECT_NEAR(v.toDouble(), cell.toDouble(), 1e-9 * std::max(1.0, std::fabs(cell.toDouble()))) << where;
        break;
    case 'D':
        EXPECT_EQ(v.toDate(), QDate::fromString(cell, QStringLiteral("dd/MM/yyyy"))) << where;
        break;
    case 'T':
    {   // the companion shows whole seconds; the file keeps milliseconds
        const QDateTime dt = v.toDateTime();
        EXPECT_EQ(dt.isValid() ? dt.addMSecs(-dt.time().msec()) : dt,
                  QDateTime::fromString(cell, QStringLiteral("dd/MM/yyyy HH:mm:ss"))) << where;
    }
        break;
    case 'L':
        if (!cell.isEmpty()) {
            EXPECT_EQ(v.toBool(), cell == u"T" || cell == u"True" || cell == u"true") << where;
        }
        break;
    default:
        break;  // _NullFlags and types read as raw bytes
    }
}

struct FixtureCase { const char *name; quint8 type; bool memo; };

const FixtureCase kFixtures[] = {
    {"dbase_03", 0x03, false}, {"dbase_03_nullchar", 0x03, false}, {"dbase_30", 0x30, true},
    {"dbase_31", 0x31, false}, {"dbase_83", 0x83, true}, {"dbase_8b", 0x8B, true},
    {"dbase_f5", 0xF5, true}, {"foxpro_currency_01", 0x30, false}, {"cp1251", 0x30, false},
    {"client", 0x8B, true}, {"FolderRoot", 0x31, false},
};

TEST(Fixtures, ReadWithTheStructureAndValuesTheirCompanionFilesGive)
{
    SKIP_WITHOUT_FIXTURES();
    for (const FixtureCase &c : kFixtures) {
        SCOPED_TRACE(c.name);
        const QString base = fixture(QString::fromLatin1(c.name));
        QString err;
        auto t = db::DbfFile::open(base + QStringLiteral(".dbf"), db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(t) << qPrintable(err);
        EXPECT_EQ(t->fileType(), c.type);
        EXPECT_EQ(t->memoPath().isEmpty(), !c.memo);
        int records = -1;
        const QList<SummaryField> want = readSummary(base + QStringLiteral("_summary.txt"), &records);
        EXPECT_EQ(t->recordCount(), records);
        ASSERT_EQ(t->structure().count(), want.size());
        for (int i = 0; i < want.size(); ++i) {
            const db::FieldDef &f = t->structure().field(i);
            EXPECT_EQ(f.name, want[i].name);
            EXPECT_EQ(f.type, want[i].type) << qPrintable(f.name);
            EXPECT_EQ(f.width, want[i].width) << qPrintable(f.name);
            if (f.type != 'C') {
                EXPECT_EQ(f.decimals, want[i].decimals) << qPrintable(f.name);
            }
        }
        // Every value of every row decodes, memos included.
        QByteArray raw;
        for (int r = 1; r <= t->recordCount(); ++r) {
            ASSERT_TRUE(t->read(r, raw, &err)) << qPrintable(err);
            for (int i = 0; i < t->structure().count(); ++i) {
                db::Value v;
                ASSERT_TRUE(db::decodeField(t->structure(), i, raw, t.get(), v, &err)) << r << " " << qPrintable(err);
            }
        }
        const QList<QStringList> csv = readCsv(base + QStringLiteral(".csv"));
        if (csv.isEmpty())
            continue;
        // A companion whose rows do not line up with the records (line breaks outside
        // quotes) is compared on its first rows only.
        const int rows = csv.size() - 1 == t->recordCount() ? t->recordCount() : qMin(10, t->recordCount());
        for (int r = 1; r <= rows; ++r) {
            ASSERT_TRUE(t->read(r, raw, &err));
            const QStringList &cells = csv.at(r);
            for (int i = 0; i < qMin(int(cells.size()), t->structure().count()); ++i)
                expectCell(*t, r, i, raw, cells.at(i));
        }
    }
}

TEST(Fixtures, DBaseMemoRecordsMatchTheirRecordedValues)
{
    SKIP_WITHOUT_FIXTURES();
    QString err;
    auto t = db::DbfFile::open(fixture(QStringLiteral("dbase_83.dbf")), db::OpenMode::Shared, true, &err);
    ASSERT_TRUE(t) << qPrintable(err);
    QByteArray raw;
    ASSERT_TRUE(t->read(1, raw, &err));
    const db::Structure &s = t->structure();
    db::Value v;
    ASSERT_TRUE(db::decodeField(s, s.indexOf(QStringLiteral("desc")), raw, t.get(), v, &err));
    EXPECT_TRUE(v.toString().startsWith(QStringLiteral("Our Original assortment...a little taste of heaven for everyone.  Let us\r\nselect")));
    EXPECT_TRUE(v.toString().endsWith(QStringLiteral("and Raspberry Blanc.")));
    ASSERT_TRUE(db::decodeField(s, s.indexOf(QStringLiteral("weight")), raw, t.get(), v, &err));
    EXPECT_DOUBLE_EQ(v.toDouble(), 5.51);
    ASSERT_TRUE(db::decodeField(s, s.indexOf(QStringLiteral("taxable")), raw, t.get(), v, &err));
    EXPECT_EQ(v, db::Value(true));
    // The same table without its memo file is refused with the file's name.
    EXPECT_FALSE(db::DbfFile::open(fixture(QStringLiteral("dbase_83_missing_memo.dbf")), db::OpenMode::Shared, true, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("dbase_83_missing_memo"))) << qPrintable(err);
}

TEST(Fixtures, ADatabaseOfThe0x30FamilyOpensEveryTable)
{
    SKIP_WITHOUT_FIXTURES();
    const QDir dir(fixture(QStringLiteral("foxprodb")));
    const QStringList tables = dir.entryList({QStringLiteral("*.dbf")}, QDir::Files);
    ASSERT_FALSE(tables.isEmpty());
    for (const QString &name : tables) {
        QString err;
        auto t = db::DbfFile::open(dir.filePath(name), db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(t) << qPrintable(err);
        EXPECT_EQ(t->fileType(), 0x30);
        QByteArray raw;
        for (int r = 1; r <= t->recordCount(); ++r) {
            ASSERT_TRUE(t->read(r, raw, &err));
            for (int i = 0; i < t->structure().count(); ++i) {
                db::Value v;
                EXPECT_TRUE(db::decodeField(t->structure(), i, raw, t.get(), v, &err)) << qPrintable(name) << qPrintable(err);
            }
        }
    }
}

} // namespace
