#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace designer {

// A line for an expression with its error under it. The text is checked with the
// expression language while it is typed and its error, with the position, shows at once;
// Enter or leaving the line puts the cursor on that position, and offers the text through
// accepted() only when it compiles.
class ExpressionEdit final : public QWidget
{
    Q_OBJECT
public:
    explicit ExpressionEdit(QWidget *parent = nullptr);

    QString text() const;
    // Shows a stored text; clears the error.
    void setText(const QString &text);
    // The error of the current text ("" when it compiles).
    QString errorText() const;
    // Shows an error that the document gave when it refused the text.
    void showError(const QString &message, int position);
    QLineEdit *lineEdit() const { return m_edit; }
    QLabel *errorLabel() const { return m_error; }

signals:
    void accepted(const QString &text);

private:
    bool check(bool moveCursor);
    void commit();

    QLineEdit *m_edit;
    QLabel *m_error;
    QString m_shown;                   // the text last set or accepted
};

} // namespace designer
