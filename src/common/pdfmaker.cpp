#include "common/pdfmaker.h"

#include "common/background.h"
#include "common/messages.h"
#include "common/statusline.h"
#include "common/tablehelpers.h"
#include "db/storedtext.h"
#include "platform/ghostscript.h"
#include "report/escapewatch.h"
#include "report/layout.h"
#include "report/painter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <cstdio>

namespace common {

namespace {

constexpr int kChunk = 200;

// Paths with every "\" as "/".
QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// path with its last extension replaced by ext ("x/a.pdf" → "x/a.ps").
QString withExtension(const QString &path, const QString &ext)
{
    const QFileInfo f(path);
    const QString dir = f.path() == QLatin1String(".") && !path.contains(QLatin1Char('/')) ? QString()
                                                                                           : f.path() + QLatin1Char('/');
    return dir + f.completeBaseName() + QLatin1Char('.') + ext;
}

QString cannotCreate(const QString &out)
{
    return QStringLiteral("無法建立") + QDir::toNativeSeparators(out) + QStringLiteral("，請檢查寫入權限!");
}

// The temporary name beside out under which a run writes; renamed over out when complete.
QString temporaryBeside(const QString &out)
{
    const QFileInfo f(out);
    return f.absolutePath() + QStringLiteral("/.~") + f.fileName() + QLatin1Char('.')
           + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp");
}

// Waits for the document converter, keeping the windows painting; false on Esc or past the
// time-out (the converter is then ended).
bool waitForProcess(QProcess &p, int timeoutSeconds, report::EscapeWatch &esc)
{
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(50)) {
        if (p.state() == QProcess::NotRunning)
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        if (esc.pressed() || clock.elapsed() > qint64(timeoutSeconds) * 1000) {
            p.kill();
            p.waitForFinished(5000);
            return false;
        }
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QString noConverterMessage()
{
    return QStringLiteral("請先安裝 GhostScript PDF轉檔工具程式，\r安裝方法請點選下拉式功能表【輔助說明/下載 PDF 產生工具】!");
}

std::unique_ptr<PdfMaker> PdfMaker::create(const QString &ghostScriptExe, QString *cerrorOut)
{
    if (ghostScriptExe.isEmpty()) {
        Alert(noConverterMessage());
        return nullptr;
    }
    std::unique_ptr<PdfMaker> maker(new PdfMaker);
    // The value names the converter's library, or its program where no library could be had.
    maker->m_gs = std::make_unique<platform::Ghostscript>(QStringList{ghostScriptExe}, ghostScriptExe);
    if (!maker->m_gs->isAvailable()) {
        if (cerrorOut)
            *cerrorOut = QStringLiteral("無法建立 Ghostscript.");
        return nullptr;
    }
    return maker;
}

PdfMaker::~PdfMaker() = default;

bool PdfMaker::replaceable(const QString &out)
{
    const QFileInfo f(out);
    if (f.isDir())
        return false;
    QFile probe(temporaryBeside(out));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

bool PdfMaker::runConverter(QStringList args, const QString &out)
{
    const QString temp = temporaryBeside(out);
    QFile::remove(temp);
    // "#out" in args stands for the output file.
    for (QString &a : args)
        if (a == QStringLiteral("#out"))
            a = platform::outputFileArgument(temp);
    m_runs.append(args);

    BackgroundOptions job;
    job.caption = QDir::toNativeSeparators(out) + QStringLiteral("  檔案寫入中...");
    platform::Ghostscript &gs = *m_gs;
    QString failure;
    const bool ran = runInBackground<bool>(job, [&](const CancelFlag &) {
        QString messages;
        const bool ok = gs.run(args, &messages);
        if (!ok)
            failure = gs.lastError();
        return ok;
    });
    if (!ran) {
        QFile::remove(temp);
        cerror = failure.isEmpty() ? QStringLiteral("無法執行 Ghostscript.") : failure;
        return false;
    }
    if (!QFileInfo(temp).isFile() || QFileInfo(temp).size() == 0) {
        QFile::remove(temp);
        cerror = QStringLiteral("無法產生 PDF 檔.");
        return false;
    }
    // The finished file takes the place of the old one in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(out).constData()) != 0) {
        QFile::remove(temp);
        cerror = cannotCreate(out);
        return false;
    }
    return true;
}

bool PdfMaker::GSConvertFile(const QString &ps, const QString &pdf)
{
    cerror.clear();
    if (!replaceable(pdf)) {
        cerror = cannotCreate(pdf);
        return false;
    }
    // The intermediate is a PDF: the converter's first PDF reader keeps the text of CJK fonts
    // searchable, which its newer one (10.0x) loses; a converter without the older reader
    // ignores the switch.
    const QStringList args{QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dQUIET"),
                           QStringLiteral("-r") + cprintresolution, QStringLiteral("-sDEVICE=pdfwrite"),
                           QStringLiteral("-dNEWPDF=false"), QStringLiteral("#out"),
                           platform::inputFileArgument(slashes(ps))};
    return runConverter(args, slashes(pdf));
}

bool PdfMaker::MergePdfx(const QString &out, const QString &dir, const QStringList &names)
{
    showStatus(QDir::toNativeSeparators(out) + QStringLiteral("  檔案合併中..."));
    const auto statusDone = qScopeGuard([] { showStatus(QString()); });   // the line is cleared when done
    cerror.clear();
    if (!replaceable(out)) {
        cerror = cannotCreate(out);
        return false;
    }
    QStringList args{QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dQUIET"),
                     QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("#out")};
    const QString folder = db::withTrailingSeparator(slashes(dir));
    for (const QString &name : names)
        if (!name.isEmpty())
            args << platform::inputFileArgument(folder + slashes(name));
    return runConverter(args, slashes(out));
}

bool PdfMaker::MergePdfs(const QString &out, const QString &dir, const QString &names)
{
    const QString folder = slashes(dir);
    const QString stem = slashes(out).left(std::max<qsizetype>(0, out.size() - 4));
    const QString outFolder = QFileInfo(slashes(out)).absolutePath() + QLatin1Char('/');
    QStringList chunks;
    QStringList gathered;
    int k = 0;
    const auto chunkName = [&](int n) { return stem + QLatin1Char('-') + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + QStringLiteral(".PDF"); };
    int counted = 0;
    for (const QString &raw : names.split(QLatin1Char('\r'))) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        gathered << name;
        if (++counted % kChunk == 0) {
            const QString chunk = chunkName(k);
            if (!MergePdfx(chunk, folder, gathered))
                return false;
            chunks << QFileInfo(chunk).fileName();
            gathered.clear();
            ++k;
        }
    }
    if (chunks.isEmpty())
        return MergePdfx(out, folder, gathered);
    if (!gathered.isEmpty()) {
        const QString chunk = chunkName(k);
        if (!MergePdfx(chunk, folder, gathered))
            return false;
        chunks << QFileInfo(chunk).fileName();
    }
    const bool ok = MergePdfx(out, outFolder, chunks);
    for (const QString &c : chunks)
        QFile::remove(outFolder + c);
    return ok;
}

bool PdfMaker::WaitFile(const QString &file)
{
    report::EscapeWatch esc;  // only an Esc pressed from here on counts
    m_polls = 0;
    showStatus(QDir::toNativeSeparators(file) + QStringLiteral("  寫入中..."));
    const auto statusDone = qScopeGuard([] { showStatus(QString()); });   // the line is cleared when done
    qint64 previous = 0;
    for (int pass = 0; pass < timeout * 2 + 1; ++pass) {
        ++m_polls;
        const QFileInfo f(file);
        const qint64 size = f.isFile() ? f.size() : 0;
        if (size == previous && size > 0)
            return true;
        previous = size;
        showStatus(QDir::toNativeSeparators(file) + QStringLiteral("  寫入中... ") + QString::number(size));
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < pollIntervalMs && !esc.pressed()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, pollIntervalMs - pause.elapsed())));
        }
        if (esc.poll()) {
            cerror = QStringLiteral("只用者中斷執行!");
            return false;
        }
    }
    cerror = QDir::toNativeSeparators(file) + QStringLiteral(" 寫入時間逾時!");
    return false;
}

