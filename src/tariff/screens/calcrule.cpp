/*
 * Shows the formulas behind a calculation method as a small read-only dialog; nothing is
 * calculated here. formulaLines picks the texts for the method, and the dialog's constructor lays
 * them out as a grid of term, sub-term and formula, with one button to leave.
 */
#include "tariff/screens/calcrule.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tariff {

namespace {

// The literals are narrow strings with Chinese text, so they are decoded as UTF-8.
FormulaLine line(const char *term, const char *sub, const char *formula)
{
    return {QString::fromUtf8(term), QString::fromUtf8(sub), QString::fromUtf8(formula)};
}

} // namespace

// An empty term means that the line continues the term above it. Any method other than 1 and 2
// gets the last list.
QList<FormulaLine> formulaLines(int method)
{
    if (method == 1)
        return {line("基本電費 ", "", "： 契約容量 * 每Kw/元"),
                line("超約附加費 ", "",
                     "： (超約度數在契約容量10%以下 * 2倍 * 每Kw/元) + (超約度數在契約容量10%以上 * 3倍 * 每Kw/元)"),
                line("超約容量", "", "： 經常需量 - 契約容量"),
                line("合計電費", "", "： 基本電費 + 超約附加費 ")};
    if (method == 2)
        return {line("基本電費 ", "", "： 契約容量 * 每Kw/元"),
                line("超約附加費 ", "經常",
                     "： (超約度數 < 契約容量10% * 2倍 * 每Kw/元-經常契約值) + (超約度數 > 契約容量10% * 3倍 * 每Kw/元-經常契約值)  "),
                line("", "離峰",
                     "： (超約度數 < 契約容量10% * 2倍 * 每Kw/元-離峰契約值) + (超約度數 > 契約容量10% * 3倍 * 每Kw/元-離峰契約值)  "),
                line("超約容量", "經常", "： 經常需量 - 契約容量"),
                line("", "離峰", "： 離峰需量 - 契約容量"),
                line("合計電費", "", "： 基本電費 + 經常超約附加費 + 離峰超約附加費 ")};
    // The two power factor lines work from 80: at 75 the surcharge is 5 * 3 / 1000 = 1.5 %, at 90
    // the reduction is 10 * 1.5 / 1000 = 1.5 %.
    return {line("基本電費 ", "", "： 契約容量 * 每Kw/元"),
            line("超約附加費 ", "",
                 "： (超約度數在契約容量10%以下 * 2倍 * 每Kw/元) + (超約度數在契約容量10%以上 * 3倍 * 每Kw/元)"),
            line("超約容量", "", "： 經常需量 - 契約容量"),
            line("流動電費", "", "： 流動度數 * 每度/元"),
            line("合計電費", "", "： 基本電費 + 超約附加費 + 流動電費"),
            line("功率附加費", "功率小於80 ", "＋  (基本電費 + 流動電費) * ( 80-功率 ) * 千分之3"),
            line("", "功率大於80 ", "－  (基本電費 + 流動電費) * ( 功率 - 80 ) * 千分之1.5"),
            line("每月合計 ", "不考慮功率因數", "： 合計電費"),
            line("", "考慮功率因數", "： 合計電費 + 功率附加費")};
}

// The window is frameless and shows no title bar, so the title is repeated as a heading label and
// the button offers the way out.
calc_rule_sheet::calc_rule_sheet(int method, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(method == 1 ? QStringLiteral("calc_rule1") : method == 2 ? QStringLiteral("calc_rule2") : QStringLiteral("calc_rule"));
    setWindowTitle(QStringLiteral("契約容量電價計算公式"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("契約容量電價計算公式"), this);
    heading->setObjectName(QStringLiteral("Label_heading"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Shape_formulas"));
    frame->setFrameShape(QFrame::Box);
    auto *grid = new QGridLayout(frame);
    int row = 0;
    for (const FormulaLine &l : formulaLines(method)) {
        const QString texts[] = {l.term, l.sub, l.formula};
        for (int column = 0; column < 3; ++column) {
            // An empty cell gets no label, but its grid place stays free, so the formulas remain
            // in column 2.
            if (texts[column].isEmpty())
                continue;
            auto *label = new QLabel(texts[column], frame);
            label->setObjectName(QStringLiteral("Label_%1_%2").arg(row).arg(column));
            // Some formulas contain "<" and ">", which automatic format detection could take for
            // markup.
            label->setTextFormat(Qt::PlainText);
            grid->addWidget(label, row, column);
        }
        ++row;
    }
    // Spare width goes to the formulas, so the two term columns stay narrow.
    grid->setColumnStretch(2, 1);
    layout->addWidget(frame);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_leave = new QPushButton(QStringLiteral("離開(&X)"), this);
    m_leave->setObjectName(QStringLiteral("Command_exit"));
    // As the default button it also answers the Enter key.
    m_leave->setDefault(true);
    m_leave->setAutoDefault(true);
    buttons->addWidget(m_leave);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Leaving ends the dialog as rejected, the same result as the Esc key gives.
    connect(m_leave, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tariff
