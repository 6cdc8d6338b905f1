#include "setup/checkdir.h"

#include "common/grading.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/pdffolders.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "frame/datafolder.h"
#include "platform/ghostscript.h"
#include "platform/settingsstore.h"
#include "platform/textencoding.h"
#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace setup {

SettingsFolderStore::SettingsFolderStore(platform::SettingsStore &store) : m_store(&store)
{
}

SettingsFolderStore::SettingsFolderStore(const QString &iniPath)
    : m_owned(std::make_unique<platform::SettingsStore>(iniPath)), m_store(m_owned.get())
{
}

SettingsFolderStore::~SettingsFolderStore() = default;

QString SettingsFolderStore::value(const QString &name) const
{
    return m_store->value(name);
}

bool SettingsFolderStore::setValue(const QString &name, const QString &text)
{
    return m_store->setValue(name, text);
}

QString SettingsFolderStore::lastError() const
{
    return m_store->lastError();
}

const QList<FolderValue> &folderValues()
{
    using P = frame::AppProperties;
    static const QList<FolderValue> values = {
        {QStringLiteral("TablesDir"), QStringLiteral("TABLES"), true, &P::TablesDir},
        {QStringLiteral("ReportsDir"), QStringLiteral("REPORTS"), true, &P::ReportsDir},
        {QStringLiteral("SeDir"), QStringLiteral("SE"), true, &P::SeDir},
        {QStringLiteral("PdfDir"), QStringLiteral("PDF"), true, &P::PdfDir},
        {QStringLiteral("XlsDir"), QStringLiteral("XLS"), true, &P::XlsDir},
        {QStringLiteral("TemplateDir"), QStringLiteral("Template"), true, &P::TemplateDir},
        {QStringLiteral("CollectorDir"), QStringLiteral("Collector"), true, &P::CollectorDir},
        {QStringLiteral("TablesDir2"), QString(), false, &P::TablesDir2},
        {QStringLiteral("ReportsDir2"), QString(), false, &P::ReportsDir2},
    };
    return values;
}

const FolderValue *folderValue(const QString &name)
{
    for (const FolderValue &v : folderValues()) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

QString defaultFolder(const QString &leaf)
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\RE50\\") + leaf + QLatin1Char('\\');
#else
    return QDir::homePath() + QStringLiteral("/RE50/") + leaf + QLatin1Char('/');
#endif
}

const QList<ShippedArchive> &shippedArchives()
{
    static const QList<ShippedArchive> archives = {
        {QStringLiteral("Reports.zip"), QStringLiteral("REPORTS.VER"), QStringLiteral("108/02/15"),
         QStringLiteral("ReportsDir")},
        {QStringLiteral("SE.zip"), QStringLiteral("SE.VER"), QStringLiteral("099/11/23"), QStringLiteral("SeDir")},
    };
    return archives;
}

// ---- environment -------------------------------------------------------------------------

FolderEnvironment &folderEnvironment()
{
    static FolderEnvironment env;
    return env;
}

FolderStore &programFolderStore()
{
    static platform::SettingsStore store;
    static SettingsFolderStore folders(store);
    return folders;
}

FolderEnvironment resolved(const FolderEnvironment &env)
{
    FolderEnvironment r = env;
    if (!r.store)
        r.store = &programFolderStore();
    if (r.programDir.isEmpty())
        r.programDir = QCoreApplication::applicationDirPath();
    if (!r.properties)
        r.properties = &frame::properties();
    if (!r.checkDbf)
        r.checkDbf = [](const QString &tablesDir, const QDate &version) {
            db::DataSession session;
            return frame::CheckDbf(session, tablesDir, version);
        };
    return r;
}

static FolderStore &environmentStore()
{
    FolderStore *s = folderEnvironment().store;
    return s ? *s : programFolderStore();
}

QString GetRegValue(const QString &name)
{
    return environmentStore().value(name);
}

bool PutRegValue(const QString &name, const QString &text)
{
    return environmentStore().setValue(name, text);
}

