// Tables of the other generations of the format, laid out byte by byte here, read by us:
// dBase III with and without .dbt, FoxPro 2.x with a ten-digit .fpt pointer, the 0x30
// family with binary types, autoincrement and _NullFlags with V/Q length bits.
#include "db/codec.h"
#include "db/dbffile.h"
#include "db/session.h"

#include "fieldmaker.h"
#include "tablebytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using dbtest::bytes;
using dbtest::dbt;
using dbtest::Desc;
using dbtest::digits10;
using dbtest::fpt;
using dbtest::le32;
using dbtest::table;

struct Variant
{
    const char *name;
    quint8 type;
    QByteArray dbf;
    const char *memoExt;   // nullptr: no memo file
    QByteArray memo;
    QList<QList<db::Value>> rows; // user fields of each record, in order
    QList<bool> deleted;
};

QString big5(const char *utf8) { return QString::fromUtf8(utf8); }

QList<Variant> variants()
{
    QList<Variant> out;
    const QByteArray big5Text("\xB9\x71\xAE\xF0\xC0\xCB\xB4\xFA", 8);  // 電氣檢測
    {
        const QList<Desc> f = {{"NAME", 'C', 8}, {"QTY", 'N', 6, 2}, {"DAY", 'D', 8}, {"OK", 'L', 1}};
        out.append({"dBase III without memo, no end mark", 0x03,
                    table(0x03, f, {" " + big5Text + " -1.50" + "20240229" + "T", "*ab      " + QByteArray(6, ' ') + QByteArray(8, ' ') + "?"}, false),
                    nullptr, {},
                    {{big5("電氣檢測"), -1.5, QDate(2024, 2, 29), true}, {"ab      ", 0.0, db::Value::emptyDate(), false}},
                    {false, true}});
    }
    {
        QList<quint32> blocks;
        const QByteArray memo = dbt({big5Text + "\r\n" + QByteArray(600, 'x'), "second"}, &blocks);
        const QList<Desc> f = {{"ID", 'N', 3}, {"NOTE", 'M', 10}};
        out.append({"dBase III with a .dbt", 0x83,
                    table(0x83, f, {"   1" + digits10(blocks[0]), "   2" + digits10(blocks[1]), "   3" + QByteArray(10, ' ')}),
                    "dbt", memo,
                    {{1, big5("電氣檢測\r\n") + QString(600, u'x')}, {2, "second"}, {3, ""}},
                    {false, false, false}});
    }
    {
        QList<quint32> blocks;
        const QByteArray memo = fpt(32, {QByteArray(70, 'm'), big5Text}, &blocks);
        const QList<Desc> f = {{"CODE", 'C', 3}, {"OBS", 'M', 10}};
        out.append({"FoxPro 2.x with a 32-byte-block .fpt", 0xF5,
                    table(0xF5, f, {" A01" + digits10(blocks[0]), " A02" + digits10(blocks[1])}),
                    "fpt", memo,
                    {{"A01", QString(70, u'm')}, {"A02", big5("電氣檢測")}},
                    {false, false}});
    }
    {
        QList<quint32> blocks;
        const QByteArray memo = fpt(64, {big5Text}, &blocks);
        const QList<Desc> f = {{"CN", 'C', 4, 0, 0x02}, {"I", 'I', 4}, {"Y", 'Y', 8, 4}, {"B", 'B', 8, 2},
                               {"T", 'T', 8}, {"M", 'M', 4}, {"_NullFlags", '0', 1, 0, 0x05}};
        const QByteArray r1 = " ab  " + le32(quint32(-7)) + bytes("\x9C\x2C\x31\x01\0\0\0\0", 8)
                              + bytes("\0\0\0\0\0\0\x04\x40", 8) + le32(2460371) + le32(30615000) + le32(blocks[0]) + QByteArray(1, '\0');
        const QByteArray r2 = " " + QByteArray(4, ' ') + QByteArray(20, '\0') + QByteArray(8, '\0') + le32(0) + "\x01";
        out.append({"0x30 with binary types, a null and a 4-byte memo pointer", 0x30,
                    table(0x30, f, {r1, r2}), "fpt", memo,
                    {{"ab  ", -7, 1999.99, 2.5, QDateTime(QDate(2024, 3, 1), QTime(8, 30, 15)), big5("電氣檢測")},
                     {db::Value(), 0, 0.0, 0.0, QDateTime(), ""}},
                    {false, false}});
    }
    {
        const QList<Desc> f = {{"ID", 'I', 4, 0, 0x0C, 3, 1}, {"NAME", 'C', 2}};
        out.append({"0x31 with an autoincrement field", 0x31,
                    table(0x31, f, {" " + le32(1) + "a ", " " + le32(2) + "b "}), nullptr, {},
                    {{1, "a "}, {2, "b "}}, {false, false}});
    }
    {
        // Bits: CN null 0; V length 1, V null 2; Q length 3.
        const QList<Desc> f = {{"CN", 'C', 4, 0, 0x02}, {"V", 'V', 10, 0, 0x02}, {"Q", 'Q', 6}, {"_NullFlags", '0', 1, 0, 0x05}};
        const QByteArray r1 = " ab  " + QByteArray("abc") + QByteArray(6, '\0') + "\x03" + bytes("\x01\x02\0\0\0\x02", 6) + "\x0A";
        const QByteArray r2 = " " + QByteArray(4, ' ') + QByteArray(10, '\0') + bytes("\xFF\x00\xFE\x01\x80\x7F", 6) + "\x05";
        out.append({"0x32 with V and Q and their length bits", 0x32, table(0x32, f, {r1, r2}), nullptr, {},
                    {{"ab  ", "abc", db::Value::binary(bytes("\x01\x02", 2))},
                     {db::Value(), db::Value(), db::Value::binary(bytes("\xFF\x00\xFE\x01\x80\x7F", 6))}},
                    {false, false}});
    }
    return out;
}

