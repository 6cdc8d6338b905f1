#include "cases/screens/custedit.h"

#include "cases/commitrow.h"
#include "cases/customerrecord.h"
#include "cases/datatable.h"
#include "cases/records.h"
#include "cases/screens/prjmgr.h"
#include "common/cycles.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/rocdate.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "ui/boundcontrols.h"
#include "ui/mirelcheckbox.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireltextbox.h"
#include "ui/tcombo.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace cases {

namespace {

constexpr int kRightContract = 7;
constexpr int kRightCustomers = 18;

using Kind = ui::BoundKind;

struct FieldRow
{
    const char *caption;   // empty: shares the row of the previous caption
    const char *field;
    Kind kind;
    const char *list;      // word list of a word-list box
};

// The customer's own fields, in screen order.
const FieldRow kFields[] = {
    {"客戶編號", "cust_no", Kind::Text, nullptr},
    {"客戶名稱", "customer", Kind::Text, nullptr},
    {"客戶簡稱", "c_alias", Kind::Text, nullptr},
    {"分類", "kind", Kind::Word, "cust_kind"},
    {"公司地址", "address", Kind::Text, nullptr},
    {"通訊地址", "c_address", Kind::Text, nullptr},
    {"電話(一)", "tel_1", Kind::Text, nullptr},
    {"", "tel_2", Kind::Text, nullptr},
    {"傳真(一)", "fax", Kind::Text, nullptr},
    {"統一編號", "id_no", Kind::Text, nullptr},
    {"負責人", "c_master", Kind::Text, nullptr},
    {"連絡人", "c_contact", Kind::Text, nullptr},
    {"承辦人", "person2", Kind::Text, nullptr},
    {"E-mail", "u_email", Kind::Text, nullptr},
    {"用電場所", "place", Kind::Text, nullptr},
    {"用電地址", "u_address", Kind::Text, nullptr},
    {"電話(二)", "tel_3", Kind::Text, nullptr},
    {"", "tel_4", Kind::Text, nullptr},
    {"傳真(二)", "fax2", Kind::Text, nullptr},
    {"電號", "t_no", Kind::Text, nullptr},
    {"用電場所負責人", "master", Kind::Text, nullptr},
    {"身分證字號", "master_idn", Kind::Text, nullptr},
    {"出生日期", "m_birthday", Kind::Date, nullptr},
    {"負責人地址", "m_address", Kind::Text, nullptr},
    {"負責人電話", "m_tel", Kind::Text, nullptr},
    {"主要用途", "usage", Kind::Text, nullptr},
    {"台電營業處", "unit_tpc", Kind::Word, "unit_tpc"},
    {"主管機關", "unit_mgr", Kind::Word, "unit_mgr"},
    {"責任分界點", "t_duty_pt", Kind::Text, nullptr},
    {"電氣技術人員執照", "t_tm", Kind::Word, "t_tm"},
    {"通訊處", "t_tm_addr", Kind::Text, nullptr},
    {"執照號碼", "p_no", Kind::Text, nullptr},
    {"核准日期", "sign_date", Kind::Date, nullptr},
    {"供電方式 相數(φ)", "ps_ph", Kind::Text, nullptr},
    {"線數", "ps_wires", Kind::Text, nullptr},
    {"電壓(請輸入單位)", "voltage", Kind::Text, nullptr},
    {"變壓器 (具)", "tr_qty", Kind::Text, nullptr},
    {"(φ)", "tr_ph", Kind::Text, nullptr},
    {"(KVA)", "tr_kva", Kind::Text, nullptr},
    {"一次(V)", "tr_v1", Kind::Text, nullptr},
    {"二次(V)", "tr_v2", Kind::Text, nullptr},
    {"照明用 (φ)", "tr_ph_l", Kind::Text, nullptr},
    {"(KVA)", "tr_kva_l", Kind::Text, nullptr},
    {"一次(V)", "tr_v1_ltg", Kind::Text, nullptr},
    {"二次(V)", "tr_v2_ltg", Kind::Text, nullptr},
    {"功率因數", "pf", Kind::Text, nullptr},
    {"契約容量", "c_kw", Kind::Text, nullptr},
    {"動力", "c_pwr", Kind::Text, nullptr},
    {"電熱", "c_hot", Kind::Text, nullptr},
    {"照明", "c_ltg", Kind::Text, nullptr},
    {"其他", "c_eq_kw", Kind::Text, nullptr},
    {"各種高低壓保護設備", "eqs", Kind::Memo, nullptr},
    {"備註", "remark", Kind::Memo, nullptr},
};

// Fields whose edit runs the copy rules or recomputes the load sum.
bool copiesOrSums(const QString &field)
{
    static const QStringList fields = {
        QStringLiteral("customer"), QStringLiteral("address"), QStringLiteral("tel_1"), QStringLiteral("tel_2"),
        QStringLiteral("fax"),      QStringLiteral("c_pwr"),   QStringLiteral("c_hot"), QStringLiteral("c_ltg"),
        QStringLiteral("c_eq_kw")};
    return fields.contains(field);
}

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QLineEdit *readOnlyBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QComboBox *cycleList(QWidget *parent, const QString &name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItem(QString());
    for (int code = 1; code <= 8; ++code)
        list->addItem(common::GetChkCycleName(code));
    list->setEnabled(false);
    return list;
}

} // namespace

