#include "db/copy.h"

#include "db/codec.h"
#include "db/dbffile.h"
#include "db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace db {

namespace {

void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}

bool isText(char t)
{
    return t == 'C' || t == 'V' || t == 'M';
}

// Types whose blank is told apart from a stored value (a blank N field is not 0).
bool keepsBlank(char t)
{
    return t == 'N' || t == 'F' || t == 'C' || t == 'D' || t == 'L';
}

// The text a number read from `from` prints as, right-aligned in that field's width.
QString numberText(double d, const FieldDef &from)
{
    switch (from.type) {
    case 'N':
    case 'F':
        return QString::fromLatin1(formatNumber(d, from.width, from.decimals));
    case 'I':
        return QString::fromLatin1(formatNumber(d, 11, 0));
    case 'Y':
        return QString::fromLatin1(formatNumber(d, 20, 4));
    default:
        return QString::fromLatin1(formatNumber(d, 20, from.decimals));
    }
}

QDate parseDate(const QString &text)
{
    const QString s = text.trimmed();
    for (const char *fmt : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyyMMdd", "yyyy.MM.dd"}) {
        const QDate d = QDate::fromString(s, QString::fromLatin1(fmt));
        if (d.isValid())
            return d;
    }
    return QDate();
}

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

struct TempTable
{
    QString dbf;
    ~TempTable()
    {
        if (dbf.isEmpty())
            return;
        QFile::remove(dbf);
        const QString stem = dbf.left(dbf.size() - 4);
        QFile::remove(stem + QStringLiteral(".fpt"));
        QFile::remove(stem + QStringLiteral(".FPT"));
    }
};

// Creates and fills a temporary table beside path; tmp.dbf is set when it exists.
bool fillTemporary(const QString &path, const Structure &s,
                   const std::function<bool(RecordStore &, QString *)> &fill, TempTable &tmp,
                   QString *err)
{
    const QFileInfo target(path);
    tmp.dbf = target.absolutePath() + QStringLiteral("/~")
              + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".dbf");
    if (!DbfFile::create(tmp.dbf, s, true, err))
        return false;
    std::unique_ptr<DbfFile> out = DbfFile::open(tmp.dbf, OpenMode::Exclusive, false, err);
    if (!out)
        return false;
    return !fill || fill(*out, err);
}

// Converts and sinks every visible row of src laid out for ds (memos into dmemos).
int copyRows(Table &src, const Structure &ds, MemoStore &dmemos,
             const std::function<bool(const QByteArray &, QString *)> &sink,
             const RowPredicate &pred, QString *err)
{
    const RowCopier copier(src, ds);
    const int keep = src.recno();
    const bool wasEof = src.eof();
    int n = 0;
    bool ok = true;
    for (bool more = src.goTop(); more; more = src.skip()) {
        if (pred && !pred(src))
            continue;
        QByteArray raw;
        if (!copier.build(src, raw, dmemos, err) || !sink(raw, err)) {
            ok = false;
            break;
        }
        ++n;
    }
    if (wasEof)
        src.goTo(0);
    else
        src.goTo(keep);
    return ok ? n : -1;
}

} // namespace

double leadingNumber(const QString &text)
{
    const QString s = text.trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const int digitsFrom = i;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
    }
    if (i == digitsFrom || (i == digitsFrom + 1 && s[digitsFrom] == u'.'))
        return 0;
    return s.left(i).toDouble();
}

