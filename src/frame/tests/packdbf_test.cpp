#include "frame/compaction.h"

#include "db/codec.h"
#include "db/dbffile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

db::FieldDef field(const char *name, char type, int width)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    return f;
}

// Creates path with the given fields and one row per entry of values (field 0 only).
void makeTable(const QString &path, const QList<db::FieldDef> &fields, const QList<db::Value> &values,
               bool deleteFirst = false)
{
    const db::Structure s(fields);
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path, s, false, &err)) << err.toStdString();
    auto t = db::DbfFile::open(path, db::OpenMode::Exclusive, false, &err);
    ASSERT_TRUE(t) << err.toStdString();
    for (int i = 0; i < values.size(); ++i) {
        QByteArray raw = db::blankRecord(s);
        ASSERT_TRUE(db::encodeField(s, 0, values.at(i), raw, t.get(), &err)) << err.toStdString();
        if (deleteFirst && i == 0)
            db::setDeletedRecord(raw, true);
        ASSERT_GT(t->append(raw, &err), 0) << err.toStdString();
    }
}

db::Value fieldValue(const QString &path, int recno, bool *deleted = nullptr)
{
    QString err;
    auto t = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
    QByteArray raw;
    db::Value v;
    if (!t || !t->read(recno, raw, &err) || !db::decodeField(t->structure(), 0, raw, t.get(), v, &err))
        return db::Value(QStringLiteral("<unreadable>"));
    if (deleted)
        *deleted = db::isDeletedRecord(raw);
    return v;
}

class PackDbfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        makeTable(folder + QStringLiteral("system.dbf"), {field("PACK_DATE", 'D', 8)}, {db::Value(packDate)});
        makeTable(folder + QStringLiteral("customer.dbf"), {field("NOTE", 'M', 4)},
                  {db::Value(QStringLiteral("已刪除的備註")), db::Value(QStringLiteral("保留的備註"))}, true);
        makeTable(folder + QStringLiteral("projects.dbf"), {field("NAME", 'C', 10)}, {db::Value(QStringLiteral("A"))});
    }

    frame::CompactionResult run(const QDate &today)
    {
        auto engine = frame::makeTableMaintenance();
        return frame::weeklyCompaction(folder, today, *engine, [this](const QString &t) { status << t; });
    }

    QTemporaryDir dir;
    QString folder;
    QDate packDate = QDate(2024, 3, 1);
    QStringList status;
};

TEST_F(PackDbfTest, CompactsMemosAndKeepsDeletedRows)
{
    const QString customer = folder + QStringLiteral("customer.dbf");
    {
        // A longer value moves row 2's memo to the end and leaves its old blocks unused.
        QString err;
        auto t = db::DbfFile::open(customer, db::OpenMode::Exclusive, false, &err);
        ASSERT_TRUE(t) << err.toStdString();
        QByteArray raw;
        ASSERT_TRUE(t->read(2, raw, &err));
        ASSERT_TRUE(db::encodeField(t->structure(), 0, db::Value(QString(300, QLatin1Char('x'))), raw, t.get(), &err));
        ASSERT_TRUE(t->write(2, raw, &err));
        ASSERT_TRUE(db::encodeField(t->structure(), 0, db::Value(QStringLiteral("保留的備註")), raw, t.get(), &err));
        ASSERT_TRUE(t->write(2, raw, &err));
    }
    const QString memo = db::DbfFile::memoPathFor(customer);
    const qint64 before = QFileInfo(memo).size();
    EXPECT_TRUE(frame::PackDbf(customer));
    EXPECT_LT(QFileInfo(memo).size(), before) << "unused memo blocks are dropped";
    bool deleted = false;
    EXPECT_EQ(fieldValue(folder + QStringLiteral("customer.dbf"), 1, &deleted).toString(), QStringLiteral("已刪除的備註"));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(fieldValue(folder + QStringLiteral("customer.dbf"), 2).toString(), QStringLiteral("保留的備註"));
    EXPECT_TRUE(frame::PackDbf(folder + QStringLiteral("projects.dbf"))) << "a table without memos";
    EXPECT_FALSE(frame::PackDbf(folder + QStringLiteral("missing.dbf")));
}

TEST_F(PackDbfTest, TableOpenElsewhereIsRefusedAtOnceOthersCompactedDateKept)
{
    QString err;
    auto other = db::DbfFile::open(folder + QStringLiteral("customer.dbf"), db::OpenMode::Shared, true, &err);
    ASSERT_TRUE(other) << err.toStdString();

    const frame::CompactionResult r = run(packDate.addDays(8));
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.tables, 3);
    EXPECT_EQ(r.failures, 1);
    EXPECT_EQ(status.last(), QStringLiteral("資料整理中... 3 / 3"));
    EXPECT_EQ(fieldValue(folder + QStringLiteral("system.dbf"), 1).toDate(), packDate);

    other.reset();
    const QDate later = packDate.addDays(9);
    const frame::CompactionResult again = run(later);
    EXPECT_EQ(again.failures, 0);
    EXPECT_TRUE(again.dateRenewed);
    EXPECT_EQ(fieldValue(folder + QStringLiteral("system.dbf"), 1).toDate(), later);
}

TEST_F(PackDbfTest, EmptyPackDateIsStoredAsToday)
{
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("system.dbf")));
    makeTable(folder + QStringLiteral("system.dbf"), {field("PACK_DATE", 'D', 8)}, {db::Value::emptyDate()});
    const QDate today(2024, 5, 2);
    const frame::CompactionResult r = run(today);
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(fieldValue(folder + QStringLiteral("system.dbf"), 1).toDate(), today);
}

} // namespace