TEST(Variants, TablesOfEveryGenerationReadWithTheirValues)
{
    for (const Variant &c : variants()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("v.dbf"));
        {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.dbf);
        }
        if (c.memoExt) {
            QFile m(dir.filePath(QStringLiteral("v.") + QLatin1String(c.memoExt)));
            ASSERT_TRUE(m.open(QIODevice::WriteOnly));
            m.write(c.memo);
        }
        QString err;
        auto t = db::DbfFile::open(p, db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(t) << qPrintable(err);
        EXPECT_EQ(t->fileType(), c.type);
        EXPECT_EQ(t->lastUpdate(), QDate(2024, 5, 3));
        ASSERT_EQ(t->recordCount(), c.rows.size());
        const QList<db::FieldDef> user = t->structure().userFields();
        for (int r = 0; r < c.rows.size(); ++r) {
            QByteArray raw;
            ASSERT_TRUE(t->read(r + 1, raw, &err)) << qPrintable(err);
            EXPECT_EQ(db::isDeletedRecord(raw), c.deleted.value(r)) << "row " << r + 1;
            ASSERT_EQ(user.size(), c.rows[r].size());
            for (int i = 0; i < user.size(); ++i) {
                db::Value v;
                const int at = t->structure().indexOf(user[i].name);
                ASSERT_TRUE(db::decodeField(t->structure(), at, raw, t.get(), v, &err)) << qPrintable(err);
                EXPECT_EQ(v, c.rows[r][i]) << "row " << r + 1 << " field " << qPrintable(user[i].name) << " got "
                                           << qPrintable(v.toString());
            }
        }
        EXPECT_EQ(QFile(p).size(), c.dbf.size());  // reading wrote nothing
    }
}

