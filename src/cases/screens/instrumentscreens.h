#pragma once

#include "cases/instruments.h"
#include "ui/mirelform.h"

#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace frame { class ScreenRegistry; }

namespace cases {

// Registers equipment, eq_edit, prj_eq_sel and the two file managers tdata_mgr and qdata_mgr,
// each over the program's data folder.
void registerInstrumentScreens(frame::ScreenRegistry &registry);

// The modeless screen `equipment` ("檢測儀器"): the instruments of one report kind, with add and
// edit through eq_edit, renaming in place and DeleteData. Every change goes to the table at once.
class equipment final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit equipment(const QString &dataFolder, QWidget *parent = nullptr);

    // The name dialog of add (empty name) and edit: the text it returns, empty when cancelled.
    // By default the registered modal screen eq_edit.
    std::function<QString(const QString &name)> nameEditor;

    // Refills the list with the instruments of the chosen kind, ascending by name.
    void fillList();
    void addInstrumentRow();
    void editInstrumentRow();
    void DeleteData() override;

    QComboBox *kindList() const { return m_kind; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    // The id of a list row.
    static QString idOf(const QTreeWidgetItem *item);

private:
    db::Table *table();
    void nameEdited(QTreeWidgetItem *item);
    void updateEdit();
    void sortByHeader();

    QString m_dataFolder;
    QComboBox *m_kind = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    bool m_filling = false;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

// The modal dialog `eq_edit`, without a title bar: one instrument name (property "name").
// Its Tag is the typed text after "確定", empty after "取消" or Esc.
class eq_edit final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit eq_edit(QWidget *parent = nullptr);
    QLineEdit *nameBox() const { return m_name; }
    void confirm();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    QLineEdit *m_name = nullptr;
    bool m_opened = false;
};

// The modal dialog `prj_eq_sel` ("專案檢測儀器選用"): the instruments of one case. Properties
// "equips" (the case's choice) and "dbzfile" (its case file) are read at the first show, or
// given to openChoice. Its Tag: the choice text, "" for every instrument, "CANCEL".
class prj_eq_sel final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit prj_eq_sel(const QString &dataFolder, QWidget *parent = nullptr);

    // Opens the instrument table, the working choice and the kinds the case file offers.
    void openChoice(const QString &equips, const QString &dbzFile);
    const InstrumentChoice &choice() const { return m_choice; }

    void fillList();
    void selectAll();
    void selectNone();
    // "確定": the working choice; a choice that became empty asks the use-all question first.
    void confirm();
    // "使用所有儀器": asks, then returns the empty text.
    void useAll();
    void cancel();

    QComboBox *kindList() const { return m_kind; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *button(const QString &name) const;

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void ticked(QTreeWidgetItem *item);
    void finish(const QString &tag);

    QString m_dataFolder;
    QString m_given;
    InstrumentChoice m_choice;
    QComboBox *m_kind = nullptr;
    QTreeWidget *m_list = nullptr;
    bool m_opened = false;
    bool m_filling = false;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

} // namespace cases
