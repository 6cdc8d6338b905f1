#pragma once

#include "report/datasource.h"
#include "report/renderer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {
class Ghostscript;
}

// The PDF maker: a report layout or a word-processor document becomes a PDF file, and lists of
// PDF files are merged into one. A layout is written by the report engine as an intermediate
// file (the PDF path with the extension "ps") that the converter re-distils; a document reaches
// the same intermediate through the document converter (LibreOffice, headless). One maker
// serves one operation and is released after it. GUI thread only; the converter runs on a
// worker thread while the windows keep painting.
namespace common {

class PdfMaker
{
public:
    // INIT. No maker (nullptr) when ghostScriptExe is empty (the message naming the converter
    // is shown) or the converter cannot be loaded from it (cerrorOut "無法建立 Ghostscript.").
    static std::unique_ptr<PdfMaker> create(const QString &ghostScriptExe, QString *cerrorOut = nullptr);
    ~PdfMaker();
    PdfMaker(const PdfMaker &) = delete;
    PdfMaker &operator=(const PdfMaker &) = delete;

    QString printername = QStringLiteral("Generic PostScript Printer");
    QString cprintresolution = QStringLiteral("300");
    QString cerror;                    // the last failure; empty after a success
    int timeout = 15;                  // seconds WaitFile waits for a file another program writes
    bool warning_notinstallmsword = false;
    int pollIntervalMs = 500;          // the pause between two looks of WaitFile
    int converterTimeoutSeconds = 120; // the document converter is ended past this

    // The layout at frx (".layout" may be left out) over data into the PDF pdf. The old pdf
    // stays until the new one is complete.
    [[nodiscard]] bool FrxToPdf(const QString &frx, const QString &pdf, report::DataSource &data,
                                const report::RenderOptions &options = {});
    // The document doc into the PDF pdf. When the document converter cannot be started: its
    // message once, warning_notinstallmsword set, and every later call false without a word.
    [[nodiscard]] bool WordToPdf(const QString &doc, const QString &pdf);
    // Merges the files names (CR-separated, relative to dir, in page order; empty ones skipped)
    // into out, in converter runs of at most 200 files (chunks out-00.PDF, out-01.PDF … beside
    // out, removed at the end).
    [[nodiscard]] bool MergePdfs(const QString &out, const QString &dir, const QString &names);
    // One converter run merging the names of dir into out.
    [[nodiscard]] bool MergePdfx(const QString &out, const QString &dir, const QStringList &names);
    // One converter run turning the intermediate ps into pdf.
    [[nodiscard]] bool GSConvertFile(const QString &ps, const QString &pdf);
    // Waits until file has stopped growing: true when it has; false after timeout × 2 + 1
    // looks ("<file> 寫入時間逾時!") or on an Esc pressed during the wait ("只用者中斷執行!").
    [[nodiscard]] bool WaitFile(const QString &file);

    // The looks the last WaitFile took.
    int lastPolls() const { return m_polls; }
    // The argument lists of the converter runs so far, as given to the converter.
    const QList<QStringList> &runs() const { return m_runs; }
    // The document converter's program; empty: "soffice" on the search path.
    void setDocumentConverter(const QString &program) { m_soffice = program; }
    // The folder of this maker's temporary files (the document converter's private profile).
    void setTempDir(const QString &dir) { m_tempDir = dir; }

private:
    PdfMaker() = default;
    // One converter run writing out (through a temporary name, renamed over out when complete).
    bool runConverter(QStringList args, const QString &out);
    // Whether out can be replaced: its folder takes a new file and out, when there, can go.
    bool replaceable(const QString &out);

    std::unique_ptr<platform::Ghostscript> m_gs;
    QList<QStringList> m_runs;
    QString m_soffice;
    QString m_tempDir;
    int m_polls = 0;
};

// The messages of the maker.
QString noConverterMessage();

} // namespace common