Value convertValue(const Value &v, const FieldDef &from, const FieldDef &to)
{
    if (v.isNull())
        return v;
    const char t = to.type;
    if (t == 'G' || t == 'W' || t == 'Q')
        return v.isBinary() ? v : Value::binary(QByteArray());
    if (v.isBinary())
        return (to.binary || t == 'M') ? v : Value(QString());
    if (isText(t)) {
        switch (v.type()) {
        case ValueType::Text: return v;
        case ValueType::Number: return Value(numberText(v.toDouble(), from));
        case ValueType::Date: return Value(dateText(v.toDate()));
        case ValueType::DateTime:
            return Value(v.toDateTime().isValid()
                             ? v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                             : QString());
        case ValueType::Logical: return Value(QString(v.toBool() ? u'T' : u'F'));
        default: return Value(QString());
        }
    }
    if (isNumeric(t)) {
        switch (v.type()) {
        case ValueType::Number: return v;
        case ValueType::Text: return Value(leadingNumber(v.toString()));
        case ValueType::Logical: return Value(v.toBool() ? 1.0 : 0.0);
        default: return Value(0.0);
        }
    }
    if (t == 'D') {
        switch (v.type()) {
        case ValueType::Date: return v;
        case ValueType::DateTime: return Value(v.toDateTime().date());
        case ValueType::Text: return Value(parseDate(v.toString()));
        default: return Value::emptyDate();
        }
    }
    if (t == 'T') {
        switch (v.type()) {
        case ValueType::DateTime: return v;
        case ValueType::Date:
            return Value(v.toDate().isValid() ? QDateTime(v.toDate(), QTime(0, 0)) : QDateTime());
        case ValueType::Text: {
            const QString s = v.toString().trimmed();
            QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            if (!dt.isValid() && parseDate(s).isValid())
                dt = QDateTime(parseDate(s), QTime(0, 0));
            return Value(dt);
        }
        default: return Value(QDateTime());
        }
    }
    if (t == 'L') {
        switch (v.type()) {
        case ValueType::Logical: return v;
        case ValueType::Number: return Value(v.toDouble() != 0);
        case ValueType::Text: {
            const QString s = v.toString().trimmed();
            return Value(!s.isEmpty() && QStringLiteral("TtYy").contains(s.at(0)));
        }
        default: return Value(false);
        }
    }
    return v;
}

RowCopier::RowCopier(const Table &src, const Structure &dest) : m_dest(dest)
{
    const Structure &ss = src.structure();
    for (int j = 0; j < dest.count(); ++j) {
        const FieldDef &fd = dest.field(j);
        if (fd.system)
            continue;
        const int i = src.fieldIndex(fd.name);
        if (i < 0)
            continue;
        const FieldDef &fs = ss.field(i);
        const bool same = fs.type == fd.type && fs.width == fd.width && fs.decimals == fd.decimals
                          && fs.binary == fd.binary && !fs.isMemo() && !fs.nullable && !fd.nullable;
        m_maps.append({j, i, same});
    }
    m_blank = blankRecord(dest);
}

bool RowCopier::build(const Table &src, QByteArray &raw, MemoStore &destMemos, QString *err) const
{
    raw = m_blank;
    const Structure &ss = src.structure();
    QList<std::pair<int, Value>> values;
    for (const Map &m : m_maps) {
        if (m.raw) {
            if (!setRawField(m_dest, m.dest, src.rawField(m.src), raw)) {
                setError(err, QStringLiteral("欄位 %1 的長度與來源不符").arg(m_dest.field(m.dest).name));
                return false;
            }
            continue;
        }
        // An empty value stays empty: a blank number does not become 0 in its new type.
        if (keepsBlank(ss.field(m.src).type) && !isNullField(ss, m.src, src.rawRecord())
            && isBlankField(ss, m.src, src.rawRecord()))
            continue;
        values.append({m.dest, convertValue(src.value(m.src), ss.field(m.src), m_dest.field(m.dest))});
    }
    if (const base::Status encoded = encodeFields(m_dest, values, raw, &destMemos); !encoded.ok()) {
        setError(err, encoded.error());
        return false;
    }
    setDeletedRecord(raw, src.isDeleted());
    return true;
}

bool appendRow(Table &dest, const Table &src, QString *err)
{
    QByteArray raw;
    if (!RowCopier(src, dest.structure()).build(src, raw, dest.store(), err))
        return false;
    if (dest.appendRaw(raw))
        return true;
    setError(err, dest.lastError());
    return false;
}

