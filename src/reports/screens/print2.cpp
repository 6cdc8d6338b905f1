/*
 * Runs the dialog that prints, previews or converts to PDF the power-company and authority tables
 * of one case. On first show openCase numbers the items and countPages builds tables A to F once,
 * which yields the listing, the enabled choices and the page counts kept in projects. A button
 * then goes through run, and prepare builds the chosen table into PrintWork and sets the report
 * variables before a layout is rendered. PrintWork and the program's globals are shared by all
 * tables, so one table is handled at a time and endAction clears both afterwards.
 */
#include "reports/screens/print2.h"

#include "common/format.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/pdffolders.h"
#include "common/pdfmaker.h"
#include "common/reportchoice.h"
#include "common/rocdate.h"
#include "common/statusline.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/casedocument.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "report/escapewatch.h"
#include "report/layout.h"
#include "report/painter.h"
#include "report/tabledatasource.h"
#include "ui/mireloptiongroup.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace reports {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

const QString kWork = QStringLiteral("PrintWork");
// Fields of projects holding the page counts of tables A to F, indexed by errorListNumber(kind) -
// 1 like m_pages and m_lastCts.
const char *const kPageFields[] = {"pages_a", "pages_b", "pages_c", "pages_d", "pages_e", "pages_f"};

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Keeps the Enter key from pressing whichever button has the focus, which in a dialog could
    // start a print run.
    b->setAutoDefault(false);
    b->setMinimumWidth(110);
    return b;
}

ui::Mireloptiongroup *options(QWidget *parent, const char *name, const QStringList &captions)
{
    auto *g = new ui::Mireloptiongroup(parent, captions);
    g->setObjectName(QLatin1String(name));
    if (auto *box = qobject_cast<QBoxLayout *>(g->layout()))
        box->setDirection(QBoxLayout::TopToBottom);
    return g;
}

QString textOf(const db::Table *t, const char *f)
{
    const QString name = QString::fromLatin1(f);
    // A null table, a table off its rows or a missing field gives an empty text. Blanks are cut at
    // both ends, so ids compared with this result must be trimmed likewise.
    return t && !t->eof() && !t->bof() && t->fieldIndex(name) >= 0 ? t->value(name).toString().trimmed() : QString();
}

double numOf(const db::Table *t, const char *f)
{
    const QString name = QString::fromLatin1(f);
    return t && !t->eof() && !t->bof() && t->fieldIndex(name) >= 0 ? t->value(name).toDouble() : 0;
}

// Returns null when the user cancels the dialog, which printAll takes as a quiet end and not as an
// error.
std::unique_ptr<QPrinter> systemPrinter(QWidget *parent)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

// Copies source over target once the copy is complete; the old target stays on failure.
base::Status replaceCopy(const QString &source, const QString &target)
{
    // The copy is written under a temporary name first, so an interrupted or failed copy leaves no
    // half-written file under the target's name.
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a part file left by an earlier run would make this copy
    // fail.
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return base::fail(u("無法複製檔案：") + QDir::toNativeSeparators(target));
    // QFile::rename does not overwrite either, so the old target has to go before the new file can
    // take its name.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(part);
        return base::fail(u("無法取代檔案：") + QDir::toNativeSeparators(target));
    }
    if (!QFile::rename(part, target))
        return base::fail(u("無法複製檔案：") + QDir::toNativeSeparators(target));
    return base::ok();
}

// One printer job for several documents: each document's pages in its own page size and
// orientation, one after the other.
class PrinterRun
{
public:
    // Full-page mode puts the origin at the paper's corner instead of the printable area's, which
    // agrees with the zero margins of layoutOf.
    explicit PrinterRun(QPrinter &printer) : m_printer(printer) { m_printer.setFullPage(true); }

