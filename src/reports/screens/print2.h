#pragma once

#include "base/result.h"
#include "common/screens/printdialog.h"
#include "report/document.h"
#include "reports/authoritytables.h"
#include "reports/authorityvariables.h"
#include "ui/formvalues.h"
#include "ui/mirelform.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;

namespace db { class DataSession; }
namespace report { class TableDataSource; }
namespace common { class PdfMaker; }
namespace frame { class ScreenRegistry; }
namespace ui { class Mireloptiongroup; }

namespace reports {

// The modal dialog `print2` ("台電及主管機關試驗報表 列印") of the case editor: counts the pages
// of the power-company and authority tables of the open case and lists their bad grades, then
// prints, previews, designs, prints all of them, or makes one table's PDF or all tables merged
// into one PDF. It works in the editor's session (its mainform is an editor::CaseDocument): the
// settings row, projects on the case's row, customer and the working cursors. Every action
// builds its tables afresh (buildAuthorityTable), sets the report variables for it and closes
// PrintWork and releases them when it ends.
class print2 final : public ui::Mirelform, public ui::WidgetFormValues
{
    Q_OBJECT
public:
    explicit print2(QWidget *parent = nullptr);
    ~print2() override;

    // The case to print: the session holding its tables and the case's customer. Without it the
    // dialog takes them from its mainform at the first show.
    void setCase(db::DataSession *session, const QString &custId);
    // Numbers the items in tree order and counts the pages under sort 1; runs once, at the first
    // show unless called earlier. A failure is shown and returned.
    [[nodiscard]] base::Status openCase();
    // Counts the pages of the tables A to F under the dialog's options: the listing, the stored
    // page counts of the case row and the enabled options follow.
    [[nodiscard]] base::Status countPages();

    // The result of the last count.
    const AuthorityListing &listing() const { return m_listing; }
    int pages(int kind) const;   // pages of the detail table kind (kTableA … kTableF)
    int lastCt(int kind) const;

    // The first page number before the table kind in a single print: the cover's page when the
    // cover is set, plus the stored pages of the detail tables before it (all six for the cover).
    int beginPageFor(int kind) const;

    // The actions, each on the table chosen in RptType where it acts on one.
    [[nodiscard]] base::Status preview();
    [[nodiscard]] base::Status print();
    [[nodiscard]] base::Status modify();
    [[nodiscard]] base::Status printAll();
    [[nodiscard]] base::Status singlePdf();
    [[nodiscard]] base::Status mergedPdf();

    // The printer choice of Print and Print all (tests); null: the system's printer dialog.
    void setPrinterChoice(common::PrintCommands::PrinterChoice choice) { m_printerChoice = std::move(choice); }
    // The commands of the last single-table action while their preview may still be open.
    common::PrintCommands *lastCommands() const { return m_commands.get(); }

    // What a table printed or made into a PDF by the last run of Print all or the merged PDF
    // looked like: its kind, begin_page and the rendered pages (Print all only).
    struct Printed
    {
        int kind = 0;
        int beginPage = 0;
        report::Document document;
    };
    const QList<Printed> &printedTables() const { return m_printed; }

    // The name parts of the PDF files.
    QString singlePdfFolder() const;   // below the PDF folder, ending with "/"
    QString singlePdfName(int kind) const;
    QString letterFolder() const;      // below the PDF folder, without a separator
    QString mergedBaseName() const;

    ui::Mireloptiongroup *rptType() const { return m_rptType; }
    ui::Mireloptiongroup *sortType() const { return m_sortType; }
    ui::Mireloptiongroup *printSq() const { return m_printSq; }
    QCheckBox *resultIsGood() const { return m_good; }
    QCheckBox *isShowTr() const { return m_showTr; }
    QPushButton *printButton() const { return m_ok; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *singlePdfButton() const { return m_pdfOne; }
    QPushButton *printAllButton() const { return m_printAll; }
    QPushButton *mergedPdfButton() const { return m_pdfAll; }
    QPushButton *abortButton() const { return m_abort; }

    void refresh() override;

protected:
    const QWidget *formRoot() const override { return body(); }
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void build();
    void run(const std::function<base::Status()> &action);
    [[nodiscard]] base::Result<AuthorityBuild> buildTable(int kind);
    // The table built and its report variables set, the session installed for the layouts.
    [[nodiscard]] base::Result<AuthorityBuild> prepare(int kind, int beginPage);
    report::RenderOptions renderOptions();
    // The PDF maker, or its message shown.
    [[nodiscard]] base::Result<std::unique_ptr<common::PdfMaker>> pdfMaker();
    void setVariables(int kind, int beginPage, const AuthorityBuild &built);
    void endAction();
    [[nodiscard]] base::Status single(const QString &word);
    [[nodiscard]] base::Status renderTable(int kind, int beginPage, report::Document *out);
    int firstPage() const;
    QString layoutPath(const QString &layout) const;
    int chosenKind() const;
    bool kindEnabled(int kind) const;

    db::DataSession *m_session = nullptr;
    QString m_custId;
    bool m_opened = false;
    bool m_running = false;
    AuthorityListing m_listing;
    std::array<int, 6> m_pages{};
    std::array<int, 6> m_lastCts{};
    std::unique_ptr<report::TableDataSource> m_data;   // PrintWork while a single action runs
    std::unique_ptr<common::PrintCommands> m_commands;
    common::PrintCommands::PrinterChoice m_printerChoice;
    QList<Printed> m_printed;

    ui::Mireloptiongroup *m_rptType = nullptr;
    ui::Mireloptiongroup *m_sortType = nullptr;
    ui::Mireloptiongroup *m_printSq = nullptr;
    QCheckBox *m_good = nullptr;
    QCheckBox *m_showTr = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdfOne = nullptr;
    QPushButton *m_printAll = nullptr;
    QPushButton *m_pdfAll = nullptr;
    QPushButton *m_abort = nullptr;
};

// The kinds in the order of the dialog's options (1, A … F, 0) and of Print all (0, 1, A … F).
QList<int> optionOrder();
QList<int> printAllOrder();

// Registers print2 with the screen registry.
void registerReportScreens(frame::ScreenRegistry &registry);

} // namespace reports
