/*
 * Builds the blocks under the header of six test-data pages: three row grids, a fixed form of
 * current readings, a form pointing at an outside document, and a page for a case with no item
 * yet. A Sheet describes a grid's table, columns and write rules, and RowsBlock runs any such
 * Sheet. A typed cell goes from the delegate through the RowsCells proxy to typeCell, which writes
 * the table and queues a requery. The blocks share the session's cursors, so T_MAIN must stand on
 * the screen's item before rows are read or changed; standOnItem sees to that. Successful row
 * changes mark the screen updated.
 */
#include "sheets/screens/lowvoltagesheets.h"

#include "cases/testsheets.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/adjust.h"
#include "editor/previewrules.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "editor/turnsrules.h"
#include "ui/boundcontrol.h"
#include "ui/boundcontrols.h"
#include "ui/mirelgrid.h"
#include "ui/mireltextbox.h"
#include "ui/tcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace sheets {

namespace {

using editor::SheetPage;
using Kind = RowsColumn::Kind;

const QString kMain = QStringLiteral("T_MAIN");

QString trimmedText(const db::Table &t, const QString &field)
{
    return t.value(field).toString().trimmed();
}

// Turns the table's refusal of the last write into a failed status, so a rule can return it and
// report shows it the same way as a rule's own message.
base::Status refusedWrite(const db::Table &t)
{
    return base::fail(ui::writeRefusal(t));
}

// T_MAIN on item eqId (the detail cursors follow it); false when the item is not there.
bool standOnItem(db::DataSession &s, const QString &eqId)
{
    db::Table *m = s.table(kMain);
    if (!m)
        return false;
    // Already there: returning now spares the scan and leaves the detail cursors where they are,
    // which matters to callers that hold a record position.
    if (!m->eof() && trimmedText(*m, QStringLiteral("eq_id")) == eqId)
        return true;
    // Searches from the top by comparing trimmed ids. When no record matches, T_MAIN has left its
    // former place, so callers must stop on false instead of reading on.
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
        if (trimmedText(*m, QStringLiteral("eq_id")) == eqId)
            return true;
    return false;
}

// Decides by the stored type of the field, not by the column's kind, whether typed text must be
// turned into a number before writing. A field the table lacks counts as text.
bool isNumericField(const db::Table &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    if (i < 0)
        return false;
    const char type = t.structure().field(i).type;
    return type == 'N' || type == 'F' || type == 'I' || type == 'B' || type == 'Y';
}

// The grid's cells: editable by the report-input rule, numbers blank for 0, the two-line
// captions and tool tips; a typed value goes through the block's rules.
class RowsCells final : public QIdentityProxyModel
{
public:
    explicit RowsCells(RowsBlock *block) : QIdentityProxyModel(block), m_block(block) {}

