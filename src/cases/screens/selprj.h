#pragma once

#include "cases/casepicker.h"
#include "ui/mirelform.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui { class Mireldatex; }

namespace cases {

// The case picker `sel_prj` ("選取要抄入的客戶案件"): a modal list of the cases of every
// customer of the data folder, filtered by a date range and customer conditions. Without an
// opener it answers (as its Tag) the case file of the chosen case or of a file chosen by the
// file dialog, empty when nothing was chosen. With an opener it hands the chosen cases to the
// opener's addsendprj and stays open until "結束". It only reads the tables, in a session of
// its own for each filling of the list.
class sel_prj final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit sel_prj(const QString &dataFolder, QWidget *parent = nullptr);
    ~sel_prj() override;

    // Sets the mode and its defaults (dates from pickerToday()) and fills the list. A null
    // opener is the single-choice mode; a non-empty caption replaces the title. Runs at the
    // first show with the opener found in mainform and the "caption" property unless called
    // earlier.
    void setOpener(PickerOpener *opener, const QString &caption = QString());

    // Fills the list again from the present range and conditions. A read failure is shown.
    void fillList();
    // The choose button: the path as Tag and close, or the opener's addsendprj.
    void choose();
    // The file button: the file dialog; a chosen path as Tag and close.
    void chooseFile();
    // The customer filter button: opens cust_adv_find with the present conditions.
    void advancedFilter();

    const QString &conditions() const { return m_conditions; }

    // Opens a named screen modally with args; the hub's registry unless replaced by tests.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;

    QComboBox *d_type = nullptr;
    ui::Mireldatex *date1 = nullptr;
    ui::Mireldatex *date2 = nullptr;
    QPushButton *Command_AdvFind = nullptr;
    QTreeWidget *lv = nullptr;
    QPushButton *BtnSel = nullptr;
    QPushButton *Btn_Cancel = nullptr;
    QPushButton *BtnSelFile = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renewChoose();

    QString m_dataFolder;
    PickerOpener *m_opener = nullptr;
    QString m_conditions;
    bool m_set = false;
};

} // namespace cases
