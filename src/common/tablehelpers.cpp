#include "common/tablehelpers.h"

#include "common/messages.h"
#include "common/recordid.h"
#include "db/copy.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace common {

namespace {

QString &appDirSetting()
{
    static QString dir;
    return dir;
}

QString &tempDirSetting()
{
    static QString dir;
    return dir;
}

// A type a user column may have (the null-flags column is the engine's own).
bool validType(QChar type)
{
    return type != QLatin1Char(db::typeChar(db::FieldType::NullFlags)) && db::isKnownType(type.toLatin1());
}

bool validField(const db::FieldDef &f)
{
    return !f.name.isEmpty() && f.name.size() <= 10 && validType(QLatin1Char(f.type)) && f.width >= 1
           && f.width <= 254 && f.decimals >= 0 && f.decimals < f.width + (f.type == 'B' ? 16 : 0);
}

db::FieldDef makeField(const QString &name, QChar type, int width, int decimals)
{
    db::FieldDef f;
    f.name = name.toUpper();
    f.type = type.toUpper().toLatin1();
    f.width = width;
    f.decimals = decimals;
    return f;
}

// Reads "n" or "n,d" as width and decimals.
bool parseWidth(const QString &inside, int &width, int &decimals)
{
    const QStringList parts = inside.split(QLatin1Char(','));
    if (parts.size() > 2)
        return false;
    bool ok = false;
    width = parts.at(0).trimmed().toInt(&ok);
    if (!ok)
        return false;
    decimals = 0;
    if (parts.size() == 2) {
        decimals = parts.at(1).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

bool setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
    return false;
}

// * and ? as wildcards, every other character literal.
bool wildcardMatch(QStringView pattern, QStringView name, Qt::CaseSensitivity cs)
{
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == QLatin1Char('?')
                       || QStringView(pattern.mid(p, 1)).compare(name.mid(n, 1), cs) == 0)) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

constexpr Qt::CaseSensitivity kFileNameCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// Deletes the contents of dir (a real folder, not a link), then dir itself.
bool removeTree(const QString &dir)
{
    QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ExeOwner);
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (e.isDir() && !e.isSymLink()) {
            removeTree(e.absoluteFilePath());
        } else {
            if (!e.isSymLink())
                QFile::setPermissions(e.absoluteFilePath(),
                                      e.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
            QFile::remove(e.absoluteFilePath());
        }
    }
    QDir().rmdir(dir);
    return !QFileInfo::exists(dir);
}

class EscWatcher final : public QObject
{
public:
    EscWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~EscWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool pressed = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            pressed = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        return false;
    }
};

} // namespace

// --- folders ---------------------------------------------------------------------------

void setHelperFolders(const QString &appDir, const QString &tempDir)
{
    appDirSetting() = db::withTrailingSeparator(QDir::fromNativeSeparators(appDir));
    tempDirSetting() = db::withTrailingSeparator(QDir::fromNativeSeparators(tempDir));
}

QString helperAppDir()
{
    if (!appDirSetting().isEmpty())
        return appDirSetting();
    const QString exe = db::withTrailingSeparator(QDir::fromNativeSeparators(QCoreApplication::applicationDirPath()));
    QFile probe(exe + QStringLiteral(".re50_probe_") + QString::number(QCoreApplication::applicationPid()));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return exe;
    }
    const QString data = db::withTrailingSeparator(QDir::fromNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    QDir().mkpath(data);
    return data;
}

QString helperTempDir()
{
    if (!tempDirSetting().isEmpty())
        return tempDirSetting();
    return db::withTrailingSeparator(QDir::fromNativeSeparators(QDir::tempPath())) + QStringLiteral("RE50/");
}

// --- cursors and tables -----------------------------------------------------------------

db::Table *CreateCursorFromDbf(db::DataSession &session, const QString &cursorName,
                               const QString &tablePath, QString *err)
{
    const QString alias = session.freeAlias();
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = session.open(tablePath, alias, err, ro);
    if (!t)
        return nullptr;
    const db::Structure s(t->structure().userFields());
    session.close(alias);
    return session.createCursor(cursorName, s, {}, err);
}

bool parseExtraFields(const QString &text, QList<db::FieldDef> &out, QString *err)
{
    QStringList pieces = text.split(QLatin1Char(','));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString entry = pieces.at(i);
        if (entry.contains(QLatin1Char('(')) && !entry.contains(QLatin1Char(')')) && i + 1 < pieces.size())
            entry += QLatin1Char(',') + pieces.at(++i);
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        const qsizetype blank = entry.indexOf(QLatin1Char(' '));
        if (blank <= 0)
            return setError(err, QStringLiteral("欄位定義錯誤: ") + entry);
        const QString name = entry.left(blank);
        const QString rest = entry.mid(blank + 1).trimmed();
        const qsizetype open = rest.indexOf(QLatin1Char('('));
        const QString type = (open < 0 ? rest : rest.left(open)).trimmed();
        if (type.size() != 1 || !validType(type.at(0).toUpper()))
            return setError(err, QStringLiteral("欄位定義錯誤: ") + entry);
        int width = db::fixedWidth(type.at(0).toUpper().toLatin1());
        int decimals = 0;
        if (open >= 0) {
            const qsizetype close = rest.indexOf(QLatin1Char(')'), open);
            if (close < 0 || !rest.mid(close + 1).trimmed().isEmpty()
                || !parseWidth(rest.mid(open + 1, close - open - 1), width, decimals))
                return setError(err, QStringLiteral("欄位定義錯誤: ") + entry);
        }
        const db::FieldDef f = makeField(name, type.at(0), width, decimals);
        if (!validField(f))
            return setError(err, QStringLiteral("欄位定義錯誤: ") + entry);
        out << f;
    }
    return true;
}

