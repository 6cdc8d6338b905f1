#include "platform/ghostscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>
#include <vector>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

namespace platform {

namespace {

// The C API of the converter library, as its documentation gives it.
struct GsRevision
{
    const char *product;
    const char *copyright;
    long revision;
    long revisiondate;
};
using GsStdin = int (*)(void *handle, char *buf, int len);
using GsStdout = int (*)(void *handle, const char *str, int len);
using PfnRevision = int (*)(GsRevision *pr, int len);
using PfnNewInstance = int (*)(void **instance, void *handle);
using PfnDeleteInstance = void (*)(void *instance);
using PfnSetArgEncoding = int (*)(void *instance, int encoding);
using PfnInitWithArgs = int (*)(void *instance, int argc, char **argv);
using PfnExit = int (*)(void *instance);
using PfnSetStdio = int (*)(void *instance, GsStdin in, GsStdout out, GsStdout err);

constexpr int kArgEncodingUtf8 = 1;
constexpr int kErrorQuit = -101;
constexpr long kMinimumRevision = 950;

std::mutex &jobMutex()
{
    static std::mutex m;
    return m;
}

int readNothing(void *, char *, int)
{
    return 0;
}

int collect(void *handle, const char *str, int len)
{
    if (handle && len > 0)
        static_cast<QByteArray *>(handle)->append(str, len);
    return len;
}

double leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    bool dot = false;
    while (end < t.size()) {
        const QChar c = t.at(end);
        if (c.isDigit() && c.unicode() < 128) {
            ++end;
        } else if (c == QLatin1Char('.') && !dot) {
            dot = true;
            ++end;
        } else {
            break;
        }
    }
    return t.left(end).toDouble();
}

QStringList defaultLibraryNames()
{
#ifdef Q_OS_WIN
    QStringList names;
    for (const char *root : {"GPL Ghostscript", "AFPL Ghostscript"}) {
        QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + QLatin1String(root),
                      QSettings::Registry32Format);
        const QString version = newestGhostscriptKey(key.childGroups());
        if (version.isEmpty())
            continue;
        const QString dll = key.value(version + QStringLiteral("/GS_DLL")).toString();
        if (!dll.isEmpty() && QFileInfo::exists(dll)) {
            names.append(dll);
            break;
        }
    }
    return names;
#else
    return {QStringLiteral("libgs.so.10"), QStringLiteral("libgs.so.9"), QStringLiteral("libgs.so")};
#endif
}

} // namespace

struct Ghostscript::Library
{
    QLibrary lib;
    QString path;
    long revision = 0;
    PfnNewInstance newInstance = nullptr;
    PfnDeleteInstance deleteInstance = nullptr;
    PfnSetArgEncoding setArgEncoding = nullptr;
    PfnInitWithArgs initWithArgs = nullptr;
    PfnExit exit = nullptr;
    PfnSetStdio setStdio = nullptr;
};

QStringList ghostscriptArguments(const QStringList &args)
{
    QStringList out{QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE")};
    for (const QString &a : args) {
        if (out.contains(a) || a == QLatin1String("-dNOSAFER") || a == QLatin1String("-dDELAYSAFER"))
            continue;
        out.append(a);
    }
    return out;
}

QString outputFileArgument(const QString &path)
{
    QString p = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    p.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QStringLiteral("-sOutputFile=") + p;
}

QString inputFileArgument(const QString &path)
{
    return QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString newestGhostscriptKey(const QStringList &subKeys)
{
    QString best;
    double bestValue = 0;
    for (const QString &name : subKeys) {
        const double v = leadingNumber(name);
        if (v > bestValue) {
            bestValue = v;
            best = name;
        }
    }
    return best;
}

Ghostscript::Ghostscript()
    : Ghostscript(defaultLibraryNames(), QStringLiteral("gs"))
{
}

Ghostscript::Ghostscript(const QStringList &libraryNames, const QString &executable)
{
    for (const QString &name : libraryNames) {
        if (loadLibrary(name))
            break;
    }
    if (!m_lib && !executable.isEmpty()) {
        m_executable = QFileInfo(executable).isAbsolute() ? executable : QStandardPaths::findExecutable(executable);
        if (!m_executable.isEmpty() && !QFileInfo(m_executable).isExecutable())
            m_executable.clear();
    }
}

Ghostscript::~Ghostscript() = default;

Ghostscript &Ghostscript::shared()
{
    static Ghostscript gs;
    return gs;
}

bool Ghostscript::loadLibrary(const QString &name)
{
    auto lib = std::make_unique<Library>();
    lib->lib.setFileName(name);
    if (!lib->lib.load())
        return false;
    auto revision = reinterpret_cast<PfnRevision>(lib->lib.resolve("gsapi_revision"));
    lib->newInstance = reinterpret_cast<PfnNewInstance>(lib->lib.resolve("gsapi_new_instance"));
    lib->deleteInstance = reinterpret_cast<PfnDeleteInstance>(lib->lib.resolve("gsapi_delete_instance"));
    lib->setArgEncoding = reinterpret_cast<PfnSetArgEncoding>(lib->lib.resolve("gsapi_set_arg_encoding"));
    lib->initWithArgs = reinterpret_cast<PfnInitWithArgs>(lib->lib.resolve("gsapi_init_with_args"));
    lib->exit = reinterpret_cast<PfnExit>(lib->lib.resolve("gsapi_exit"));
    lib->setStdio = reinterpret_cast<PfnSetStdio>(lib->lib.resolve("gsapi_set_stdio"));
    if (!revision || !lib->newInstance || !lib->deleteInstance || !lib->setArgEncoding || !lib->initWithArgs
        || !lib->exit) {
        lib->lib.unload();
        return false;
    }
    GsRevision r{};
    if (revision(&r, int(sizeof r)) != 0 || r.revision < kMinimumRevision) {
        lib->lib.unload();
        return false;
    }
    lib->revision = r.revision;
    lib->path = name;
#ifdef Q_OS_UNIX
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(revision), &info) != 0 && info.dli_fname)
        lib->path = QFile::decodeName(info.dli_fname);
#endif
    m_lib = std::move(lib);
    return true;
}