    // Null for an index outside the sheet's columns. The callers rely on it: such a cell is
    // read-only, takes no typed value and otherwise shows what the source model gives.
    const RowsColumn *column(int i) const
    {
        const QList<RowsColumn> &cols = m_block->sheet().columns;
        return i >= 0 && i < cols.size() ? &cols.at(i) : nullptr;
    }
    // The cast holds only while the source is the grid's own model, which the RowsBlock
    // constructor sets. An identity proxy keeps row positions, so the row needs no mapping.
    int recnoAt(int row) const { return static_cast<const ui::MirelgridModel *>(sourceModel())->recnoAt(row); }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Starts from the base flags and decides only the editable one. The lock is asked for at
        // the time of the call and per column, so a change of the report's state needs no rebuilt
        // grid. Without the flag the view opens no editor, whatever its edit triggers are.
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        const RowsColumn *c = column(index.column());
        if (!c || ui::reportLocked(m_block, c->editableInMode2))
            return f & ~Qt::ItemIsEditable;
        return f | Qt::ItemIsEditable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const RowsColumn *c = column(index.column());
        if (!c || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QIdentityProxyModel::data(index, role);
        // The edit role gets the display text too, so an editor opens on exactly what the cell
        // shows. A zero therefore opens as an empty box, and typeCell turns an empty numeric entry
        // back into 0.
        const QString shown = QIdentityProxyModel::data(index, Qt::DisplayRole).toString().trimmed();
        // "0.00" parses to 0 and shows blank, "0.5" stays. Text that is no number also parses to 0
        // and would show blank in a Number column.
        if (c->kind == Kind::Number && shown.toDouble() == 0)
            return QString();
        return shown;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        const RowsColumn *c = o == Qt::Horizontal ? column(section) : nullptr;
        if (c && role == Qt::ToolTipRole && !c->tip.isEmpty())
            return c->tip;
        return QIdentityProxyModel::headerData(section, o, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Nothing is stored in the proxy itself: typeCell writes the table and its queued requery
        // brings the new value back into the grid. False means the value was not taken.
        const RowsColumn *c = column(index.column());
        if (role != Qt::EditRole || !c)
            return false;
        return m_block->typeCell(recnoAt(index.row()), c->field, value);
    }

private:
    RowsBlock *m_block;
};

// Text cells take at most their field's Big5 bytes; grade cells one capital.
class RowsEditor final : public QStyledItemDelegate
{
public:
    explicit RowsEditor(RowsBlock *block) : QStyledItemDelegate(block), m_block(block) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QList<RowsColumn> &cols = m_block->sheet().columns;
        if (index.column() < 0 || index.column() >= cols.size())
            return QStyledItemDelegate::createEditor(parent, option, index);
        const RowsColumn &c = cols.at(index.column());
        db::Table *t = m_block->table();
        // The earth class can be picked from the list or typed freely, hence an editable combo box
        // in place of the line editor used for the other columns.
        if (c.field == QLatin1String("g_type")) {
            auto *box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(gndClasses());
            return box;
        }
        auto *line = new QLineEdit(parent);
        // Only Text and Grade cells get a validator. Number and Order cells accept any typing
        // here, and typeCell refuses what does not parse when the field is numeric.
        if (t && (c.kind == Kind::Text || c.kind == Kind::Grade)) {
            auto *v = new ui::Big5Validator(line);
            const int i = t->fieldIndex(c.field);
            v->setWidth(i >= 0 ? t->structure().field(i).width : 0);
            v->setUpperCase(c.kind == Kind::Grade);
            line->setValidator(v);
        }
        return line;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // On an editable box setCurrentText puts the text in even when the list has no such entry,
        // so a stored class outside the list is not lost when the cell is opened.
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            box->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Takes the text and not the chosen index, because a typed class has no index in the list.
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    RowsBlock *m_block;
};

QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// ---- the grid block -------------------------------------------------------------------------

RowsBlock::RowsBlock(editor::edit_data &screen, Sheet sheet, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_sheet(std::move(sheet))
{
    setObjectName(m_sheet.table + QStringLiteral("_block"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    grid = new ui::Mirelgrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->wp_file = m_sheet.layoutFile;
    grid->setRecordSource(m_sheet.table);
    // The control source is table and field joined by a dot, for example T_RX.r_r. The grid's
    // columns are added in the order of the sheet's list, which is why RowsCells and RowsEditor
    // can look up a column by its index.
    for (const RowsColumn &c : m_sheet.columns)
        grid->addColumn(c.field, c.caption, m_sheet.table + QLatin1Char('.') + c.field, c.width);
    grid->save_controlsource();
    auto *cells = new RowsCells(this);
    // The grid's own model must be taken as source before setModel replaces it. From then on
    // grid->model() is the RowsCells proxy, and the casts in currentRecno and requery depend on
    // that.
    cells->setSourceModel(grid->model());
    grid->setModel(cells);
    grid->setItemDelegate(new RowsEditor(this));
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setFixedHeight(42);   // two-line captions
    grid->setMinimumHeight(220);
    v->addWidget(grid, 1);

    auto *bar = new QHBoxLayout;
    addButton = button(QStringLiteral("新增 (&A)"), QStringLiteral("cmd_add"), this);
    bar->addWidget(addButton);
    connect(addButton, &QPushButton::clicked, this, &RowsBlock::addRow);
    // The copy, renumber and adjust buttons are created only for sheets that ask for them, so code
    // using these pointers must allow for a sheet without them.
    if (m_sheet.copies) {
        copyButton = button(QStringLiteral("複製 (&C)"), QStringLiteral("cmd_copy"), this);
        bar->addWidget(copyButton);
        connect(copyButton, &QPushButton::clicked, this, &RowsBlock::copyRow);
    }
    deleteButton = button(QString(), QStringLiteral("cmd_del"), this);
    deleteButton->setIcon(QIcon(QStringLiteral(":/menu/remove.svg")));
    deleteButton->setToolTip(QStringLiteral("刪除"));
    // Click focus keeps the delete button out of the tab order, so tabbing along the buttons does
    // not land on it.
    deleteButton->setFocusPolicy(Qt::ClickFocus);
    bar->addWidget(deleteButton);
    connect(deleteButton, &QPushButton::clicked, this, &RowsBlock::deleteRow);
    if (m_sheet.renumbers) {
        renumberButton = button(QStringLiteral("順序重編 (&O)"), QStringLiteral("cmd_renumber"), this);
        adjustButton = button(QStringLiteral("絕緣電阻微調 (&R)"), QStringLiteral("cmd_adjust"), this);
        bar->addWidget(renumberButton);
        bar->addWidget(adjustButton);
        connect(renumberButton, &QPushButton::clicked, this, &RowsBlock::renumber);
        connect(adjustButton, &QPushButton::clicked, this, &RowsBlock::adjustInsulation);
    }
    // A label that carries only a shortcut: as the grid's buddy it lets Alt+B move the focus into
    // the rows.
    auto *gridKey = new QLabel(QStringLiteral("(&B)"), this);
    gridKey->setBuddy(grid);
    bar->addWidget(gridKey);
    bar->addStretch(1);
    v->addLayout(bar);
    // Connected only now because setModel gives the view a new selection model; a connection made
    // earlier would listen to the replaced one.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
    // A reset drops the current cell without a currentChanged signal, so the delete button needs
    // this second trigger.
    connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });
    updateButtons();
}

QString RowsBlock::eqId() const
{
    return m_screen.eq_id;
}

// Looked up again on each call and possibly null, which the methods that change rows check before
// going on.
db::Table *RowsBlock::table() const
{
    return m_screen.session().table(m_sheet.table);
}

// 0 stands for no current row. The callers treat only numbers above 0 as a record, so the result
// can be passed on to requery unchecked.
int RowsBlock::currentRecno() const
{
    const QModelIndex at = grid->currentIndex();
    if (!at.isValid())
        return 0;
    return static_cast<const RowsCells *>(grid->model())->recnoAt(at.row());
}

// Reloads the grid for the screen's item and makes the row with this record number current again,
// in the column that was current before. A recno of 0 asks for no particular row.
void RowsBlock::requery(int recno)
{
    // Read before the reload, which can lose the current cell. An invalid index has column -1,
    // which becomes 0, the first column.
    const int column = std::max(0, grid->currentIndex().column());
    // With the item gone the grid is still reloaded so that it does not keep showing old rows, but
    // no row is looked for.
    if (!standOnItem(m_screen.session(), eqId())) {
        grid->requery();
        updateButtons();
        return;
    }
    grid->requery();
    if (recno > 0) {
        const auto *cells = static_cast<const RowsCells *>(grid->model());
        // Rows are matched by record number, since a row's position may have changed through an
        // insert, a delete or a new order. If the record is not found, the current cell stays as
        // the reload left it.
        for (int r = 0; r < cells->rowCount(); ++r)
            if (cells->recnoAt(r) == recno) {
                grid->setCurrentIndex(cells->index(r, column));
                break;
            }
    }
    updateButtons();
}

void RowsBlock::updateButtons()
{
    deleteButton->setEnabled(currentRecno() > 0);
}

// Moves within the current row only. Without one the row is -1 and the cell does not change, but
// the grid takes the focus in either case.
void RowsBlock::focusField(const QString &field)
{
    const int row = grid->currentIndex().row();
    for (int i = 0; i < m_sheet.columns.size(); ++i)
        if (m_sheet.columns.at(i).field == field && row >= 0)
            grid->setCurrentIndex(grid->model()->index(row, i));
    grid->setFocus();
}

// Shows a failure and hands back whether the status was good, so callers can write the check and
// the early return in one line.
bool RowsBlock::report(const base::Status &st)
{
    if (!st.ok())
        common::Alert(st.error());
    return st.ok();
}

void RowsBlock::addRow()
{
    appendRow(m_sheet.newRow);
}

void RowsBlock::copyRow()
{
    // Without a current row there is nothing to copy, so the button then adds a row with no copied
    // values instead of doing nothing.
    appendRow([](db::Table &t, bool stands) { return stands ? rowValues(t, rxCopyFields()) : Values(); });
}

// Common path of the add and copy buttons. valuesOf gets the table and whether it stands on the
// current row; an empty function means a row without preset values.
void RowsBlock::appendRow(const std::function<Values(db::Table &, bool)> &valuesOf)
{
    db::Table *t = table();
    if (!t || !standOnItem(m_screen.session(), eqId()))
        return;
    const int at = currentRecno();
    // The values are collected while the table stands on the current row, before addItemRow is
    // called. In the opposite order valuesOf could read from another record.
    const bool stands = at > 0 && t->goTo(at);
    const Values values = valuesOf ? valuesOf(*t, stands) : Values();
    // On success this holds the new row's record number, which requery needs to find it again.
    const base::Result<int> made = addItemRow(*t, eqId(), m_sheet.orderField, values);
    if (!report(made.ok() ? base::ok() : made.failure()))
        return;
    m_screen.setUpdated(true);
    // The order matters: focusField works on the current row, so requery must first make the new
    // row current.
    requery(*made);
    focusField(m_sheet.focusField);
}

void RowsBlock::deleteRow()
{
    db::Table *t = table();
    const int at = currentRecno();
    if (!t || at <= 0 || !standOnItem(m_screen.session(), eqId()))
        return;
    // The result is the record to stand on after the deletion, because the deleted row's own
    // number can no longer be used for that.
    const base::Result<int> stand = deleteItemRow(*t, eqId(), m_sheet.orderField, at);
    if (!report(stand.ok() ? base::ok() : stand.failure()))
        return;
    m_screen.setUpdated(true);
    requery(*stand);
    focusField(m_sheet.focusField);
}

void RowsBlock::renumber()
{
    db::Table *t = table();
    if (!t || !standOnItem(m_screen.session(), eqId()))
        return;
    // Remembered by record number, as the order numbers are what is about to change. With it the
    // same row is current again after the reload.
    const int at = currentRecno();
    if (!report(renumberItemRows(*t, eqId(), m_sheet.orderField)))
        return;
    m_screen.setUpdated(true);
    requery(at);
    grid->setFocus();
    common::Alert(QStringLiteral("順序欄重新編號完成!"));
}

void RowsBlock::adjustInsulation()
{
    editor::edit *e = m_screen.caseEditor();
    if (!e || !m_screen.screenOpener)
        return;
    // The step is chosen on another screen that answers with text. If that text yields no step,
    // the method ends here with no row touched and the screen not marked as changed.
    const std::optional<editor::LowVoltageStep> step =
        editor::readLowVoltageText(m_screen.screenOpener(QStringLiteral("setran_rx"), {}).value_or(QString()));
    if (!step)
        return;
    db::DataSession &s = m_screen.session();
    const int at = currentRecno();
    base::Status done = base::ok();
    {
        // The inner braces end the guard's life before the code below goes back to the item and
        // reloads, so those steps work with the selection the guard has put back.
        db::SelectGuard keepSelected(s);
        editor::ValueRules rules = e->rules();
        // A scatter set on the case editor takes precedence; otherwise the program's own is used.
        editor::FineAdjust adjust(s, rules, e->scatter ? *e->scatter : editor::programScatter());
        done = adjust.stepLowVoltage(eqId(), *step, editor::lowVoltageSkips(s));
    }
    (void)standOnItem(s, eqId());
    // Marking and reloading happen whether or not the step succeeded. A failure is reported last,
    // over a grid that already shows the rows as they now stand in the table.
    m_screen.setUpdated(true);
    requery(at);
    report(done);
}

// Takes one typed cell through conversion, the sheet's rules and the write; true means it was
// stored. It puts the table on the record itself, so it does not depend on where the cursor stood.
bool RowsBlock::typeCell(int recno, const QString &field, const QVariant &typed)
{
    db::Table *t = table();
    if (!t || recno <= 0 || !standOnItem(m_screen.session(), eqId()))
        return false;
    const QString text = typed.toString().trimmed();
    db::Value value(text);
    // An empty entry becomes 0 and "12.5" becomes 12.5, while "abc" is refused without a message.
    // The ok flag stays false for empty text, which is why both tests check for emptiness.
    if (isNumericField(*t, field)) {
        bool ok = false;
        const double n = text.isEmpty() ? 0 : text.toDouble(&ok);
        if (!text.isEmpty() && !ok)
            return false;
        value = db::Value(n);
    }
    base::Status st = base::ok();
    // The order column is handled first because a new number there moves the row among the item's
    // rows, which a plain write would not do. moveItemRow gets the record number, so no goTo
    // precedes it. Fractions are cut off: 2.7 moves to 2.
    if (field == m_sheet.orderField) {
        st = moveItemRow(*t, eqId(), m_sheet.orderField, recno, int(value.toDouble()));
    } else if (!t->goTo(recno)) {
        return false;
    } else if (m_sheet.writeCell) {
        // By now the table stands on the typed record, because the goTo in the branch above has
        // succeeded. The writeCell functions rely on this and do no positioning themselves.
        st = m_sheet.writeCell(*this, *t, field, value);
    } else {
        st = t->setValue(field, value) ? base::ok() : refusedWrite(*t);
    }
    if (!report(st))
        return false;
    m_screen.setUpdated(true);
    // Queued because the view is still inside the editor's commit when this runs, and a reload
    // would pull the model from under it. With the block as receiver the call is dropped if the
    // block is destroyed first.
    QMetaObject::invokeMethod(this, [this, recno] { requery(recno); }, Qt::QueuedConnection);
    return true;
}

// ---- the sheets ----------------------------------------------------------------------------

RowsBlock::Sheet lowVoltageSheet()
{
    RowsBlock::Sheet s;
    s.table = QStringLiteral("T_RX");
    s.orderField = QStringLiteral("ckt_no");
    s.layoutFile = QStringLiteral("rx_grid.set");
    s.focusField = QStringLiteral("ckt_no");
    s.copies = true;
    s.renumbers = true;
    // These captions name groups of neighbouring columns and serve as their tool tips, since a
    // heading such as R-E does not say by itself which group it belongs to.
    const QString breaker = QStringLiteral("保護設備啟斷容量");
    const QString toEarth = QStringLiteral("對地絕緣電阻");
    const QString between = QStringLiteral("相關絕緣電阻");
    const QString load = QStringLiteral("設備容量名稱");
    const QString current = QStringLiteral("負載電流");
    s.columns = {
        {QStringLiteral("順序"), QStringLiteral("ckt_no"), {}, Kind::Order, false, false, 40},
        {QStringLiteral("盤面名稱編號"), QStringLiteral("no"), {}, Kind::Text, true, false, 110},
        {QStringLiteral("P"), QStringLiteral("bk_p"), breaker, Kind::Number, true, false, 30},
        {QStringLiteral("AF"), QStringLiteral("bk_af"), breaker, Kind::Number, false, false, 45},
        {QStringLiteral("AT"), QStringLiteral("bk_at"), breaker, Kind::Number, true, false, 45},
        {QStringLiteral("KA"), QStringLiteral("bk_ka"), breaker, Kind::Number, false, false, 45},
        {QStringLiteral("線徑\n(mm2)"), QStringLiteral("line"), {}, Kind::Text, false, false, 60},
        {QStringLiteral("接地電阻\n(Ω)"), QStringLiteral("r"), {}, Kind::Number, true, false, 60},
        {QStringLiteral("R-E\n(MΩ)"), QStringLiteral("r_r"), toEarth, Kind::Number, true, false, 55},
        {QStringLiteral("S-E\n(MΩ)"), QStringLiteral("r_s"), toEarth, Kind::Number, true, false, 55},
        {QStringLiteral("T-E\n(MΩ)"), QStringLiteral("r_t"), toEarth, Kind::Number, true, false, 55},
        {QStringLiteral("R-S\n(MΩ)"), QStringLiteral("r_rs"), between, Kind::Number, true, false, 55},
        {QStringLiteral("R-T\n(MΩ)"), QStringLiteral("r_rt"), between, Kind::Number, true, false, 55},
        {QStringLiteral("S-T\n(MΩ)"), QStringLiteral("r_st"), between, Kind::Number, true, false, 55},
        {QStringLiteral("備註"), QStringLiteral("remark"), {}, Kind::Text, true, false, 100},
        {QStringLiteral("絕緣\n評判"), QStringLiteral("result"), {}, Kind::Grade, true, true, 40},
        {QStringLiteral("接地\n評判"), QStringLiteral("w_result"), {}, Kind::Grade, true, true, 40},
        {QStringLiteral("電動機\n(HP)"), QStringLiteral("hp"), load, Kind::Number, false, false, 55},
        {QStringLiteral("燈數"), QStringLiteral("light_no"), load, Kind::Number, false, false, 45},
        {QStringLiteral("插座數"), QStringLiteral("plug_no"), load, Kind::Number, false, false, 45},
        {QStringLiteral("R\n(A)"), QStringLiteral("r_a"), current, Kind::Number, false, false, 50},
        {QStringLiteral("S\n(A)"), QStringLiteral("s_a"), current, Kind::Number, false, false, 50},
        {QStringLiteral("T\n(A)"), QStringLiteral("t_a"), current, Kind::Number, false, false, 50},
        {QStringLiteral("保護設備\n啟斷容量"), QStringLiteral("pe_ic"), {}, Kind::Text, false, false, 90},
    };
    // A new circuit starts with both grades at G and nothing else, and ignores the current row.
    // Carrying values over is left to the copy button.
    s.newRow = [](db::Table &, bool) {
        return Values{{QStringLiteral("result"), QStringLiteral("G")}, {QStringLiteral("w_result"), QStringLiteral("G")}};
    };
    // Checks come before the write, so a refused value leaves the record alone. Remarks take their
    // own rule and return at once. Other fields are written first and then, depending on the
    // field, followed by a grading rule.
    s.writeCell = [](RowsBlock &block, db::Table &t, const QString &field, const db::Value &v) -> base::Status {
        if (field == QLatin1String("bk_p") && !rxPolesAccepted(v.toDouble()))
            return base::fail(QStringLiteral("P 只能輸入 1 ~ 3"));
        if (field == QLatin1String("remark"))
            return setRxRemark(t, v.toString());
        if (!t.setValue(field, v))
            return refusedWrite(t);
        // The grading rules get only the session and read the record T_RX stands on, so the value
        // must already be written and the cursor must not move in between. A field in neither
        // list, such as hp, is stored without any grading.
        db::DataSession &s = block.screen().session();
        if (QStringList{QStringLiteral("r_r"), QStringLiteral("r_s"), QStringLiteral("r_t")}.contains(field))
            editor::set_rx_result(s);
        else if (QStringList{QStringLiteral("r"), QStringLiteral("r_rs"), QStringLiteral("r_rt"), QStringLiteral("r_st")}.contains(field))
            editor::set_rx_w_result(s);
        return base::ok();
    };
    return s;
}

RowsBlock::Sheet oilSheet()
{
    // No writeCell is given here, so typeCell writes an entry straight to the field once it has
    // passed the number check.
    RowsBlock::Sheet s;
    s.table = QStringLiteral("T_OIL");
    s.orderField = QStringLiteral("order_no");
    s.focusField = QStringLiteral("no");
    s.columns = {
        {QStringLiteral("順序"), QStringLiteral("order_no"), {}, Kind::Order, false, false, 40},
        {QStringLiteral("編號"), QStringLiteral("no"), {}, Kind::Text, false, false, 70},
        {QStringLiteral("設備名稱"), QStringLiteral("eqs"), {}, Kind::Text, false, false, 180},
        {QStringLiteral("絕緣油耐壓\nKV"), QStringLiteral("oil_kv"), {}, Kind::Number, false, false, 75},
        {QStringLiteral("絕緣油酸價\nmgKOH/g Oil"), QStringLiteral("oil_mg"), {}, Kind::Number, false, false, 85},
        {QStringLiteral("電力因數\n%"), QStringLiteral("pf_g"), {}, Kind::Number, false, false, 65},
        {QStringLiteral("油溫\n℃"), QStringLiteral("oil_temp"), {}, Kind::Number, false, false, 55},
        {QStringLiteral("使用規範"), QStringLiteral("spec"), {}, Kind::Text, false, false, 100},
        {QStringLiteral("結果"), QStringLiteral("result"), {}, Kind::Text, false, false, 40},
        {QStringLiteral("備註"), QStringLiteral("remark"), {}, Kind::Text, false, false, 120},
    };
    // Carries the fields in oilCopyFields over from the current row, so entering similar rows
    // takes less typing. With no current row only the G result is preset.
    s.newRow = [](db::Table &t, bool stands) {
        Values v = stands ? rowValues(t, oilCopyFields()) : Values();
        v.append({QStringLiteral("result"), QStringLiteral("G")});
        return v;
    };
    return s;
}

RowsBlock::Sheet earthSheet()
{
    RowsBlock::Sheet s;
    s.table = QStringLiteral("T_GND");
    s.orderField = QStringLiteral("order_no");
    s.focusField = QStringLiteral("eqs");
    s.columns = {
        {QStringLiteral("項次"), QStringLiteral("order_no"), {}, Kind::Order, false, false, 40},
        {QStringLiteral("設備名稱"), QStringLiteral("eqs"), {}, Kind::Text, false, false, 220},
        {QStringLiteral("接地種類"), QStringLiteral("g_type"), {}, Kind::Text, false, false, 120},
        {QStringLiteral("標準值"), QStringLiteral("std_r"), {}, Kind::Number, false, false, 70},
        {QStringLiteral("實測值"), QStringLiteral("test_r"), {}, Kind::Number, false, false, 80},
        {QStringLiteral("評判"), QStringLiteral("result"), {}, Kind::Grade, false, false, 45},
    };
    s.newRow = [](db::Table &t, bool stands) { return gndNewRowValues(t, stands); };
    // The class, the standard and the measured value go through the setters in cases, not through
    // a plain setValue. A result is first checked as a grade and rejected with the grade message;
    // a valid one reaches the last branch and is written as it is.
    s.writeCell = [](RowsBlock &, db::Table &t, const QString &field, const db::Value &v) -> base::Status {
        bool written = true;
        if (field == QLatin1String("g_type"))
            written = cases::setGndType(t, v.toString());
        else if (field == QLatin1String("std_r"))
            written = cases::setGndStandard(t, v.toDouble());
        else if (field == QLatin1String("test_r"))
            written = cases::setGndMeasured(t, v.toDouble());
        else if (field == QLatin1String("result") && !ui::Mireltextbox_gdib::isGrade(v.toString()))
            return base::fail(ui::Mireltextbox_gdib::gradeMessage());
        else
            written = t.setValue(field, v);
        return written ? base::ok() : refusedWrite(t);
    };
    return s;
}

// ---- the user copy -------------------------------------------------------------------------

UserCopyChoice::UserCopyChoice(editor::edit_data &screen, const QString &prefix, QWidget *parent)
    : QWidget(parent), m_screen(screen)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    use = new QCheckBox(QStringLiteral("使用自訂表格"), this);
    use->setObjectName(QStringLiteral("use_d1rpt"));
    number = new QComboBox(this);
    number->setObjectName(QStringLiteral("d1rpt_no"));
    // Entry i has the index i - 1: with the prefix E1 the list runs from E1-1 to E1-6. The table
    // stores the number and not the index, hence the + 1 in the connection below.
    for (int i = 1; i <= 6; ++i)
        number->addItem(QStringLiteral("%1-%2").arg(prefix).arg(i));
    h->addWidget(use);
    h->addWidget(number);
    h->addStretch(1);
    // Both clicked and activated are sent for user actions only, so the values refresh sets do not
    // come back here as if they had been chosen.
    connect(use, &QCheckBox::clicked, this, [this](bool on) { setUse(on); });
    connect(number, &QComboBox::activated, this, [this](int i) { choose(i + 1); });
}

void UserCopyChoice::refresh()
{
    // Shows what T_MAIN holds at its present record without looking for the item, so the caller
    // must have T_MAIN in place. While the flag is set, setUse and choose do nothing.
    m_refreshing = true;
    db::Table *m = m_screen.session().table(kMain);
    const bool ticked = m && !m->eof() && m->value(QStringLiteral("use_d1rpt")).toDouble() != 0;
    const int n = m && !m->eof() ? int(m->value(QStringLiteral("d1rpt_no")).toDouble()) : 0;
    use->setChecked(ticked);
    // A stored 3 selects index 2. Anything outside 1 to 6, including the 0 used when there is no
    // record, leaves the box with no selection.
    number->setCurrentIndex(n >= 1 && n <= 6 ? n - 1 : -1);
    const bool locked = ui::reportLocked(this, false);
    use->setEnabled(!locked);
    // The number can be changed only while the tick is on and the report takes entries; with the
    // tick off it still shows the stored number.
    number->setEnabled(ticked && !locked);
    m_refreshing = false;
}

void UserCopyChoice::setUse(bool on)
{
    db::Table *m = m_screen.session().table(kMain);
    if (m_refreshing || !m || !standOnItem(m_screen.session(), m_screen.eq_id))
        return;
    // setUserCopy writes tick and number together, so the stored number is passed along and
    // ticking does not change it. choose does the reverse and passes the stored tick.
    const int n = int(m->value(QStringLiteral("d1rpt_no")).toDouble());
    if (!cases::setUserCopy(*m, cases::UserCopy::EarthResistance, on, n))
        common::Alert(ui::writeRefusal(*m));
    m_screen.setUpdated(true);
    // Reads the record again, so after a refused write the tick falls back to the stored state.
    refresh();
}

void UserCopyChoice::choose(int n)
{
    db::Table *m = m_screen.session().table(kMain);
    if (m_refreshing || !m || !standOnItem(m_screen.session(), m_screen.eq_id))
        return;
    if (!cases::setUserCopy(*m, cases::UserCopy::EarthResistance, m->value(QStringLiteral("use_d1rpt")).toDouble() != 0, n))
        common::Alert(ui::writeRefusal(*m));
    m_screen.setUpdated(true);
    refresh();
}

// ---- the other tests -----------------------------------------------------------------------

namespace {

// Typing stops at 50 characters; a longer text put in whole (a chosen path) is kept.
class TypedPathLimit final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Two limits apply at once: 200 in Big5 length for the field and the allowed number of
        // characters for typing. Invalid makes the line edit reject the keystroke.
        return db::big5Len(input) <= 200 && input.size() <= allowed ? Acceptable : Invalid;
    }