    [[nodiscard]] base::Status add(const report::Document &doc)
    {
        // The layout is set before begin or newPage because Qt applies it to the page that starts
        // next. Later pages of the document keep it.
        for (int i = 0; i < doc.pages.size(); ++i) {
            if (i == 0)
                m_printer.setPageLayout(layoutOf(doc));
            // QPainter::begin opens the first page itself, so newPage is called from the second
            // page on. Two documents of 2 and 1 pages give one begin and two newPage calls.
            if (!m_started) {
                if (!m_painter.begin(&m_printer))
                    return base::fail(u("無法開始列印"));
                m_started = true;
            } else if (!m_printer.newPage()) {
                return base::fail(u("無法開始新頁"));
            }
            // The last argument is the scale in device pixels per millimetre: at 600 dpi it is 600
            // / 25.4, about 23.6.
            report::paintPage(m_painter, doc, i, m_printer.logicalDpiX() / 25.4);
        }
        return base::ok();
    }
    [[nodiscard]] base::Status finish()
    {
        // When no page was added the painter was never started, and there is nothing to end.
        if (m_started && !m_painter.end())
            return base::fail(u("無法完成列印"));
        m_started = false;
        return base::ok();
    }

private:
    // QPageLayout wants the upright paper size plus an orientation. A page of 297 x 210 mm is
    // passed as 210 x 297 with Landscape; passing it unturned would swap the sides twice. A square
    // page counts as portrait.
    static QPageLayout layoutOf(const report::Document &doc)
    {
        const QSizeF sz = doc.pageSize;
        const bool landscape = sz.width() > sz.height();
        return QPageLayout(QPageSize(landscape ? sz.transposed() : sz, QPageSize::Millimeter),
                           landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    }

    // Held by reference, so the printer must outlive this object, whose painter draws on it.
    QPrinter &m_printer;
    QPainter m_painter;
    bool m_started = false;
};

} // namespace

// refresh takes button(kind - 1) and chosenKind reads the group's value as a kind, so a kind's
// number must equal its place in this list, counted from 1.
QList<int> optionOrder()
{
    return {kSummaryTable, kTableA, kTableB, kTableC, kTableD, kTableE, kTableF, kCoverTable};
}

QList<int> printAllOrder()
{
    return {kCoverTable, kSummaryTable, kTableA, kTableB, kTableC, kTableD, kTableE, kTableF};
}

print2::print2(QWidget *parent) : ui::Mirelform(QStringLiteral("PRINT2"), parent)
{
    setObjectName(QStringLiteral("print2"));
    setWindowTitle(u("台電及主管機關試驗報表 列印"));
    toolbarcontrolstring = QStringLiteral("|PDX");
    setMinMaxButtons(false);
    setSizable(false);
    setKeyPreview(true);
    setWritesThrough(true);
    build();
}

print2::~print2()
{
    // PrintWork lives in the case's session and would outlast the dialog if it were not closed
    // here. The session must therefore still exist at this point.
    if (m_session)
        m_session->close(kWork);
}