int appendFrom(Table &dest, Table &src, QString *err, const RowPredicate &pred)
{
    return copyRows(src, dest.structure(), dest.store(),
                    [&dest](const QByteArray &raw, QString *e) {
                        if (dest.appendRaw(raw))
                            return true;
                        setError(e, dest.lastError());
                        return false;
                    },
                    pred, err);
}

bool carryMemos(const Structure &s, QByteArray &raw, MemoStore &from, MemoStore &to, QString *err)
{
    QByteArray blank;
    for (int i = 0; i < s.count(); ++i) {
        if (!s.field(i).isMemo())
            continue;
        Value v;
        if (!decodeField(s, i, raw, &from, v, err))
            return false;
        if (blank.isEmpty())
            blank = blankRecord(s);
        const bool wasNull = isNullField(s, i, raw);
        if (!setRawField(s, i, rawField(s, i, blank), raw)) {
            setError(err, QStringLiteral("記錄長度與結構不符"));
            return false;
        }
        if (!wasNull && !encodeField(s, i, v, raw, &to, err))
            return false;
    }
    return true;
}

bool writeNewTable(const QString &path, const Structure &s, bool overwrite,
                   const std::function<bool(RecordStore &out, QString *err)> &fill, QString *err)
{
    if (!overwrite && QFileInfo::exists(path)) {
        setError(err, QStringLiteral("檔案已存在: %1").arg(path));
        return false;
    }
    TempTable tmp;
    if (!fillTemporary(path, s, fill, tmp, err))
        return false;
    if (!DbfFile::replaceFiles(tmp.dbf, path, err))
        return false;
    tmp.dbf.clear();
    return true;
}

bool pickFields(const Structure &s, const QStringList &names, Structure &out, QString *err)
{
    QList<FieldDef> fields;
    if (names.isEmpty()) {
        fields = s.userFields();
    } else {
        for (const QString &n : names) {
            const int i = s.indexOf(n.trimmed());
            if (i < 0 || s.field(i).system) {
                setError(err, QStringLiteral("欄位不存在: %1").arg(n));
                return false;
            }
            fields.append(s.field(i));
        }
    }
    for (FieldDef &f : fields)
        if (f.isMemo())
            f.width = 4; // the pointer width of the files we write
    out = Structure(fields);
    return true;
}

bool copyToFile(Table &src, const QString &path, QString *err, const QStringList &fields,
                bool overwrite, const RowPredicate &pred)
{
    Structure s;
    if (!pickFields(src.structure(), fields, s, err))
        return false;
    return writeNewTable(path, s, overwrite, [&](RecordStore &out, QString *e) {
        return copyRows(src, s, out,
                        [&out](const QByteArray &raw, QString *e2) { return out.append(raw, e2) > 0; },
                        pred, e) >= 0;
    }, err);
}

bool copyStructureToFile(Table &src, const QString &path, QString *err, bool overwrite)
{
    Structure s;
    if (!pickFields(src.structure(), {}, s, err))
        return false;
    return writeNewTable(path, s, overwrite, {}, err);
}

bool rebuildTable(const QString &path, const Structure &s, QString *err, bool keepDeleted)
{
    std::unique_ptr<DbfFile> file = DbfFile::open(path, OpenMode::Exclusive, false, err);
    if (!file)
        return false;
    SessionSettings settings;
    settings.deletedHidden = !keepDeleted;
    TempTable tmp;
    {
        Table src(std::move(file), QString(), &settings);
        const bool ok = fillTemporary(path, s, [&](RecordStore &out, QString *e) {
            return copyRows(src, s, out,
                            [&out](const QByteArray &raw, QString *e2) { return out.append(raw, e2) > 0; },
                            {}, e) >= 0;
        }, tmp, err);
        if (!ok)
            return false;
    } // the old file is closed before the new one takes its name
    if (!DbfFile::replaceFiles(tmp.dbf, path, err))
        return false;
    tmp.dbf.clear();
    return true;
}

} // namespace db