    int allowed = 50;   // raised while a longer path put in by the program is shown
};

} // namespace

QString otherDocumentFilter()
{
    return QStringLiteral("DOC (*.doc);;XLS (*.xls);;Text File (*.txt)");
}

base::Status otherDocumentCheck(const QString &typed)
{
    const QString path = typed.trimmed();
    const base::Status st = editor::documentOpenable(path);
    // An empty path and a missing file get the same message, with the path in it. Other failures
    // keep the text documentOpenable gave them.
    if (!st.ok() && (path.isEmpty() || editor::isMissingDocument(st)))
        return base::fail(QStringLiteral("檔案遺失! [ ") + path + QStringLiteral(" ]"));
    return st;
}

OtherTestsBlock::OtherTestsBlock(editor::edit_data &screen, QWidget *parent) : QWidget(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("other_block"));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    // Makes a combo box bound to one T_OTHER field and filled from the named word list. The cast
    // relies on makeBoundControl returning a t_combo for the Word kind.
    auto word = [this](const QString &field, const QString &list) {
        auto *box = static_cast<ui::t_combo *>(ui::makeBoundControl(ui::BoundKind::Word, QStringLiteral("T_OTHER.") + field, this, list));
        box->setObjectName(field);
        box->setEditable(true);
        box->filterword = QString(QChar(48 + 24));
        return box;
    };
    tItem = word(QStringLiteral("t_item"), QStringLiteral("other_t_item"));
    testItem = word(QStringLiteral("test_item"), QStringLiteral("test_item"));
    auto *pagesBox = static_cast<ui::Mireltextbox *>(ui::makeBoundControl(ui::BoundKind::Text, QStringLiteral("T_MAIN.pages"), this));
    pagesBox->setObjectName(QStringLiteral("pages"));
    pagesBox->onUservalid = [this] {
        // The new page count is accepted at once and the repaging waits in the event queue, so it
        // does not run while the box is still in the middle of its validation.
        QMetaObject::invokeMethod(this, [this] { pagesChanged(); }, Qt::QueuedConnection);
        return true;
    };
    pages = pagesBox;
    file = new QLineEdit(this);
    file->setObjectName(QStringLiteral("file"));
    m_limit = new TypedPathLimit(file);
    file->setValidator(m_limit);
    // textEdited comes from typing only, so setText in refresh does not write back. Edits are
    // stored as they are made, with no separate save step for this box.
    connect(file, &QLineEdit::textEdited, this, [this](const QString &text) {
        db::Table *o = m_screen.session().table(QStringLiteral("T_OTHER"));
        if (!o || o->eof())
            return;
        // The allowance follows the text down but not below 50. A stored path of 80 characters cut
        // to 70 can then grow to 70 again, not to 80; one cut to 30 can grow to 50.
        static_cast<TypedPathLimit *>(m_limit)->allowed = std::max<qsizetype>(50, text.size());
        if (!o->setValue(QStringLiteral("file"), text))
            common::Alert(ui::writeRefusal(*o));
        m_screen.setUpdated(true);
    });
    browse = button(QStringLiteral("..."), QStringLiteral("cmd_browse"), this);
    browse->setToolTip(QStringLiteral("選取檔案"));
    editFile = button(QStringLiteral("編輯 (&E)"), QStringLiteral("cmd_edit"), this);
    editFile->setToolTip(QStringLiteral("編輯檔案"));
    connect(browse, &QPushButton::clicked, this, &OtherTestsBlock::chooseDocument);
    connect(editFile, &QPushButton::clicked, this, &OtherTestsBlock::openDocument);
    auto *l1 = new QLabel(QStringLiteral("試驗項目(&M)"), this);
    l1->setBuddy(tItem);
    g->addWidget(l1, 0, 0);
    g->addWidget(tItem, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("檢測種類"), this), 0, 2);
    g->addWidget(testItem, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("頁數"), this), 1, 0);
    g->addWidget(pages, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("檔案"), this), 2, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(file, 1);
    row->addWidget(browse);
    row->addWidget(editFile);
    g->addLayout(row, 2, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("(只存入檔案位置，網路使用者請注意檔案相對位置)"), this), 3, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
}

