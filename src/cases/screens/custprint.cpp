#include "cases/screens/custprint.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/cycles.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "frame/globals.h"
#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace cases {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

const QString kAll = QStringLiteral("(全部)");

ui::Mireloptiongroup *options(QWidget *parent, const char *name, const QStringList &captions, bool vertical)
{
    auto *g = new ui::Mireloptiongroup(parent, captions);
    g->setObjectName(QLatin1String(name));
    if (vertical)
        if (auto *box = qobject_cast<QBoxLayout *>(g->layout()))
            box->setDirection(QBoxLayout::TopToBottom);
    return g;
}

QComboBox *list(QWidget *parent, const char *name, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->setMinimumContentsLength(12);
    return c;
}

ui::Mireldatex *dateBox(QWidget *parent, const char *name)
{
    auto *d = new ui::Mireldatex(parent);
    d->setObjectName(QLatin1String(name));
    return d;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
    return b;
}

// Puts the report variables back as they were when it goes.
class PeriodVariables
{
public:
    PeriodVariables(report::Globals &g, const QDate &from, const QDate &to) : m_g(g)
    {
        for (const auto &[name, value] : {std::pair{QStringLiteral("date1"), from}, std::pair{QStringLiteral("date2"), to}}) {
            m_before.append({name, g.get(name)});
            g.set(name, db::Value(value));
        }
    }
    ~PeriodVariables()
    {
        for (const auto &[name, value] : m_before) {
            if (value)
                m_g.set(name, *value);
            else
                m_g.remove(name);
        }
    }

private:
    report::Globals &m_g;
    QList<std::pair<QString, std::optional<db::Value>>> m_before;
};

// Installs the print's session for the layout functions while it lives.
struct LayoutSessionGuard
{
    explicit LayoutSessionGuard(db::DataSession *s) { common::setTreeSession(s); }
    ~LayoutSessionGuard() { common::setTreeSession(nullptr); }
};

} // namespace

