// Tables whose descriptors or header lengths contradict themselves, laid out byte by byte:
// every one is refused at opening with a message naming the file (and the field), and
// opening writes nothing.
#include "db/codec.h"
#include "db/dbffile.h"
#include "db/table.h"

#include "tablebytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using namespace dbtest;

quint16 headerLenOf(const QByteArray &dbf) { return qFromLittleEndian<quint16>(dbf.constData() + 8); }
void setHeaderLen(QByteArray &dbf, int len) { qToLittleEndian(quint16(len), dbf.data() + 8); }

struct Damage
{
    const char *name;
    QByteArray dbf;
    QByteArray memo;     // written as .fpt beside the table when not empty
    const char *field;   // the field the message must name, or nullptr
    const char *says;    // a piece of the message
};

// Test lists show the case by its name.
void PrintTo(const Damage &c, std::ostream *os)
{
    *os << c.name;
}

// One C field and one field of the given type and stored width, one row of blanks/zeros.
QByteArray withField(quint8 type, char fieldType, int width)
{
    const QList<Desc> f = {{"NAME", 'C', 3}, {"BAD", fieldType, width}};
    return table(type, f, {"    " + QByteArray(width, '\0')});
}

QList<Damage> damages()
{
    QList<quint32> blocks;
    const QByteArray memo = fpt(64, {"x"}, &blocks);
    QList<Damage> out;
    // Widths that do not fit the type: the decoder would read 4 or 8 bytes from fewer.
    const struct { const char *name; quint8 type; char fieldType; int width; } widths[] = {
        {"IntegerOfTwo", 0x30, 'I', 2},      {"IntegerOfEight", 0x30, 'I', 8},
        {"DoubleOfFour", 0x30, 'B', 4},      {"CurrencyOfFour", 0x30, 'Y', 4},
        {"DateTimeOfFour", 0x30, 'T', 4},    {"DateOfSix", 0x30, 'D', 6},
        {"LogicalOfTwo", 0x30, 'L', 2},      {"MemoOfTwo", 0x30, 'M', 2},
        {"GeneralOfTen", 0x30, 'G', 10},     {"BlobOfOne", 0x32, 'W', 1},
        {"FoxPro2MemoOfFour", 0xF5, 'M', 4}, {"DBase3DateOfNine", 0x03, 'D', 9},
    };
    for (const auto &w : widths)
        out.append({w.name, withField(w.type, w.fieldType, w.width), db::isMemoLike(w.fieldType) ? memo : QByteArray(),
                    "BAD", "寬度"});

    // Header lengths that contradict the descriptors.
    const QList<Desc> f = {{"NAME", 'C', 3}, {"QTY", 'N', 4}};
    const QList<QByteArray> rows = {" abc   1", " def   2"};
    const QByteArray fox = table(0x30, f, rows);
    const QByteArray old = table(0x03, f, rows);
    const int foxTerm = 32 + 32 * 2;
    {
        QByteArray b = fox;  // 0x30 family without room for the backlink
        b.remove(foxTerm + 1, 263);
        setHeaderLen(b, foxTerm + 1);
        out.append({"Fox0x30WithoutBacklink", b, {}, nullptr, "表頭長度"});
    }
    {
        QByteArray b = fox;  // a backlink ten bytes short: rows would start inside it
        b.remove(foxTerm + 1, 10);
        setHeaderLen(b, headerLenOf(fox) - 10);
        out.append({"Fox0x30ShortBacklink", b, {}, nullptr, "表頭長度"});
    }
    {
        QByteArray b = fox;  // a header length past the backlink: rows read shifted
        setHeaderLen(b, headerLenOf(fox) + 3);
        out.append({"Fox0x30LengthPastBacklink", b, {}, nullptr, "表頭長度"});
    }
    {
        QByteArray b = old;  // dBase III with a header length three bytes long
        setHeaderLen(b, headerLenOf(old) + 3);
        out.append({"DBase3LengthPastTerminator", b, {}, nullptr, "表頭長度"});
    }
    {
        QByteArray b = old;  // dBase III claiming a backlink it does not have
        b.insert(foxTerm + 1, QByteArray(263, '\0'));
        setHeaderLen(b, headerLenOf(old) + 263);
        out.append({"DBase3WithBacklink", b, {}, nullptr, "表頭長度"});
    }
    {
        QByteArray b = old;  // the header ends where the terminator should be
        b.remove(foxTerm, 1);
        setHeaderLen(b, foxTerm);
        out.append({"DBase3WithoutTerminator", b, {}, nullptr, "0x0D"});
    }
    {
        QByteArray b = fox;  // the terminator overwritten: the backlink reads as descriptors
        b[foxTerm] = 'X';
        out.append({"Fox0x30TerminatorOverwritten", b, {}, nullptr, "欄位描述"});
    }
    return out;
}

class DamagedTable : public ::testing::TestWithParam<Damage>
{
};