void OtherTestsBlock::refresh()
{
    db::Table *o = m_screen.session().table(QStringLiteral("T_OTHER"));
    const QString text = o && !o->eof() ? o->value(QStringLiteral("file")).toString().trimmed() : QString();
    // Setting equal text again would move the caret to the end, so the box is left alone when
    // nothing changed.
    if (file->text() != text) {
        // The limit must be raised before setText, otherwise the validator would judge a long
        // stored path by the former allowance.
        static_cast<TypedPathLimit *>(m_limit)->allowed = std::max<qsizetype>(50, text.size());
        file->setText(text);   // a stored path longer than typing allows is shown whole
    }
    const bool locked = ui::reportLocked(this, false);
    // Read-only and not disabled, so a locked report still lets the path be selected and copied.
    file->setReadOnly(locked);
    browse->setEnabled(!locked);
    editFile->setEnabled(!locked);
}

void OtherTestsBlock::chooseDocument()
{
    common::FileChoice choice;
    choice.filter = otherDocumentFilter();
    choice.acceptLabel = QStringLiteral("選取");
    const QString chosen = common::chooseFile(choice);
    if (chosen.isEmpty())
        return;
    db::Table *o = m_screen.session().table(QStringLiteral("T_OTHER"));
    if (!o || o->eof())
        return;
    // Cut to the same Big5 length the validator allows. The 50-character typing limit does not
    // apply here, and refresh below raises the allowance to fit the chosen path.
    const QString path = db::big5Left(chosen, 200);
    if (!o->setValue(QStringLiteral("file"), path)) {
        common::Alert(ui::writeRefusal(*o));
        return;
    }
    m_screen.setUpdated(true);
    refresh();
}

