#include "db/big5.h"
#include "db/codec.h"
#include "db/dbffile.h"

#include "fieldmaker.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbtest::fd;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

class DbfFileTest : public ::testing::Test
{
protected:
    QString path(const char *name = "t.dbf") const { return dir.filePath(QString::fromLatin1(name)); }

    // A table with a text, a number, a date and two memo fields.
    QString makeTable(const char *name = "t.dbf")
    {
        const db::Structure s({fd("name", 'C', 10), fd("qty", 'N', 6, 1), fd("day", 'D'), fd("note", 'M'), fd("pic", 'M')});
        QString err;
        EXPECT_TRUE(db::DbfFile::create(path(name), s, false, &err)) << qPrintable(err);
        return path(name);
    }

    std::unique_ptr<db::DbfFile> openT(const QString &p, db::OpenMode m = db::OpenMode::Shared)
    {
        QString err;
        auto t = db::DbfFile::open(p, m, false, &err);
        EXPECT_TRUE(t) << qPrintable(err);
        return t;
    }

    // Appends one row: values in field order.
    int addRow(db::DbfFile &t, const QList<db::Value> &values)
    {
        QByteArray raw = db::blankRecord(t.structure());
        QString err;
        for (int i = 0; i < values.size(); ++i)
            EXPECT_TRUE(db::encodeField(t.structure(), i, values.at(i), raw, &t, &err)) << qPrintable(err);
        const int rec = t.append(raw, &err);
        EXPECT_GT(rec, 0) << qPrintable(err);
        return rec;
    }

    db::Value fieldOf(db::DbfFile &t, int rec, int i)
    {
        QByteArray raw;
        db::Value v;
        QString err;
        EXPECT_TRUE(t.read(rec, raw, &err)) << qPrintable(err);
        EXPECT_TRUE(db::decodeField(t.structure(), i, raw, &t, v, &err)) << qPrintable(err);
        return v;
    }

    QTemporaryDir dir;
};

TEST_F(DbfFileTest, CreatesThe0x30LayoutAndReadsBackEveryType)
{
    const QDateTime dt(QDate(2025, 12, 31), QTime(23, 59, 59));
    const QList<db::FieldDef> fields = {fd("c", 'C', 8), fd("n", 'N', 9, 2), fd("f", 'F', 8, 3), fd("d", 'D'), fd("l", 'L'),
                                        fd("m", 'M'), fd("g", 'G'), fd("i", 'I'), fd("b", 'B', 8, 2), fd("y", 'Y'),
                                        fd("t", 'T'), fd("cn", 'C', 4, 0, true), fd("v", 'V', 10, 0, true)};
    QByteArray pic;
    for (int i = 0; i < 256; ++i) pic.append(char(255 - i));
    const QList<db::Value> values = {db::Value(QString::fromUtf16(u"電氣ab")), db::Value(-1234.565), db::Value(0.25),
                                     db::Value(QDate(2024, 2, 29)), db::Value(true), db::Value(QString::fromUtf16(u"長備註\n第二行")),
                                     db::Value::binary(pic), db::Value(123456), db::Value(3.5), db::Value(1999.99), db::Value(dt),
                                     db::Value(), db::Value("short")};
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path(), db::Structure(fields), false, &err)) << qPrintable(err);
    {
        auto t = openT(path(), db::OpenMode::Exclusive);
        ASSERT_TRUE(t);
        EXPECT_EQ(addRow(*t, values), 1);
        EXPECT_EQ(addRow(*t, {db::Value("second")}), 2);
    }
    const QByteArray bytes = fileBytes(path());
    const int n = 14;  // 13 fields and _NullFlags
    EXPECT_EQ(uchar(bytes.at(0)), 0x32);
    EXPECT_EQ(uchar(bytes.at(28)), 0x02);
    EXPECT_EQ(uchar(bytes.at(29)), 0x78);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), 2u);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 8), 296 + 32 * n);
    EXPECT_EQ(bytes.at(32 + 32 * n), '\x0D');
    EXPECT_EQ(bytes.back(), '\x1A');
    const QByteArray memo = fileBytes(path("t.fpt"));
    EXPECT_EQ(qFromBigEndian<quint16>(memo.constData() + 6), 64);
    EXPECT_EQ(memo.size() % 64, 0);

    auto t = openT(path());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->fileType(), 0x32);
    EXPECT_EQ(t->codePage(), 0x78);
    EXPECT_EQ(t->lastUpdate(), QDate::currentDate());
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_EQ(t->structure().count(), n);
    EXPECT_EQ(fieldOf(*t, 1, 0), db::Value(QString::fromUtf16(u"電氣ab  ")));
    EXPECT_EQ(fieldOf(*t, 1, 1), db::Value(-1234.57));
    for (int i = 2; i < values.size(); ++i)
        EXPECT_EQ(fieldOf(*t, 1, i), values.at(i)) << i;
    EXPECT_EQ(fieldOf(*t, 2, 12), db::Value(""));
    EXPECT_EQ(fieldOf(*t, 2, 5), db::Value(""));
}