db::Table *CreateCursorFromAlias(db::DataSession &session, const QString &newName, const QString &source,
                                 const QString &extraFields, QString *err)
{
    db::Table *src = session.table(source);
    if (!src) {
        setError(err, QStringLiteral("資料表未開啟: ") + source);
        return nullptr;
    }
    QList<db::FieldDef> fields = src->structure().userFields();
    if (!parseExtraFields(extraFields, fields, err))
        return nullptr;
    for (qsizetype i = 0; i < fields.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (fields.at(i).name == fields.at(j).name) {
                setError(err, QStringLiteral("欄位名稱重複: ") + fields.at(i).name);
                return nullptr;
            }
    return session.createCursor(newName, db::Structure(fields), {}, err);
}

db::Table *CreateTable(db::DataSession &session, const QString &tableName, const QString &folder,
                       const QString &kind, QString *err)
{
    db::Table *tbs = session.table(QStringLiteral("tbs"));
    if (!tbs) {
        setError(err, QStringLiteral("資料表未開啟: tbs"));
        return nullptr;
    }
    const QString key = (tableName + QLatin1Char(' ')).left(8);
    QList<db::FieldDef> fields;
    QList<db::IndexTag> tags;
    {
        db::SelectGuard guard(session);
        for (bool ok = tbs->goTop(); ok && !tbs->eof(); ok = tbs->skip()) {
            if (!tbs->value(QStringLiteral("dbf_name")).toString().startsWith(key))
                continue;
            const QString name = tbs->value(QStringLiteral("field_name")).toString().trimmed().toUpper();
            const QString type = tbs->value(QStringLiteral("field_type")).toString().trimmed();
            const db::FieldDef f = makeField(name, type.isEmpty() ? QChar() : type.at(0),
                                             int(tbs->value(QStringLiteral("field_len")).toDouble()),
                                             int(tbs->value(QStringLiteral("field_dec")).toDouble()));
            if (!validField(f)) {
                setError(err, QStringLiteral("欄位定義錯誤: ") + name);
                return nullptr;
            }
            fields << f;
            const QString index = tbs->value(QStringLiteral("index")).toString().trimmed();
            if (!index.isEmpty())
                tags << db::IndexTag{name, db::keys::byType(name), index != QStringLiteral("A"), {}};
        }
    }
    if (fields.isEmpty()) {
        setError(err, QStringLiteral("無資料表結構: ") + tableName);
        return nullptr;
    }
    const QString name = tableName.trimmed();
    const db::Structure s(fields);
    if (kind.trimmed().startsWith(QStringLiteral("CURSOR"), Qt::CaseInsensitive))
        return session.createCursor(name, s, tags, err);
    const QString path = db::withTrailingSeparator(QDir::fromNativeSeparators(folder.trimmed())) + name + QStringLiteral(".dbf");
    if (!db::DbfFile::create(path, s, true, err))
        return nullptr;
    return session.open(path, name, err);
}

// --- field lookups ---------------------------------------------------------------------

int FindAFieldPos(const QList<db::FieldDef> &fields, const QString &name)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).name == name)
            return int(i) + 1;
    return 0;
}

int GetFieldNo(db::DataSession &session, const QString &alias, const QString &field)
{
    const db::Table *t = session.table(alias);
    return t ? FindAFieldPos(t->structure().userFields(), field.trimmed().toUpper()) : 0;
}

bool GetField_Len_Dec(db::DataSession &session, const QString &alias, const QString &field, int &width,
                      int &decimals)
{
    QString name = field.trimmed();
    QString owner = alias;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        owner = name.left(dot);
        name = name.mid(dot + 1);
    }
    const db::Table *t = session.table(owner);
    if (!t)
        return false;
    const QList<db::FieldDef> fields = t->structure().userFields();
    const int pos = FindAFieldPos(fields, name.toUpper());
    if (pos == 0)
        return false;
    width = fields.at(pos - 1).width;
    decimals = fields.at(pos - 1).decimals;
    return true;
}

// --- structure check ---------------------------------------------------------------------