void OtherTestsBlock::openDocument()
{
    const QString path = file->text().trimmed();
    // Checked before anything is started, because the outcome of the start itself is ignored below
    // and a missing file would go unnoticed.
    if (const base::Status st = otherDocumentCheck(path); !st.ok()) {
        common::Alert(st.error());
        return;
    }
    editor::edit *e = m_screen.caseEditor();
    // An opener set on the case editor takes the place of the desktop's. For the desktop a
    // relative path is first resolved against the working directory, since a file URL needs a full
    // path.
    const bool started = e && e->documentOpener ? e->documentOpener(path)
                                                : QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    (void)started;   // a document whose program does not start is not reported
}

void OtherTestsBlock::pagesChanged()
{
    editor::edit *e = m_screen.caseEditor();
    if (!e)
        return;
    // The selection is set before repage runs. Afterwards T_MAIN is put back on this screen's
    // item, because the rest of the block reads through that cursor.
    e->set_lv_item_selected();
    if (const base::Status st = e->repage(); !st.ok())
        common::Alert(st.error());
    (void)standOnItem(m_screen.session(), m_screen.eq_id);
}

// ---- the pages -----------------------------------------------------------------------------

namespace {

// The signal is sent for any page, so the handler compares the page first. The block is the
// connection's context, which ends the connection when the block is destroyed and keeps run from
// using a dead widget.
void onActivated(editor::edit_data &screen, SheetPage page, QWidget *block, std::function<void()> run)
{
    QObject::connect(&screen, &editor::edit_data::pageActivated, block, [page, run](SheetPage p) {
        if (p == page)
            run();
    });
}

QWidget *gridPage(editor::edit_data &screen, SheetPage page, QWidget *parent, RowsBlock::Sheet sheet,
                  const QString &userCopy, const std::function<void(QWidget *, QVBoxLayout *)> &extra = {})
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    // The extra controls go in first and so sit on top. They are made before the RowsBlock exists,
    // so extra can look for the grid only later, from a handler.
    if (extra)
        extra(box, v);
    UserCopyChoice *copy = nullptr;
    if (!userCopy.isEmpty()) {
        copy = new UserCopyChoice(screen, userCopy, box);
        v->addWidget(copy);
    }
    auto *rows = new RowsBlock(screen, std::move(sheet), box);
    v->addWidget(rows, 1);
    // The raw pointers are valid for as long as the handler can run, since both widgets are
    // children of box and box is the connection's context. The order counts: requery puts T_MAIN
    // on the item, and the refresh after it reads T_MAIN without looking for the item.
    onActivated(screen, page, box, [rows, copy] {
        rows->requery();
        if (copy)
            copy->refresh();
    });
    return box;
}

