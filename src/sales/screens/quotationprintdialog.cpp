/*
 * Builds the dialog that prints quotation statistics and dispatch lists, and carries out each
 * print, preview, modify or PDF request from it. The constructor lays out the controls; the first
 * show runs setUp, which refreshes the stored roll-ups, applies the user's rights and selects kind
 * 1. Picking a kind goes through setKind, which reshapes the criteria. A button sends a protocol
 * word to report_x and on to output, which turns choice() into a PrintWork table, runs the report
 * over it and closes the work tables again. The opener's session is shared throughout, so what an
 * output opens has to be closed by the same output.
 */
#include "sales/screens/quotationprintdialog.h"

#include "cases/datatable.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/screens/printdialog.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/globals.h"
#include "frame/quotationfix.h"
#include "frame/rights.h"
#include "report/tabledatasource.h"
#include "sales/quotations.h"
#include "ui/mireldatex.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace sales {

namespace {

// Checked once in setUp. Without it kind 1 is the one printout left to choose.
constexpr int kRightStatistics = 17;

// The report variables of one output, removed again afterwards.
class PrintVariables
{
public:
    // Keeps a reference to g, so g has to outlive this object. The flag is stored as 1 or 0, not
    // as a boolean, and the dates go in as given, even when they are invalid.
    PrintVariables(report::Globals &g, const QString &caption, bool amount, const QDate &from, const QDate &to) : m_g(g)
    {
        g.set(QStringLiteral("caption"), db::Value(caption));
        g.set(QStringLiteral("check_print_amount"), db::Value(amount ? 1 : 0));
        g.set(QStringLiteral("date1"), db::Value(from));
        g.set(QStringLiteral("date2"), db::Value(to));
    }
    ~PrintVariables()
    {
        // This list has to match the names set in the constructor. A name missing here would stay
        // in the program-wide globals and be visible to the next report.
        for (const char *name : {"caption", "check_print_amount", "date1", "date2"})
            m_g.remove(QLatin1String(name));
    }
    // A copy would remove the variables on its own destruction while the first object still needs
    // them.
    PrintVariables(const PrintVariables &) = delete;
    PrintVariables &operator=(const PrintVariables &) = delete;

private:
    report::Globals &m_g;
};

} // namespace

