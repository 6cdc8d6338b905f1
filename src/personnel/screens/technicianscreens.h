#pragma once

#include "personnel/technicians.h"
#include "ui/mirelform.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class Mireldatex;
class Mireloptiongroup;
}

namespace personnel {

// Opens a registry screen with arguments as properties and opener as its mainform; a modal
// one runs until it unloads and gives its Tag. Replaced by tests.
using ScreenOpener = std::function<std::optional<QString>(const QString &name, const QVariantMap &args, bool modal)>;

// A technician list of the register and the picker: the name, then the eight columns, keyed by
// staffs_id, several rows selectable, header clicks sorting (a second click reverses), the
// font size OleFontSize.
QTreeWidget *makeTechnicianList(QWidget *parent);
void setTechnicianItem(QTreeWidgetItem *item, const Technician &t);

// The register `staffs` ("電氣技術人員管理"), modeless: a company's technicians, added and
// edited through staffs_edit, deleted after one question; Print opens staffs_print.
class staffs final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit staffs(const QString &dataFolder, QWidget *parent = nullptr);

    std::function<QDate()> today;
    ScreenOpener screenOpener;

    // Fills the list of the chosen company by the hiding rule.
    void set_lv();
    void DeleteData() override;
    void Report() override;
    void addTechnician();
    void editTechnician();
    void queryCapacity();

    // The chosen company's p_no2 and shown name; empty when none.
    QString companyKey() const;
    QString companyShownName() const;
    // The selected rows in list order.
    QList<SelStaff> selectedRows() const;

    QComboBox *companyList() const { return m_company; }
    QCheckBox *showDismissed() const { return m_showX; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *queryButton() const { return m_query; }

private:
    void updateButtons();

    QString m_dataFolder;
    QComboBox *m_company = nullptr;
    QCheckBox *m_showX = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_query = nullptr;
};

// A modal dialog that closes with a Tag; Esc closes it with an empty one.
class TagDialog : public ui::Mirelform
{
    Q_OBJECT
public:
    using ui::Mirelform::Mirelform;

protected:
    // Sets the Tag and closes the dialog.
    void closeWith(const QString &tag);
    void formKeyPress(QKeyEvent *event) override;
};

// The editor `staffs_edit` ("電氣技術人員編輯"), modal. Properties "staffs_id" (empty: a new
// technician, id made at opening) and "p_no2". OK writes all ten fields and gives the id as
// its Tag; cancel gives an empty Tag and writes nothing.
class staffs_edit final : public TagDialog
{
    Q_OBJECT
public:
    explicit staffs_edit(const QString &dataFolder, QWidget *parent = nullptr);

    // Reads the properties and the row; runs at the first show unless called.
    void openEditor();
    void accept();
    void cancel();
    const QString &technicianId() const { return m_id; }
    // The technician the controls hold now.
    Technician entered() const;

    QLineEdit *text(const QString &field) const;
    QComboBox *classList() const { return m_class; }
    ui::Mireloptiongroup *sexGroup() const { return m_sex; }
    ui::Mireldatex *birthdayBox() const { return m_birthday; }
    ui::Mireldatex *dismissalBox() const { return m_xDate; }
    QComboBox *companyList() const { return m_company; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_dataFolder;
    QString m_id;
    bool m_opened = false;
    QComboBox *m_class = nullptr;
    ui::Mireloptiongroup *m_sex = nullptr;
    ui::Mireldatex *m_birthday = nullptr;
    ui::Mireldatex *m_xDate = nullptr;
    QComboBox *m_company = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The picker `staffs_sel` ("選取 電氣技術人員"), modal. Property "p_no2"; lists every
// technician of the company; its Tag is the chosen staffs_id, empty without a choice.
class staffs_sel final : public TagDialog
{
    Q_OBJECT
public:
    explicit staffs_sel(const QString &dataFolder, QWidget *parent = nullptr);
    void openPicker();
    void choose();
    void leave();
    QTreeWidget *list() const { return m_list; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *endButton() const { return m_end; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();

    QString m_dataFolder;
    bool m_opened = false;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_end = nullptr;
};

// The capacity query `staffs_query` ("查詢維護家數"), modal, no buttons. Property "p_no2".
// The customers are read once per opening; technicians and quotas at every computation; a
// changed quota is written at once.
class staffs_query final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit staffs_query(const QString &dataFolder, QWidget *parent = nullptr);
    void openQuery();
    // Counts and shows everything for the chosen company.
    void compute();
    // Writes value into the quota field and computes again.
    void update_qp(const QString &field, int value);
    // How many times the customers were read since opening.
    int snapshotReads() const { return m_snapshotReads; }

    QComboBox *companyList() const { return m_company; }
    QLineEdit *box(const QString &name) const;
    QSpinBox *quota(const QString &field) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_dataFolder;
    bool m_opened = false;
    int m_snapshotReads = 0;
    CustomerSnapshot m_snapshot;
    QComboBox *m_company = nullptr;
    QHash<QString, int> m_entered;   // quota values on entering their boxes
};

} // namespace personnel
