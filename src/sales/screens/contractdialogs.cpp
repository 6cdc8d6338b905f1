/*
 * Builds two small modal dialogs for billing a contract and hands their answers back as text.
 * Input arrives through start(), either called directly or run at the first show from dynamic
 * properties set by the opener. The entries stay in the boxes until accept() joins them into the
 * Tag, with a carriage return between the parts, and closes the form; cancel() leaves an empty
 * Tag. Neither dialog writes to a table, so storing the answer is left to the opener.
 */
#include "sales/screens/contractdialogs.h"

#include "common/rocdate.h"
#include "sales/contracts.h"
#include "sales/quotations.h"
#include "ui/mireldatex.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace sales {

namespace {

// Text in another form, or a property that was not set, gives an invalid QDate.
QDate dateOf(const QVariant &v)
{
    return QDate::fromString(v.toString(), QStringLiteral("yyyy/MM/dd"));
}

// The length limit leaves room for separators: 9 digits allow 9 + 9 / 3 = 12 characters of digits
// and commas, after an optional minus sign. It limits the characters typed, not the value.
QLineEdit *numberBox(QWidget *parent, const char *name, int digits)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9,]{0,%1}").arg(digits + digits / 3)), box));
    return box;
}

// Commas are removed first because toLongLong() would reject them: "1,250" gives 1250. An empty
// box or a lone minus sign gives 0.
qint64 numberOf(const QLineEdit *box)
{
    QString t = box->text();
    t.remove(QLatin1Char(','));
    return t.trimmed().toLongLong();
}

// Zero is written out here, so the boxes show "0" whatever amountText() makes of it.
QString grouped(qint64 v)
{
    return v == 0 ? QStringLiteral("0") : amountText(v);
}

// The "確定" and "取消" row; ok is the default.
void addButtons(ui::Mirelform *form, QGridLayout *grid, int row, int span)
{
    // Both buttons are children of the body under fixed names, which is how the constructors find
    // them again to connect them.
    auto *ok = new QPushButton(QStringLiteral("確定(&O)"), form->body());
    ok->setObjectName(QStringLiteral("Command_ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&X)"), form->body());
    cancel->setObjectName(QStringLiteral("Command_cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, span);
}

void dialogSettings(ui::Mirelform *form, const char *name, const QString &title)
{
    form->setObjectName(QLatin1String(name));
    form->setWindowTitle(title);
    form->toolbarcontrolstring = QStringLiteral("|PVD");
    form->setMinMaxButtons(false);
    form->setSizable(false);
}

// Esc cancels, Enter accepts; true when the key was one of them.
template <class Dialog>
bool dialogKey(Dialog *d, QKeyEvent *event)
{
    // A template parameter gives access to the accept() and cancel() of the concrete dialog. On
    // false the caller passes the key on to the base form.
    if (event->key() == Qt::Key_Escape) {
        d->cancel();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        d->accept();
        return true;
    }
    return false;
}

} // namespace

contract_pay_edit::contract_pay_edit(QWidget *parent) : ui::Mirelform(QStringLiteral("CONTRACT_PAY_EDIT"), parent)
{
    dialogSettings(this, "contract_pay_edit", QStringLiteral("合約書 請款項目編輯"));
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("請款日期"), body()), 0, 0);
    m_date = new ui::Mireldatex(body());
    m_date->setObjectName(QStringLiteral("pay_date"));
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("請款金額"), body()), 1, 0);
    m_amount = numberBox(body(), "pay_amt", 9);
    grid->addWidget(m_amount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("發票號碼"), body()), 2, 0);
    m_invNo = new QLineEdit(body());
    m_invNo->setObjectName(QStringLiteral("inv_no"));
    m_invNo->setMaxLength(10);
    grid->addWidget(m_invNo, 2, 1);
    addButtons(this, grid, 3, 2);
    connect(body()->findChild<QPushButton *>(QStringLiteral("Command_ok")), &QPushButton::clicked, this,
            [this] { accept(); });
    connect(body()->findChild<QPushButton *>(QStringLiteral("Command_cancel")), &QPushButton::clicked, this,
            [this] { cancel(); });
    // A typed amount is regrouped when editing ends; an empty box becomes "0".
    connect(m_amount, &QLineEdit::editingFinished, this, [this] { m_amount->setText(grouped(numberOf(m_amount))); });
}

void contract_pay_edit::showEvent(QShowEvent *event)
{
    // A start() called before the first show wins: m_started keeps the properties from replacing
    // its values, and a later show leaves the user's entries alone.
    if (!m_started)
        start(dateOf(property("pay_date")), property("pay_amt").toLongLong(), property("inv_no").toString());
    ui::Mirelform::showEvent(event);
}

void contract_pay_edit::start(const QDate &date, qint64 amount, const QString &invNo)
{
    m_started = true;
    m_date->setValue(date);
    m_amount->setText(grouped(amount));
    m_invNo->setText(invNo);
}

void contract_pay_edit::accept()
{
    // The Tag is set before close(), so the answer is in place once the form is gone. The amount
    // goes out as plain digits: "12,000" is sent as 12000.
    setTag(ymd(m_date->boxDate()) + QLatin1Char('\r') + QString::number(numberOf(m_amount)) + QLatin1Char('\r')
           + m_invNo->text());
    close();
}

