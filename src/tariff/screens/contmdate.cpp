/*
 * Asks for a start month and a number of months and hands the resulting period back as text in the
 * form's Tag. Each edit of the inputs runs computeEnd, and accept checks through the same
 * period(), so the end on display and the period returned cannot disagree. Confirming, cancelling
 * and Esc all go through finish, which sets the Tag before the window closes; an empty Tag means
 * that no period was chosen.
 */
#include "tariff/screens/contmdate.h"

#include "common/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace tariff {

cont_m_date::cont_m_date(const QDate &today, QWidget *parent) : ui::Mirelform(QStringLiteral("CONT_M_DATE"), parent)
{
    setObjectName(QStringLiteral("cont_m_date"));
    setWindowTitle(QStringLiteral("用電期間"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setSizable(false);
    setMinMaxButtons(false);
    setKeyPreview(true);
    // Years are entered in the ROC calendar, Gregorian minus 1911: 2024 gives 113. The boxes start
    // as January to December of that year.
    const int rocYear = today.year() - 1911;

    auto *outer = new QVBoxLayout(body());
    auto *group = new QGroupBox(QStringLiteral("用電期間"), body());
    outer->addWidget(group);
    auto *row = new QHBoxLayout(group);
    const auto numberBox = [&](const QString &name, int value, bool readOnly) {
        auto *b = new QLineEdit(QString::number(value), group);
        b->setObjectName(name);
        // The validator only keeps the input numeric. Whether year and month make sense is decided
        // by period(), so 13 can be typed as a month and is refused later.
        b->setValidator(new QIntValidator(-9999, 9999, b));
        b->setMaximumWidth(60);
        b->setAlignment(Qt::AlignRight);
        // The end boxes are results: they cannot be edited and are skipped by the Tab key.
        if (readOnly) {
            b->setReadOnly(true);
            b->setFocusPolicy(Qt::NoFocus);
        }
        return b;
    };
    row->addWidget(new QLabel(QStringLiteral("自"), group));
    m_y1 = numberBox(QStringLiteral("y1"), rocYear, false);
    row->addWidget(m_y1);
    row->addWidget(new QLabel(QStringLiteral("年"), group));
    m_m1 = numberBox(QStringLiteral("m1"), 1, false);
    row->addWidget(m_m1);
    row->addWidget(new QLabel(QStringLiteral("月"), group));
    m_months = new QSpinBox(group);
    m_months->setObjectName(QStringLiteral("Spinner_months"));
    m_months->setRange(1, 12);
    m_months->setValue(12);
    row->addWidget(m_months);
    row->addWidget(new QLabel(QStringLiteral("個月 (以 1 年度 12 個月為限)"), group));
    row->addWidget(new QLabel(QStringLiteral("～"), group));
    m_y2 = numberBox(QStringLiteral("y2"), rocYear, true);
    row->addWidget(m_y2);
    row->addWidget(new QLabel(QStringLiteral("年"), group));
    m_m2 = numberBox(QStringLiteral("m2"), 12, true);
    row->addWidget(m_m2);
    row->addWidget(new QLabel(QStringLiteral("月"), group));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("確定(&O)"), body());
    m_ok->setObjectName(QStringLiteral("Command_ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), body());
    m_cancel->setObjectName(QStringLiteral("Command_cancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    // Only the three inputs are connected. computeEnd writes to the end boxes, so it does not
    // trigger itself.
    connect(m_y1, &QLineEdit::textChanged, this, [this] { computeEnd(); });
    connect(m_m1, &QLineEdit::textChanged, this, [this] { computeEnd(); });
    connect(m_months, &QSpinBox::valueChanged, this, [this] { computeEnd(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(QString()); });
    computeEnd();
}

// toInt turns an empty box or a lone minus sign into 0, so a half-typed entry reaches periodEnd as
// 0 and its refusal is passed on. The month count needs no such care, as the spin box holds it
// within 1 to 12.
base::Result<Period> cont_m_date::period() const
{
    base::Result<YearMonth> end = periodEnd(m_y1->text().toInt(), m_m1->text().toInt(), m_months->value());
    if (!end.ok())
        return end.failure();
    return Period{{m_y1->text().toInt(), m_m1->text().toInt()}, end.value()};
}

// Runs on each keystroke, so a refused start only blanks the end boxes; the message waits for
// accept.
void cont_m_date::computeEnd()
{
    base::Result<Period> p = period();
    m_y2->setText(p.ok() ? QString::number(p.value().end.year) : QString());
    m_m2->setText(p.ok() ? QString::number(p.value().end.month) : QString());
}

void cont_m_date::accept()
{
    base::Result<Period> p = period();
    if (!p.ok()) {
        common::Alert(p.error());
        // The year is tested first: with year 0 and month 13 the focus goes to the year. If the
        // year is at least 1, the month is taken as the wrong one. Selecting the text lets the
        // next key replace it.
        QLineEdit *wrong = m_y1->text().toInt() < 1 ? m_y1 : m_m1;
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    finish(periodText(p.value()));
}

void cont_m_date::finish(const QString &tag)
{
    setTag(tag);
    // The close is put off until the current click or key handler has returned. With this as
    // context, the timer is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Inside an MDI area the surrounding subwindow has to be closed; closing only the form
        // would leave its frame behind.
        if (QWidget *w = subWindow())
            w->close();
        else
            close();
    });
}

// Esc counts as cancel and is accepted here, so the base class does not see it; other keys are
// passed on.
void cont_m_date::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(QString());
        event->accept();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace tariff
