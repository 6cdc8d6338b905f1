// Feeds hostile table and memo files to the table reader and the memo reader: opens the
// table, decodes every field of every row (memos included) and, when the input asks, opens
// it exclusively, appends a row with memos and packs it. Any crash, overread or undefined
// behaviour is a finding; refusals with a message are the expected outcome.
#include "db/codec.h"
#include "db/dbffile.h"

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

void writeSome(db::DbfFile &t)
{
    const db::Structure &s = t.structure();
    QByteArray raw = db::blankRecord(s);
    QString err;
    for (int i = 0; i < s.count(); ++i) {
        const db::FieldDef &f = s.field(i);
        const db::Value v = f.isMemo() ? db::Value(QStringLiteral("備註 memo")) : db::isNumeric(f.type) ? db::Value(12.5)
                                                                                                         : db::Value(QStringLiteral("ab"));
        (void)db::encodeField(s, i, v, raw, &t, &err);
    }
    if (t.append(raw, &err) > 0 && t.recordCount() > 1) {
        QByteArray first;
        if (t.read(1, first, &err))
            for (int i = 0; i < s.count(); ++i)
                if (s.field(i).isMemo())
                    (void)db::encodeField(s, i, db::Value(QString(300, u'x')), first, &t, &err);
        (void)t.write(1, first, &err);
    }
    (void)t.pack(&err);
    readAll(t);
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
            writeSome(*t);
    return 0;
}
