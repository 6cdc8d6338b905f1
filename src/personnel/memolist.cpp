/*
 * Turns the rows of a table into comma-separated Big5 lines and parses such lines back into rows.
 * Both directions walk the table's user fields in declared order, so a cell belongs to a field by
 * position alone. writeValue and readValue handle one cell by field type, and splitLine undoes the
 * quoting. The two file functions wrap the same conversions in a temporary file that they remove
 * before returning.
 */
#include "personnel/memolist.h"

#include "common/recordid.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QFile>

namespace personnel {

namespace {

db::FieldDef field(const char *name, char type, int width)
{
    // decimals is not set here and keeps FieldDef's own default, which writeValue then uses to
    // print numbers.
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    return f;
}

// The fields of one line as read: quoted or bare, separated by commas.
QStringList splitLine(const QString &line)
{
    // For example, the line "A ""x""",,5 gives three cells: A "x", an empty one and 5.
    QStringList out;
    int i = 0;
    const int n = int(line.size());
    while (true) {
        QString value;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                const QChar c = line.at(i);
                if (c == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    // A quote closes the cell only before a comma or at the end of the line. Any
                    // other single quote falls through and is kept, so "5"6" reads as 5"6.
                    if (i + 1 >= n || line.at(i + 1) == QLatin1Char(',')) {
                        ++i;
                        break;
                    }
                }
                value += c;
                ++i;
            }
        } else {
            while (i < n && line.at(i) != QLatin1Char(','))
                value += line.at(i++);
        }
        out.append(value);
        if (i >= n)
            break;
        ++i;   // the comma
        // A comma that ends the line still opens one more, empty cell: a, gives two cells.
        if (i >= n) {
            out.append(QString());
            break;
        }
    }
    return out;
}

db::Value readValue(const db::FieldDef &f, const QString &text)
{
    // Only the typed cells use the trimmed text; the default branch takes the text as it came, so
    // leading blanks of a name survive.
    const QString t = text.trimmed();
    switch (f.type) {
    case 'D': {
        if (t.isEmpty())
            return db::Value(QDate());
        // 20240131 and 2024/01/31 read as the same day; when neither form fits, d stays invalid
        // and the date counts as blank.
        QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            d = QDate::fromString(t, QStringLiteral("yyyy/MM/dd"));
        return db::Value(d);
    }
    case 'N':
    case 'F':
    case 'I': {
        bool ok = false;
        const double v = t.toDouble(&ok);
        // An empty or unreadable number becomes 0 and does not fail the line.
        return db::Value(ok ? v : 0.0);
    }
    case 'L':
        return db::Value(t.startsWith(QLatin1Char('T'), Qt::CaseInsensitive) || t.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive));
    default:
        return db::Value(db::big5Left(text, f.width));
    }
}

QString writeValue(const db::FieldDef &f, const db::Value &v)
{
    switch (f.type) {
    case 'D': {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
    }
    case 'N':
    case 'F':
    case 'I': {
        const double d = v.isNull() ? 0.0 : v.toDouble();
        return QString::number(d, 'f', f.decimals);
    }
    case 'L':
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default: {
        QString text = v.toString();
        while (!text.isEmpty() && text.back() == QLatin1Char(' '))
            text.chop(1);
        // Line breaks must go, because appendDelimited splits at each CR or LF before it looks at
        // quotes; one left inside a text would cut the row in two.
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    }
}

base::Result<QString> newFilePath(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return base::fail(QStringLiteral("無法建立暫存目錄 ") + QDir::toNativeSeparators(folder));
    return QDir(folder).filePath(common::newId() + QStringLiteral(".TXT"));
}

} // namespace

db::Structure memoListStructure(MemoList list)
{
    if (list == MemoList::Past)
        return db::Structure({field("PAST_CO", 'C', 20), field("WORK", 'C', 20), field("CALL", 'C', 20)});
    // F_INU has to stay the last field: insuredCount recognises the flag by the CR that directly
    // follows it.
    return db::Structure({field("F_ID", 'C', 10), field("F_NAME", 'C', 12), field("F_RELATION", 'C', 10),
                          field("F_BIRTH", 'D', 8), field("F_INU", 'N', 1)});
}