cust_print::cust_print(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CUST_PRINT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("cust_print"));
    setWindowTitle(u("客戶及案件報表 列印"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setSizable(false);
    setKeyPreview(true);
    setWritesThrough(true);
    build();
}

cust_print::~cust_print() = default;

void cust_print::build()
{
    QWidget *b = body();
    auto *grid = new QGridLayout(b);
    QStringList captions;
    for (int k = 1; k <= kCustomerReportCount; ++k) {
        const QString caption = customerReportForm(static_cast<CustomerReport>(k)).caption;
        captions << (k <= 5 ? QStringLiteral("&%1. ").arg(k) + caption : caption);
    }
    m_kind = options(b, "opt_kind", captions, true);
    auto *kindBox = new QGroupBox(u("報表種類"), b);
    (new QVBoxLayout(kindBox))->addWidget(m_kind);
    grid->addWidget(kindBox, 0, 0, 3, 1);

    // kinds 1, 2
    auto *custBox = new QGroupBox(u("客戶清單 / 客戶用電場所資料表"), b);
    auto *custLayout = new QVBoxLayout(custBox);
    m_customers = options(custBox, "opt_customers", {u("已選取的客戶"), u("所有顯示清單中的客戶"), u("全部客戶")}, false);
    m_note = new QLabel(u("( 以上選項皆不包括已解約客戶!!! )"), custBox);
    m_note->setObjectName(QStringLiteral("lbl_note"));
    custLayout->addWidget(m_customers);
    custLayout->addWidget(m_note);
    grid->addWidget(custBox, 0, 1);

    // kinds 3, 4
    auto *caseBox = new QGroupBox(u("案件清單 / 案件統計表"), b);
    auto *caseLayout = new QGridLayout(caseBox);
    m_range = options(caseBox, "opt_range", {u("案件編號 自"), u("檢驗日期 自")}, true);
    m_caseFrom = list(caseBox, "prj_from", true);
    m_caseTo = list(caseBox, "prj_to", true);
    m_dateFrom = dateBox(caseBox, "date_from");
    m_dateTo = dateBox(caseBox, "date_to");
    caseLayout->addWidget(m_range, 0, 0, 2, 1);
    caseLayout->addWidget(m_caseFrom, 0, 1);
    caseLayout->addWidget(new QLabel(u("至"), caseBox), 0, 2);
    caseLayout->addWidget(m_caseTo, 0, 3);
    caseLayout->addWidget(m_dateFrom, 1, 1);
    caseLayout->addWidget(new QLabel(u("至"), caseBox), 1, 2);
    caseLayout->addWidget(m_dateTo, 1, 3);
    grid->addWidget(caseBox, 1, 1);

    // kind 5
    auto *sentBox = new QGroupBox(customerReportForm(CustomerReport::Submissions).caption, b);
    auto *sentLayout = new QGridLayout(sentBox);
    m_sent = options(sentBox, "opt_sent", {u("已檢送"), u("未檢送")}, false);
    m_year = new QSpinBox(sentBox);
    m_year->setObjectName(QStringLiteral("year"));
    m_year->setRange(53, 200);
    m_month = new QSpinBox(sentBox);
    m_month->setObjectName(QStringLiteral("month"));
    m_month->setRange(1, 12);
    m_unitTpc = list(sentBox, "unit_tpc", false);
    m_unitMgr = list(sentBox, "unit_mgr", false);
    sentLayout->addWidget(m_sent, 0, 0, 1, 2);
    auto *ym = new QHBoxLayout;
    ym->addWidget(m_year);
    ym->addWidget(new QLabel(u("年"), sentBox));
    ym->addWidget(m_month);
    ym->addWidget(new QLabel(u("月"), sentBox));
    ym->addStretch();
    sentLayout->addLayout(ym, 0, 2, 1, 2);
    sentLayout->addWidget(new QLabel(u("台電營業處"), sentBox), 1, 0);
    sentLayout->addWidget(m_unitTpc, 1, 1);
    sentLayout->addWidget(new QLabel(u("主管機關"), sentBox), 1, 2);
    sentLayout->addWidget(m_unitMgr, 1, 3);
    grid->addWidget(sentBox, 2, 1);

    // kind 6
    auto *svcBox = new QGroupBox(customerReportForm(CustomerReport::ServiceSheet).caption, b);
    auto *svcLayout = new QGridLayout(svcBox);
    m_period1 = dateBox(svcBox, "date1");
    m_period2 = dateBox(svcBox, "date2");
    m_contract = new QLabel(contractLine({}, {}), svcBox);
    m_contract->setObjectName(QStringLiteral("lbl_contract"));
    svcLayout->addWidget(new QLabel(u("期間 自"), svcBox), 0, 0);
    svcLayout->addWidget(m_period1, 0, 1);
    svcLayout->addWidget(new QLabel(u("至"), svcBox), 0, 2);
    svcLayout->addWidget(m_period2, 0, 3);
    svcLayout->addWidget(m_contract, 1, 0, 1, 4);
    m_customer = new QLabel(svcBox);
    m_customer->setObjectName(QStringLiteral("lbl_customer"));
    svcLayout->addWidget(m_customer, 2, 0, 1, 4);
    grid->addWidget(svcBox, 3, 1);

    // kind 7
    auto *remBox = new QGroupBox(customerReportForm(CustomerReport::Reminders).caption, b);
    m_reminder = options(remBox, "opt_reminder", {u("未製作"), u("未收回")}, true);
    (new QVBoxLayout(remBox))->addWidget(m_reminder);
    grid->addWidget(remBox, 3, 0);

    auto *buttons = new QHBoxLayout;
    m_print = button(b, "Command_Print", u("列印(&P)"));
    m_preview = button(b, "Command_Preview", u("預覽(&V)"));
    m_pdf = button(b, "Command_PDF", u("產生PDF(&D)"));
    m_abort = button(b, "BtnAbort", u("取消列印(&X)"));
    buttons->addStretch();
    for (QPushButton *p : {m_print, m_preview, m_pdf, m_abort})
        buttons->addWidget(p);
    grid->addLayout(buttons, 4, 0, 1, 2);
    common::onRightPress(m_preview, [this] { report_x(QString::fromLatin1(common::kModifyWord)); });
    connect(m_print, &QPushButton::clicked, this, [this] { report_x(QString::fromLatin1(common::kPrintWord)); });
    connect(m_preview, &QPushButton::clicked, this, [this] { report_x(QString::fromLatin1(common::kPreviewWord)); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { report_x(QString::fromLatin1(common::kPdfWord)); });
    connect(m_abort, &QPushButton::clicked, this, [this] { close(); });

    m_kindControls = {
        {m_customers, m_note},
        {m_customers, m_note},
        {m_range, m_caseFrom, m_caseTo, m_dateFrom, m_dateTo},
        {m_range, m_caseFrom, m_caseTo, m_dateFrom, m_dateTo},
        {m_sent, m_year, m_month, m_unitTpc, m_unitMgr},
        {m_period1, m_period2, m_contract, m_customer},
        {m_reminder},
    };
    for (ui::Mireloptiongroup *g : {m_kind, m_range})
        for (int i = 0; i < g->buttonCount(); ++i)
            connect(g->button(i), &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    enableForKind();
            });
    const QDate today = common::programToday();
    m_year->setValue(today.year() - 1911);
    m_month->setValue(today.month());
    enableForKind();
    refresh();
}

void cust_print::enableForKind()
{
    const int k = m_kind->value();
    QSet<QWidget *> on;
    for (QWidget *w : m_kindControls.value(k - 1))
        on.insert(w);
    for (const QList<QWidget *> &controls : m_kindControls)
        for (QWidget *w : controls) {
            const bool enabled = on.contains(w);
            if (auto *d = qobject_cast<ui::Mireldatex *>(w))
                d->setEnabledAll(enabled);
            else
                w->setEnabled(enabled);
        }
    if (k == 3 || k == 4) {
        const bool byNumber = m_range->value() == int(CaseRange::ByNumber);
        m_caseFrom->setEnabled(byNumber);
        m_caseTo->setEnabled(byNumber);
        m_dateFrom->setEnabledAll(!byNumber);
        m_dateTo->setEnabledAll(!byNumber);
    }
}

void cust_print::refresh()
{
    ui::Mirelform::refresh();
    m_pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
    enableForKind();
}

void cust_print::openChoices()
{
    if (m_opened)
        return;
    m_opened = true;
    m_custId = property("cust_id").toString().trimmed();
    m_selectedIds = property("selected_ids").toStringList();
    m_shownIds = property("shown_ids").toStringList();
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    for (const char *t : {"customer", "projects", "contract"})
        (void)openDataTable(s, m_dataFolder, QLatin1String(t), QString(), ro);
    const QStringList numbers = caseNumberChoices(s);
    for (QComboBox *c : {m_caseFrom, m_caseTo}) {
        c->addItem(QString());
        c->addItems(numbers);
        c->setCurrentIndex(0);
    }
    for (QComboBox *c : {m_unitTpc, m_unitMgr}) {
        c->addItem(kAll);
        c->addItems(customerFieldChoices(s, c->objectName()));
        c->setCurrentIndex(0);
    }
    common::ContractTerm term;
    if (!m_custId.isEmpty() && s.table(QStringLiteral("contract"))
        && common::GetContractTerm(s, QStringLiteral("contract"), m_custId, term)) {
        m_period1->setValue(term.start);
        m_period2->setValue(term.end);
    }
    m_contract->setText(contractLine(term.start, term.end));
    if (db::Table *customer = s.table(QStringLiteral("customer")))
        for (bool more = customer->goTop(); more && !customer->eof(); more = customer->skip())
            if (fieldText(*customer, QStringLiteral("cust_id")) == m_custId) {
                m_customer->setText(u("客戶: ") + fieldText(*customer, QStringLiteral("cust_no")) + QLatin1Char(' ')
                                    + fieldText(*customer, QStringLiteral("customer")));
                break;
            }
    enableForKind();
}

CustomerReport cust_print::kind() const
{
    return static_cast<CustomerReport>(std::clamp(m_kind->value(), 1, kCustomerReportCount));
}

void cust_print::setKind(CustomerReport kind)
{
    m_kind->setValue(int(kind));
    enableForKind();
}

CustomerReportChoice cust_print::choice() const
{
    CustomerReportChoice c;
    c.kind = kind();
    c.customers = static_cast<CustomerChoice>(std::clamp(m_customers->value(), 1, 3));
    c.selectedIds = m_selectedIds;
    c.shownIds = m_shownIds;
    c.range = m_range->value() == 2 ? CaseRange::ByDate : CaseRange::ByNumber;
    c.caseFrom = m_caseFrom->currentText().trimmed();
    c.caseTo = m_caseTo->currentText().trimmed();
    c.dateFrom = m_dateFrom->value();
    c.dateTo = m_dateTo->value();
    c.submission = m_sent->value() == 2 ? SubmissionState::NotSent : SubmissionState::Sent;
    c.rocYear = m_year->value();
    c.month = m_month->value();
    c.unitTpc = m_unitTpc->currentText();
    c.unitMgr = m_unitMgr->currentText();
    c.custId = m_custId;
    c.periodFrom = m_period1->value();
    c.periodTo = m_period2->value();
    c.reminder = m_reminder->value() == 2 ? ReminderState::NotBack : ReminderState::NotMade;
    c.today = common::programToday();
    return c;
}

void cust_print::report_x(const QString &word)
{
    if (m_printing)
        return;
    const QPointer<cust_print> self(this);
    const base::Status st = print(word);
    if (!self)
        return;
    (void)st;   // every failure was shown where it happened
    refresh();
}

base::Status cust_print::print(const QString &word)
{
    const CustomerReportChoice c = choice();
    const CustomerReportForm form = customerReportForm(c.kind);
    // The print's own tables, closed with the session whatever happens.
    db::DataSession session;
    session.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    QStringList names{QStringLiteral("customer"), QStringLiteral("quo_emps"), QStringLiteral("employee"),
                      QStringLiteral("tb_co")};
    names.append(customerReportTables(c.kind));
    for (const QString &name : names) {
        QString err;
        if (!openDataTable(session, m_dataFolder, name, QString(), ro, &err)) {
            common::Alert(err);
            return base::fail(err);
        }
    }
    base::Result<std::unique_ptr<report::MemoryDataSource>> cursor = customerReportCursor(session, c);
    if (!cursor.ok()) {
        common::Alert(cursor.error());
        return cursor.failure();
    }
    std::unique_ptr<report::MemoryDataSource> data = std::move(*cursor);

    common::PrintJob job;
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(form.layout + QStringLiteral(".layout"));
    job.data = data.get();
    job.pdfFileName = form.pdfName;
    job.parent = this;
    job.options.frm = this;
    job.options.globals = &common::programGlobals();
    m_commands = std::make_unique<common::PrintCommands>(job);
    if (m_printerChoice)
        m_commands->setPrinterChoice(m_printerChoice);

    const PeriodVariables period(common::programGlobals(), c.periodFrom, c.periodTo);
    const LayoutSessionGuard layoutSession(&session);
    m_printing = true;
    const base::Status st = m_commands->run(word);
    m_printing = false;
    // The preview keeps its pages; the cursor and the tables go now.
    m_commands->releaseData();
    return st;
}

std::optional<db::Value> cust_print::formValue(const QString &path) const
{
    if (path.compare(QLatin1String("cust_id"), Qt::CaseInsensitive) == 0)
        return db::Value(m_custId);
    return ui::WidgetFormValues::formValue(path);
}

void cust_print::showEvent(QShowEvent *event)
{
    openChoices();
    ui::Mirelform::showEvent(event);
}

void cust_print::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace cases
