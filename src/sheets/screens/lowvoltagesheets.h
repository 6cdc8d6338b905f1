#pragma once

#include "base/result.h"
#include "sheets/lowvoltagerows.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QValidator;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui { class Mirelgrid; }
namespace editor { class edit_data; }

// The blocks of the low-voltage, current-injection, oil, earth-resistance and other-tests pages
// of the test-data screen, and its empty page. Every change goes into the working cursors at
// once and marks the screen (so the case editor) changed.
namespace sheets {

// A column of a detail grid.
struct RowsColumn
{
    enum class Kind { Order, Number, Text, Grade };
    QString caption;       // two lines separated by "\n"
    QString field;
    QString tip;
    Kind kind = Kind::Text;
    bool editableInMode2 = false;
    bool skippedByTab = false;
    int width = 60;
};

// The grid block of one many-row detail table: the item's rows in order, cells editable by the
// report-input rule, numbers blank for 0, the add and delete buttons (and copy, renumber and the
// insulation adjustment where the sheet has them).
class RowsBlock final : public QWidget
{
    Q_OBJECT
public:
    struct Sheet
    {
        QString table;
        QString orderField;
        QList<RowsColumn> columns;
        QString layoutFile;         // the grid's column layout file; empty: none kept
        QString focusField;         // the cell focused after adding or deleting
        // The values of an added row; standsOnRow tells whether the grid stands on one (the
        // table then stands on it).
        std::function<Values(db::Table &t, bool standsOnRow)> newRow;
        bool copies = false;        // a copy button over the circuit fields
        bool renumbers = false;     // the renumbering and insulation-adjustment buttons
        // Writes a typed cell into the current row of t; empty: the value as it is.
        std::function<base::Status(RowsBlock &block, db::Table &t, const QString &field, const db::Value &v)> writeCell;
    };

    RowsBlock(editor::edit_data &screen, Sheet sheet, QWidget *parent);

    // The item's rows again; the grid stands on the row of recno when it shows it.
    void requery(int recno = 0);
    // The record number of the grid's current row, 0 when none.
    int currentRecno() const;
    db::Table *table() const;
    const Sheet &sheet() const { return m_sheet; }
    editor::edit_data &screen() const { return m_screen; }
    // Enables the delete button by the grid's current row.
    void updateButtons();

    // The commands of the buttons, each showing its failure.
    void addRow();
    void copyRow();
    void deleteRow();
    void renumber();
    void adjustInsulation();
    // Writes a typed cell of row recno (the order cell moves the row); false when refused.
    bool typeCell(int recno, const QString &field, const QVariant &typed);

    ui::Mirelgrid *grid = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *renumberButton = nullptr;
    QPushButton *adjustButton = nullptr;

private:
    // Appends a row of the item with the values valuesOf gives (none: blank) and stands on it.
    void appendRow(const std::function<Values(db::Table &, bool standsOnRow)> &valuesOf);
    QString eqId() const;
    void focusField(const QString &field);
    bool report(const base::Status &st);

    editor::edit_data &m_screen;
    Sheet m_sheet;
};

// The grid sheets (columns, new rows and cell rules) of the low-voltage, oil and earth pages.
RowsBlock::Sheet lowVoltageSheet();
RowsBlock::Sheet oilSheet();
RowsBlock::Sheet earthSheet();

// The user-copy choice of a sheet's layout: "使用自訂表格" and the list prefix + "-1" … "-6",
// bound to the item's use_d1rpt and d1rpt_no.
class UserCopyChoice final : public QWidget
{
    Q_OBJECT
public:
    UserCopyChoice(editor::edit_data &screen, const QString &prefix, QWidget *parent);
    void refresh();
    // Ticks or clears the box as a click does.
    void setUse(bool use);
    void choose(int number);

    QCheckBox *use = nullptr;
    QComboBox *number = nullptr;

private:
    editor::edit_data &m_screen;
    bool m_refreshing = false;
};

// The other-tests block: the test item and kind word lists, the page count, the linked file
// with its "..." and "編輯" buttons.
class OtherTestsBlock final : public QWidget
{
    Q_OBJECT
public:
    OtherTestsBlock(editor::edit_data &screen, QWidget *parent);
    void refresh();
    // "...": a chosen path replaces the file's text; cancelled, nothing changes.
    void chooseDocument();
    // "編輯": opens the file when it is an existing document; else the message.
    void openDocument();
    // A new page count: the editor's list line and the case's page numbers.
    void pagesChanged();

    QWidget *tItem = nullptr;
    QWidget *testItem = nullptr;
    QLineEdit *pages = nullptr;
    QLineEdit *file = nullptr;
    QPushButton *browse = nullptr;
    QPushButton *editFile = nullptr;

private:
    editor::edit_data &m_screen;
    QValidator *m_limit = nullptr;   // the typing limit of file
};

// The file kinds the "..." dialog offers.
QString otherDocumentFilter();
// What "編輯" does with the typed path: ok to open it, else the message to show.
[[nodiscard]] base::Status otherDocumentCheck(const QString &typed);

// Registers the blocks of the low-voltage, current-injection, oil, earth, other-tests and empty
// pages with the test-data screen.
void registerLowVoltageSheets();

} // namespace sheets