QString SysReg(const QString &name)
{
    return GetRegValue(name);
}

bool SysReg(const QString &name, const QString &value)
{
    return PutRegValue(name, value);
}

// ---- archives ----------------------------------------------------------------------------

static QString firstLine(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    const qsizetype nl = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (nl >= 0)
        text.truncate(nl);
    return text.trimmed();
}

QString shippedVersion(const ShippedArchive &a, const QString &programDir)
{
    QFile f(QDir(programDir).filePath(a.versionFile));
    if (f.open(QIODevice::ReadOnly)) {
        const QString v = firstLine(f.read(256));
        if (!v.isEmpty())
            return v;
    }
    return a.version;
}

QString backupFolderBeside(const QString &folder, const QDateTime &now)
{
    const QString base = QDir::cleanPath(folder) + QStringLiteral("-backup-")
                       + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("-%1").arg(n);
    return path + QLatin1Char('/');
}

namespace {

// Copies every file below from into to (made), keeping sub-folders; the first file that could
// not be copied, or an empty text.
QString copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    if (!QDir().mkpath(to))
        return to;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return file;
    }
    return {};
}

} // namespace

base::Result<ArchiveRefresh> refreshFromArchive(const ShippedArchive &a, const QString &programDir,
                                                const QString &folder)
{
    ArchiveRefresh done;
    const QString version = shippedVersion(a, programDir);
    const QString versionPath = QDir(folder).filePath(a.versionFile);
    QFile current(versionPath);
    if (current.open(QIODevice::ReadOnly)
        && QString::fromLatin1(current.read(version.size() + 1)).startsWith(version))
        return done;
    current.close();

    const QString archive = QDir(programDir).filePath(a.archive);
    if (!QFileInfo::exists(archive))
        return done;
    // The layouts the folder holds now (perhaps changed by the user) are kept before any is
    // replaced.
    if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        done.backup = backupFolderBeside(folder, QDateTime::currentDateTime());
        if (const QString failed = copyTree(folder, done.backup); !failed.isEmpty())
            return base::fail(QStringLiteral("%1: 無法備份 [ %2 ] 到 [ %3 ]，未解壓縮")
                                  .arg(a.archive, QDir::toNativeSeparators(failed), QDir::toNativeSeparators(done.backup)));
    }
    if (const base::Status unpacked = platform::ZipArchive::extract(archive, folder); !unpacked.ok())
        return base::fail(a.archive + QStringLiteral(": ") + unpacked.error());
    done.extracted = true;
    QSaveFile out(versionPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(version.toLatin1()) != version.size() || !out.commit())
        return base::fail(QStringLiteral("無法寫入 ") + versionPath);
    return done;
}

// ---- CheckDir ----------------------------------------------------------------------------

namespace {

// The text of qx.ini: UTF-8 when it reads as such, else the ANSI code page (Big5).
QString readLegacyIni(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return platform::fromUtf8OrBig5(f.readAll()).trimmed();
}

struct Problems
{
    QStringList unstored;
    QString storeError;
    QStringList notCreated;
    QStringList archives;

    bool empty() const { return unstored.isEmpty() && notCreated.isEmpty() && archives.isEmpty(); }
    QString text() const
    {
        QStringList lines;
        if (!unstored.isEmpty())
            lines << QStringLiteral("無法儲存目錄設定: ") + unstored.join(QStringLiteral(", "))
                  << storeError;
        for (const QString &f : notCreated)
            lines << QStringLiteral("無法建立目錄: ") + f;
        for (const QString &a : archives)
            lines << QStringLiteral("無法解壓縮: ") + a;
        return lines.join(QLatin1Char('\n'));
    }
};

class FolderSetup
{
public:
    FolderSetup(const FolderEnvironment &env) : m_env(env) {}