QWidget *lowVoltageBlock(editor::edit_data &screen, SheetPage page, int, QWidget *parent)
{
    return gridPage(screen, page, parent, lowVoltageSheet(), QStringLiteral("E1"), [&screen](QWidget *box, QVBoxLayout *v) {
        auto *h = new QHBoxLayout;
        auto *voltage = static_cast<ui::Mireltextbox *>(ui::makeBoundControl(ui::BoundKind::Text, QStringLiteral("T_MAIN.voltage"), box));
        voltage->setObjectName(QStringLiteral("voltage"));
        voltage->setFocusPolicy(Qt::ClickFocus);
        // The handler may be called when the box is already gone, so it holds a pointer that turns
        // null instead of a plain one.
        QPointer<QWidget> keep(box);
        voltage->onUservalid = [&screen, keep] {
            db::DataSession &s = screen.session();
            // The earth-voltage grades depend on the value just entered, so the rule runs again on
            // the rows of T_RX from top to end. The rule works on the current record, hence the
            // walk; the guard returns the table to the record it stood on.
            if (db::Table *rx = s.table(QStringLiteral("T_RX"))) {
                db::RecordGuard stay(*rx);
                for (bool on = rx->goTop(); on && !rx->eof(); on = rx->skip())
                    editor::set_rx_w_result(s);
            }
            // The grid is looked up here because it did not exist when this handler was made. The
            // reload is queued until the validation is over, and reads the current row only then,
            // so the user's latest position is kept.
            if (keep)
                if (auto *rows = keep->findChild<RowsBlock *>())
                    QMetaObject::invokeMethod(rows, [rows] { rows->requery(rows->currentRecno()); }, Qt::QueuedConnection);
            return true;
        };
        h->addWidget(new QLabel(QStringLiteral("對地電壓"), box));
        h->addWidget(voltage);
        h->addWidget(new QLabel(QStringLiteral("絕緣電阻欄若輸入負值時列印內容為 0"), box));
        h->addStretch(1);
        v->addLayout(h);
    });
}

