// Tables we write, read back by independent readers (python3-dbfread, pgdbf) when installed.
#include "db/codec.h"
#include "db/dbffile.h"

#include "fieldmaker.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace {

using dbtest::fd;

// Runs a program; its standard output, or nothing when it cannot run or fails.
std::optional<QByteArray> run(const QString &program, const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
    if (!ok)
        return std::nullopt;
    return p.readAllStandardOutput();
}

QString pythonWithDbfread()
{
    for (const QString &py : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))})
        if (!py.isEmpty() && run(py, {QStringLiteral("-c"), QStringLiteral("import dbfread")}))
            return py;
    return QString();
}

struct Row { const char16_t *name; double qty; double price; QDate day; bool ok; const char16_t *note; int count; };

const Row kRows[] = {
    {u"電氣測試", 2.675, 1999.99, QDate(2026, 1, 31), true, u"第一行\r\n第二行 備註", 7},
    {u"abc", -12.5, -0.01, QDate(), false, u"", -1},
    {u"零值", 0, 0, QDate(1999, 12, 31), true, u"最後一筆", 0},
};

class InteropTest : public ::testing::Test
{
protected:
    // Writes the rows to interop.dbf. Both readers decode through converters that refuse
    // the user-defined Big5 area, so the rows keep to standard characters.
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("interop.dbf"));
        const db::Structure s({fd("name", 'C', 12), fd("qty", 'N', 8, 2), fd("price", 'Y'), fd("day", 'D'),
                               fd("ok", 'L'), fd("note", 'M'), fd("count", 'I'), fd("at", 'T')});
        QString err;
        ASSERT_TRUE(db::DbfFile::create(path, s, false, &err)) << qPrintable(err);
        auto t = db::DbfFile::open(path, db::OpenMode::Exclusive, false, &err);
        ASSERT_TRUE(t) << qPrintable(err);
        for (int k = 0; k < 3; ++k) {
            const Row &r = kRows[k];
            QByteArray raw = db::blankRecord(s);
            const db::Value values[] = {db::Value(QString::fromUtf16(r.name)), db::Value(r.qty), db::Value(r.price),
                                        db::Value(r.day), db::Value(r.ok), db::Value(QString::fromUtf16(r.note)),
                                        db::Value(r.count), db::Value(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 15)))};
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE(db::encodeField(s, i, values[i], raw, t.get(), &err)) << qPrintable(err);
            ASSERT_GT(t->append(raw, &err), 0) << qPrintable(err);
        }
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(InteropTest, DbfreadReadsOurValuesAndMemos)
{
    const QString py = pythonWithDbfread();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-dbfread is not installed";
    const QString script = QStringLiteral(
        "import dbfread, json, sys\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp950', char_decode_errors='strict')\n"
        "out = []\n"
        "for r in t:\n"
        "    out.append({k: (v.isoformat() if hasattr(v, 'isoformat') else str(v) if hasattr(v, 'as_tuple') else v)"
        " for k, v in r.items()})\n"
        "print(json.dumps(out, ensure_ascii=False))\n");
    const std::optional<QByteArray> json = run(py, {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(json) << "dbfread failed on our table";
    const QJsonArray rows = QJsonDocument::fromJson(*json).array();
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Row &r = kRows[i];
        const QJsonObject o = rows.at(i).toObject();
        EXPECT_EQ(o.value(QStringLiteral("NAME")).toString().trimmed(), QString::fromUtf16(r.name)) << i;
        EXPECT_DOUBLE_EQ(o.value(QStringLiteral("QTY")).toDouble(), i == 0 ? 2.68 : r.qty) << i;
        EXPECT_DOUBLE_EQ(o.value(QStringLiteral("PRICE")).toString().toDouble(), r.price) << i;
        EXPECT_EQ(o.value(QStringLiteral("DAY")).toString(), r.day.isValid() ? r.day.toString(Qt::ISODate) : QString()) << i;
        EXPECT_EQ(o.value(QStringLiteral("OK")).toBool(), r.ok) << i;
        EXPECT_EQ(o.value(QStringLiteral("NOTE")).toString(), QString::fromUtf16(r.note)) << i;
        EXPECT_EQ(o.value(QStringLiteral("COUNT")).toInt(), r.count) << i;
        EXPECT_EQ(o.value(QStringLiteral("AT")).toString(), QStringLiteral("2024-03-01T08:30:15")) << i;
    }
}

TEST_F(InteropTest, PgdbfReadsOurBig5TextAndMemos)
{
    const QString pgdbf = QStandardPaths::findExecutable(QStringLiteral("pgdbf"));
    if (pgdbf.isEmpty())
        GTEST_SKIP() << "pgdbf is not installed";
    QString errors;
    const std::optional<QByteArray> sql = run(pgdbf, {QStringLiteral("-s"), QStringLiteral("big5"), QStringLiteral("-m"),
                                       dir.filePath(QStringLiteral("interop.fpt")), path}, &errors);
    ASSERT_TRUE(sql) << "pgdbf failed on our table: " << qPrintable(errors);
    const QString text = QString::fromUtf8(*sql);
    for (const char16_t *want : {u"電氣測試", u"2.68", u"2026-01-31", u"第二行 備註", u"-12.50", u"1999.99", u"J2460371 08:30:15", u"最後一筆"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(want))) << QString::fromUtf16(want).toStdString();
}

} // namespace