cust_edit::cust_edit(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CUST_EDIT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("cust_edit"));
    setWindowTitle(QStringLiteral("客戶資料編輯"));
    toolbarcontrolstring = QStringLiteral("|DP");
    today = [] { return QDate::currentDate(); };
    screenOpener = [this](const QString &name, const QVariantMap &args) {
        return openHubScreen(name, args, this, true);
    };
    build();
}

cust_edit::~cust_edit() = default;

db::Table *cust_edit::customerTable() const
{
    return const_cast<cust_edit *>(this)->session().table(QStringLiteral("customer"));
}

void cust_edit::build()
{
    auto *grid = new QGridLayout(body());
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    constexpr int kPairs = 4;   // caption and control pairs per line
    int slot = 0;
    const auto place = [&](const QString &caption, QWidget *control, int span = 1) {
        if (slot % kPairs + span > kPairs)
            slot = ((slot + kPairs - 1) / kPairs) * kPairs;
        const int row = slot / kPairs;
        const int col = (slot % kPairs) * 2;
        auto *label = new QLabel(caption, body());
        grid->addWidget(label, row, col);
        grid->addWidget(control, row, col + 1, 1, span * 2 - 1);
        slot += span;
        return label;
    };
    const auto newLine = [&] { slot = ((slot + kPairs - 1) / kPairs) * kPairs; };

    for (const FieldRow &f : kFields) {
        const QString field = QLatin1String(f.field);
        const QString source = QStringLiteral("customer.") + field;
        QWidget *control = ui::makeBoundControl(f.kind, source, body(), QLatin1String(f.list));
        if (f.kind == Kind::Word && field == QLatin1String("t_tm")) {
            auto *box = static_cast<ui::t_combo *>(control);
            m_tTm = box;
            box->onUservalid = [this, box] {
                db::Table *c = customerTable();
                if (c && !m_readOnly && !c->setValue(QStringLiteral("t_tm"), db::Value(ui::cleanText(box->shownText()))))
                    common::Alert(c->lastError());
                runTechnicianLookup();
            };
        } else if (f.kind == Kind::Text && copiesOrSums(field)) {
            auto *text = static_cast<ui::Mireltextbox *>(control);
            text->onUservalid = [this, text, field] {
                afterEdit(field, text->oldvalue);
                return true;
            };
        } else if (f.kind == Kind::Memo) {
            control->setMinimumHeight(44);
        }
        control->setObjectName(field);
        const QString caption = QString::fromUtf8(f.caption);
        if (f.kind == Kind::Memo)
            newLine();
        QLabel *label = place(caption, control, f.kind == Kind::Memo ? 2 : 1);
        if (field == QLatin1String("cust_no")) {
            label->setText(QStringLiteral("客戶編號(&M)"));
            label->setBuddy(control);
        }
        if (field == QLatin1String("t_tm")) {
            m_staffMark = new QLabel(QStringLiteral("*"), body());
            m_staffMark->setObjectName(QStringLiteral("staffs_mark"));
            grid->addWidget(m_staffMark, (slot - 1) / kPairs, ((slot - 1) % kPairs) * 2, Qt::AlignRight);
        }
        if (field == QLatin1String("t_duty_pt")) {
            m_company = new QComboBox(body());
            m_company->setObjectName(QStringLiteral("p_no2"));
            m_company->installEventFilter(this);
            connect(m_company, &QComboBox::activated, this, [this](int i) {
                chooseCompany(m_company->itemData(i).toString());
            });
            place(QStringLiteral("維護檢測公司"), m_company);
            m_companyName = new QLabel(body());
            m_companyName->setObjectName(QStringLiteral("co_name"));
            place(QStringLiteral("公司名稱"), m_companyName);
        }
        if (field == QLatin1String("c_eq_kw")) {
            m_sum = readOnlyBox(body(), QStringLiteral("load_sum"));
            m_sum->setEnabled(false);
            place(QStringLiteral("裝置容量"), m_sum);
        }
        if (field == QLatin1String("sign_date")) {
            m_sales = readOnlyBox(body(), QStringLiteral("sales"));
            m_salesCaption = place(QStringLiteral("業務"), m_sales);
            m_salesCaption->setObjectName(QStringLiteral("sales_caption"));
            m_salesCaption->installEventFilter(this);
        }
    }

    auto *cancel = new ui::b_checkbox(body());
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setText(QStringLiteral("解約"));
    cancel->setControlSource(QStringLiteral("customer.cancel"));
    connect(cancel, &QCheckBox::clicked, this, [this] { setUpdated(true); });
    newLine();
    place(QString(), cancel);
    place(QStringLiteral("巡檢週期"), cycleList(body(), QStringLiteral("chk_cycle")));
    place(QStringLiteral("定檢週期"), cycleList(body(), QStringLiteral("fchk_cycle")));
    newLine();
    place(QStringLiteral("最近一次定檢日"), readOnlyBox(body(), QStringLiteral("fchk_date")));
    place(QStringLiteral("預定下次定檢日"), readOnlyBox(body(), QStringLiteral("fnext_date")));
    m_chkDate = readOnlyBox(body(), QStringLiteral("chk_date"));
    place(QStringLiteral("最近一次巡檢日"), m_chkDate);
    m_nextDate = readOnlyBox(body(), QStringLiteral("next_date"));
    place(QStringLiteral("預定下次巡檢日"), m_nextDate);
    m_contractTerm = readOnlyBox(body(), QStringLiteral("contract_term"));
    place(QStringLiteral("合約起訖"), m_contractTerm);
    m_pay = readOnlyBox(body(), QStringLiteral("pay_type"));
    place(QStringLiteral("請款方式"), m_pay);
    m_amount = readOnlyBox(body(), QStringLiteral("amount"));
    m_amountCaption = place(QStringLiteral("合約金額"), m_amount);

    m_save = new QPushButton(QStringLiteral("存檔(&V)"), body());
    m_save->setObjectName(QStringLiteral("Command_save"));
    m_save->setToolTip(QStringLiteral("存檔結束"));
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (FileSave())
            close();
    });
    grid->addWidget(m_save, slot / kPairs + 1, kPairs * 2 - 1);
}

