#include "designer/expressionedit.h"

#include "designer/layoutedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace designer {

ExpressionEdit::ExpressionEdit(QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->hide();
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);
    box->addWidget(m_edit);
    box->addWidget(m_error);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { check(false); });
    connect(m_edit, &QLineEdit::editingFinished, this, &ExpressionEdit::commit);
}

QString ExpressionEdit::text() const { return m_edit->text(); }

void ExpressionEdit::setText(const QString &text)
{
    m_shown = text;
    if (m_edit->text() != text) m_edit->setText(text);
    m_error->clear();
    m_error->hide();
}

QString ExpressionEdit::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void ExpressionEdit::showError(const QString &message, int position)
{
    m_error->setText(message);
    m_error->show();
    if (position >= 0) m_edit->setCursorPosition(position);
}

bool ExpressionEdit::check(bool moveCursor)
{
    expr::Error e;
    if (checkExpression(m_edit->text(), &e)) {
        m_error->clear();
        m_error->hide();
        return true;
    }
    showError(e.message, moveCursor ? e.position : -1);
    return false;
}

void ExpressionEdit::commit()
{
    if (!check(true) || m_edit->text() == m_shown) return;
    m_shown = m_edit->text();
    emit accepted(m_shown);
}

} // namespace designer
