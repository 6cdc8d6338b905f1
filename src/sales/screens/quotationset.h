#pragma once

#include "ui/mirelform.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sales {

// The modal dialog `quotation_set` ("報價單欄位設定"): the widths of the estimate item
// template's text fields, the widths and decimals of its number fields and whether a changed
// layout applies to new quotations only (se_apply_t 1) or to all (2). "確定" rewrites the
// template when anything changed and stores the choice; "取消" and Esc change nothing.
class quotation_set final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit quotation_set(const QString &dataFolder, QWidget *parent = nullptr);

    void accept();
    void cancel();
    // Brings box i's width (and its decimals) into range, showing the status text.
    void checkWidth(int i);
    void checkDecimals(int i);

    QLineEdit *widthBox(int i) const { return m_widths.value(i); }
    QLineEdit *decimalsBox(int i) const { return m_decimals.value(i); }   // null for text fields
    QRadioButton *option(int applyType) const { return applyType == 2 ? m_all : m_newOnly; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *note() const { return m_note; }
    QString templatePath() const;

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void setUp();

    QString m_dataFolder;
    bool m_ready = false;
    QList<QLineEdit *> m_widths;
    QList<QLineEdit *> m_decimals;
    QRadioButton *m_newOnly = nullptr;
    QRadioButton *m_all = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace sales
