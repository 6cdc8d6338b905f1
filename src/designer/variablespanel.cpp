#include "designer/variablespanel.h"

#include "designer/designdocument.h"
#include "designer/expressionedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace designer {

namespace {

const QStringList &calcNames()
{
    static const QStringList n{QStringLiteral("值"), QStringLiteral("計數"), QStringLiteral("加總"),
                               QStringLiteral("平均"), QStringLiteral("最小"), QStringLiteral("最大")};
    return n;
}

const QStringList &resetNames()
{
    static const QStringList n{QStringLiteral("報表"), QStringLiteral("頁"), QStringLiteral("群組")};
    return n;
}

} // namespace

VariablesPanel::VariablesPanel(DesignDocument *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("variables"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("名稱"), QStringLiteral("運算式"),
                                        QStringLiteral("計算"), QStringLiteral("重設")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("variableName"));
    m_expression = new ExpressionEdit(this);
    m_expression->setObjectName(QStringLiteral("variableExpression"));
    m_initial = new ExpressionEdit(this);
    m_initial->setObjectName(QStringLiteral("variableInitial"));
    m_calc = new QComboBox(this);
    m_calc->setObjectName(QStringLiteral("calculation"));
    m_calc->addItems(calcNames());
    m_reset = new QComboBox(this);
    m_reset->setObjectName(QStringLiteral("reset"));
    m_reset->addItems(resetNames());
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("resetGroup"));
    m_add = new QPushButton(QStringLiteral("新增"), this);
    m_apply = new QPushButton(QStringLiteral("修改"), this);
    m_remove = new QPushButton(QStringLiteral("刪除"), this);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("名稱"), m_name);
    form->addRow(QStringLiteral("運算式"), m_expression);
    form->addRow(QStringLiteral("計算"), m_calc);
    form->addRow(QStringLiteral("重設"), m_reset);
    form->addRow(QStringLiteral("群組"), m_group);
    form->addRow(QStringLiteral("初值"), m_initial);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_table, 1);
    box->addLayout(form);
    box->addLayout(buttons);
    box->addWidget(m_message);

    connect(m_add, &QPushButton::clicked, this, &VariablesPanel::addFromForm);
    connect(m_apply, &QPushButton::clicked, this, &VariablesPanel::applyForm);
    connect(m_remove, &QPushButton::clicked, this, &VariablesPanel::removeChosen);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &VariablesPanel::chosen);
    connect(m_reset, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_group->setEnabled(i == int(report::ResetAt::Group)); });
    connect(doc, &DesignDocument::layoutChanged, this, &VariablesPanel::reload);
    reload();
    m_group->setEnabled(false);
}

report::Variable VariablesPanel::formVariable() const
{
    report::Variable v;
    v.name = m_name->text();
    v.expression = m_expression->text();
    v.calculation = report::Calculation(m_calc->currentIndex());
    v.reset = report::ResetAt(m_reset->currentIndex());
    v.resetGroup = v.reset == report::ResetAt::Group ? m_group->currentText() : QString();
    v.initial = m_initial->text();
    return v;
}

void VariablesPanel::setForm(const report::Variable &v)
{
    m_name->setText(v.name);
    m_expression->setText(v.expression);
    m_calc->setCurrentIndex(int(v.calculation));
    m_reset->setCurrentIndex(int(v.reset));
    m_group->setCurrentText(v.resetGroup);
    m_initial->setText(v.initial);
}

QString VariablesPanel::message() const { return m_message->text(); }

void VariablesPanel::reload()
{
    const report::Layout &l = m_doc->layout();
    const int chosenRow = m_table->currentRow();
    const QSignalBlocker block(m_table);
    m_table->setRowCount(int(l.variables.size()));
    for (int i = 0; i < l.variables.size(); ++i) {
        const report::Variable &v = l.variables[i];
        const QStringList cells{v.name, v.expression, calcNames().value(int(v.calculation)),
                                resetNames().value(int(v.reset)) +
                                    (v.reset == report::ResetAt::Group ? QStringLiteral("：") + v.resetGroup
                                                                       : QString())};
        for (int c = 0; c < cells.size(); ++c) m_table->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    if (chosenRow >= 0 && chosenRow < m_table->rowCount()) m_table->selectRow(chosenRow);
    const QString group = m_group->currentText();
    m_group->clear();
    for (const report::Group &g : l.groups) m_group->addItem(g.name);
    m_group->setCurrentText(group);
}

void VariablesPanel::chosen()
{
    const int row = m_table->currentRow();
    if (row >= 0 && row < m_doc->layout().variables.size()) setForm(m_doc->layout().variables[row]);
}

void VariablesPanel::showProblem(bool ok, const Problem &p)
{
    m_message->setText(ok ? QString() : p.message());
    if (ok) return;
    if (p.what == QStringLiteral("運算式")) m_expression->showError(p.error.message, p.error.position);
    else if (p.what == QStringLiteral("初值")) m_initial->showError(p.error.message, p.error.position);
}

bool VariablesPanel::addFromForm()
{
    Problem p;
    const bool ok = m_doc->addVariable(formVariable(), &p);
    showProblem(ok, p);
    if (ok) m_table->selectRow(m_table->rowCount() - 1);
    return ok;
}

bool VariablesPanel::applyForm()
{
    const int row = m_table->currentRow();
    if (row < 0) return false;
    Problem p;
    const bool ok = m_doc->setVariable(row, formVariable(), &p);
    showProblem(ok || p.what.isEmpty(), p);
    return ok;
}

bool VariablesPanel::removeChosen()
{
    const int row = m_table->currentRow();
    const bool ok = m_doc->removeVariable(row);
    m_message->clear();
    return ok;
}

} // namespace designer