TEST(Variants, AutoIncrementSettingsAreRead)
{
    const Variant c = variants().at(4);
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("a.dbf"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.dbf);
    f.close();
    QString err;
    auto t = db::DbfFile::open(p, db::OpenMode::Shared, true, &err);
    ASSERT_TRUE(t) << qPrintable(err);
    const db::FieldDef &id = t->structure().field(0);
    EXPECT_TRUE(id.autoIncrement);
    EXPECT_EQ(id.autoNext, 3u);
    EXPECT_EQ(id.autoStep, 1);
}

TEST(Variants, AppendedRowsTakeTheNextAutoIncrementValueOfTheFile)
{
    const Variant c = variants().at(4);  // ids 1 and 2, next 3, step 1
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("a.dbf"));
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.dbf);
    }
    db::DataSession session;
    QString err;
    db::Table *a = session.open(p, QStringLiteral("A"), &err);
    ASSERT_TRUE(a) << qPrintable(err);
    db::Table *b = session.open(p, QStringLiteral("B"), &err);
    ASSERT_TRUE(b) << qPrintable(err);
    const struct { db::Table *t; QList<std::pair<QString, db::Value>> values; int id; } cases[] = {
        {a, {{QStringLiteral("NAME"), db::Value("c")}}, 3},
        {b, {}, 4},                                         // the other handle sees the moved counter
        {a, {{QStringLiteral("ID"), db::Value(10)}}, 10},   // a given id stays and takes no value
        {a, {}, 5},
    };
    for (const auto &k : cases) {
        ASSERT_TRUE(k.t->appendValues(k.values)) << qPrintable(k.t->lastError());
        EXPECT_EQ(k.t->value(QStringLiteral("ID")), db::Value(k.id));
    }
    ASSERT_TRUE(a->goTo(4));
    EXPECT_EQ(a->value(QStringLiteral("ID")), db::Value(4));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytesNow = f.readAll();
    EXPECT_EQ(qFromLittleEndian<quint32>(bytesNow.constData() + 32 + 19), 6u);
}

TEST(Variants, TwoHundredFiftyFiveFieldsAndNoMore)
{
    QTemporaryDir dir;
    QList<db::FieldDef> fields;
    for (int i = 1; i <= 256; ++i)
        fields.append(dbtest::fd(qPrintable(QStringLiteral("F%1").arg(i)), 'C', 2));
    QString err;
    EXPECT_FALSE(db::DbfFile::create(dir.filePath(QStringLiteral("wide.dbf")), db::Structure(fields), false, &err));
    fields.removeLast();
    const QString p = dir.filePath(QStringLiteral("ok.dbf"));
    ASSERT_TRUE(db::DbfFile::create(p, db::Structure(fields), false, &err)) << qPrintable(err);
    {
        auto t = db::DbfFile::open(p, db::OpenMode::Exclusive, false, &err);
        ASSERT_TRUE(t) << qPrintable(err);
        QByteArray raw = db::blankRecord(t->structure());
        ASSERT_TRUE(db::encodeField(t->structure(), 0, db::Value("a"), raw, t.get(), &err));
        ASSERT_TRUE(db::encodeField(t->structure(), 254, db::Value("zz"), raw, t.get(), &err));
        ASSERT_EQ(t->append(raw, &err), 1) << qPrintable(err);
    }
    auto t = db::DbfFile::open(p, db::OpenMode::Shared, true, &err);
    ASSERT_TRUE(t) << qPrintable(err);
    ASSERT_EQ(t->structure().count(), 255);
    EXPECT_EQ(t->headerLength(), 296 + 32 * 255);
    EXPECT_EQ(t->structure().field(254).name, QStringLiteral("F255"));
    QByteArray raw;
    db::Value v;
    ASSERT_TRUE(t->read(1, raw, &err));
    ASSERT_TRUE(db::decodeField(t->structure(), 254, raw, t.get(), v, &err));
    EXPECT_EQ(v, db::Value("zz"));
    ASSERT_TRUE(db::decodeField(t->structure(), 0, raw, t.get(), v, &err));
    EXPECT_EQ(v, db::Value("a "));
}

} // namespace