// A fixed form instead of a grid: its boxes are bound to T_LC by their control sources, so it
// registers no handler for the page's activation.
QWidget *injectionBlock(editor::edit_data &screen, SheetPage, int, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("lc_block"));
    auto *g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    auto number = [box](const QString &field) {
        auto *b = static_cast<ui::Mireltextbox *>(ui::makeBoundControl(ui::BoundKind::Text, QStringLiteral("T_LC.") + field, box));
        b->setObjectName(field);
        return b;
    };
    const std::pair<const char *, const char *> top[] = {{"一次側電流", "a1"}, {"二次側電流", "a2"}, {"電驛設定值", "ina"}, {"比流器比值", "cts"}};
    int column = 0;
    // Label and box pairs stand side by side, so the column advances by 2: labels at 0, 2, 4 and
    // 6, boxes at 1, 3, 5 and 7.
    for (const auto &[label, field] : top) {
        g->addWidget(new QLabel(QString::fromUtf8(label), box), 0, column);
        auto *h = new QHBoxLayout;
        h->addWidget(number(QLatin1String(field)));
        if (QLatin1String(field) == QLatin1String("ina"))
            h->addWidget(new QLabel(QStringLiteral("InA"), box));
        g->addLayout(h, 0, column + 1);
        column += 2;
    }
    g->addWidget(new QLabel(QStringLiteral("試驗部份"), box), 1, 0);
    const char *heads[] = {"一次側入電流", "電流錶指示(1.0In)", "電驛電流指示", "斷路器跳脫", "評判"};
    for (int i = 0; i < 5; ++i)
        g->addWidget(new QLabel(QString::fromUtf8(heads[i]), box), 1, 1 + i * 1);
    // Runs in step with prefixes: the same index gives the unit and the field prefix of a column.
    // The fifth heading has no entry, as the grade box under it carries no unit.
    const char *units[] = {"A", "A", "InA", "SEC"};
    const char *prefixes[] = {"a1_in_", "mi_", "ri_", "bk_esc_"};
    const char *phases[] = {"r", "s", "t"};
    for (int p = 0; p < 3; ++p) {
        g->addWidget(new QLabel(QStringLiteral("%1 相").arg(QChar(phases[p][0]).toUpper()), box), 2 + p, 0);
        for (int c = 0; c < 4; ++c) {
            auto *h = new QHBoxLayout;
            // The field name is prefix plus phase: for p = 0 and c = 1 it is mi_r, placed in row
            // 2, column 2. Renaming a T_LC field therefore means changing these arrays.
            h->addWidget(number(QLatin1String(prefixes[c]) + QLatin1String(phases[p])));
            h->addWidget(new QLabel(QLatin1String(units[c]), box));
            g->addLayout(h, 2 + p, 1 + c);
        }
        // The grade box is made directly and not through number, since it needs the grade control.
        // Its field puts the phase first, for example r_result.
        auto *grade = new ui::Mireltextbox_gdib(box);
        grade->setControlSource(QStringLiteral("T_LC.%1_result").arg(QLatin1String(phases[p])));
        grade->setObjectName(QStringLiteral("%1_result").arg(QLatin1String(phases[p])));
        grade->setFocusPolicy(Qt::ClickFocus);
        grade->setMaximumWidth(40);
        g->addWidget(grade, 2 + p, 5);
    }
    (void)screen;
    return box;
}