QWidget *cust_edit::fieldControl(const QString &field) const
{
    for (QWidget *w : body()->findChildren<QWidget *>(field, Qt::FindDirectChildrenOnly))
        if (dynamic_cast<ui::BoundControl *>(w))
            return w;
    return nullptr;
}

void cust_edit::enterText(const QString &field, const QString &text)
{
    ui::enterBoundText(fieldControl(field), text);
}

void cust_edit::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        const base::Status s = openCustomer();
        if (!s.ok())
            common::Alert(s.error());
    }
    ui::Mirelform::showEvent(event);
}

QString cust_edit::selectedCompanyOfOpener() const
{
    auto *manager = qobject_cast<prjmgr *>(mainform.data());
    if (!manager)
        return QString();
    const QString id = manager->currentCustId();
    if (id.isEmpty())
        return QString();
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = openDataTable(s, m_dataFolder, QStringLiteral("customer"), QString(), ro);
    for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
        if (fieldText(*t, QStringLiteral("cust_id")) == id)
            return fieldText(*t, QStringLiteral("p_no2"));
    return QString();
}

base::Status cust_edit::openCustomer()
{
    if (m_opened)
        return base::ok();
    m_opened = true;
    m_custId = property("cust_id").toString().trimmed();
    m_readOnly = !frame::UserAvalible(kRightCustomers, true);
    ui::applyEnvironment(session());
    db::OpenOptions options;
    options.readOnly = m_readOnly;
    QString err;
    db::Table *c = openDataTable(session(), m_dataFolder, QStringLiteral("customer"), QString(), options, &err);
    if (!c)
        return base::fail(err);
    if (c->hasTag(QStringLiteral("cust_id")) && !c->setOrder(QStringLiteral("cust_id")))
        return base::fail(c->lastError());
    if (!m_readOnly && !c->setBuffering(db::Buffering::Row))
        return base::fail(c->lastError());
    db::OpenOptions ro;
    ro.readOnly = true;
    if (!openDataTable(session(), m_dataFolder, QStringLiteral("tb_dic"), QString(), ro, &err))
        return base::fail(err);

    bool found = false;
    if (!m_custId.isEmpty())
        for (bool more = c->goTop(); more && !c->eof(); more = c->skip())
            if (fieldText(*c, QStringLiteral("cust_id")) == m_custId) {
                found = true;
                break;
            }
    if (!found && !m_readOnly) {
        db::DataSession s;
        db::Table *tbco = openDataTable(s, m_dataFolder, QStringLiteral("tb_co"), QString(), ro);
        bool created = false;
        const QString id = openCustomerRow(*c, m_custId, selectedCompanyOfOpener(), tbco, &created);
        if (id.isEmpty())
            return base::fail(c->lastError());
        m_custId = id;
        m_new = created;
    }
    setProperty("cust_id", m_custId);
    if (QWidget *no = fieldControl(QStringLiteral("cust_no")))
        no->setToolTip(m_custId);
    fillCompanies();
    refresh();
    if (m_new)
        setUpdated(true);
    return base::ok();
}

