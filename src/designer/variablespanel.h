#pragma once

#include "designer/layoutedit.h"
#include "report/layout.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace designer {

class DesignDocument;
class ExpressionEdit;

// The report variables of the layout: a list, and a form below it for the name,
// expression, calculation, reset and initial value. "新增" adds the form as a new
// variable, "修改" replaces the chosen one, "刪除" removes it; each is one edit, and a
// variable the document refuses stays in the form with the reason shown.
class VariablesPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit VariablesPanel(DesignDocument *doc, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // The variable the form describes.
    report::Variable formVariable() const;
    void setForm(const report::Variable &v);
    QString message() const;

    bool addFromForm();
    bool applyForm();                  // to the chosen row
    bool removeChosen();

private:
    void reload();
    void chosen();
    void showProblem(bool ok, const Problem &p);

    DesignDocument *m_doc;
    QTableWidget *m_table;
    QLineEdit *m_name;
    ExpressionEdit *m_expression, *m_initial;
    QComboBox *m_calc, *m_reset, *m_group;
    QPushButton *m_add, *m_apply, *m_remove;
    QLabel *m_message;
};

} // namespace designer