QWidget *oilBlock(editor::edit_data &screen, SheetPage page, int, QWidget *parent)
{
    // This page's location list holds the locations of the case's items only, without the
    // case's test place ahead of them.
    if (auto *location = qobject_cast<ui::t_location *>(screen.headerControl(page, 0, QStringLiteral("location"))))
        location->setPlaceFirst(false);
    // The empty prefix makes gridPage leave out the choice of a user copy for this page.
    return gridPage(screen, page, parent, oilSheet(), QString());
}

QWidget *earthBlock(editor::edit_data &screen, SheetPage page, int, QWidget *parent)
{
    return gridPage(screen, page, parent, earthSheet(), QStringLiteral("G1"));
}

QWidget *otherBlock(editor::edit_data &screen, SheetPage page, int, QWidget *parent)
{
    auto *block = new OtherTestsBlock(screen, parent);
    // Queued so that refresh runs after the handlers of this activation are done; it reads T_OTHER
    // at whatever record the table stands on by then.
    onActivated(screen, page, block, [block] { QMetaObject::invokeMethod(block, [block] { block->refresh(); }, Qt::QueuedConnection); });
    return block;
}

QWidget *emptyBlock(editor::edit_data &screen, SheetPage, int, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("empty_block"));
    auto *v = new QVBoxLayout(box);
    v->addWidget(new QLabel(QStringLiteral("請點選工具列上的【新增測試項目】按鈕"), box));
    auto *add = button(QStringLiteral("&A"), QStringLiteral("cmd_new_item"), box);
    add->setIcon(QIcon(QStringLiteral(":/menu/new.svg")));
    add->setToolTip(QStringLiteral("新增測試項目"));
    // The add command runs only while the screen is the top window, so a click does nothing when
    // another window lies over it.
    QObject::connect(add, &QPushButton::clicked, box, [&screen] {
        if (screen.isTopWindow())
            screen.cmd_add();
    });
    v->addWidget(add, 0, Qt::AlignLeft);
    v->addStretch(1);
    return box;
}

} // namespace

// Ties a builder to its page. The builders share one signature so they can be registered alike,
// and those that have no use for the page or the number leave that parameter unnamed.
void registerLowVoltageSheets()
{
    editor::registerSheetBlock(SheetPage::Rx, 0, lowVoltageBlock);
    editor::registerSheetBlock(SheetPage::Lc, 0, injectionBlock);
    editor::registerSheetBlock(SheetPage::Oil, 0, oilBlock);
    editor::registerSheetBlock(SheetPage::Gr, 0, earthBlock);
    editor::registerSheetBlock(SheetPage::Other, 0, otherBlock);
    editor::registerSheetBlock(SheetPage::Empty, 0, emptyBlock);
}

} // namespace sheets