void print2::build()
{
    QWidget *b = body();
    auto *grid = new QGridLayout(b);
    QStringList captions;
    for (int kind : optionOrder())
        captions << authorityTable(kind).caption;
    m_rptType = options(b, "RptType", captions);
    auto *kindBox = new QGroupBox(u("報表"), b);
    (new QVBoxLayout(kindBox))->addWidget(m_rptType);
    grid->addWidget(kindBox, 0, 0, 3, 1);

    m_sortType = options(b, "sort_type", {u("台電及主管機關"), u("盤名之檢測地點")});
    auto *sortBox = new QGroupBox(u("排序"), b);
    (new QVBoxLayout(sortBox))->addWidget(m_sortType);
    grid->addWidget(sortBox, 0, 1);
    m_printSq = options(b, "print_sq", {u("列印序列數量"), u("只印頁次"), u("都不印")});
    auto *sqBox = new QGroupBox(u("頁次"), b);
    (new QVBoxLayout(sqBox))->addWidget(m_printSq);
    grid->addWidget(sqBox, 1, 1);
    auto *checks = new QVBoxLayout;
    m_good = new QCheckBox(u("檢測良好"), b);
    m_good->setObjectName(QStringLiteral("result_is_good"));
    m_showTr = new QCheckBox(u("列印變壓器數量"), b);
    m_showTr->setObjectName(QStringLiteral("is_show_tr"));
    checks->addWidget(m_good);
    checks->addWidget(m_showTr);
    checks->addStretch();
    grid->addLayout(checks, 2, 1);

    auto *buttons = new QVBoxLayout;
    m_ok = button(b, "BtnOk", u("列印 &P"));
    m_preview = button(b, "Command1", u("預覽 &V"));
    m_pdfOne = button(b, "Command3", u("產生單項PD&F"));
    m_printAll = button(b, "BtnPrintAll", u("全部列印 &A"));
    m_pdfAll = button(b, "B_commandbutton1", u("產生P&DF"));
    m_abort = button(b, "BtnAbort", u("取消列印 &X"));
    for (QPushButton *p : {m_ok, m_preview, m_pdfOne, m_printAll, m_pdfAll, m_abort})
        buttons->addWidget(p);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);

    // The start values are set before the signals are connected, so they trigger no counting.
    m_rptType->setValue(kSummaryTable);
    m_sortType->setValue(1);
    m_printSq->setValue(1);
    connect(m_ok, &QPushButton::clicked, this, [this] { run([this] { return print(); }); });
    connect(m_preview, &QPushButton::clicked, this, [this] { run([this] { return preview(); }); });
    // A right press on the preview button opens the layout of the chosen table for modification
    // instead of showing it.
    common::onRightPress(m_preview, [this] { run([this] { return modify(); }); });
    connect(m_pdfOne, &QPushButton::clicked, this, [this] { run([this] { return singlePdf(); }); });
    connect(m_printAll, &QPushButton::clicked, this, [this] { run([this] { return printAll(); }); });
    connect(m_pdfAll, &QPushButton::clicked, this, [this] { run([this] { return mergedPdf(); }); });
    connect(m_abort, &QPushButton::clicked, this, [this] { close(); });
    // A change of sorting toggles two buttons, one off and one on; testing `on` makes it count
    // once. The tables are built with the chosen sort type, so their pages have to be counted
    // again. Before openCase there is no case to count.
    for (int i = 0; i < m_sortType->buttonCount(); ++i)
        connect(m_sortType->button(i), &QRadioButton::toggled, this, [this](bool on) {
            if (on && m_opened)
                run([this] { return countPages(); });
        });
    refresh();
}

void print2::setCase(db::DataSession *session, const QString &custId)
{
    m_session = session;
    // Trimmed because nameParts compares it with the trimmed cust_id of the customer rows.
    m_custId = custId.trimmed();
}

base::Status print2::openCase()
{
    if (m_opened)
        return base::ok();
    // Set before the work, so a second show does not repeat the numbering, the counting or their
    // messages.
    m_opened = true;
    // A caller that did not use setCase still gets a case when the main form is a CaseDocument;
    // its session and customer are taken over.
    if (!m_session)
        if (auto *doc = dynamic_cast<editor::CaseDocument *>(mainform.data()))
            setCase(&doc->caseSession(), doc->cust_id);
    if (!m_session) {
        refresh();
        return base::fail(u("沒有開啟的案件"));
    }
    if (const base::Status numbered = numberItems(*m_session); !numbered.ok()) {
        common::Alert(numbered.error());
        return numbered;
    }
    const QSignalBlocker quiet(m_sortType);
    m_sortType->setValue(1);
    base::Status st = countPages();
    if (!st.ok())
        common::Alert(st.error());
    return st;
}

// The number of pages that come before table A: 1 when the case is printed with a cover, else 0.
// kindEnabled tests the same field for the cover choice.
int print2::firstPage() const
{
    const db::Table *system = m_session ? m_session->table(QStringLiteral("system")) : nullptr;
    return numOf(system, "prt_rt_cvp") != 0 ? 1 : 0;
}