bool ChkFields(const QString &path, const QString &fieldList)
{
    QList<db::FieldDef> fields;
    {
        QString err;
        const auto file = db::DbfFile::open(path, db::OpenMode::Exclusive, false, &err);
        if (!file)
            return false;
        fields = file->structure().userFields();
    }
    bool changed = false;
    const QStringList entries = fieldList.toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() < 3)
            continue;
        bool okW = false, okD = true;
        const QString type = parts.at(1).trimmed();
        const int width = parts.at(2).trimmed().toInt(&okW);
        const int decimals = parts.size() > 3 ? parts.at(3).trimmed().toInt(&okD) : 0;
        const db::FieldDef wanted = makeField(parts.at(0).trimmed(), type.isEmpty() ? QChar() : type.at(0),
                                              width, decimals);
        if (!okW || !okD || type.size() != 1 || !validField(wanted))
            continue;
        const int pos = FindAFieldPos(fields, wanted.name);
        if (pos == 0) {
            fields << wanted;
            changed = true;
            continue;
        }
        db::FieldDef &f = fields[pos - 1];
        if (f.type != wanted.type || f.width != wanted.width || f.decimals != wanted.decimals) {
            if (f.type != wanted.type)
                f.binary = false;
            f.type = wanted.type;
            f.width = wanted.width;
            f.decimals = wanted.decimals;
            changed = true;
        }
    }
    if (changed) {
        QString err;
        if (!db::rebuildTable(path, db::Structure(fields), &err))
            Alert(QStringLiteral("無法更新資料檔格式 [ ") + path + QStringLiteral(" ]"));
    }
    return changed;
}

bool SelectAlias(db::DataSession &session, const QString &alias)
{
    session.select(alias);
    return true;
}

int AppendBlankRows(db::DataSession &session, int rowsPerPage)
{
    db::Table *t = session.current();
    if (!t)
        return -1;
    if (rowsPerPage < 1)
        return 0;
    int appended = 0;
    while (t->recordCount() % rowsPerPage != 0) {
        if (!t->appendBlank())
            return -1;
        ++appended;
    }
    return appended;
}

// --- files and folders -----------------------------------------------------------------

bool RemoveFiles(const QString &folder, const QString &allowedRoot)
{
    QString path = QDir::fromNativeSeparators(folder);
    if (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    const QString rootPath = QDir::fromNativeSeparators(allowedRoot);
    if (path.trimmed().isEmpty() || rootPath.trimmed().isEmpty())
        return false;
    const QFileInfo target(path);
    if (!target.exists() && !target.isSymLink())
        return true;
    const QString root = QFileInfo(rootPath).canonicalFilePath();
    if (root.isEmpty() || QDir(root).isRoot())
        return false;
    if (target.isSymLink()) {
        // A link is removed itself when it lies in the root; its target is never touched.
        const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
        if (parent != root && !parent.startsWith(root + QLatin1Char('/')))
            return false;
        return QFile::remove(target.absoluteFilePath());
    }
    const QString canonical = target.canonicalFilePath();
    if (canonical != root && !canonical.startsWith(root + QLatin1Char('/')))
        return false;
    if (!target.isDir())
        return false;
    return removeTree(canonical);
}

QString GetTmpFileName()
{
    return helperTempDir() + newId() + QStringLiteral(".TMP");
}

QString GetMyDocDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).trimmed();
}

QString RunURL(const QString &, const QString &)
{
    return QString();
}

QString VFN(const QString &text)
{
    static const QString from = QStringLiteral(":<>\\/*+?|");
    static const QString to = QStringLiteral("：＜＞＼／＊＋？｜");
    QString out;
    const QString trimmed = text.trimmed();
    out.reserve(trimmed.size());
    for (QChar c : trimmed) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            out += to.at(i);
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    while (!out.isEmpty() && (out.endsWith(QLatin1Char('.')) || out.back().isSpace()))
        out.chop(1);
    return out;
}

bool FileReady(const QString &path, const FileReadyOptions &options)
{
    EscWatcher esc;
    QElapsedTimer started;
    started.start();
    for (;;) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return true;
        if (started.elapsed() >= options.timeoutMs)
            return false;
        if (options.status)
            options.status(path + QStringLiteral("產生中..."));
        QEventLoop wait;
        QTimer::singleShot(std::max(1, options.pollMs), &wait, &QEventLoop::quit);
        QCoreApplication::processEvents();
        if (!esc.pressed && !(options.cancelled && options.cancelled()))
            wait.exec();
        if (options.status)
            options.status(QString());
        if (esc.pressed || (options.cancelled && options.cancelled()))
            return false;
    }
}

qint64 FileSize(const QString &path)
{
    const QFileInfo info(QDir::fromNativeSeparators(path));
    const QString pattern = info.fileName();
    if (pattern.isEmpty())
        return -1;
    const QFileInfoList entries = QDir(info.absolutePath())
                                      .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    qint64 size = -1;
    int matches = 0;
    for (const QFileInfo &e : entries) {
        if (!wildcardMatch(pattern, e.fileName(), kFileNameCase))
            continue;
        if (++matches > 1)
            return -1;
        size = e.size();
    }
    return size;
}

// --- list layouts ----------------------------------------------------------------------

QString listLayoutPath(const QString &name)
{
    return helperAppDir() + VFN(name) + QStringLiteral(".set");
}

} // namespace common