bool PdfMaker::FrxToPdf(const QString &frx, const QString &pdf, report::DataSource &data,
                        const report::RenderOptions &options)
{
    cerror.clear();
    const QString target = slashes(pdf);
    showStatus(QDir::toNativeSeparators(target) + QStringLiteral("  檔案寫入中..."));
    const auto statusDone = qScopeGuard([] { showStatus(QString()); });   // the line is cleared when done
    if (!replaceable(target)) {
        cerror = cannotCreate(target);
        return false;
    }
    QString path = slashes(frx);
    if (!QFileInfo(path).isFile() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".layout");
    report::Layout layout;
    QString error;
    if (!report::Layout::load(path, &layout, &error)) {
        cerror = error;
        return false;
    }
    report::RenderOptions o = options;
    if (o.baseDir.isEmpty())
        o.baseDir = QFileInfo(path).absolutePath();
    const report::RenderResult r = report::render(layout, data, o);
    if (!r.ok()) {
        cerror = r.message;
        return false;
    }
    const QString ps = withExtension(target, QStringLiteral("ps"));
    const base::Status written = report::writePdf(r.document, ps);
    if (!written.ok()) {
        QFile::remove(ps);
        cerror = written.error();
        return false;
    }
    const bool ok = GSConvertFile(ps, target);
    QFile::remove(ps);
    return ok;
}