// Builds tables A to F in turn to learn their pages, and fills m_listing, m_pages, m_lastCts and
// the page fields of projects. With a cover, A of 3 pages, B of none and C of 2, A runs from page
// 2 to 4 and C from 5 to 6. B is left out of the listing, so C is second in it.
base::Status print2::countPages()
{
    if (!m_session)
        return base::fail(u("沒有開啟的案件"));
    // Everything is cleared first: if a build fails midway, the tables not reached count as having
    // no pages and cannot be chosen.
    m_listing = {};
    m_pages.fill(0);
    m_lastCts.fill(0);
    db::Table *projects = m_session->table(QStringLiteral("projects"));
    // With the value 2 a table without pages is listed as well, and it takes a place in the
    // numbering.
    const bool listAll = numOf(m_session->table(QStringLiteral("system")), "prt_x_cvp") == 2;
    int before = firstPage();
    int position = 0;
    base::Status result = base::ok();
    for (int kind = kTableA; kind <= kTableF; ++kind) {
        const int n = errorListNumber(kind);
        common::showStatus(u("計算總頁數...  STEP : ") + QString::number(n));
        base::Result<AuthorityBuild> built = buildTable(kind);
        if (!built.ok()) {
            result = built.failure();
            break;
        }
        const int pages = built.value().pages;
        m_pages[n - 1] = pages;
        m_lastCts[n - 1] = built.value().lastCt;
        if (pages > 0 || listAll) {
            ++position;
            m_listing.docs << listedLine(position, authorityTable(kind).caption);
            QStringList errors;
            if (pages > 0) {
                db::Table *work = m_session->table(kWork);
                work->goTop();
                errors = common::GetErrs(*work, n, before).split(u'\r', Qt::SkipEmptyParts);
            }
            // Appends six lines for each listed table, empty ones included, since readers find a
            // table's errors by steps of six. QStringList::value gives an empty text past the end.
            for (int i = 0; i < 6; ++i)
                m_listing.errors << errors.value(i);
            m_listing.pgct << pageText(before + 1, pages, built.value().lastCt);
        }
        // setValue stands before result.ok() so that the count is written for each table built,
        // zero included, even after an earlier write failed. The first failure is kept and the
        // counting goes on.
        if (projects && !projects->eof() && !projects->setValue(QString::fromLatin1(kPageFields[n - 1]), pages)
            && result.ok())
            result = base::fail(u("無法記錄頁數：") + projects->lastError());
        before += pages;
        m_session->close(kWork);
    }
    common::showStatus(QString());
    refresh();
    return result;
}

int print2::pages(int kind) const
{
    const int n = errorListNumber(kind);
    return n > 0 ? m_pages[n - 1] : 0;
}

int print2::lastCt(int kind) const
{
    const int n = errorListNumber(kind);
    return n > 0 ? m_lastCts[n - 1] : 0;
}

// Adds the stored counts of the tables before this one to firstPage. With a cover, 3 pages of A
// and 2 of B, table C gets 1 + 3 + 2 = 6. The summary gets firstPage alone, and the cover the sum
// over all six tables.
int print2::beginPageFor(int kind) const
{
    int page = firstPage();
    const db::Table *projects = m_session ? m_session->table(QStringLiteral("projects")) : nullptr;
    const int upTo = kind == kCoverTable ? 6 : kind == kSummaryTable ? 0 : errorListNumber(kind) - 1;
    for (int i = 0; i < upTo; ++i)
        page += int(numOf(projects, kPageFields[i]));
    return page;
}

// The summary can always be chosen, the cover when the system row asks for one, and a lettered
// table when countPages found pages for it.
bool print2::kindEnabled(int kind) const
{
    if (kind == kSummaryTable)
        return true;
    if (kind == kCoverTable)
        return m_session && numOf(m_session->table(QStringLiteral("system")), "prt_rt_cvp") != 0;
    return pages(kind) > 0;
}

int print2::chosenKind() const
{
    // Keeps a group value outside the kinds, such as 0 for no choice, from reaching authorityTable
    // or the page arrays.
    return std::clamp(m_rptType->value(), int(kSummaryTable), int(kCoverTable));
}

void print2::refresh()
{
    ui::Mirelform::refresh();
    for (int kind : optionOrder())
        m_rptType->button(kind - 1)->setEnabled(kindEnabled(kind));
    // A new count may have disabled the chosen table; the choice then moves to the summary, which
    // is never disabled.
    if (!kindEnabled(chosenKind()))
        m_rptType->setValue(kSummaryTable);
    // The PDF buttons need a Ghostscript path in the program's settings; this tests that one is
    // entered, not that the program exists there.
    const bool converter = !frame::properties().GhostScriptExe.isEmpty();
    m_pdfOne->setEnabled(converter && m_session);
    m_pdfAll->setEnabled(converter && m_session);
    for (QPushButton *p : {m_ok, m_preview, m_printAll})
        p->setEnabled(m_session != nullptr);
}

QString print2::layoutPath(const QString &layout) const
{
    return QDir(frame::properties().ReportsDir).filePath(layout + QStringLiteral(".layout"));
}

