#pragma once

#include "base/result.h"
#include "ui/mirelform.h"

#include <QString>

class QStackedWidget;

namespace tariff {

// The tariff screen "電費單價設定" over the one row of e_price in the data folder, for one
// voltage class: the class's page is the only one enabled (the pages have no tabs), its boxes
// store their values as they are left, and the monthly surcharge g_add is offered to the
// low-voltage classes only. The class digit "1"–"4" comes as the text of the property
// "e_type" (or the constructor); another text shows the page of class 2.
class cont_price : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit cont_price(const QString &dataFolder, const QString &eType = QString(), QWidget *parent = nullptr);

    int voltageClass() const { return m_class; }
    QStackedWidget *pages() const { return m_pages; }
    // The box of a tariff field (lower-case name); null when the screen has none.
    QWidget *box(const QString &field) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    base::Status open();
    void build();
    QWidget *buildPage(int voltageClass);

    QString m_dataFolder;
    int m_class = 2;
    bool m_opened = false;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_gAdd = nullptr;
};

} // namespace tariff
