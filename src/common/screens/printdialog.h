#pragma once

#include "base/result.h"
#include "report/document.h"
#include "report/renderer.h"
#include "ui/mirelform.h"

#include <QPointer>

#include <functional>
#include <memory>

class QPrinter;
class QPushButton;

namespace reportview { class PreviewWidget; }

namespace common {

// The command words of the print protocol.
inline constexpr char kPreviewWord[] = "PREVIEW";
inline constexpr char kPrintWord[] = "PRINT";
inline constexpr char kPdfWord[] = "PDF";
inline constexpr char kModifyWord[] = "MODIFY";

// A right press on button runs action while the button is enabled (the printing screens' way
// to open the layout in the designer from their preview button); the press never clicks it.
void onRightPress(QWidget *button, std::function<void()> action);

// The print protocol: a screen that prints through a print dialog carries out the words it
// gets. The shared dialog passes the word alone; the other print screens pass the layout's file
// name and themselves, which by default comes to the word alone.
class PrintOpener
{
public:
    virtual ~PrintOpener() = default;
    virtual void report_x(const QString &word) = 0;
    virtual void report_x(const QString &word, const QString &layoutFile, QWidget *dialog)
    {
        (void)layoutFile;
        (void)dialog;
        report_x(word);
    }
};

// The dialog "print": four buttons that hand the user's choice back to the opener, as often as
// the user likes, until cancel, Esc or the close box. Caption title + " 列印". Preview (and the
// layout design on its right click) is off for the authority test tables, decided at opening;
// PDF follows GhostScriptExe at every refresh.
class PrintScreen final : public ui::Mirelform
{
    Q_OBJECT
public:
    // opener may be null (the buttons then do nothing); it must outlive the dialog.
    PrintScreen(PrintOpener *opener, const QString &title, QWidget *parent = nullptr);

    PrintOpener *mainform() const { return m_opener; }
    const QString &title() const { return m_title; }

    QPushButton *printButton() const { return m_print; }
    QPushButton *abortButton() const { return m_abort; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *pdfButton() const { return m_pdf; }

    // The PDF button enabled exactly while a PDF converter is known.
    void refresh() override;

protected:
    void formKeyPress(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void send(const char *word);
    void closeDialog();

    PrintOpener *m_opener;
    QString m_title;
    QPushButton *m_print = nullptr;
    QPushButton *m_abort = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdf = nullptr;
};

// True for a title whose dialog offers no preview (the authority test tables).
bool previewRefusedFor(const QString &title);

// Opens the dialog modally for opener with that title and returns when it has closed.
void openPrintDialog(PrintOpener &opener, const QString &title, QWidget *parent = nullptr);

// What the usual opener prints: its layout over its prepared cursor, and where its PDF goes.
struct PrintJob
{
    QString layoutPath;                // the layout file (".layout" may be left out)
    report::DataSource *data = nullptr; // the prepared cursor; not owned, outlives the commands
    QString pdfSubfolder;              // below the PDF folder, for GetPdfDir; empty: none
    QString pdfFileName;               // passed through VFN, so user data may be part of it
    report::RenderOptions options;     // frm, globals, functions for the layout
    QWidget *parent = nullptr;         // owner of the preview window and the printer choice
};

// The four words carried out for the usual opener. PREVIEW shows the report from the first row
// in a preview window; PRINT asks for a printer (the system's choice) and prints the chosen
// pages in the chosen copies, making the copies itself when the printer cannot; PDF writes the
// file through the PDF maker and says where ("<path> 產生完成!") or why not (the maker's cerror);
// MODIFY opens the layout in the designer under the report-design menu. Failures are shown
// through Alert and returned; a cancelled choice is a success that does nothing.
class PrintCommands
{
public:
    explicit PrintCommands(PrintJob job);
    ~PrintCommands();

    base::Status run(const QString &word);

    // The printer choice; replaced for headless use. Null: cancelled.
    using PrinterChoice = std::function<std::unique_ptr<QPrinter>(QWidget *parent)>;
    void setPrinterChoice(PrinterChoice choice) { m_choosePrinter = std::move(choice); }

    // The document the last PREVIEW showed and the pages the last PRINT sent, copies included.
    const report::Document &previewed() const { return m_previewed; }
    const report::Document &printed() const { return m_printed; }
    // The preview window of the last PREVIEW while it is open, or null.
    reportview::PreviewWidget *previewWidget() const;

    const PrintJob &job() const { return m_job; }
    // Forgets the job's cursor and frm once the run is over (an open preview keeps its pages);
    // a later command then prints from an empty cursor.
    void releaseData()
    {
        m_job.data = nullptr;
        m_job.options.frm = nullptr;
    }

private:
    base::Result<report::Document> renderFromFirstRow();
    base::Status preview();
    base::Status print();
    base::Status pdf();

    PrintJob m_job;
    PrinterChoice m_choosePrinter;
    report::Document m_previewed;
    report::Document m_printed;
    QPointer<QWidget> m_previewWindow;
    reportview::PreviewWidget *m_previewWidget = nullptr;
};

// The pages of doc that printer's page range admits, repeated for the copies the printer
// cannot make itself (collated); printer's own copy count is then set to 1.
report::Document pagesToPrint(const report::Document &doc, QPrinter &printer);

// Registers the dialog print with the screen registry (the opener is the parent widget when it
// is a PrintOpener).
void registerPrintScreens();

} // namespace common