QString memoListAlias(MemoList list)
{
    // The alias is also the name of the employee's memo field and of the screen that
    // employee::editMemo opens, so it cannot be changed here alone.
    return list == MemoList::Past ? QStringLiteral("past") : QStringLiteral("foster");
}

base::Result<db::Table *> createMemoListCursor(db::DataSession &session, MemoList list)
{
    QString err;
    db::Table *t = session.createCursor(memoListAlias(list), memoListStructure(list), {}, &err);
    if (!t)
        return base::fail(err);
    return t;
}

base::Result<QByteArray> delimitedText(db::Table &t)
{
    const QList<db::FieldDef> fields = t.structure().userFields();
    QString text;
    db::RecordGuard back(t);
    for (int rec = 1; rec <= t.recordCount(); ++rec) {
        // Going by record number keeps the lines in record order whatever order is set on the
        // table.
        if (!t.goTo(rec))
            return base::fail(t.lastError());
        if (t.isDeleted())
            continue;
        QStringList cells;
        for (const db::FieldDef &f : fields)
            cells.append(writeValue(f, t.value(f.name)));
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return memoBytesOf(text);
}

base::Status appendDelimited(db::Table &t, const QByteArray &bytes)
{
    const QList<db::FieldDef> fields = t.structure().userFields();
    const QString text = memoTextOf(bytes);
    QString normal = text;
    // CR LF is replaced first so that it becomes one LF and not two; lone CRs follow, and then one
    // split serves all three line endings.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : normal.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList cells = splitLine(line);
        QList<std::pair<QString, db::Value>> values;
        // The shorter of the two counts decides: cells beyond the last field are ignored, and
        // fields without a cell are not passed on.
        for (int i = 0; i < fields.size() && i < cells.size(); ++i)
            values.append({fields.at(i).name, readValue(fields.at(i), cells.at(i))});
        // A failed append stops the load, but the rows of earlier lines stay in t.
        if (!t.appendValues(values))
            return base::fail(t.lastError());
    }
    return base::ok();
}

base::Status loadMemoThroughFile(db::Table &t, const QString &memoText, const QString &folder)
{
    const base::Result<QString> path = newFilePath(folder);
    if (!path.ok())
        return path.failure();
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(memoBytesOf(memoText)) < 0) {
        file.remove();
        return base::fail(QStringLiteral("無法寫入暫存檔 ") + QDir::toNativeSeparators(*path));
    }
    // Closing flushes the written bytes before the same file is opened again for reading.
    file.close();
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    // The file is removed before the rows are appended, so a failed append leaves none behind.
    file.remove();
    return appendDelimited(t, bytes);
}

base::Result<QString> memoTextThroughFile(db::Table &t, const QString &folder)
{
    // The text is built first, so a table that cannot be read creates no file.
    const base::Result<QByteArray> bytes = delimitedText(t);
    if (!bytes.ok())
        return bytes.failure();
    const base::Result<QString> path = newFilePath(folder);
    if (!path.ok())
        return path.failure();
    QFile file(*path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size();
    file.close();
    QByteArray back;
    if (written && file.open(QIODevice::ReadOnly))
        back = file.readAll();
    file.close();
    file.remove();
    // Text is returned only if the bytes read back equal those built from the table.
    if (!written || back != *bytes)
        return base::fail(QStringLiteral("無法寫入暫存檔 ") + QDir::toNativeSeparators(*path));
    return memoTextOf(back);
}

QString memoTextOf(const QByteArray &bytes)
{
    return db::fromBig5(bytes);
}

QByteArray memoBytesOf(const QString &text)
{
    return db::toBig5(text);
}

int insuredCount(const QString &fosterText)
{
    // A row ending in ,1 CR LF adds one and a row ending in ,0 adds none. A text ending in 1 is
    // not counted, since writeValue puts a closing quote after it and strips any CR inside.
    return int(fosterText.count(QStringLiteral("1\r")));
}

} // namespace personnel
