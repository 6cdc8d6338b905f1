/*
 * Two forms that serve quotation data: quotation_filter collects a period, a salesperson, a number
 * and a description and leaves them as its tag, while quotation_prj_set edits the site contact
 * fields of one quotation and shows its staff. Each fills itself once, either by a direct start()
 * or on its first show from dynamic properties, with m_started keeping the two ways from both
 * running. The filter writes no table and gives its result only on closing. The project form has
 * no confirm step: a box is stored when its editing ends, and staff are chosen in another screen,
 * after which the names are read again.
 */
#include "sales/screens/quotationdialogs.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "cases/screens/prjmgr.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/table.h"
#include "sales/quotations.h"
#include "ui/mireldatex.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace sales {

namespace {

// The position of a letter is the shared index of the captions, m_labels and m_names: "S" is at 1,
// so it belongs to the second caption, 業務人員. Reordering the letters means reordering the captions
// in the constructor as well.
const QString kTypes = QStringLiteral("WSM");

} // namespace

// Only builds the controls; no table is opened until start(), so the staff choice is still empty
// here.
quotation_filter::quotation_filter(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("QUOTATION_FILTER"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("quotation_filter"));
    setWindowTitle(QStringLiteral("報價單 過濾條件設定"));
    toolbarcontrolstring = QStringLiteral("|PVD");
    setMinMaxButtons(false);
    setSizable(false);
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("報價期間: 自"), body()), 0, 0);
    m_from = new ui::Mireldatex(body());
    m_from->setObjectName(QStringLiteral("b_date"));
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), body()), 0, 2);
    m_to = new ui::Mireldatex(body());
    m_to->setObjectName(QStringLiteral("e_date"));
    grid->addWidget(m_to, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("報價人員:"), body()), 1, 0);
    m_sales = new QComboBox(body());
    m_sales->setObjectName(QStringLiteral("sales"));
    grid->addWidget(m_sales, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("工程編號:"), body()), 2, 0);
    m_no = new QLineEdit(body());
    m_no->setObjectName(QStringLiteral("quo_no"));
    // The limit also applies to text set by code, so a longer number given to start() is cut to 14
    // characters.
    m_no->setMaxLength(14);
    grid->addWidget(m_no, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("工程名稱:"), body()), 3, 0);
    m_desc = new QLineEdit(body());
    m_desc->setObjectName(QStringLiteral("quo_desc"));
    grid->addWidget(m_desc, 3, 1, 1, 3);
    auto *ok = new QPushButton(QStringLiteral("確定(&O)"), body());
    ok->setObjectName(QStringLiteral("Command_ok"));
    ok->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消(&X)"), body());
    cancelButton->setObjectName(QStringLiteral("Command_cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 4, 0, 1, 4);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

// Filling comes before the base handling and only when start() has not run, so a second show keeps
// what was typed. The dates are expected as text such as "2024/03/05"; a missing property or
// "2024-03-05" gives an invalid QDate.
void quotation_filter::showEvent(QShowEvent *event)
{
    if (!m_started)
        start(QDate::fromString(property("b_date").toString(), QStringLiteral("yyyy/MM/dd")),
              QDate::fromString(property("e_date").toString(), QStringLiteral("yyyy/MM/dd")),
              property("sales").toString(), property("quo_no").toString(), property("quo_desc").toString());
    ui::Mirelform::showEvent(event);
}

void quotation_filter::start(const QDate &bDate, const QDate &eDate, const QString &sales, const QString &quoNo,
                             const QString &quoDesc)
{
    m_started = true;
    db::DataSession &s = session();
    db::OpenOptions ro;
    ro.readOnly = true;
    // The tables are opened before quotationStaff() is given the session, and read-only because
    // this form stores nothing in them.
    for (const char *name : {"quotation", "quo_emps", "employee"})
        (void)cases::openDataTable(s, m_dataFolder, QLatin1String(name), QString(), ro);
    m_from->setValue(bDate);
    m_to->setValue(eDate);
    m_sales->clear();
    // The empty id stands for no restriction on staff; accept() passes the chosen entry's data on,
    // so this entry yields an empty string.
    m_sales->addItem(QStringLiteral("(全部)"), QString());
    for (const auto &[id, name] : quotationStaff(s))
        m_sales->addItem(name, id);
    // findData() gives -1 for an id that is not in the list, and qMax turns that into 0, the
    // "(全部)" entry. An id found at index 2 stays 2.
    m_sales->setCurrentIndex(qMax(0, sales.isEmpty() ? 0 : m_sales->findData(sales)));
    m_no->setText(quoNo);
    m_desc->setText(quoDesc);
}

// Packs the boxes into one string with filterResult(). The tag is set before close() so that the
// result is in place when the form goes away.
void quotation_filter::accept()
{
    setTag(filterResult(m_from->boxDate(), m_to->boxDate(), m_sales->currentData().toString(), m_no->text(),
                        m_desc->text()));
    close();
}

// Leaves an empty tag, the sign that no conditions were confirmed.
void quotation_filter::cancel()
{
    setTag(QString());
    close();
}

void quotation_filter::formKeyPress(QKeyEvent *event)
{
    // Escape takes the same path as the cancel button, and the return keeps the base form from
    // handling the key again.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

quotation_prj_set::quotation_prj_set(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("QUOTATION_PRJ_SET"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("quotation_prj_set"));
    setWindowTitle(QStringLiteral("工程資料設定"));
    toolbarcontrolstring = QStringLiteral("E");
    setAutoCenter(true);
    setMinMaxButtons(false);
    setSizable(false);
    setWritesThrough(true);
    // A default that can be replaced after construction; chooseStaff() goes through it and does
    // nothing but refresh the names if it is empty.
    screenOpener = [this](const QString &name, const QVariantMap &args) {
        return cases::openHubScreen(name, args, this, true);
    };
    auto *grid = new QGridLayout(body());
    auto box = [&](const QString &caption, const char *name, int row) {
        grid->addWidget(new QLabel(caption, body()), row, 0);
        auto *e = new QLineEdit(body());
        e->setObjectName(QLatin1String(name));
        grid->addWidget(e, row, 1);
        return e;
    };
    m_contact = box(QStringLiteral("工程接洽人:"), "contact", 0);
    m_tel = box(QStringLiteral("工地電話:"), "tel", 1);
    m_addr = box(QStringLiteral("工程地點:"), "prj_addr", 2);
    m_addr->setMinimumWidth(360);
    const QString captions[] = {QStringLiteral("服務人員:"), QStringLiteral("業務人員:"), QStringLiteral("專案負責人:")};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(captions[i], body());
        l->setObjectName(QStringLiteral("label_") + kTypes.at(i));
        // QLabel has no clicked signal, so the form watches the caption labels itself and
        // eventFilter() turns a mouse release into a choice.
        l->installEventFilter(this);
        auto *names = new QLabel(body());
        names->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(l, 3 + i, 0);
        grid->addWidget(names, 3 + i, 1);
        m_labels << l;
        m_names << names;
    }
    // editingFinished also comes when a box merely loses the focus, so storeField() checks for a
    // real change before storing.
    connect(m_contact, &QLineEdit::editingFinished, this, [this] { storeField(m_contact, QStringLiteral("contact")); });
    connect(m_tel, &QLineEdit::editingFinished, this, [this] { storeField(m_tel, QStringLiteral("tel")); });
    connect(m_addr, &QLineEdit::editingFinished, this, [this] { storeField(m_addr, QStringLiteral("prj_addr")); });
}

void quotation_prj_set::showEvent(QShowEvent *event)
{
    if (!m_started)
        start(property("quo_id").toString(), property("quo_date").toDate(), property("bom_dir").toString());
    ui::Mirelform::showEvent(event);
}

void quotation_prj_set::start(const QString &quoId, const QDate &quoDate, const QString &bomDir)
{
    m_started = true;
    m_quoId = quoId;
    m_quoDate = quoDate;
    m_bomDir = bomDir;
    db::DataSession &s = session();
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    // Opened without the read-only option because storeField() writes to it, unlike the two staff
    // tables below. After a failure the form still shows, with its boxes empty and disabled.
    if (!cases::openDataTable(s, m_dataFolder, QStringLiteral("quotation"), QString(), {}, &err))
        common::Alert(QStringLiteral("無法開啟報價單資料表: ") + err);
    for (const char *name : {"quo_emps", "employee"})
        (void)cases::openDataTable(s, m_dataFolder, QLatin1String(name), QString(), ro);
    const bool known = !quoId.isEmpty();
    db::Table *t = s.table(QStringLiteral("quotation"));
    // Record number 0 means not found, and it also covers a missing table or an empty id. The test
    // of recno in the next line therefore also keeps t from being used when it is null.
    const int recno = t && known ? cases::findStoredRecord(*t, QStringLiteral("quo_id"), db::Value(quoId)) : 0;
    const bool found = recno > 0 && t->goTo(recno);
    m_contact->setText(found ? cases::fieldText(*t, QStringLiteral("contact")) : QString());
    m_tel->setText(found ? cases::fieldText(*t, QStringLiteral("tel")) : QString());
    m_addr->setText(found ? cases::fieldText(*t, QStringLiteral("prj_addr")) : QString());
    // Boxes without a record cannot be edited, and the cleared flag makes only later typing count
    // as a change.
    for (QLineEdit *e : {m_contact, m_tel, m_addr}) {
        e->setEnabled(found);
        e->setModified(false);
    }
    for (QLabel *l : std::as_const(m_labels))
        l->setCursor(found ? Qt::PointingHandCursor : Qt::ArrowCursor);
    showStaff();
}

void quotation_prj_set::storeField(QLineEdit *box, const QString &field)
{
    if (!box->isModified() || m_quoId.isEmpty())
        return;
    // Cleared before storing, because the message below can take the focus and end the editing a
    // second time; the same text would then be stored twice.
    box->setModified(false);
    // The address has its own function, which also takes the estimate folder; the other two fields
    // are written as a single field and value pair.
    const base::Status stored = field == QLatin1String("prj_addr")
        ? setSiteAddress(session(), m_quoId, box->text(), m_bomDir)
        : setQuotationValues(session(), m_quoId, {{field, db::Value(box->text())}});
    if (!stored.ok())
        common::Alert(stored.error());
}

// Expects one letter of kTypes: "M" gives index 2, an unknown letter gives -1 and so nullptr.
// Callers must check the result.
QLabel *quotation_prj_set::staffLabel(const QString &type) const
{
    const qsizetype i = kTypes.indexOf(type);
    return i < 0 ? nullptr : m_labels.value(i);
}

QLabel *quotation_prj_set::staffNames(const QString &type) const
{
    const qsizetype i = kTypes.indexOf(type);
    return i < 0 ? nullptr : m_names.value(i);
}

// Reads the names of all three types anew from the session; without a quotation id the labels are
// emptied.
void quotation_prj_set::showStaff()
{
    for (int i = 0; i < 3; ++i)
        m_names[i]->setText(m_quoId.isEmpty() ? QString() : common::GetStaffNames(session(), m_quoId, kTypes.at(i)));
}

// Opens the staff screen for this quotation and type, with a title made from the caption label,
// such as "選取 服務人員:". Its result is ignored, and the names are read again whatever was done there.
void quotation_prj_set::chooseStaff(const QString &type)
{
    QLabel *label = staffLabel(type);
    if (!label || m_quoId.isEmpty())
        return;
    if (screenOpener)
        (void)screenOpener(QStringLiteral("sel_emps"), {{QStringLiteral("caption"), QStringLiteral("選取 ") + label->text()},
                                                        {QStringLiteral("owner_id"), m_quoId},
                                                        {QStringLiteral("type"), type},
                                                        {QStringLiteral("date"), m_quoDate}});
    showStaff();
}

// The index of the released label gives the type letter. Returning true ends the handling of that
// release; all other events go on to the base form.
bool quotation_prj_set::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < m_labels.size(); ++i)
            if (watched == m_labels.at(i)) {
                chooseStaff(kTypes.at(i));
                return true;
            }
    return ui::Mirelform::eventFilter(watched, event);
}

} // namespace sales