TEST_F(DbfFileTest, MemoRewritesInPlaceWhenItFitsElseAtTheEnd)
{
    auto t = openT(makeTable());
    ASSERT_TRUE(t);
    QString err;
    const quint32 a = t->writeMemo(0, QByteArray(40, 'a'), 1, &err);  // 48 bytes: one block
    EXPECT_EQ(a, 8u);
    const quint32 b = t->writeMemo(0, QByteArray(100, 'b'), 1, &err);  // two blocks
    EXPECT_EQ(b, 9u);
    EXPECT_EQ(t->writeMemo(a, QByteArray(56, 'c'), 1, &err), a);       // still fits in one
    const quint32 c = t->writeMemo(a, QByteArray(57, 'd'), 1, &err);   // needs two: appended
    EXPECT_EQ(c, 11u);
    EXPECT_EQ(t->writeMemo(b, QByteArray(120, 'e'), 1, &err), b);
    const QByteArray memo = fileBytes(t->memoPath());
    EXPECT_EQ(qFromBigEndian<quint32>(memo.constData()), 13u);
    EXPECT_EQ(memo.size(), 13 * 64);
    QByteArray data;
    ASSERT_TRUE(t->readMemo(a, data, &err));
    EXPECT_EQ(data, QByteArray(56, 'c'));
    ASSERT_TRUE(t->readMemo(c, data, &err));
    EXPECT_EQ(data, QByteArray(57, 'd'));
    EXPECT_FALSE(t->readMemo(500, data, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("t.fpt"))) << qPrintable(err);
}

TEST_F(DbfFileTest, SharedAndExclusiveOpenersShutEachOtherOut)
{
    const QString p = makeTable();
    const struct { db::OpenMode first, second; bool secondOpens; } cases[] = {
        {db::OpenMode::Shared, db::OpenMode::Shared, true},
        {db::OpenMode::Shared, db::OpenMode::Exclusive, false},
        {db::OpenMode::Exclusive, db::OpenMode::Shared, false},
        {db::OpenMode::Exclusive, db::OpenMode::Exclusive, false},
    };
    for (const auto &c : cases) {
        auto first = openT(p, c.first);
        QString err;
        auto second = db::DbfFile::open(p, c.second, false, &err);
        EXPECT_EQ(bool(second), c.secondOpens) << int(c.first) << int(c.second);
        if (!c.secondOpens) {
            EXPECT_TRUE(err.contains(QStringLiteral("t.dbf"))) << qPrintable(err);
        }
    }
    EXPECT_TRUE(openT(p, db::OpenMode::Exclusive));  // every handle closed again
}

TEST_F(DbfFileTest, RecordAndTableLocksConflictBetweenHandles)
{
    const QString p = makeTable();
    auto a = openT(p);
    auto b = openT(p);
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 3; ++i)
        addRow(*a, {db::Value("r")});
    QByteArray raw;
    QString err;
    ASSERT_TRUE(a->read(1, raw, &err));
    ASSERT_TRUE(a->lockRecord(1));
    EXPECT_FALSE(b->lockRecord(1));
    EXPECT_FALSE(b->write(1, raw, &err));
    EXPECT_TRUE(b->lockRecord(2));
    EXPECT_FALSE(a->lockTable());
    b->unlockRecord(2);
    a->unlockRecord(1);
    EXPECT_TRUE(b->write(1, raw, &err)) << qPrintable(err);
    ASSERT_TRUE(a->lockTable());
    EXPECT_FALSE(b->lockRecord(3));
    // A record lock taken and dropped inside the table lock leaves the table lock whole.
    ASSERT_TRUE(a->lockRecord(3));
    a->unlockRecord(3);
    EXPECT_FALSE(b->lockRecord(3));
    EXPECT_TRUE(a->write(3, raw, &err));
    a->unlockTable();
    EXPECT_TRUE(b->lockRecord(3));
}

