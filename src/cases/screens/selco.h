#pragma once

#include "ui/mirelform.h"

#include <QString>

class QPushButton;
class QTreeWidget;

namespace cases {

// The company picker `sel_co` ("選取公司"): the companies of tb_co with a name, keyed by their
// group licence number p_no2; a company whose key is blank or repeats one listed before it is
// left out, and the status line says how many were. Its Tag is the chosen company's name as
// stored (trailing blanks included), empty when cancelled or closed. Modal; Enter chooses
// nothing.
class sel_co final : public ui::Mirelform
{
    Q_OBJECT
public:
    // A non-empty caption replaces the title; as the registry opens it, the caption is the
    // property "caption", read at the first show.
    explicit sel_co(const QString &dataFolder, const QString &caption = QString(), QWidget *parent = nullptr);
    ~sel_co() override;

    // Lists the companies again; returns how many were skipped. A read failure is shown.
    int fillList();
    // "確定": the selected company's name as Tag, and close.
    void choose();

    QTreeWidget *lv = nullptr;
    QPushButton *Command_Ok = nullptr;
    QPushButton *Command_Cancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void renewOk();
    void setCaption(const QString &caption);

    QString m_dataFolder;
    bool m_filled = false;
};

} // namespace cases
