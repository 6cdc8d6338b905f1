#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;

namespace tariff {

// One line of a formula sheet: the term (blank on a sub-row that continues it), the sub-row
// label (blank when the term has none) and the formula text, each exactly as shown.
struct FormulaLine
{
    QString term;
    QString sub;
    QString formula;
};

// The lines of the sheet of a method: 1, 2, or any other for the time-of-use methods.
QList<FormulaLine> formulaLines(int method);

// A read-only sheet of how the bill screen computes a month (calc_rule1, calc_rule2,
// calc_rule): a window without title bar with the heading "契約容量電價計算公式", the framed
// formulas and "離開", the default and cancel button (Enter and Esc close it as well).
class calc_rule_sheet final : public QDialog
{
    Q_OBJECT
public:
    explicit calc_rule_sheet(int method, QWidget *parent = nullptr);

    QPushButton *leaveButton() const { return m_leave; }

private:
    QPushButton *m_leave = nullptr;
};

} // namespace tariff