TEST_F(DbfFileTest, LocksSitAtTheConventionalBytes)
{
    const QString p = makeTable();
    auto t = openT(p);
    ASSERT_TRUE(t);
    for (int i = 0; i < 3; ++i)
        addRow(*t, {db::Value("r")});
    // What another program sees: its own descriptor of the file, probing single bytes.
    const int other = ::open(QFile::encodeName(p).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    auto taken = [other](qint64 byte) {
        if (!db::tryLockRange(other, byte, 1, db::LockKind::Write))
            return true;
        db::unlockRange(other, byte, 1);
        return false;
    };
    const qint64 header = 0x7FFFFFFE;
    const qint64 n = ((qint64(1) << 31) - t->headerLength() - 2) / (t->structure().recordLength() + 1);
    const struct { const char *what; std::function<bool()> lock; std::function<void()> unlock; QList<qint64> held, free; } cases[] = {
        {"record 1", [&] { return t->lockRecord(1); }, [&] { t->unlockRecord(1); }, {header - 1}, {header, header - 2}},
        {"record 3", [&] { return t->lockRecord(3); }, [&] { t->unlockRecord(3); }, {header - 3}, {header - 1, header - 4}},
        {"table", [&] { return t->lockTable(); }, [&] { t->unlockTable(); }, {header, header - 1, header - n}, {header - n - 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.lock());
        for (qint64 b : c.held)
            EXPECT_TRUE(taken(b)) << b;
        for (qint64 b : c.free)
            EXPECT_FALSE(taken(b)) << b;
        c.unlock();
        for (qint64 b : c.held)
            EXPECT_FALSE(taken(b)) << b;
    }
    ::close(other);
}

TEST_F(DbfFileTest, SharedReadersSeeRowsAppendedElsewhereAfterRefresh)
{
    const QString p = makeTable();
    auto a = openT(p);
    auto b = openT(p);
    addRow(*a, {db::Value("one")});
    EXPECT_EQ(b->recordCount(), 0);
    EXPECT_EQ(b->recordCount(true), 1);
    addRow(*a, {db::Value("two"), db::Value(2), db::Value(QDate(2026, 5, 1)), db::Value(QStringLiteral("memo two"))});
    EXPECT_EQ(fieldOf(*b, 2, 3), db::Value(QStringLiteral("memo two")));  // reading past the count refreshes it
    EXPECT_EQ(addRow(*b, {db::Value("three")}), 3);
    EXPECT_EQ(a->recordCount(true), 3);
}

TEST_F(DbfFileTest, PackDropsDeletedRowsAndTheirMemosThroughNewFiles)
{
    const QString p = makeTable();
    auto t = openT(p, db::OpenMode::Exclusive);
    for (int i = 1; i <= 4; ++i)
        addRow(*t, {db::Value(QString::number(i)), db::Value(i), db::Value::emptyDate(), db::Value(QString(200, QChar(u'0' + i)))});
    QByteArray raw;
    QString err;
    ASSERT_TRUE(t->read(2, raw, &err));
    db::setDeletedRecord(raw, true);
    ASSERT_TRUE(t->write(2, raw, &err));
    // Rewrite row 3's memo many times so the memo file holds dead blocks.
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(t->read(3, raw, &err));
        ASSERT_TRUE(db::encodeField(t->structure(), 3, db::Value(QString(300 + 100 * k, QChar(u'x'))), raw, t.get(), &err));
        ASSERT_TRUE(t->write(3, raw, &err));
    }
    const qint64 before = QFile(t->memoPath()).size();
    ASSERT_TRUE(t->packMemo(&err)) << qPrintable(err);
    EXPECT_EQ(t->recordCount(), 4);
    EXPECT_LT(QFile(t->memoPath()).size(), before);
    ASSERT_TRUE(t->pack(&err)) << qPrintable(err);
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(fieldOf(*t, 2, 0), db::Value("3         "));
    EXPECT_EQ(fieldOf(*t, 2, 3), db::Value(QString(700, QChar(u'x'))));
    EXPECT_EQ(fieldOf(*t, 3, 3), db::Value(QString(200, QChar(u'4'))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary files left
    // Still exclusive after the files were replaced, and still writable.
    EXPECT_FALSE(db::DbfFile::open(p, db::OpenMode::Shared, true, &err));
    EXPECT_EQ(addRow(*t, {db::Value("five")}), 4);
    ASSERT_TRUE(t->zap(&err));
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_EQ(QFile(t->memoPath()).size(), 512);
    t.reset();
    auto s = openT(p);
    EXPECT_EQ(s->recordCount(), 0);
    EXPECT_FALSE(s->pack(&err));  // shared handles never rewrite
}

TEST_F(DbfFileTest, ReplacingThatFailsAtTheTableLeavesTheOldMemoFile)
{
    const QString fresh = makeTable("fresh.dbf");
    {
        auto t = openT(fresh);
        addRow(*t, {db::Value("n"), db::Value(1), db::Value::emptyDate(), db::Value(QString(300, u'n'))});
    }
    // The old table's name cannot be taken (a folder stands there); its memo file can.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("old.dbf/busy")));
    const QByteArray oldMemo = QByteArray("old memo bytes") + QByteArray(600, 'o');
    putBytes(path("old.fpt"), oldMemo);
    QString err;
    EXPECT_FALSE(db::DbfFile::replaceFiles(fresh, path("old.dbf"), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("old.dbf"))) << qPrintable(err);
    EXPECT_EQ(fileBytes(path("old.fpt")), oldMemo);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({"fresh.dbf", "old.fpt"}));
}

TEST_F(DbfFileTest, CreateRefusesAnExistingTableAndBadLayouts)
{
    const QString p = makeTable();
    const QByteArray before = fileBytes(p);
    QString err;
    EXPECT_FALSE(db::DbfFile::create(p, db::Structure({fd("a", 'C', 3)}), false, &err));
    EXPECT_EQ(fileBytes(p), before);
    const db::Structure bad[] = {db::Structure({fd("toolongname", 'C', 3)}), db::Structure({fd("a", 'C', 3), fd("A", 'N', 3)}),
                                 db::Structure({fd("a", 'N', 21)}), db::Structure({fd("a", 'X', 3)}), db::Structure()};
    for (const db::Structure &s : bad)
        EXPECT_FALSE(db::DbfFile::create(path("bad.dbf"), s, true, &err));
    EXPECT_FALSE(QFile::exists(path("bad.dbf")));
    // Overwriting with a layout without memos removes the old memo file.
    ASSERT_TRUE(db::DbfFile::create(p, db::Structure({fd("a", 'C', 3)}), true, &err)) << qPrintable(err);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.dbf")});
    EXPECT_EQ(openT(p)->fileType(), 0x30);
}

TEST_F(DbfFileTest, DamagedFilesFailWithTheFileNameAndAreNotWritten)
{
    const QString good = makeTable("good.dbf");
    {
        auto t = openT(good);
        addRow(*t, {db::Value("a"), db::Value(1), db::Value::emptyDate(), db::Value("memo")});
        addRow(*t, {db::Value("b")});
    }
    const QByteArray g = fileBytes(good);
    const QByteArray memo = fileBytes(path("good.fpt"));
    const int hl = qFromLittleEndian<quint16>(g.constData() + 8);
    auto with = [&](int at, const QByteArray &b) { QByteArray x = g; x.replace(at, b.size(), b); return x; };
    const struct { const char *name; QByteArray dbf; bool memo; } cases[] = {
        {"short.dbf", g.left(20), true},
        {"trunc.dbf", g.left(hl + 10), true},
        {"count.dbf", with(4, QByteArray("\x09\0\0\0", 4)), true},
        {"hdrlen.dbf", with(8, QByteArray("\xFF\xFF", 2)), true},
        {"reclen.dbf", with(10, QByteArray("\x05\0", 2)), true},
        {"badtype.dbf", with(32 + 11, QByteArray(1, '\0')), true},
        {"noname.dbf", with(32, QByteArray(11, '\0')), true},
        {"zerowid.dbf", with(32 + 16, QByteArray(1, '\0')), true},
        {"notdbf.dbf", QByteArray(600, 'x'), true},
        {"nomemo.dbf", g, false},
    };
    for (const auto &c : cases) {
        const QString p = path(c.name);
        putBytes(p, c.dbf);
        if (c.memo)
            putBytes(QString(p).replace(QStringLiteral(".dbf"), QStringLiteral(".fpt")), memo);
        for (bool readOnly : {true, false}) {
            QString err;
            EXPECT_FALSE(db::DbfFile::open(p, db::OpenMode::Shared, readOnly, &err)) << c.name;
            EXPECT_TRUE(err.contains(QString::fromLatin1(c.name).chopped(4))) << c.name << " " << qPrintable(err);
        }
        EXPECT_EQ(fileBytes(p), c.dbf) << c.name;
    }
    // A memo pointer past the end of the memo file is a read error naming the memo file.
    putBytes(path("ptr.dbf"), with(hl + 1 + 10 + 6 + 8, QByteArray("\xFF\0\0\0", 4)));
    putBytes(path("ptr.fpt"), memo);
    auto t = openT(path("ptr.dbf"));
    ASSERT_TRUE(t);
    QByteArray raw;
    db::Value v;
    QString err;
    ASSERT_TRUE(t->read(1, raw, &err));
    EXPECT_FALSE(db::decodeField(t->structure(), 3, raw, t.get(), v, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("ptr.fpt"))) << qPrintable(err);
    EXPECT_EQ(fileBytes(path("ptr.fpt")), memo);
}

TEST_F(DbfFileTest, TwoProcessesAppendingAtOnceLoseNoRow)
{
    const QString p = makeTable();
    constexpr int kRows = 150;
    auto appendAll = [&](const char *tag) {
        QString err;
        auto t = db::DbfFile::open(p, db::OpenMode::Shared, false, &err);
        if (!t) {
            fprintf(stderr, "%s: %s\n", tag, qPrintable(err));
            return false;
        }
        for (int i = 0; i < kRows; ++i) {
            QByteArray raw = db::blankRecord(t->structure());
            const QString key = QStringLiteral("%1%2").arg(QLatin1String(tag)).arg(i);
            if (!db::encodeField(t->structure(), 0, db::Value(key), raw, t.get(), &err)
                || !db::encodeField(t->structure(), 3, db::Value(key + QStringLiteral(" memo")), raw, t.get(), &err)
                || t->append(raw, &err) == 0) {
                fprintf(stderr, "%s: %s\n", tag, qPrintable(err));
                return false;
            }
        }
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(appendAll("c") ? 0 : 1);
    const bool parentOk = appendAll("p");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(parentOk);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto t = openT(p);
    ASSERT_EQ(t->recordCount(), 2 * kRows);
    EXPECT_EQ(QFile(p).size(), t->headerLength() + 2 * kRows * t->structure().recordLength() + 1);
    QSet<QString> seen;
    for (int r = 1; r <= 2 * kRows; ++r) {
        const QString key = fieldOf(*t, r, 0).toString().trimmed();
        seen.insert(key);
        EXPECT_EQ(fieldOf(*t, r, 3), db::Value(key + QStringLiteral(" memo")));
    }
    EXPECT_EQ(seen.size(), 2 * kRows);
}

} // namespace

namespace {

TEST(DbfFileFoxPro2, PackKeepsMemosBehindTenDigitPointers)
{
    const QString src = QStringLiteral(RE50_FIXTURES_DIR "/dbf/dbase_f5.dbf");
    if (!QFile::exists(src))
        GTEST_SKIP() << "no fixture " << qPrintable(src);
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("f5.dbf"));
    ASSERT_TRUE(QFile::copy(src, p));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RE50_FIXTURES_DIR "/dbf/dbase_f5.fpt"), dir.filePath(QStringLiteral("f5.fpt"))));
    QFile(p).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile(dir.filePath(QStringLiteral("f5.fpt"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QString err;
    auto t = db::DbfFile::open(p, db::OpenMode::Exclusive, false, &err);
    ASSERT_TRUE(t) << qPrintable(err);
    const int memo = t->structure().indexOf(QStringLiteral("OBSE"));
    auto memos = [&] {
        QStringList out;
        QByteArray raw;
        db::Value v;
        for (int r = 1; r <= t->recordCount(); ++r)
            if (t->read(r, raw, &err) && db::decodeField(t->structure(), memo, raw, t.get(), v, &err) && !db::isDeletedRecord(raw))
                out << v.toString();
        return out;
    };
    const QStringList before = memos();
    ASSERT_TRUE(t->pack(&err)) << qPrintable(err);
    EXPECT_EQ(t->fileType(), 0xF5);
    EXPECT_EQ(memos(), before);
}

} // namespace
