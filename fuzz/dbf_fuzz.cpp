// Feeds hostile table and memo files to the table reader and the memo reader: opens the
// table, decodes every field of every row (memos included) and, when the input asks, opens
// it exclusively in a work area, appends and replaces rows with memos (and refused values),
// and packs it. Any crash, overread or undefined
// behaviour is a finding; refusals with a message are the expected outcome.
#include "db/codec.h"
#include "db/dbffile.h"
#include "db/table.h"

#include "fuzzfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir;
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

void readAll(db::DbfFile &t)
{
    const db::Structure &s = t.structure();
    const int rows = qMin(t.recordCount(), 4096);
    QByteArray raw;
    QString err;
    for (int r = 1; r <= rows; ++r) {
        if (!t.read(r, raw, &err))
            continue;
        for (int i = 0; i < s.count(); ++i) {
            db::Value v;
            (void)db::decodeField(s, i, raw, &t, v, &err);
            (void)db::isBlankField(s, i, raw);
            (void)db::isNullField(s, i, raw);
            (void)db::rawField(s, i, raw);
        }
    }
}

db::Value sample(const db::FieldDef &f, int round)
{
    if (f.isMemo())
        return db::Value(QString(round == 0 ? 20 : 300, u'備'));
    if (db::isNumeric(f.type))
        return db::Value(round == 0 ? 12.5 : 1e12);
    return db::Value(round == 0 ? QStringLiteral("ab") : QString::fromUtf8("\xF0\x9F\x98\x80"));
}

// Appends a row of values through a work area, replaces the first row's values (some of them
// refused), then packs the table and reads it again.
void writeSome(std::unique_ptr<db::DbfFile> file)
{
    db::DbfFile *f = file.get();
    db::Table t(std::move(file), QStringLiteral("F"));
    const db::Structure &s = t.structure();
    for (int round = 0; round < 2; ++round) {
        QList<std::pair<QString, db::Value>> values;
        for (const db::FieldDef &field : s.userFields())
            values.append({field.name, sample(field, round)});
        (void)t.appendValues(values);
        if (t.goTo(1))
            (void)t.setValues(values);
    }
    QString err;
    (void)f->pack(&err);
    readAll(*f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Files in = fuzz::unpack(data, size);
    const QDir dir(workDir().path());
    const QString dbf = dir.filePath(QStringLiteral("t.dbf"));
    for (const QString &name : dir.entryList(QDir::Files))
        QFile::remove(dir.filePath(name));
    put(dbf, in.dbf);
    if (!in.memo.isEmpty())
        put(dir.filePath(in.flags & fuzz::kDbtMemo ? QStringLiteral("t.dbt") : QStringLiteral("t.fpt")), in.memo);
    QString err;
    if (auto t = db::DbfFile::open(dbf, db::OpenMode::Shared, true, &err))
        readAll(*t);
    if (in.flags & fuzz::kWrite)
        if (auto t = db::DbfFile::open(dbf, db::OpenMode::Exclusive, false, &err))
            writeSome(std::move(t));
    return 0;
}