// Needs a session. The previous PrintWork is closed first, since the new table is built under the
// same alias.
base::Result<AuthorityBuild> print2::buildTable(int kind)
{
    m_session->close(kWork);
    AuthorityOptions o;
    o.kind = kind;
    o.custId = m_custId;
    o.resultIsGood = m_good->isChecked();
    o.sortType = m_sortType->value() == 2 ? 2 : 1;
    o.showTransformers = m_showTr->isChecked();
    return buildAuthorityTable(*m_session, o);
}

// Must follow buildTable, whose result supplies the test dates and the transformer remark. The
// listing comes from the last countPages, not from the table built now.
void print2::setVariables(int kind, int beginPage, const AuthorityBuild &built)
{
    AuthorityPrint p;
    p.letter = authorityTable(kind).letter();
    p.custId = m_custId;
    p.printSq = m_printSq->value();
    p.sortType = m_sortType->value() == 2 ? 2 : 1;
    p.isShowTr = m_showTr->isChecked();
    p.resultIsGood = m_good->isChecked();
    p.beginPage = beginPage;
    p.testDateTerm = built.testDateTerm;
    p.trRemark = built.trRemark;
    p.fchkFromBDate = p.sortType == 2;
    setAuthorityVariables(common::programGlobals(), *m_session, m_listing, p);
}

void print2::endAction()
{
    // The order matters: the print commands hold a plain pointer to m_data, so they let go before
    // it is destroyed, and PrintWork is closed only after the data source reading it is gone.
    if (m_commands)
        m_commands->releaseData();
    m_data.reset();
    releaseAuthorityVariables(common::programGlobals());
    common::setTreeSession(nullptr);
    if (m_session) {
        m_session->close(kWork);
        // Leaves T_MAIN unfiltered for the case editor, which works in the same session.
        if (db::Table *m = m_session->table(QStringLiteral("T_MAIN")))
            m->setFilter({});
    }
}

void print2::run(const std::function<base::Status()> &action)
{
    // Printing and message boxes process events, so a second click can arrive while an action is
    // still running; it is ignored.
    if (m_running || !m_session)
        return;
    const QPointer<print2> self(this);
    m_running = true;
    const db::SelectGuard keepSelected(*m_session);
    const base::Status st = action();
    // The dialog may have been destroyed while the action ran. From here on no member may be
    // touched in that case.
    if (!self)
        return;
    m_running = false;
    // Runs after success and failure alike, so the actions can return early without cleaning up
    // themselves.
    endAction();
    (void)st;   // every failure was shown where it happened
    refresh();
}

// Puts a table into PrintWork and sets the report variables and the tree session its layout reads.
// All three must be in place before rendering; endAction takes them back.
base::Result<AuthorityBuild> print2::prepare(int kind, int beginPage)
{
    base::Result<AuthorityBuild> built = buildTable(kind);
    if (!built.ok())
        return built;
    setVariables(kind, beginPage, built.value());
    common::setTreeSession(m_session);
    return built;
}

report::RenderOptions print2::renderOptions()
{
    report::RenderOptions o;
    o.frm = this;
    o.globals = &common::programGlobals();
    return o;
}

base::Status print2::single(const QString &word)
{
    const int kind = chosenKind();
    base::Result<AuthorityBuild> built = prepare(kind, beginPageFor(kind));
    if (!built.ok()) {
        common::Alert(built.error());
        return built.failure();
    }
    // Kept in a member because the job stores a plain pointer to it; it has to last until
    // endAction releases the commands.
    m_data = std::make_unique<report::TableDataSource>(*m_session, kWork);
    common::PrintJob job;
    job.layoutPath = layoutPath(built.value().layout);
    job.data = m_data.get();
    job.parent = this;
    job.options = renderOptions();
    m_commands = std::make_unique<common::PrintCommands>(job);
    // A printer choice set from outside replaces the commands' own way of choosing a printer.
    if (m_printerChoice)
        m_commands->setPrinterChoice(m_printerChoice);
    return m_commands->run(word);
}

base::Status print2::preview() { return single(QString::fromLatin1(common::kPreviewWord)); }
base::Status print2::print() { return single(QString::fromLatin1(common::kPrintWord)); }
base::Status print2::modify() { return single(QString::fromLatin1(common::kModifyWord)); }

