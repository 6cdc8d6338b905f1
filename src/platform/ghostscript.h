#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// The PDF converter: the Ghostscript library loaded at run time through its C API (revision 9.50
// or later), or, when no library can be loaded, the "gs" program run as a separate process with
// the same arguments. One job runs at a time in the whole process. Every job runs with -dSAFER,
// -dBATCH and -dNOPAUSE; arguments are passed as a list, file names in UTF-8.
class Ghostscript final
{
public:
    // The usual candidates: on Windows the GS_DLL of the newest installed version, elsewhere
    // libgs.so.10, libgs.so.9, libgs.so; then the "gs" program on the search path.
    Ghostscript();
    // Tries libraryNames in order, then executable (a path or a name on the search path; empty for
    // none).
    Ghostscript(const QStringList &libraryNames, const QString &executable);
    ~Ghostscript();
    Ghostscript(const Ghostscript &) = delete;
    Ghostscript &operator=(const Ghostscript &) = delete;

    // The converter every screen shares, loaded on first use.
    [[nodiscard]] static Ghostscript &shared();

    [[nodiscard]] bool isAvailable() const;
    [[nodiscard]] bool usesLibrary() const;
    // Full path of the loaded library, or of the program in the fallback; empty when neither.
    [[nodiscard]] QString libraryPath() const;
    // The library's revision (e.g. 10000), 0 when the program or nothing is used.
    [[nodiscard]] long revision() const;

    // One job; args do not include argv[0]. The converter's output goes to *messages.
    [[nodiscard]] bool run(const QStringList &args, QString *messages = nullptr);

    // Re-distils in into out (pdfwrite, PDF 1.4). out is replaced.
    [[nodiscard]] bool pdfToPdf(const QString &in, const QString &out, QString *messages = nullptr);
    // Turns the PostScript file in into the PDF out at the given resolution. out is replaced.
    [[nodiscard]] bool psToPdf(const QString &in, const QString &out, int resolution = 300, QString *messages = nullptr);
    // Merges inputs, in order, into out in one job. out is replaced.
    [[nodiscard]] bool mergePdfs(const QStringList &inputs, const QString &out, QString *messages = nullptr);

    // Reason of the last failure ("無法執行 Ghostscript.", "無法產生 PDF 檔.", ...); empty after success.
    [[nodiscard]] QString lastError() const { return m_error; }

private:
    struct Library;
    [[nodiscard]] bool loadLibrary(const QString &name);
    [[nodiscard]] bool produce(const QStringList &args, const QString &out, QString *messages);

    std::unique_ptr<Library> m_lib;
    QString m_executable;
    QString m_error;
};

// args with -dSAFER, -dBATCH and -dNOPAUSE in front (each once) and any switch that would lift
// SAFER (-dNOSAFER, -dDELAYSAFER) removed.
[[nodiscard]] QStringList ghostscriptArguments(const QStringList &args);
// "-sOutputFile=" with path made absolute (so it cannot read as a switch or a pipe) and "%" doubled
// (so it is not taken as a page-number template).
[[nodiscard]] QString outputFileArgument(const QString &path);
// An input file name made absolute, so that a leading "-" or "@" is never taken as a switch.
[[nodiscard]] QString inputFileArgument(const QString &path);
// Of the version sub-key names of a Ghostscript registry root, the one whose leading number is
// greatest (the first of equal ones; a name whose number is 0 never); empty when none.
[[nodiscard]] QString newestGhostscriptKey(const QStringList &subKeys);

} // namespace platform
