#pragma once

#include "personnel/memolist.h"
#include "ui/mirelform.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>

#include <functional>

class QPushButton;
class QTableView;

namespace personnel {

// The rows of a memo list's cursor (those not marked deleted, in record order) as an editable
// grid: text columns cut to their field's Big5 width (the identity number in capitals), the
// birth date typed as a date, the insurance flag as a check box, and the "..." column that
// opens the calendar.
class MemoListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    MemoListModel(MemoList list, db::Table *cursor, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // The cursor field of column (empty for the calendar column).
    QString fieldOf(int column) const;
    int columnOf(const QString &field) const;
    // The column of the "..." button; -1 for the experience list.
    int calendarColumn() const;
    int recnoAt(int row) const { return m_recnos.value(row); }
    // Collects the rows again.
    void reload();

private:
    MemoList m_list;
    db::Table *m_cursor;
    QList<int> m_recnos;
};

// The modal dialogs `past` ("重要經歷") and `foster` ("員工眷屬"): the property "memo" holds
// the stored text; the rows are edited in the working cursor and the dialog's Tag, once it
// has closed, is the text of the rows as they stand (there is no cancel). Delete asks
// "確定要刪除嗎?". The dialog never counts as changed.
class memo_list final : public ui::Mirelform
{
    Q_OBJECT
public:
    memo_list(MemoList list, QWidget *parent = nullptr);
    ~memo_list() override;

    MemoList kind() const { return m_kind; }
    // Loads the property "memo" into the cursor; runs once, at the first show unless earlier.
    [[nodiscard]] base::Status openList();
    // " 新增(A)": a blank row at the end, the cursor in its first column.
    void addRow();
    void DeleteData() override;
    // The "..." of a row: the calendar on the row's birth date; a picked date replaces it.
    void pickBirthDate(int row);
    // The close request: the rows become the Tag; never asks.
    bool queryClose() override;

    QTableView *grid() const { return m_grid; }
    MemoListModel *model() const { return m_model; }
    QPushButton *addButton() const { return m_add; }
    db::Table *cursor() const;

    // The calendar (tests replace it): the picker's result text, empty when none was picked.
    std::function<QString(const QDate &date, QWidget *parent)> datePicker;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString tempFolder() const;

    MemoList m_kind;
    bool m_opened = false;
    bool m_closed = false;
    QTableView *m_grid = nullptr;
    MemoListModel *m_model = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace personnel