// Renders a table completely in memory and shows no message; printAll reports the failure.
// PrintWork stays open, and the caller closes it.
base::Status print2::renderTable(int kind, int beginPage, report::Document *out)
{
    base::Result<AuthorityBuild> built = prepare(kind, beginPage);
    if (!built.ok())
        return built.failure();
    report::Layout layout;
    QString error;
    const QString path = layoutPath(built.value().layout);
    if (!report::Layout::load(path, &layout, &error))
        return base::fail(error);
    report::TableDataSource data(*m_session, kWork);
    data.first();
    report::RenderOptions o = renderOptions();
    // Gives the renderer the layout's own folder as its base for relative paths.
    o.baseDir = QFileInfo(path).absolutePath();
    report::RenderResult r = report::render(layout, data, o);
    if (!r.ok())
        return base::fail(r.message);
    *out = std::move(r.document);
    return base::ok();
}

base::Status print2::printAll()
{
    m_printed.clear();
    // The choice is made once, before the loop, so all tables go to the same printer in one job.
    const auto choose = m_printerChoice ? m_printerChoice : common::PrintCommands::PrinterChoice(systemPrinter);
    std::unique_ptr<QPrinter> printer = choose(this);
    if (!printer)
        return base::ok();
    common::showStatus(u("開始列印"));
    common::showStatus(QString());
    report::EscapeWatch esc;
    PrinterRun job(*printer);
    int begin = firstPage();
    bool interrupted = false;
    for (int kind : printAllOrder()) {
        // Escape is looked at between tables, so a table already begun is printed to its end.
        if (esc.poll()) {
            interrupted = true;
            break;
        }
        if (!kindEnabled(kind))
            continue;
        Printed done;
        done.kind = kind;
        done.beginPage = begin;
        base::Status st = renderTable(kind, begin, &done.document);
        // The table is rendered as a whole before its first page is sent, so a failed rendering
        // prints no part of it.
        if (st.ok())
            st = job.add(done.document);
        // Closed before the status is checked, so the failing path leaves no PrintWork open
        // either.
        m_session->close(kWork);
        if (!st.ok()) {
            (void)job.finish();   // the pages so far go out; the failure below is the one to tell
            common::Alert(st.error());
            return st;
        }
        m_printed.append(done);
        // The cover and the summary have no error list number and do not move the page count. A
        // lettered table adds the pages that countPages stored for it.
        const int n = errorListNumber(kind);
        if (n > 0)
            begin += int(numOf(m_session->table(QStringLiteral("projects")), kPageFields[n - 1]));
    }
    // Also reached after Escape, so the tables finished before the interruption are still printed.
    if (const base::Status st = job.finish(); !st.ok()) {
        common::Alert(st.error());
        return st;
    }
    common::Alert(interrupted ? u("使用者中斷列印!") : u("列印完成!"));
    return base::ok();
}

// ---- PDF files ----------------------------------------------------------------------------------

namespace {

struct NameParts
{
    QString custNo;
    QString place;
    QString prjNo;
    QString unitTpc;
    QString unitMgr;
    QString rocFill;
};

// Collects the texts from which folder and file names are made. Without a session all parts stay
// empty.
NameParts nameParts(db::DataSession *s, const QString &custId)
{
    NameParts p;
    if (!s)
        return p;
    if (db::Table *customer = s->table(QStringLiteral("customer"))) {
        // The search moves the customer table, and the guard puts it back on its row for the rest
        // of the program.
        db::RecordGuard keep(customer);
        for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
            if (textOf(customer, "cust_id") == custId) {
                p.custNo = textOf(customer, "cust_no");
                p.place = textOf(customer, "place");
                p.unitTpc = textOf(customer, "unit_tpc");
                p.unitMgr = textOf(customer, "unit_mgr");
                break;
            }
    }
    const db::Table *projects = s->table(QStringLiteral("projects"));
    p.prjNo = textOf(projects, "prj_no");
    if (projects && !projects->eof() && projects->fieldIndex(QStringLiteral("fill_date")) >= 0)
        p.rocFill = common::dtoc9(projects->value(QStringLiteral("fill_date")).toDate()).remove(u'/');
    // An empty customer number or place becomes "_", so the file name keeps a visible part between
    // its dots.
    if (p.custNo.isEmpty())
        p.custNo = QStringLiteral("_");
    if (p.place.isEmpty())
        p.place = QStringLiteral("_");
    return p;
}

const QString kTablesSuffix = QStringLiteral("-台電及建設廳試驗表");

} // namespace