void contract_pay_edit::cancel()
{
    setTag(QString());
    close();
}

void contract_pay_edit::formKeyPress(QKeyEvent *event)
{
    if (!dialogKey(this, event))
        ui::Mirelform::formKeyPress(event);
}

contract_pay_set::contract_pay_set(QWidget *parent) : ui::Mirelform(QStringLiteral("CONTRACT_PAY_SET"), parent)
{
    dialogSettings(this, "contract_pay_set", QStringLiteral("合約付款批次設定"));
    auto *grid = new QGridLayout(body());
    // Adds a caption and a framed label beside it, for values that are shown but cannot be changed
    // here.
    auto shown = [&](const QString &caption, const char *name, int row) {
        grid->addWidget(new QLabel(caption, body()), row, 0);
        auto *l = new QLabel(body());
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(l, row, 1);
        return l;
    };
    m_start = shown(QStringLiteral("合約起始日期"), "date_b", 0);
    m_end = shown(QStringLiteral("合約終止日期"), "date_e", 1);
    m_sum = shown(QStringLiteral("合約金額"), "amount", 2);
    grid->addWidget(new QLabel(QStringLiteral("起始請款日期"), body()), 3, 0);
    m_first = new ui::Mireldatex(body());
    m_first->setObjectName(QStringLiteral("pay_date"));
    grid->addWidget(m_first, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("請款方式"), body()), 4, 0);
    m_cadence = new QComboBox(body());
    m_cadence->setObjectName(QStringLiteral("pay_type"));
    m_cadence->addItems(payTypeTexts());
    grid->addWidget(m_cadence, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("請款期數"), body()), 5, 0);
    m_count = new QLineEdit(body());
    m_count->setObjectName(QStringLiteral("pay_count"));
    m_count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_count));
    grid->addWidget(m_count, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("每期請款金額"), body()), 6, 0);
    m_each = numberBox(body(), "pay_amt", 9);
    grid->addWidget(m_each, 6, 1);
    addButtons(this, grid, 7, 2);
    connect(body()->findChild<QPushButton *>(QStringLiteral("Command_ok")), &QPushButton::clicked, this,
            [this] { accept(); });
    connect(body()->findChild<QPushButton *>(QStringLiteral("Command_cancel")), &QPushButton::clicked, this,
            [this] { cancel(); });
    // activated comes only from a choice by the user, so setting the index in start() does not run
    // propose().
    connect(m_cadence, &QComboBox::activated, this, [this] { propose(); });
    // A new count recomputes the amount each and replaces one typed by hand.
    connect(m_count, &QLineEdit::editingFinished, this, [this] { shareAmount(); });
    connect(m_each, &QLineEdit::editingFinished, this, [this] { m_each->setText(grouped(numberOf(m_each))); });
}

void contract_pay_set::showEvent(QShowEvent *event)
{
    if (!m_started)
        start(dateOf(property("date_b")), dateOf(property("date_e")), property("amount").toLongLong(),
              property("pay_type").toInt());
    ui::Mirelform::showEvent(event);
}

void contract_pay_set::start(const QDate &dateB, const QDate &dateE, qint64 amount, int payType)
{
    m_started = true;
    m_dateB = dateB;
    m_dateE = dateE;
    m_total = amount;
    m_start->setText(ymd(dateB));
    m_end->setText(ymd(dateE));
    m_sum->setText(grouped(amount));
    m_first->setValue(common::AddMonth(dateB, 1));
    // Cadences 1 to 7 map to positions 0 to 6: a payType of 3 selects position 2, while 0 or 9
    // selects position 6.
    m_cadence->setCurrentIndex(payType >= 1 && payType <= 7 ? payType - 1 : 6);
    // Must come last, since it reads the dates, the total and the cadence set above.
    propose();
}

void contract_pay_set::propose()
{
    // The cadence is counted from 1 here, so the list position is raised by one.
    const InstalmentProposal p = proposeInstalments(m_dateB, m_dateE, m_total, m_cadence->currentIndex() + 1);
    m_count->setText(QString::number(p.count));
    m_each->setText(grouped(p.each));
}

void contract_pay_set::shareAmount()
{
    // Starts from the whole contract amount, not from the previous share, so repeated changes of
    // the count do not add up rounding. An empty count box passes 0.
    m_each->setText(grouped(roundedShare(m_total, m_count->text().toLongLong())));
}

void contract_pay_set::accept()
{
    // The cadence goes out as its text, not its number, and an empty count as 0. The three
    // separators are written whatever the parts hold.
    setTag(ymd(m_first->boxDate()) + QLatin1Char('\r') + m_cadence->currentText() + QLatin1Char('\r')
           + QString::number(m_count->text().toInt()) + QLatin1Char('\r') + QString::number(numberOf(m_each)));
    close();
}

void contract_pay_set::cancel()
{
    setTag(QString());
    close();
}

void contract_pay_set::formKeyPress(QKeyEvent *event)
{
    if (!dialogKey(this, event))
        ui::Mirelform::formKeyPress(event);
}

} // namespace sales