void cust_edit::fillCompanies()
{
    const QString current = customerTable() ? fieldText(*customerTable(), QStringLiteral("p_no2")) : QString();
    const QSignalBlocker quiet(m_company);
    m_company->clear();
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *tbco = openDataTable(s, m_dataFolder, QStringLiteral("tb_co"), QString(), ro);
    QString name;
    for (bool more = tbco && tbco->goTop(); more && !tbco->eof(); more = tbco->skip()) {
        const QString no = fieldText(*tbco, QStringLiteral("p_no2"));
        const QString coName = fieldText(*tbco, QStringLiteral("name"));
        m_company->addItem(no + QStringLiteral("  ") + coName, no);
        if (no == current && name.isEmpty())
            name = coName;
    }
    m_company->setCurrentIndex(m_company->findData(current));
    m_companyName->setText(name);
    m_companyName->setToolTip(name);
}

void cust_edit::chooseCompany(const QString &pNo2)
{
    db::Table *c = customerTable();
    if (!c || m_readOnly)
        return;
    if (fieldText(*c, QStringLiteral("p_no2")) != pNo2) {
        if (!c->setValue(QStringLiteral("p_no2"), db::Value(pNo2))) {
            common::Alert(c->lastError());
            return;
        }
    }
    fillCompanies();
    if (m_tTm) {
        m_tTm->setitemed = false;
        m_tTm->refresh();
    }
    runTechnicianLookup();
}