bool Ghostscript::isAvailable() const
{
    return m_lib || !m_executable.isEmpty();
}

bool Ghostscript::usesLibrary() const
{
    return bool(m_lib);
}

QString Ghostscript::libraryPath() const
{
    return m_lib ? m_lib->path : m_executable;
}

long Ghostscript::revision() const
{
    return m_lib ? m_lib->revision : 0;
}

bool Ghostscript::run(const QStringList &args, QString *messages)
{
    const QStringList full = ghostscriptArguments(args);
    std::lock_guard<std::mutex> lock(jobMutex());
    m_error.clear();
    if (messages)
        messages->clear();

    if (m_lib) {
        QByteArray output;
        std::vector<QByteArray> storage;
        storage.reserve(size_t(full.size()) + 1);
        storage.push_back(QByteArrayLiteral("gs"));
        for (const QString &a : full)
            storage.push_back(a.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        void *instance = nullptr;
        if (m_lib->newInstance(&instance, &output) < 0 || !instance) {
            m_error = QStringLiteral("無法建立 Ghostscript.");
            return false;
        }
        if (m_lib->setStdio)
            m_lib->setStdio(instance, readNothing, collect, collect);
        int code = m_lib->setArgEncoding(instance, kArgEncodingUtf8);
        if (code == 0)
            code = m_lib->initWithArgs(instance, int(argv.size() - 1), argv.data());
        const int exitCode = m_lib->exit(instance);
        m_lib->deleteInstance(instance);
        if (messages)
            *messages = QString::fromUtf8(output);
        if (code < 0 && code != kErrorQuit) {
            m_error = QStringLiteral("無法執行 Ghostscript.");
            return false;
        }
        if (exitCode < 0) {
            m_error = QStringLiteral("無法結束 Ghostscript.");
            return false;
        }
        return true;
    }

    if (m_executable.isEmpty()) {
        m_error = QStringLiteral("請先安裝 GhostScript PDF轉檔工具程式");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_executable, full);
    if (!process.waitForStarted()) {
        m_error = QStringLiteral("無法執行 Ghostscript.");
        return false;
    }
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (messages)
        *messages = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("無法執行 Ghostscript.");
        return false;
    }
    return true;
}

bool Ghostscript::produce(const QStringList &args, const QString &out, QString *messages)
{
    if (QFileInfo::exists(out) && !QFile::remove(out)) {
        m_error = QStringLiteral("無法建立") + out + QStringLiteral("，請檢查寫入權限!");
        return false;
    }
    if (!run(args, messages)) {
        QFile::remove(out); // pdfwrite may have begun the file
        return false;
    }
    if (!QFileInfo(out).isFile() || QFileInfo(out).size() == 0) {
        m_error = QStringLiteral("無法產生 PDF 檔.");
        return false;
    }
    return true;
}

bool Ghostscript::pdfToPdf(const QString &in, const QString &out, QString *messages)
{
    return produce({QStringLiteral("-dQUIET"), QStringLiteral("-sDEVICE=pdfwrite"),
                    QStringLiteral("-dCompatibilityLevel=1.4"), outputFileArgument(out), inputFileArgument(in)},
                   out, messages);
}

bool Ghostscript::psToPdf(const QString &in, const QString &out, int resolution, QString *messages)
{
    return produce({QStringLiteral("-dQUIET"), QStringLiteral("-r%1").arg(resolution),
                    QStringLiteral("-sDEVICE=pdfwrite"), outputFileArgument(out), inputFileArgument(in)},
                   out, messages);
}

bool Ghostscript::mergePdfs(const QStringList &inputs, const QString &out, QString *messages)
{
    QStringList args{QStringLiteral("-dQUIET"), QStringLiteral("-sDEVICE=pdfwrite"), outputFileArgument(out)};
    for (const QString &in : inputs) {
        if (!in.isEmpty())
            args.append(inputFileArgument(in));
    }
    if (args.size() == 3) {
        m_error = QStringLiteral("無法產生 PDF 檔.");
        return false;
    }
    return produce(args, out, messages);
}

} // namespace platform