QString print2::singlePdfFolder() const
{
    const NameParts p = nameParts(m_session, m_custId);
    return common::VFN(p.unitTpc + u'.' + p.unitMgr + u'.' + p.rocFill) + u'/';
}

QString print2::singlePdfName(int kind) const
{
    const NameParts p = nameParts(m_session, m_custId);
    // The parts are made valid one by one, so the dots, the suffix and the letter stay as written.
    // Parts P1, C2 and X that need no change give "P1.C2.X-台電及建設廳試驗表(B).pdf" for table B.
    return common::VFN(p.prjNo) + u'.' + common::VFN(p.custNo) + u'.' + common::VFN(p.place) + kTablesSuffix + u'('
           + authorityTable(kind).letter() + QStringLiteral(").pdf");
}

// Returns the name without a closing slash, which mergedPdf adds itself. An empty unit is replaced
// by "_".
QString print2::letterFolder() const
{
    const NameParts p = nameParts(m_session, m_custId);
    const QString tpc = p.unitTpc.isEmpty() ? QStringLiteral("_") : p.unitTpc;
    const QString mgr = p.unitMgr.isEmpty() ? QStringLiteral("_") : p.unitMgr;
    return common::VFN(tpc + u'.' + mgr + u'.' + p.rocFill);
}

QString print2::mergedBaseName() const
{
    const NameParts p = nameParts(m_session, m_custId);
    return common::VFN(p.prjNo) + u'.' + common::VFN(p.custNo) + u'.' + common::VFN(p.place) + kTablesSuffix;
}

// Shows the converter's own message when there is one, so callers pass the failure on without a
// second alert.
base::Result<std::unique_ptr<common::PdfMaker>> print2::pdfMaker()
{
    QString cerror;
    std::unique_ptr<common::PdfMaker> maker = common::PdfMaker::create(frame::properties().GhostScriptExe, &cerror);
    if (!maker) {
        if (!cerror.isEmpty())
            common::Alert(cerror);
        return base::fail(cerror.isEmpty() ? u("無 PDF 轉換程式") : cerror);
    }
    return maker;
}

base::Status print2::singlePdf()
{
    base::Result<std::unique_ptr<common::PdfMaker>> created = pdfMaker();
    if (!created.ok())
        return created.failure();
    std::unique_ptr<common::PdfMaker> maker = std::move(created.value());
    const QString sub = singlePdfFolder();
    // The output folder is made before the table is built, so a folder that cannot be made ends
    // the action early.
    const QString folder = common::GetPdfDir(sub);
    if (folder.isEmpty()) {
        const QString msg = u("無法產生PDF輸出目錄：") + QDir::toNativeSeparators(common::pdfRoot() + sub);
        common::Alert(msg);
        return base::fail(msg);
    }
    const NameParts parts = nameParts(m_session, m_custId);
    const QString copyFolder = common::GetPdfDir(common::PDF_CP_DIR(parts.custNo, parts.place));
    const int kind = chosenKind();
    base::Result<AuthorityBuild> built = prepare(kind, beginPageFor(kind));
    if (!built.ok()) {
        common::Alert(built.error());
        return built.failure();
    }
    const QString target = folder + singlePdfName(kind);
    report::TableDataSource data(*m_session, kWork);
    data.first();
    if (!maker->FrxToPdf(layoutPath(built.value().layout), target, data, renderOptions())) {
        const QString msg = u("下列檔案無法產生：\n") + QDir::toNativeSeparators(target) + u'\n' + maker->cerror;
        common::Alert(msg);
        return base::fail(msg);
    }
    // The copy is an extra: without a copy folder it is left out, and a failed copy is reported
    // but the action still succeeds, because the main file exists.
    if (!copyFolder.isEmpty()) {
        const base::Status copied = replaceCopy(target, copyFolder + QFileInfo(target).fileName());
        if (!copied.ok())
            common::Alert(copied.error());
    }
    common::Alert(QDir::toNativeSeparators(target) + u(" 檔案產生完成"));
    return base::ok();
}

