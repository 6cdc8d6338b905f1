// Writes the fuzzing seeds into the folder given: tables of every variant with memos,
// those of the 0x30 family made by our own engine, the older generations laid out byte by
// byte as the engine's tests lay them out. Each table is written twice: for reading only,
// and for reading and writing.
#include "db/codec.h"
#include "db/dbffile.h"

#include "fieldmaker.h"
#include "fuzzfiles.h"
#include "tablebytes.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace dbtest;

// A table made by the engine with these rows (values in field order), as seed files.
bool engineTable(const QString &dir, const char *name, const QList<db::FieldDef> &fields,
                 const QList<QList<db::Value>> &rows, fuzz::Files *out)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".dbf"));
    QString err;
    if (!db::DbfFile::create(path, db::Structure(fields), true, &err)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(err));
        return false;
    }
    {
        auto t = db::DbfFile::open(path, db::OpenMode::Exclusive, false, &err);
        if (!t) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(err));
            return false;
        }
        const db::Structure &s = t->structure();
        for (const QList<db::Value> &row : rows) {
            QByteArray raw = db::blankRecord(s);
            for (int i = 0, at = 0; i < s.count() && at < row.size(); ++i) {
                if (s.field(i).system)
                    continue;
                if (!db::encodeField(s, i, row.at(at++), raw, t.get(), &err)) {
                    std::fprintf(stderr, "%s: %s\n", name, qPrintable(err));
                    return false;
                }
            }
            if (t->append(raw, &err) == 0) {
                std::fprintf(stderr, "%s: %s\n", name, qPrintable(err));
                return false;
            }
        }
    }
    out->dbf = fileBytes(path);
    out->memo = fileBytes(db::DbfFile::memoPathFor(path));
    return true;
}

QList<fuzz::Files> seeds(const QString &work)
{
    QList<fuzz::Files> out;
    const QString text = QStringLiteral("電氣檢測 test");
    const QDateTime when(QDate(2024, 3, 1), QTime(8, 30, 15));
    fuzz::Files f;
    if (engineTable(work, "every", {fd("NAME", 'C', 10), fd("QTY", 'N', 8, 2), fd("RATE", 'F', 10, 3),
                                   fd("DAY", 'D'), fd("OK", 'L'), fd("NOTE", 'M'), fd("PIC", 'G'),
                                   fd("I", 'I'), fd("B", 'B', 8, 2), fd("Y", 'Y'), fd("T", 'T')},
                    {{text, 12.5, -3.25, QDate(2024, 2, 29), true, QString(200, u'm') + text, db::Value::binary("ole"),
                      7, 2.5, 1999.99, when},
                     {QString(), 0.0, 0.0, db::Value::emptyDate(), false, QString(), QString(), 0, 0.0, 0.0, QDateTime()}},
                    &f))
        out.append(f);
    db::FieldDef id = fd("ID", 'I');
    id.autoIncrement = true;
    id.autoNext = 1;
    id.autoStep = 1;
    if (engineTable(work, "autoinc", {id, fd("NAME", 'C', 4), fd("NOTE", 'M')},
                    {{0, "a", "first memo"}, {0, "b", QString(700, u'z')}}, &f))
        out.append(f);
    if (engineTable(work, "varlen", {fd("CN", 'C', 4, 0, true), fd("V", 'V', 10, 0, true), fd("Q", 'Q', 6),
                                    fd("W", 'W'), fd("M", 'M', 4, 0, true)},
                    {{"ab", "abc", db::Value::binary("\x01\x02"), db::Value::binary(QByteArray(90, '\x7F')), text},
                     {db::Value(), db::Value(), db::Value::binary("\xFF\x00\xFE\x01\x80\x7F"), db::Value(), db::Value()}},
                    &f))
        out.append(f);

    const QByteArray big5Text("\xB9\x71\xAE\xF0\xC0\xCB\xB4\xFA", 8);
    QList<quint32> blocks;
    const QByteArray dbt3 = dbt({big5Text + "\r\n" + QByteArray(600, 'x'), "second"}, &blocks);
    out.append({fuzz::kDbtMemo,
                table(0x83, {{"ID", 'N', 3}, {"NOTE", 'M', 10}},
                      {"   1" + digits10(blocks[0]), "   2" + digits10(blocks[1]), "*  3" + QByteArray(10, ' ')}),
                dbt3});
    blocks.clear();
    QByteArray dbt4 = dbt({"dBase IV memo"}, &blocks);
    qToLittleEndian(quint16(512), dbt4.data() + 20);
    out.append({fuzz::kDbtMemo, table(0x8B, {{"DAY", 'D', 8}, {"NOTE", 'M', 10}}, {" 20240229" + digits10(blocks[0])}), dbt4});
    blocks.clear();
    const QByteArray fpt32 = fpt(32, {QByteArray(70, 'm'), big5Text}, &blocks);
    out.append({0, table(0xF5, {{"CODE", 'C', 3}, {"OBS", 'M', 10}}, {" A01" + digits10(blocks[0]), " A02" + digits10(blocks[1])}),
                fpt32});
    out.append({0, table(0x03, {{"NAME", 'C', 8}, {"QTY", 'N', 6, 2}, {"DAY", 'D', 8}, {"OK", 'L', 1}},
                         {" " + big5Text + " -1.50" + "20240229" + "T"}, false),
                {}});
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dbf_seeds FOLDER\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    QTemporaryDir work;
    int n = 0;
    for (fuzz::Files f : seeds(work.path())) {
        for (quint8 write : {quint8(0), fuzz::kWrite}) {
            f.flags = quint8((f.flags & ~fuzz::kWrite) | write);
            if (!putFile(QDir(outDir).filePath(QStringLiteral("seed%1").arg(++n, 2, 10, QLatin1Char('0'))), fuzz::pack(f)))
                return 1;
        }
    }
    std::printf("%d seeds in %s\n", n, argv[1]);
    return n > 0 ? 0 : 1;
}