void cust_edit::runTechnicianLookup()
{
    db::Table *c = customerTable();
    if (!c || m_readOnly)
        return;
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *staffs = openDataTable(s, m_dataFolder, QStringLiteral("staffs"), QString(), ro, &err);
    if (!staffs) {
        common::Alert(err);
        return;
    }
    if (lookupTechnician(*c, *staffs) == TechnicianLink::Failed)
        common::Alert(c->lastError());
    ui::refreshSiblings(m_tTm, QStringLiteral("t_tm_addr"));
    m_staffMark->setVisible(!fieldText(*c, QStringLiteral("staffs_id")).isEmpty());
    setUpdated(true);
}

void cust_edit::afterEdit(const QString &field, const db::Value &before)
{
    db::Table *c = customerTable();
    if (!c || m_readOnly)
        return;
    const QStringList written = applyCustomerCopyRules(*c, field, before);
    for (const QString &target : written)
        ui::refreshSiblings(fieldControl(field), target);
    showDerived();
}

void cust_edit::showDerived()
{
    db::Table *c = customerTable();
    if (!c)
        return;
    m_sum->setText(QString::number(installedLoad(*c), 'f', 3));
    m_staffMark->setVisible(!fieldText(*c, QStringLiteral("staffs_id")).isEmpty());
    const auto showCycle = [this, c](const char *field) {
        if (auto *list = body()->findChild<QComboBox *>(QLatin1String(field))) {
            const qint64 code = fieldInt(*c, QLatin1String(field));
            list->setCurrentIndex(code >= 1 && code <= 8 ? int(code) : 0);
        }
    };
    showCycle("chk_cycle");
    showCycle("fchk_cycle");
    if (auto *box = body()->findChild<QLineEdit *>(QStringLiteral("fchk_date")))
        box->setText(dateText(c->value(QStringLiteral("fchk_date")).toDate()));
    if (auto *box = body()->findChild<QLineEdit *>(QStringLiteral("fnext_date")))
        box->setText(dateText(c->value(QStringLiteral("fnext_date")).toDate()));

    // The current contract and the latest patrol visit, read for the moment.
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    common::ContractTerm term;
    if (openDataTable(s, m_dataFolder, QStringLiteral("contract"), QStringLiteral("tmp_contract"), ro)
        && common::GetContractTerm(s, QStringLiteral("tmp_contract"), m_custId, term)) {
        m_contractTerm->setText(dateText(term.start) + QStringLiteral("～") + dateText(term.end));
        m_pay->setText(common::GetPayTypeDesc(term.payType));
        m_amount->setText(QLocale(QLocale::English).toString(qint64(term.amount)));
    } else {
        m_contractTerm->clear();
        m_pay->clear();
        m_amount->clear();
    }
    const bool seesAmount = frame::UserAvalible(kRightContract, true);
    m_amount->setVisible(seesAmount);
    m_amountCaption->setVisible(seesAmount);
    m_chkDate->clear();
    m_nextDate->clear();
    if (openDataTable(s, m_dataFolder, QStringLiteral("check"), QStringLiteral("tmp_check"), ro)) {
        const base::Result<db::Value> last = common::GetChkDate(s, m_custId, QStringLiteral("chk_date"));
        const base::Result<db::Value> next = common::GetChkDate(s, m_custId, QStringLiteral("next_date"));
        if (last.ok())
            m_chkDate->setText(dateText(last.value().toDate()));
        if (next.ok())
            m_nextDate->setText(dateText(next.value().toDate()));
    }
    showSales();
}