quotation_print::quotation_print(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("QUOTATION_PRINT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("quotation_print"));
    setWindowTitle(QStringLiteral("報價單統計表 及 派工表 列印"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    auto *layout = new QHBoxLayout(body());
    auto *left = new QVBoxLayout;
    auto *kinds = new QGroupBox(body());
    auto *kindLayout = new QVBoxLayout(kinds);
    auto *kindGroup = new QButtonGroup(this);
    // Button ids are the kind numbers 1 to 8, so kind k sits at list position k - 1. The other
    // methods index m_kinds by that rule.
    for (int k = 1; k <= 8; ++k) {
        auto *option = new QRadioButton(quotationPrintCaption(k), kinds);
        option->setObjectName(QStringLiteral("kind_%1").arg(k));
        kindGroup->addButton(option, k);
        kindLayout->addWidget(option);
        m_kinds << option;
    }
    left->addWidget(kinds);
    left->addWidget(new QLabel(QStringLiteral("(只列印選取的項目)"), body()));
    m_amount = new QCheckBox(QStringLiteral("列印承包金額"), body());
    m_amount->setObjectName(QStringLiteral("check_print_amount"));
    left->addWidget(m_amount);
    left->addStretch(1);
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    m_criteria = new QGroupBox(body());
    auto *grid = new QGridLayout(m_criteria);
    grid->addWidget(new QLabel(QStringLiteral("報價人員"), m_criteria), 0, 0);
    m_sales = new QComboBox(m_criteria);
    m_sales->setObjectName(QStringLiteral("sales"));
    grid->addWidget(m_sales, 0, 1, 1, 3);
    m_onlyCustomer = new QCheckBox(QStringLiteral("只列印此客戶"), m_criteria);
    m_onlyCustomer->setObjectName(QStringLiteral("only_customer"));
    grid->addWidget(m_onlyCustomer, 1, 0, 1, 4);
    m_periodLabel = new QLabel(m_criteria);
    m_periodLabel->setObjectName(QStringLiteral("period_label"));
    grid->addWidget(m_periodLabel, 2, 0);
    m_from = new ui::Mireldatex(m_criteria);
    m_from->setObjectName(QStringLiteral("b_date"));
    grid->addWidget(m_from, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("～"), m_criteria), 2, 2);
    m_to = new ui::Mireldatex(m_criteria);
    m_to->setObjectName(QStringLiteral("e_date"));
    grid->addWidget(m_to, 2, 3);
    auto *sorts = new QGroupBox(QStringLiteral("排序"), m_criteria);
    auto *sortLayout = new QVBoxLayout(sorts);
    auto *sortGroup = new QButtonGroup(this);
    // Created without text, because the sort captions depend on the kind; setKind fills them in
    // and hides the surplus buttons.
    for (int i = 1; i <= 3; ++i) {
        auto *option = new QRadioButton(sorts);
        option->setObjectName(QStringLiteral("sort_%1").arg(i));
        sortGroup->addButton(option, i);
        sortLayout->addWidget(option);
        m_sorts << option;
    }
    grid->addWidget(sorts, 3, 0, 1, 2);
    auto *datas = new QGroupBox(m_criteria);
    auto *dataLayout = new QVBoxLayout(datas);
    auto *dataGroup = new QButtonGroup(this);
    // Only the first choice has a fixed caption. The texts of the second and third come from the
    // criteria of the current kind.
    for (int i = 1; i <= 3; ++i) {
        auto *option = new QRadioButton(i == 1 ? QStringLiteral("全部") : QString(), datas);
        option->setObjectName(QStringLiteral("data_%1").arg(i));
        dataGroup->addButton(option, i);
        dataLayout->addWidget(option);
        m_data << option;
    }
    grid->addWidget(datas, 3, 2, 1, 2);
    right->addWidget(m_criteria);
    auto *buttons = new QHBoxLayout;
    // Holds the addresses of the member pointers, so the loop can create the four buttons and fill
    // the members in one pass. The connects below rely on them being set.
    const struct { QPushButton **button; const char *name; const char16_t *caption; } defs[] = {
        {&m_print, "Command_print", u"列印(&P)"}, {&m_preview, "Command_preview", u"預覽(&V)"},
        {&m_pdf, "Command_pdf", u"產生PDF(&D)"}, {&m_cancel, "Command_cancel", u"取消列印(&X)"}};
    for (const auto &d : defs) {
        *d.button = new QPushButton(QString::fromUtf16(d.caption), body());
        (*d.button)->setObjectName(QLatin1String(d.name));
        (*d.button)->setAutoDefault(false);
        buttons->addWidget(*d.button);
    }
    right->addStretch(1);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    // idClicked follows user clicks and not setChecked, so setKind can check the button itself
    // without being called again.
    connect(kindGroup, &QButtonGroup::idClicked, this, [this](int k) { setKind(k); });
    connect(m_print, &QPushButton::clicked, this, [this] { report_x(QString::fromLatin1(common::kPrintWord)); });
    connect(m_preview, &QPushButton::clicked, this, [this] { report_x(QString::fromLatin1(common::kPreviewWord)); });
    // A right press on the preview button sends the modify word, while a normal click sends the
    // preview word.
    common::onRightPress(m_preview, [this] { report_x(QString::fromLatin1(common::kModifyWord)); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { report_x(QString::fromLatin1(common::kPdfWord)); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
}

quotation_print::~quotation_print() = default;

QuotationPrintSource *quotation_print::source() const
{
    // Gives null when there is no opener or when it does not implement QuotationPrintSource.
    // Callers have to test the result.
    return dynamic_cast<QuotationPrintSource *>(mainform.data());
}

void quotation_print::showEvent(QShowEvent *event)
{
    // Runs on the first show only, so showing the dialog again keeps the choices made before.
    if (!m_ready)
        setUp();
    ui::Mirelform::showEvent(event);
}

void quotation_print::setUp()
{
    // Set before the work starts, so a further show event during set-up does not start it a second
    // time.
    m_ready = true;
    QuotationPrintSource *screen = source();
    // The opener's session is preferred because its tables are already open there. The form's own
    // session serves when there is no opener.
    db::DataSession &s = screen ? screen->quotationSession() : session();
    {
        // The inner block ends the guard before the staff list is read. A failed update is
        // reported, but set-up goes on with the figures as they are.
        db::SelectGuard keep(s);
        if (!frame::fix_quotation(s, db::withTrailingSeparator(m_dataFolder)))
            common::Alert(QStringLiteral("無法更新報價單的派工及發票資料"));
    }
    const bool statistics = frame::UserAvalible(kRightStatistics, true);
    for (int k = 2; k <= 8; ++k)
        m_kinds.at(k - 1)->setEnabled(statistics);
    m_sales->clear();
    m_sales->addItem(QStringLiteral("(全部)"), QString());
    // The name is what the user sees; the id travels as item data and is what choice() reads back.
    for (const auto &[id, name] : quotationStaff(s))
        m_sales->addItem(name, id);
    m_amount->setChecked(true);
    m_data.first()->setChecked(true);
    // Has to come before setKind(1), since setKind looks for the checked sort button on later
    // changes of kind.
    m_sorts.first()->setChecked(true);
    // Making a PDF depends on a configured Ghostscript program; with none the button stays
    // disabled.
    m_pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
    setKind(1);
}

int quotation_print::kind() const
{
    // Falls back to kind 1 when no button is checked, as is the case before the first show.
    for (int k = 1; k <= 8; ++k)
        if (m_kinds.at(k - 1)->isChecked())
            return k;
    return 1;
}

// Takes 1 to 8 only, since k - 1 is used as an index unchecked. Code may call it directly, so it
// also checks the radio button, which a click has already done.
void quotation_print::setKind(int k)
{
    m_kinds.at(k - 1)->setChecked(true);
    // Disabling leaves the tick as it was, and output passes its state to the report for every
    // kind.
    m_amount->setEnabled(k == 1);
    m_criteria->setVisible(k != 1);
    if (k == 1)
        return;
    const QuotationPrintCriteria c = quotationPrintCriteria(k);
    for (int i = 0; i < 3; ++i) {
        // A kind may have fewer than three sorts. value(i) yields an empty text past the end, and
        // that button is hidden.
        m_sorts.at(i)->setVisible(i < c.sorts.size());
        m_sorts.at(i)->setText(c.sorts.value(i));
    }
    int chosen = 1;
    for (int i = 0; i < 3; ++i)
        if (m_sorts.at(i)->isChecked())
            chosen = i + 1;
    // A forced sort wins over the user's; otherwise a choice the new kind lacks falls back to the
    // first. With two sorts and button 3 checked, chosen is 3 and index 0 is taken; with
    // forcedSort 2, index 1 is taken. The button group unchecks the previous one.
    if (c.forcedSort > 0 || chosen > c.sorts.size())
        m_sorts.at(c.forcedSort > 0 ? c.forcedSort - 1 : 0)->setChecked(true);
    m_data.at(1)->setText(c.data2);
    m_data.at(2)->setText(c.data3);
    m_periodLabel->setText(c.periodLabel);
}

// Reads the controls at the moment of the call, hidden ones included, so criteria set for one kind
// are still reported after switching to kind 1.
QuotationPrintChoice quotation_print::choice() const
{
    QuotationPrintChoice c;
    c.kind = kind();
    for (int i = 0; i < 3; ++i) {
        if (m_sorts.at(i)->isChecked())
            c.sort = i + 1;
        if (m_data.at(i)->isChecked())
            c.data = i + 1;
    }
    c.salesEmpId = m_sales->currentData().toString();
    c.onlyCustomer = m_onlyCustomer->isChecked();
    // Without an opener the customer and the listed quotations keep the defaults of the structure.
    if (QuotationPrintSource *screen = source()) {
        c.selectedCustId = screen->selected_cust_id();
        c.listed = screen->listedQuotations();
    }
    c.from = m_from->value();
    c.to = m_to->value();
    return c;
}

QString quotation_print::pdfName(int kind)
{
    return common::VFN(quotationPrintCaption(kind)) + QStringLiteral(".PDF");
}

void quotation_print::report_x(const QString &word)
{
    // Turns null if the dialog is destroyed while output runs. Anything added after the call that
    // touches a member belongs behind the check.
    const QPointer<quotation_print> self(this);
    const base::Status st = output(word);
    if (!self)
        return;
    (void)st;   // every failure was shown where it happened
}

// Checks the opener, opens the helper tables, builds the rows, runs the report and cleans up, in
// that order. A missing opener and a failed build are both alerted and returned as failures before
// any print command is created.
base::Status quotation_print::output(const QString &word)
{
    QuotationPrintSource *screen = source();
    if (!screen) {
        common::Alert(QStringLiteral("報價單資料表未開啟"));
        return base::fail(QStringLiteral("報價單資料表未開啟"));
    }
    db::DataSession &s = screen->quotationSession();
    db::SelectGuard keep(s);
    const QuotationPrintChoice c = choice();
    db::OpenOptions ro;
    ro.readOnly = true;
    // Noted before opening, so that finish closes tb_co only if this output opened it. A copy
    // already open in the shared session stays open for its user.
    const bool ownCompanies = !s.table(QStringLiteral("tb_co"));
    QString err;
    if (ownCompanies)
        (void)cases::openDataTable(s, m_dataFolder, QStringLiteral("tb_co"), QString(), ro, &err);
    bool sumByCompany = false;
    // Opened under its own alias, so closing it does not touch a system table that is open under
    // another name. If it cannot be opened or has no record, sumByCompany stays false and the
    // output continues.
    if (db::Table *system = cases::openDataTable(s, m_dataFolder, QStringLiteral("system"), QStringLiteral("_QP_SYS"), ro, &err))
        sumByCompany = system->goTop() && system->value(QStringLiteral("q_sum_by_c")).toDouble() != 0;
    (void)s.close(QStringLiteral("_QP_SYS"));
    // Has to run on each path after this point, including the one where building the rows failed.
    const auto finish = [&] {
        closeQuotationPrint(s);
        if (ownCompanies)
            (void)s.close(QStringLiteral("tb_co"));
    };
    const base::Result<int> built = buildQuotationPrint(s, c, sumByCompany);
    if (!built.ok()) {
        common::Alert(built.error());
        finish();
        return built.failure();
    }
    report::TableDataSource data(s, QStringLiteral("PrintWork"));
    common::PrintJob job;
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(quotationPrintLayout(c.kind) + QStringLiteral(".layout"));
    job.data = &data;
    job.pdfFileName = pdfName(c.kind);
    job.parent = this;
    job.options.frm = this;
    job.options.globals = &common::programGlobals();
    // Kept in a member so lastCommands() can still return it after the output; the commands of the
    // previous output are destroyed here.
    m_commands = std::make_unique<common::PrintCommands>(job);
    if (prepareCommands)
        prepareCommands(*m_commands);
    // Kind 1 hides the period boxes, so its dates come from the opener's own filter instead.
    const QDate from = c.kind == 1 ? screen->b_date() : c.from;
    const QDate to = c.kind == 1 ? screen->e_date() : c.to;
    // Lives until the function returns, so the variables exist for the whole run and are removed
    // on the way out.
    const PrintVariables variables(common::programGlobals(), quotationPrintCaption(c.kind), m_amount->isChecked(), from, to);
    const base::Status st = m_commands->run(word);
    // The commands outlive this call but data is a local object, so they have to let go of it
    // here, before finish closes the tables it reads.
    m_commands->releaseData();
    finish();
    return st;
}

void quotation_print::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace sales