bool PdfMaker::WordToPdf(const QString &doc, const QString &pdf)
{
    if (warning_notinstallmsword)
        return false;
    const QString program = m_soffice.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("soffice")) : m_soffice;
    const auto missing = [this] {
        warning_notinstallmsword = true;
        Alert(QStringLiteral("未安裝 Microsoft Word 無法列印此項【其他檢測項目】"));
        return false;
    };
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return missing();
    cerror.clear();
    const QString target = slashes(pdf);
    showStatus(QDir::toNativeSeparators(target) + QStringLiteral("檔案寫入中..."));
    const auto statusDone = qScopeGuard([] { showStatus(QString()); });   // the line is cleared when done
    if (!replaceable(target)) {
        cerror = cannotCreate(target);
        return false;
    }
    // The converter works on a copy in a folder of its own, with a private profile: the source
    // is only read, and the user's own settings (macro security among them) never apply.
    const QString base = (m_tempDir.isEmpty() ? helperTempDir() : slashes(m_tempDir));
    const QString work = base + QStringLiteral("doc2pdf-") + QString::number(QCoreApplication::applicationPid())
                         + QLatin1Char('/');
    const auto cleanUp = [&] { QDir(work).removeRecursively(); };
    cleanUp();
    if (!QDir().mkpath(work + QStringLiteral("in")) || !QDir().mkpath(work + QStringLiteral("out"))) {
        cerror = cannotCreate(work);
        return false;
    }
    const QFileInfo source(doc);
    const QString copy = work + QStringLiteral("in/source.") + source.suffix();
    if (!QFile::copy(doc, copy)) {
        cleanUp();
        cerror = QStringLiteral("無法讀取 ") + QDir::toNativeSeparators(doc);
        return false;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work + QStringLiteral("profile")).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                    QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                    QStringLiteral("--outdir"), work + QStringLiteral("out"), copy});
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(10000)) {
        cleanUp();
        return missing();
    }
    report::EscapeWatch esc;
    const bool converted = waitForProcess(p, converterTimeoutSeconds, esc);
    const QString made = work + QStringLiteral("out/source.pdf");
    if (!converted || !QFileInfo(made).isFile()) {
        cleanUp();
        cerror = esc.pressed() ? QStringLiteral("只用者中斷執行!") : QStringLiteral("無法產生 PDF 檔.");
        return false;
    }
    const QString ps = withExtension(target, QStringLiteral("PS"));
    QFile::remove(ps);
    if (!QFile::rename(made, ps) && !QFile::copy(made, ps)) {
        cleanUp();
        cerror = cannotCreate(ps);
        return false;
    }
    cleanUp();
    const bool ok = GSConvertFile(ps, target);
    QFile::remove(ps);
    return ok;
}

} // namespace common