void cust_edit::showSales()
{
    // The links and employees of this data folder, opened for the moment.
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    const bool there = openDataTable(s, m_dataFolder, QStringLiteral("quo_emps"), QString(), ro)
                       && openDataTable(s, m_dataFolder, QStringLiteral("employee"), QString(), ro);
    m_sales->setText(there ? common::GetStaffNames(s, m_custId, QString::fromUtf16(kStaffSales)) : QString());
}

void cust_edit::chooseSales()
{
    if (m_readOnly || !frame::UserAvalible(kRightCustomers, true))
        return;
    const QVariantMap args = {{QStringLiteral("caption"), QStringLiteral("選取業務")},
                                              {QStringLiteral("owner_id"), m_custId},
                                              {QStringLiteral("type"), QString::fromUtf16(kStaffSales)},
                                              {QStringLiteral("date"), today()}};
    (void)screenOpener(QStringLiteral("sel_emps"), args);
    showSales();
}

void cust_edit::refresh()
{
    ui::Mirelform::refresh();
    showDerived();
    applyReadOnly();
}

void cust_edit::applyReadOnly()
{
    if (!m_readOnly)
        return;
    for (QWidget *w : body()->findChildren<QWidget *>()) {
        if (auto *box = qobject_cast<QLineEdit *>(w))
            box->setReadOnly(true);
        else if (auto *edit = qobject_cast<ui::BoundTextEdit *>(w))
            edit->setReadOnly(true);
        else if (auto *combo = qobject_cast<ui::Mirelcombobox *>(w))
            combo->setEnabled(false);
        else if (auto *date = qobject_cast<ui::Mireldatex *>(w))
            date->setEnabledAll(false);
        else if (auto *tick = qobject_cast<ui::b_checkbox *>(w))
            tick->setAttribute(Qt::WA_TransparentForMouseEvents), tick->setFocusPolicy(Qt::NoFocus);
    }
    m_company->setEnabled(false);
    m_save->setEnabled(false);
    QFont plain = m_salesCaption->font();
    plain.setUnderline(false);
    m_salesCaption->setFont(plain);
    m_salesCaption->setCursor(Qt::ArrowCursor);
}

bool cust_edit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_company && event->type() == QEvent::FocusIn) {
        fillCompanies();
    } else if (watched == m_salesCaption && event->type() == QEvent::MouseButtonRelease) {
        chooseSales();
        return true;
    }
    return ui::Mirelform::eventFilter(watched, event);
}

bool cust_edit::FileSave()
{
    db::Table *c = customerTable();
    if (m_readOnly || !c) {
        setUpdated(false);
        return true;
    }
    if (!commitRowAsking(*c, QStringLiteral("此客戶資料已被其他使用者修改, 是否仍要存檔覆蓋?")))
        return false;
    m_new = false;
    setTag(m_custId);
    return ui::Mirelform::FileSave();
}

void cust_edit::removeNewCustomerLinks()
{
    db::DataSession s;
    QString err;
    db::Table *links = openDataTable(s, m_dataFolder, QStringLiteral("quo_emps"), QString(), {}, &err);
    if (!links) {
        common::Alert(err);
        return;
    }
    for (bool more = links->goTop(); more && !links->eof(); more = links->skip())
        if (fieldText(*links, QStringLiteral("quo_id")) == m_custId && !links->deleteRecord())
            common::Alert(links->lastError());
}

void cust_edit::FileRevert()
{
    db::Table *c = customerTable();
    if (c && !m_readOnly) {
        c->revert();
        if (m_new)
            removeNewCustomerLinks();
    }
    ui::Mirelform::FileRevert();
    if (!m_new) {
        refresh();
        return;
    }
    // A new customer's row is gone with the revert: the screen closes instead of editing it.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *w = subWindow())
            w->close();
        else
            close();
    });
}

} // namespace cases