    // Reads, defaults and creates one folder, and fills its property.
    QString setUp(const FolderValue &v, const QString &fallback = QString())
    {
        QString path = m_env.store->value(v.name).trimmed();
        if (path.isEmpty() && !v.defaultLeaf.isEmpty()) {
            path = fallback.isEmpty() ? defaultFolder(v.defaultLeaf) : fallback;
            if (!m_env.store->setValue(v.name, path)) {
                m_problems.unstored << v.name;
                m_problems.storeError = m_env.store->lastError();
            }
        }
        path = db::withTrailingSeparator(path);
        if (v.create && !path.isEmpty() && !QFileInfo(path).isDir() && !QDir().mkpath(path))
            m_problems.notCreated << QDir::toNativeSeparators(path);
        m_env.properties->*v.property = path;
        return path;
    }

    // The data folder: qx.ini stands in for a missing value and goes once it is stored.
    QString setUpTables(const FolderValue &v)
    {
        const QString ini = QDir(m_env.programDir).filePath(QStringLiteral("qx.ini"));
        QString fromIni;
        const bool missing = m_env.store->value(v.name).trimmed().isEmpty();
        if (missing && QFileInfo::exists(ini))
            fromIni = readLegacyIni(ini);
        const int unstored = m_problems.unstored.size();
        const QString path = setUp(v, fromIni);
        if (missing && QFileInfo::exists(ini) && m_problems.unstored.size() == unstored)
            QFile::remove(ini);
        return path;
    }

    void unpack(const ShippedArchive &a, const QString &folder)
    {
        if (const base::Result<ArchiveRefresh> r = refreshFromArchive(a, m_env.programDir, folder); !r.ok())
            m_problems.archives << r.error();
    }

    const Problems &problems() const { return m_problems; }

private:
    const FolderEnvironment &m_env;
    Problems m_problems;
};

} // namespace

bool CheckDir(const FolderEnvironment &given)
{
    const FolderEnvironment env = resolved(given);
    FolderSetup s(env);
    const QList<FolderValue> &values = folderValues();
    const QList<ShippedArchive> &archives = shippedArchives();

    const QString tables = s.setUpTables(values[0]);
    bool dataFolderOk = true;
    if (QFileInfo(tables).isDir()) {   // a folder that could not be made is told below, once
        // Every id from here on, the data folder's upgrade included, is the data folder's, and
        // so are the tables the shared procedures read.
        common::setRecordIdFolder(tables);
        common::setGradingDataFolder(tables);
        common::setLookupDataFolder(tables);
        dataFolderOk = env.checkDbf(tables, frame::programDataVersion()).ok();
    }

    for (int i = 1; i < values.size(); ++i) {
        const QString path = s.setUp(values[i]);
        for (const ShippedArchive &a : archives) {
            if (a.folderValue == values[i].name)
                s.unpack(a, path);
        }
    }
    common::setPdfRoot(env.properties->PdfDir);
    if (s.problems().empty())
        return dataFolderOk;
    common::Alert(s.problems().text());
    return false;
}

bool CheckDir()
{
    return CheckDir(folderEnvironment());
}

// ---- converter, rights, update page ------------------------------------------------------

QString GetGsExe(platform::Ghostscript &gs)
{
    return gs.isAvailable() ? gs.libraryPath() : QString();
}

QString GetGsExe()
{
    return GetGsExe(platform::Ghostscript::shared());
}

QString updatePageAddress(const QString &base, const QString &product, const QString &version)
{
    return base + QStringLiteral("?PD=") + product + QStringLiteral("&VER=") + version;
}

QString updatePageBase()
{
    return GetRegValue(QStringLiteral("UpdatePage")).trimmed();
}

void app_update()
{
    const QString base = updatePageBase();
    if (base.isEmpty()) {
        common::Alert(QStringLiteral("未設定線上更新網址"));
        return;
    }
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(RE50_VERSION);
    const QUrl url(updatePageAddress(base, frame::properties().ProductNo, version));
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        common::Alert(QStringLiteral("無法開啟網頁: ") + url.toString());
}

} // namespace setup
