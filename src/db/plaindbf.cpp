#include "db/plaindbf.h"

#include "db/table.h"

#include <QDate>
#include <QSaveFile>

namespace db {

namespace {

void putLe16(QByteArray &b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void putLe32(QByteArray &b, int at, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

base::Status writePlainDbf(Table &src, const QString &path)
{
    const Structure &s = src.structure();
    const QList<FieldDef> fields = s.userFields();
    for (const FieldDef &f : fields) {
        if (!QByteArrayView("CNFDL").contains(f.type))
            return base::fail(QStringLiteral("欄位 %1 的型態無法存成 dBase 檔。").arg(f.name));
    }
    if (fields.size() != s.count())
        return base::fail(QStringLiteral("資料表含系統欄位，無法存成 dBase 檔。"));

    RecordGuard keep(src);
    QList<QByteArray> rows;
    for (bool on = src.goTop(); on; on = src.skip())
        rows.append(src.rawRecord());

    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray header(headerLength, '\0');
    header[0] = 0x03;
    const QDate today = QDate::currentDate();
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    putLe32(header, 4, rows.size());
    putLe16(header, 8, headerLength);
    putLe16(header, 10, s.recordLength());
    header[29] = char(0x78);
    int at = 32;
    for (const FieldDef &f : fields) {
        const QByteArray name = f.name.toLatin1().left(10);
        for (int i = 0; i < name.size(); ++i)
            header[at + i] = name.at(i);
        header[at + 11] = f.type;
        header[at + 16] = char(f.width);
        header[at + 17] = char(f.decimals);
        at += 32;
    }
    header[at] = 0x0D;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return base::fail(QStringLiteral("無法寫入 %1：%2").arg(path, file.errorString()));
    bool ok = file.write(header) == header.size();
    for (const QByteArray &r : rows) {
        if (!ok)
            break;
        QByteArray rec = r;
        rec[0] = ' ';
        ok = file.write(rec) == rec.size();
    }
    ok = ok && file.write("\x1A", 1) == 1;
    if (!ok || !file.commit())
        return base::fail(QStringLiteral("無法寫入 %1：%2").arg(path, file.errorString()));
    return base::ok();
}

} // namespace db
