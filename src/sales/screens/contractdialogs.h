#pragma once

#include "ui/mirelform.h"

#include <QDate>

class QComboBox;
class QLabel;
class QLineEdit;

namespace ui { class Mireldatex; }

namespace sales {

// The modal dialog `contract_pay_edit` ("合約書 請款項目編輯"): one billing item's date, amount
// and invoice number, preset from the properties pay_date (yyyy/MM/dd), pay_amt and inv_no.
// Its result: "yyyy/MM/dd" CR amount CR invoice number as typed; empty when cancelled.
class contract_pay_edit final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit contract_pay_edit(QWidget *parent = nullptr);
    void start(const QDate &date, qint64 amount, const QString &invNo);
    void accept();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    bool m_started = false;
    ui::Mireldatex *m_date = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_invNo = nullptr;
};

// The modal dialog `contract_pay_set` ("合約付款批次設定"): the schedule of a contract whose
// start, end (properties date_b, date_e as yyyy/MM/dd), amount and pay_type are given. The
// first billing date is preset a month after the start (the month's last day where it is
// shorter), the cadence to pay_type (yearly for none), the instalments and their amount
// proposed. Its result: first date CR cadence text CR instalments CR amount each; empty when
// cancelled. The opener stores the cadence.
class contract_pay_set final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit contract_pay_set(QWidget *parent = nullptr);
    void start(const QDate &dateB, const QDate &dateE, qint64 amount, int payType);
    // The proposal for the chosen cadence into the two boxes.
    void propose();
    // The amount each for the instalments in the box.
    void shareAmount();
    void accept();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    bool m_started = false;
    QDate m_dateB;
    QDate m_dateE;
    qint64 m_total = 0;
    QLabel *m_start = nullptr;
    QLabel *m_end = nullptr;
    QLabel *m_sum = nullptr;
    ui::Mireldatex *m_first = nullptr;
    QComboBox *m_cadence = nullptr;
    QLineEdit *m_count = nullptr;
    QLineEdit *m_each = nullptr;
};

} // namespace sales