base::Status print2::mergedPdf()
{
    m_printed.clear();
    base::Result<std::unique_ptr<common::PdfMaker>> created = pdfMaker();
    if (!created.ok())
        return created.failure();
    std::unique_ptr<common::PdfMaker> maker = std::move(created.value());
    const QString letter = letterFolder();
    const QString base = mergedBaseName();
    const QString letterDir = common::GetPdfDir(letter + u'/');
    // The work folder lies inside the letter folder and holds the single tables, while the merged
    // file goes beside it. If the outer folder cannot be made, the inner one is not tried and one
    // message covers both.
    const QString workDir = letterDir.isEmpty() ? QString() : common::GetPdfDir(letter + u'/' + base + u'/');
    if (workDir.isEmpty()) {
        const QString msg = u("無法產生PDF輸出目錄：") + QDir::toNativeSeparators(letter + u'/' + base);
        common::Alert(msg);
        return base::fail(msg);
    }
    // The working folder may be a folder of the user's: only the table files of this run go.
    for (int kind : printAllOrder())
        QFile::remove(workDir + authorityTable(kind).pdfName);
    const QString merged = letterDir + base + QStringLiteral(".pdf");

    int begin = firstPage();
    QStringList made, failed;
    for (int kind : printAllOrder()) {
        if (!kindEnabled(kind))
            continue;
        base::Result<AuthorityBuild> built = prepare(kind, begin);
        if (!built.ok()) {
            common::Alert(built.error());
            return built.failure();
        }
        const QString target = workDir + built.value().pdfName;
        report::TableDataSource data(*m_session, kWork);
        data.first();
        // A failed conversion is noted and the loop goes on, so one message can list all the files
        // that failed. A table that cannot be built ends the run at once instead.
        if (maker->FrxToPdf(layoutPath(built.value().layout), target, data, renderOptions()))
            made << built.value().pdfName;
        else
            failed << QDir::toNativeSeparators(target) + u' ' + maker->cerror;
        // Recorded with an empty document, since the pages went straight to a file.
        m_printed.append({kind, begin, {}});
        m_session->close(kWork);
        releaseAuthorityVariables(common::programGlobals());
        const int n = errorListNumber(kind);
        if (n > 0)
            begin += int(numOf(m_session->table(QStringLiteral("projects")), kPageFields[n - 1]));
    }
    // One missing table stops the merging, so no incomplete merged file is written under the final
    // name.
    if (!failed.isEmpty()) {
        const QString msg = u("下列檔案無法產生：\n") + failed.join(u'\n');
        common::Alert(msg);
        return base::fail(msg);
    }
    // The names are passed in the order of printAllOrder, separated by carriage returns, so the
    // cover leads when there is one.
    if (!maker->MergePdfs(merged, workDir, made.join(u'\r'))) {
        common::Alert(maker->cerror);
        return base::fail(maker->cerror);
    }
    const NameParts parts = nameParts(m_session, m_custId);
    const QString copyFolder = common::GetPdfDir(common::PDF_CP_DIR(parts.custNo, parts.place));
    if (!copyFolder.isEmpty()) {
        const base::Status copied = replaceCopy(merged, copyFolder + QFileInfo(merged).fileName());
        if (!copied.ok())
            common::Alert(copied.error());
    }
    // The single files go only after the merge has succeeded, and by the names made in this run.
    for (const QString &name : made)
        QFile::remove(workDir + name);
    QDir().rmdir(workDir);   // only when it is empty now
    common::Alert(QDir::toNativeSeparators(merged) + u(" 檔案產生完成"));
    return base::ok();
}

void print2::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    if (!m_opened) {
        const base::Status st = openCase();
        (void)st;   // shown by openCase; without a case the dialog offers nothing to print
    }
}

void print2::formKeyPress(QKeyEvent *event)
{
    // Escape closes the dialog and is accepted here, so the base class does not handle the key as
    // well.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

void registerReportScreens(frame::ScreenRegistry &registry)
{
    // The registry gets a factory that passes no case, so a dialog opened this way finds its
    // session through the main form in openCase unless setCase is called first.
    registry.add(QStringLiteral("print2"), [](QWidget *parent) { return new print2(parent); },
                 QString::fromUtf8("台電及主管機關試驗報表 列印"));
}

} // namespace reports
