#pragma once

#include "tariff/period.h"
#include "ui/mirelform.h"

#include <QDate>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tariff {

// The period dialog "用電期間": start year and month, a count of 1 to 12 months and the end
// computed from them. 確定 gives the period text (start year, start month, end year, end
// month joined by carriage returns) as the Tag and closes; a start month outside 1–12 or a
// start year below 1 is refused with "輸入用電期間不正確", the focus kept on the box. 取消 and
// Esc close with an empty Tag.
class cont_m_date : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit cont_m_date(const QDate &today = QDate::currentDate(), QWidget *parent = nullptr);

    QLineEdit *startYear() const { return m_y1; }
    QLineEdit *startMonth() const { return m_m1; }
    QSpinBox *months() const { return m_months; }
    QLineEdit *endYear() const { return m_y2; }
    QLineEdit *endMonth() const { return m_m2; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The period of the boxes; the refusal when they hold none.
    [[nodiscard]] base::Result<Period> period() const;
    // Computes the end boxes from the others (blank when the start is refused).
    void computeEnd();
    // 確定: the Tag and closing, or the refusal.
    void accept();

protected:
    void formKeyPress(QKeyEvent *event) override;

private:
    void finish(const QString &tag);

    QLineEdit *m_y1 = nullptr;
    QLineEdit *m_m1 = nullptr;
    QSpinBox *m_months = nullptr;
    QLineEdit *m_y2 = nullptr;
    QLineEdit *m_m2 = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace tariff