TEST_P(DamagedTable, IsRefusedNamingTheFileAndWritesNothing)
{
    const Damage &c = GetParam();
    ASSERT_FALSE(c.dbf.isEmpty()) << "builder record length";
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("hurt.dbf"));
    ASSERT_TRUE(putFile(p, c.dbf));
    if (!c.memo.isEmpty()) {
        ASSERT_TRUE(putFile(dir.filePath(QStringLiteral("hurt.fpt")), c.memo));
    }
    for (const auto &[mode, readOnly] : {std::pair{db::OpenMode::Shared, true}, std::pair{db::OpenMode::Exclusive, false}}) {
        QString err;
        EXPECT_FALSE(db::DbfFile::open(p, mode, readOnly, &err));
        EXPECT_TRUE(err.contains(QStringLiteral("hurt.dbf"))) << qPrintable(err);
        if (c.field) {
            EXPECT_TRUE(err.contains(QString::fromLatin1(c.field))) << qPrintable(err);
        }
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << qPrintable(err);
    }
    EXPECT_EQ(fileBytes(p), c.dbf);
}

INSTANTIATE_TEST_SUITE_P(Headers, DamagedTable, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage> &i) { return std::string(i.param.name); });

// The same tables with the fault taken out open and read their rows: the checks above refuse
// the damage, not the layout around it.
TEST(DamagedTable, TheSoundLayoutsAroundTheDamageOpen)
{
    const QList<Desc> f = {{"NAME", 'C', 3}, {"QTY", 'N', 4}};
    const QList<QByteArray> rows = {" abc   1", " def   2"};
    QByteArray zeroAfter = table(0x03, f, rows);  // dBase III+ leaves a zero after the terminator
    zeroAfter.insert(32 + 64 + 1, QByteArray(1, '\0'));
    setHeaderLen(zeroAfter, 32 + 64 + 2);
    const struct { const char *name; QByteArray dbf; } cases[] = {
        {"fox", table(0x30, f, rows)},
        {"dbase3", table(0x03, f, rows)},
        {"zeroAfterTerminator", zeroAfter},
        {"widths", table(0x30, {{"I", 'I', 4}, {"B", 'B', 8}, {"Y", 'Y', 8}, {"T", 'T', 8}, {"D", 'D', 8}, {"L", 'L', 1}},
                         {" " + QByteArray(37, '\0')})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.dbf.isEmpty()) << "builder record length";
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("ok.dbf"));
        ASSERT_TRUE(putFile(p, c.dbf));
        QString err;
        auto t = db::DbfFile::open(p, db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(t) << qPrintable(err);
        QByteArray raw;
        db::Value v;
        ASSERT_TRUE(t->read(t->recordCount(), raw, &err)) << qPrintable(err);
        if (t->structure().field(0).type == 'C') {
            ASSERT_TRUE(db::decodeField(t->structure(), 0, raw, t.get(), v, &err)) << qPrintable(err);
            EXPECT_EQ(v, db::Value("def"));
        }
    }
}

// A memo file whose next-free block lies behind or far past its end: a new memo goes at the
// end of the file, neither over a stored value nor after a hole of the pointer's size.
TEST(DamagedMemoFile, NewMemosGoAtTheEndWhateverTheNextFreeBlockSays)
{
    const struct { const char *name; quint32 next; } cases[] = {
        {"behindTheEnd", 8},          // the first row's value starts at block 8
        {"farPastTheEnd", 0x03FFFFFF}, // 4 GB of hole with 64-byte blocks
        {"lastBlock", 0xFFFFFFF0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<quint32> blocks;
        QByteArray memo = fpt(64, {"stored value"}, &blocks);
        const qint64 goodSize = memo.size();
        memo.replace(0, 4, be32(c.next));
        const QByteArray dbf = table(0x30, {{"NOTE", 'M', 4}}, {" " + le32(blocks[0]), " " + le32(0)});
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("m.dbf"));
        ASSERT_TRUE(putFile(p, dbf));
        ASSERT_TRUE(putFile(dir.filePath(QStringLiteral("m.fpt")), memo));
        QString err;
        auto file = db::DbfFile::open(p, db::OpenMode::Shared, false, &err);
        ASSERT_TRUE(file) << qPrintable(err);
        db::Table t(std::move(file), QStringLiteral("M"));
        ASSERT_TRUE(t.goTo(2));
        ASSERT_TRUE(t.setValue(QStringLiteral("NOTE"), db::Value("new value"))) << qPrintable(t.lastError());
        EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("m.fpt"))).size(), goodSize + 64);
        EXPECT_EQ(t.value(QStringLiteral("NOTE")), db::Value("new value"));
        ASSERT_TRUE(t.goTo(1));
        EXPECT_EQ(t.value(QStringLiteral("NOTE")), db::Value("stored value"));
    }
}

} // namespace
