/*
 * Lets the user type demand, energy and power factor into a grid of monthly rows and reprices the
 * bill with each entry. openRecord must run first: it gathers the bill's inputs from the customer
 * and tariff rows, fills the working list `_list`, prices it and puts an editable proxy over the
 * grid's model. A typed value goes from the proxy's setData to a type method of the screen, which
 * changes the list and refreshes the totals. The list's current record is shared by everything
 * that reads it, so lookups by record number guard it. FileSave writes the customer settings and
 * then the list.
 */
#include "tariff/screens/contd.h"

#include "cases/datatable.h"
#include "cases/screens/prjmgr.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "common/statusline.h"
#include "db/table.h"
#include "frame/screens/screenregistry.h"
#include "tariff/records.h"
#include "tariff/sheet.h"
#include "ui/mirelgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace tariff {

namespace {

const QString kList = QStringLiteral("_list");
const QColor kFaintGrey(0xe0, 0xe0, 0xe0); // the year and month of a month's later rows
const QColor kCellGrey(0xc0, 0xc0, 0xc0);  // a power-factor cell that takes no entry

// The bill grid: Enter and Tab, in a cell or leaving its editor, go where next says; an
// invalid answer leaves the key to the table view.
class BillGrid : public ui::Mirelgrid
{
public:
    using ui::Mirelgrid::Mirelgrid;
    // Set by the screen to nextIndex. While it is empty, keys and closing editors behave as in the
    // base grid.
    std::function<QModelIndex(const QModelIndex &from, bool tab)> next;

protected:
    // Handles the key only when no editor is open. Shift+Tab isn't taken, so moving backwards
    // stays with the table view.
    void keyPressEvent(QKeyEvent *e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        const bool tab = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
        if ((enter || tab) && next && state() != EditingState) { // an open editor closes through closeEditor
            const QModelIndex to = next(currentIndex(), tab);
            if (to.isValid()) {
                setCurrentIndex(to);
                e->accept();
                return;
            }
        }
        ui::Mirelgrid::keyPressEvent(e);
    }

    // Qt's delegates close with EditNextItem after Tab and SubmitModelCache after Enter, having
    // committed the value first. Other hints, such as Escape's revert, keep the base behaviour.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if ((hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::SubmitModelCache) || !next) {
            ui::Mirelgrid::closeEditor(editor, hint);
            return;
        }
        // Taken before closing, so the route starts from the cell that was edited.
        const QModelIndex from = currentIndex();
        // NoHint stops the view from making its own move to a neighbouring cell and opening an
        // editor there; next alone decides.
        ui::Mirelgrid::closeEditor(editor, QAbstractItemDelegate::NoHint);
        const QModelIndex to = next(from, hint == QAbstractItemDelegate::EditNextItem);
        if (to.isValid())
            setCurrentIndex(to);
    }
};

// Describes one grid column: the name code looks it up by, the heading in UTF-8, and the field of
// the working list it shows.
struct ColumnDef
{
    const char *name;
    const char *caption;
    const char *field;
};

// The order here is the order in which columns are added, and Tab follows it. The names are
// repeated as text in EditableCells, nextIndex and set_grd, so a renamed column must be changed
// there too.
const ColumnDef kColumns[] = {
    {"year", "年", "year"},          {"mon", "月", "mon"},
    {"over_amt", "超約容量", "over_amt"}, {"j_type", "", "j_type"},
    {"over_price", "超約附加費", "over_price"}, {"tol_price", "合計電費", "tol_price"},
    {"amt", "需量", "amt"},          {"base_price", "基本電費", "base_price"},
    {"add_pf", "每月合計", "add_pf"}, {"pf", "功率", "pf"},
    {"ch_type", "", "ch_type"},      {"ch_amt", "流動度數", "ch_amt"},
    {"ch_price", "流動電費", "ch_price"}, {"pf_amt", "功率附加費", "pf_amt"},
    {"kw_price", "每 KW / 元", "kw_price"},
};

// The grid's cells made editable: a typed value goes to the screen, which prices the month.
class EditableCells : public QIdentityProxyModel
{
public:
    // The grid is the parent and so deletes the proxy; the screen is only referred to.
    EditableCells(cont_d *screen, ui::Mirelgrid *grid) : QIdentityProxyModel(grid), m_screen(screen), m_grid(grid) {}

    // Demand and energy take entry in each row, the power factor only in the row whose component
    // (j_type_no) is 1. All other cells lose the editable flag whatever the source model says.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        const QString name = m_grid->columnName(index.column());
        const auto *model = static_cast<const ui::MirelgridModel *>(sourceModel());
        if (name == QLatin1String("amt") || name == QLatin1String("ch_amt"))
            return f | Qt::ItemIsEditable;
        if (name == QLatin1String("pf") && componentAt(model->recnoAt(index.row())) == 1)
            return f | Qt::ItemIsEditable;
        return f & ~Qt::ItemIsEditable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Other roles, the edit role among them, pass through, so an editor opens on the stored
        // value even where the cell is shown blank.
        if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::BackgroundRole)
            return QIdentityProxyModel::data(index, role);
        const QString name = m_grid->columnName(index.column());
        const int component =
            componentAt(static_cast<const ui::MirelgridModel *>(sourceModel())->recnoAt(index.row()));
        if (role == Qt::ForegroundRole) {
            static const QStringList firstRowBlue = {QStringLiteral("year"),       QStringLiteral("mon"),
                                                     QStringLiteral("j_type"),     QStringLiteral("ch_type"),
                                                     QStringLiteral("over_price"), QStringLiteral("tol_price"),
                                                     QStringLiteral("ch_amt"),     QStringLiteral("ch_price")};
            if (component == 1 && firstRowBlue.contains(name))
                return QColor(Qt::blue);
            // Repeated year and month stay in the cell but are painted faintly, so a month reads
            // as one group under its first row.
            if (component != 1 && (name == QLatin1String("year") || name == QLatin1String("mon")))
                return kFaintGrey;
            return QIdentityProxyModel::data(index, role);
        }
        if (role == Qt::BackgroundRole) {
            if (name == QLatin1String("pf"))
                return component == 1 ? QColor(Qt::white) : kCellGrey;
            return QIdentityProxyModel::data(index, role);
        }
        // The shown text is tested as a number, so both "0" and "0.00" become blank in these
        // columns. Component 4 rows hide over_price and tol_price whatever their value.
        const QVariant shown = QIdentityProxyModel::data(index, role);
        static const QStringList blankWhenZero = {QStringLiteral("over_amt"), QStringLiteral("amt"),
                                                  QStringLiteral("base_price"), QStringLiteral("add_pf"),
                                                  QStringLiteral("pf"), QStringLiteral("pf_amt")};
        const bool blank = (blankWhenZero.contains(name) && shown.toString().trimmed().toDouble() == 0)
                           || (component == 4 && (name == QLatin1String("over_price") || name == QLatin1String("tol_price")));
        return blank ? QVariant(QString()) : shown;
    }

    // Nothing is passed to the source model: the screen changes the list itself, because one entry
    // affects more than the typed cell. Text that isn't a number is refused without a message,
    // while a pricing failure has already been alerted by the screen when false comes back.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        base::Result<Decimal> v = Decimal::parse(value.toString());
        if (!v.ok())
            return false;
        const int recno = static_cast<const ui::MirelgridModel *>(sourceModel())->recnoAt(index.row());
        const QString name = m_grid->columnName(index.column());
        base::Status s = base::ok();
        if (name == QLatin1String("amt"))
            s = m_screen->typeDemand(recno, v.value());
        else if (name == QLatin1String("ch_amt"))
            s = m_screen->typeEnergy(recno, v.value());
        else if (name == QLatin1String("pf"))
            s = m_screen->typePowerFactor(recno, v.value());
        return s.ok();
    }

private:
    // Reads j_type_no of a list record. 0 stands for no list or no record and matches none of the
    // components tested for, so such a row is treated like a later row of a month.
    int componentAt(int recno) const
    {
        db::Table *t = m_screen->list();
        if (!t || recno <= 0)
            return 0;
        // goTo moves the current record that the rest of the screen also uses, hence the guard
        // before it.
        db::RecordGuard guard(t);
        t->goTo(recno);
        return int(t->value(QStringLiteral("j_type_no")).toDouble());
    }

    cont_d *m_screen;
    ui::Mirelgrid *m_grid;
};

QString fieldText(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

} // namespace

// Only builds the widgets. The arguments arrive as properties after construction, so the tables
// can't be opened until openRecord.
cont_d::cont_d(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CONT_D"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("cont_d"));
    setWindowTitle(QStringLiteral("電價計算紀錄"));
    toolbarcontrolstring = QStringLiteral("P|D");
    setAutoCenter(false);
    setMinimumSize(600, 384);
    build();
}

void cont_d::build()
{
    auto *layout = new QVBoxLayout(body());
    m_header = new QLabel(body());
    m_header->setObjectName(QStringLiteral("Label_header"));
    layout->addWidget(m_header);
    m_gAddNote = new QLabel(body());
    m_gAddNote->setObjectName(QStringLiteral("Label_g_add"));
    m_gAddNote->hide();
    layout->addWidget(m_gAddNote);
    auto *tools = new QHBoxLayout;
    m_pfTick = new QCheckBox(QStringLiteral("考慮功率因數(&P)"), body());
    m_pfTick->setObjectName(QStringLiteral("pf_type"));
    tools->addWidget(m_pfTick);
    tools->addStretch();
    auto *rules = new QPushButton(QStringLiteral("公式(&C)"), body());
    rules->setObjectName(QStringLiteral("Command_rule"));
    tools->addWidget(rules);
    auto *search = new QPushButton(QStringLiteral("計算最佳契約容量 及 列印(&P)"), body());
    search->setObjectName(QStringLiteral("Command_report"));
    tools->addWidget(search);
    layout->addLayout(tools);
    connect(rules, &QPushButton::clicked, this, [this] { openFormulas(); });
    connect(search, &QPushButton::clicked, this, [this] { Report(); });
    auto *grid = new BillGrid(body());
    // The grid asks the screen for each move, since the route depends on the method and on which
    // columns are shown.
    grid->next = [this](const QModelIndex &from, bool tab) { return nextIndex(from, tab); };
    m_grid = grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    layout->addWidget(m_grid, 1);
    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("小計"), body()));
    // These names are the keys of totalBox; calc_total and set_grd use the same ones. NoFocus
    // below keeps the boxes out of the Tab order.
    const std::pair<const char *, const char *> boxes[] = {
        {"base", "基本電費 小計"},     {"over", "超約附加費 小計"}, {"energy", "流動電費小計"},
        {"total", "合計電費 小計"},    {"pf", "功率附加費 小計"},
        {"withPf", "含功率每月小計 = 合計電費 + 功率附加費"}};
    for (const auto &[name, tip] : boxes) {
        auto *box = new QLineEdit(body());
        box->setObjectName(QStringLiteral("Total_") + QLatin1String(name));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight);
        box->setToolTip(QString::fromUtf8(tip));
        totals->addWidget(box);
        m_totals.append({QLatin1String(name), box});
    }
    layout->addLayout(totals);
    connect(m_pfTick, &QCheckBox::toggled, this, [this] { tickChanged(); });
}

// The cast is needed because the session is reached through a non-const call. Callers test for
// null, as the list exists only once openRecord has created it.
db::Table *cont_d::list() const
{
    return const_cast<cont_d *>(this)->session().table(kList);
}

db::Table *cont_d::customerRow() const
{
    return const_cast<cont_d *>(this)->session().table(QStringLiteral("customer"));
}

// Added up from the list at each call and not read from the boxes, so the result doesn't depend on
// the rounding or hiding of what is shown.
base::Result<Totals> cont_d::presentTotals() const
{
    db::Table *work = list();
    if (!work)
        return base::fail(QStringLiteral("電費資料尚未開啟"));
    return calcTotal(*work);
}

// Methods 1 and 2 have their own sheet and any other method shares calc_rule. Each call creates a
// new window, which deletes itself on closing.
void cont_d::openFormulas()
{
    const QString sheet = m_bill.method == 1   ? QStringLiteral("calc_rule1")
                          : m_bill.method == 2 ? QStringLiteral("calc_rule2")
                                               : QStringLiteral("calc_rule");
    QWidget *w = frame::ScreenRegistry::instance().create(sheet);
    if (!w)
        return;
    // Passing the window flags keeps the sheet a separate window; setParent without them would
    // embed it in this form. setParent also hides the widget, so show must follow.
    w->setParent(this, w->windowFlags());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->raise();
    w->activateWindow();
}

QLineEdit *cont_d::totalBox(const QString &name) const
{
    for (const auto &[n, box] : m_totals)
        if (n == name)
            return box;
    return nullptr;
}

// Reads the properties, opens the tables, completes m_bill, then fills and prices the list and
// connects the grid. A failure returns at once and leaves the later steps undone.
base::Status cont_d::openRecord()
{
    if (m_opened)
        return base::ok();
    // Set before anything can fail, so that showing the form doesn't repeat an opening that a host
    // has already tried.
    m_opened = true;
    m_record.custId = property("cust_id").toString().trimmed();
    m_record.listId = property("list_id").toString().trimmed();
    m_record.method = property("calc_type").toInt();
    base::Result<Period> period = parsePeriodText(property("yms").toString());
    if (!period.ok())
        return period.failure();
    m_record.period = period.value();
    const QString calcName = property("calc_name").toString().trimmed();
    setWindowTitle(QStringLiteral("電價計算紀錄 ") + (calcName.isEmpty() ? methodName(m_record.method) : calcName));

    // Each table is opened only if the one before it was, so err still holds the message of the
    // first failure.
    QString err;
    db::Table *customer = cases::openDataTable(session(), m_dataFolder, QStringLiteral("customer"), QString(), {}, &err);
    db::Table *price = customer ? cases::openDataTable(session(), m_dataFolder, QStringLiteral("price"), QString(), {}, &err)
                                : nullptr;
    db::Table *tariffRow =
        price ? cases::openDataTable(session(), m_dataFolder, QStringLiteral("e_price"), QString(), {}, &err) : nullptr;
    if (!tariffRow)
        return base::fail(err);
    tariffRow->goTop();
    bool found = false;
    // The loop must stop on the matching record: the reads below and the write in FileSave use the
    // current customer row.
    for (bool more = customer->goTop(); more && !customer->eof(); more = customer->skip())
        if ((found = fieldText(*customer, "cust_id") == m_record.custId))
            break;
    if (!found)
        return base::fail(QStringLiteral("找不到客戶 %1").arg(m_record.custId));

    // The bill refers to the table itself, positioned on its first row by goTop above, so that
    // cursor has to stay there while the bill is in use.
    m_bill.tariff = tariffRow;
    m_bill.voltageClass = property("e_type").toInt();
    m_bill.method = m_record.method;
    m_bill.nonTimeTariff = customer->value(QStringLiteral("need_g_add")).toDouble() == 1;
    base::Result<Decimal> capacity = readNumber(*customer, QStringLiteral("c_kw"));
    if (!capacity.ok())
        return capacity.failure();
    m_bill.capacity = capacity.value();
    // A stored step of 0 or less counts as not set and becomes 3. The capacity search can change
    // it through setLastRange, and FileSave stores it.
    const int lastRange = int(customer->value(QStringLiteral("last_range")).toDouble());
    m_lastRange = lastRange > 0 ? lastRange : 3;

    const Period &p = m_record.period;
    m_header->setText(QStringLiteral("客戶編號：%1　客戶名稱：%2　電號：%3　契約容量：%4 KW　用電期間：%5年%6月 ～ %7年%8月")
                          .arg(fieldText(*customer, "cust_no"), fieldText(*customer, "customer"),
                               fieldText(*customer, "t_no"), m_bill.capacity.toString())
                          .arg(p.start.year)
                          .arg(p.start.month)
                          .arg(p.end.year)
                          .arg(p.end.month));
    // Needs the tariff and voltage class already in m_bill. If g_add can't be read, the note
    // appears without an amount and opening goes on.
    if (m_bill.carriesMonthlySurcharge()) {
        base::Result<Decimal> g = tariffValue(m_bill, QStringLiteral("g_add"));
        m_gAddNote->setText(QStringLiteral("低壓用戶：每戶每月加收 %1 元").arg(g.ok() ? g.value().toString(2) : QString()));
        m_gAddNote->show();
    }

    // The working list takes its structure from price, so its rows can be edited apart from the
    // stored ones until saveList.
    db::Table *work = session().createCursorLike(kList, *price, false, &err);
    if (!work)
        return base::fail(err);
    if (base::Status s = openWorkingList(*price, *work, m_record, [] { return common::newId(); }); !s.ok())
        return s;
    // Must be known before priceAll. Only a stored 1 turns the power factor on, which matches the
    // 1 or 0 written by FileSave.
    m_bill.powerFactor = customer->value(QStringLiteral("pf_type")).toDouble() == 1;
    if (base::Status s = priceAll(*work, m_bill); !s.ok())
        return s;

    m_grid->setRecordSource(kList);
    for (const ColumnDef &c : kColumns)
        m_grid->addColumn(QLatin1String(c.name), QString::fromUtf8(c.caption), kList + QLatin1Char('.') + QLatin1String(c.field));
    // The proxy goes over the model the grid already has, after the columns are added. From here
    // on the view's model is this proxy with a MirelgridModel beneath it, and the casts in
    // nextIndex and EditableCells rely on that.
    auto *proxy = new EditableCells(this, m_grid);
    proxy->setSourceModel(m_grid->model());
    m_grid->setModel(proxy);
    m_grid->requery();

    // setChecked would emit toggled only when the state changes. Blocking it and calling
    // tickChanged below makes the first refresh run exactly once, whether the stored tick is on or
    // off.
    const QSignalBlocker block(m_pfTick);
    m_pfTick->setChecked(m_bill.powerFactor);
    m_pfTick->setVisible(m_record.method == 3 || m_record.method == 4);
    tickChanged();
    work->goTop();
    return base::ok();
}

// After a failed opening the alert comes first and the form is still shown, without its bill rows.
void cont_d::showEvent(QShowEvent *event)
{
    if (!m_opened)
        if (const base::Status s = openRecord(); !s.ok())
            common::Alert(s.error());
    ui::Mirelform::showEvent(event);
}

// For the entry cells amt, pf and ch_amt the pricing code's nextCell chooses the target from the
// method, the row's component and whether pf is shown. The answer is a cell plus a row step,
// turned into an index here.
QModelIndex cont_d::nextIndex(const QModelIndex &from, bool tab) const
{
    const QAbstractItemModel *model = m_grid->model();
    if (!from.isValid() || !model)
        return {};
    const QString name = m_grid->columnName(from.column());
    const std::pair<const char *, Cell> cells[] = {
        {"amt", Cell::Demand}, {"pf", Cell::PowerFactor}, {"ch_amt", Cell::Energy}};
    for (const auto &[column, cell] : cells) {
        if (name != QLatin1String(column))
            continue;
        const int recno = static_cast<const ui::MirelgridModel *>(
                              static_cast<const QAbstractProxyModel *>(model)->sourceModel())
                              ->recnoAt(from.row());
        db::Table *t = list();
        int component = 0;
        if (t && recno > 0) {
            db::RecordGuard guard(t);
            t->goTo(recno);
            component = int(t->value(QStringLiteral("j_type_no")).toDouble());
        }
        const int pfColumn = m_grid->columnNamed(QStringLiteral("pf"));
        const Route r = nextCell(m_bill.method, component, cell, pfColumn >= 0 && !m_grid->isColumnHidden(pfColumn));
        const char *target = r.cell == Cell::Demand ? "amt" : r.cell == Cell::PowerFactor ? "pf" : "ch_amt";
        const int row = from.row() + r.rowStep;
        // Past the last row the answer is the same cell, not an invalid index. The key thus counts
        // as handled and the cursor stays where it is.
        if (row >= model->rowCount())
            return from;
        return model->index(row, m_grid->columnNamed(QLatin1String(target)));
    }
    if (!tab)
        return {};
    // Any other cell: Tab goes to the next shown column, past "每 KW / 元", then the next row.
    const int columns = model->columnCount();
    const int skipped = m_grid->columnNamed(QStringLiteral("kw_price"));
    // The column starts after the current one and restarts at 0 on each further row. Tab on pf_amt
    // in row 0 skips kw_price, the last column, and lands on year in row 1.
    for (int row = from.row(), column = from.column() + 1; row < model->rowCount(); ++row, column = 0)
        for (; column < columns; ++column)
            if (column != skipped && !m_grid->isColumnHidden(column))
                return model->index(row, column);
    // No further cell to go to: stay put.
    return from;
}

// Refreshes all six boxes, hidden ones included, so a box is up to date when set_grd shows it. If
// adding up fails, the boxes keep their former figures.
void cont_d::calc_total()
{
    db::Table *work = list();
    if (!work)
        return;
    base::Result<Totals> t = calcTotal(*work);
    if (!t.ok()) {
        common::Alert(t.error());
        return;
    }
    const QLocale c(QLocale::English, QLocale::UnitedStates); // grouped by commas: 999,999,999
    const std::pair<const char *, Decimal> values[] = {{"base", t.value().base},   {"over", t.value().over},
                                                       {"energy", t.value().energy}, {"total", t.value().total},
                                                       {"pf", t.value().pf},       {"withPf", t.value().withPf}};
    // A total that toInt gives no value for is shown as 0.
    for (const auto &[name, v] : values)
        if (QLineEdit *box = totalBox(QLatin1String(name)))
            box->setText(c.toString(v.toInt().value_or(0)));
}

// Takes the decision from shownColumns and only applies it. The boxes base, over and total aren't
// touched, as they are shown for each method.
void cont_d::set_grd()
{
    const ShownColumns s = shownColumns(m_bill.method, m_bill.powerFactor);
    const std::pair<const char *, bool> columns[] = {{"pf", s.powerFactor},     {"ch_type", s.band},
                                                     {"ch_amt", s.energy},      {"ch_price", s.energyPrice},
                                                     {"pf_amt", s.pfAmount},    {"add_pf", s.monthTotal}};
    for (const auto &[name, shown] : columns) {
        const int i = m_grid->columnNamed(QLatin1String(name));
        if (i >= 0)
            m_grid->setColumnHidden(i, !shown);
    }
    const std::pair<const char *, bool> totals[] = {{"energy", s.totalEnergy}, {"pf", s.totalPf}, {"withPf", s.totalWithPf}};
    for (const auto &[name, shown] : totals)
        totalBox(QLatin1String(name))->setVisible(shown);
}

// Reprices the whole list for the new tick. The tick must be in m_bill before calcAll, and the
// totals are added up after it. An error is alerted, yet the display is still refreshed to match
// what the list then holds.
void cont_d::tickChanged()
{
    m_bill.powerFactor = m_pfTick->isChecked();
    if (db::Table *work = list())
        if (const base::Status s = calcAll(*work, m_bill); !s.ok())
            common::Alert(s.error());
    calc_total();
    set_grd();
    m_grid->requery();
    // openRecord ends through this method, which is how a newly opened bill comes to count as
    // changed.
    setUpdated(true);
}

// Runs after a failed entry too, so totals and cells show the list as it now stands.
void cont_d::afterEntry(const base::Status &s)
{
    if (!s.ok())
        common::Alert(s.error());
    calc_total();
    // setData sends no dataChanged, so the whole view is repainted to show the repriced cells. A
    // requery isn't used, and the current cell stays in place for the move that follows.
    m_grid->viewport()->update();
    setUpdated(true);
}

// Needs the list created by openRecord and a record number in it. The error has already been
// alerted when the status comes back, so a caller shouldn't report it again. typeEnergy and
// typePowerFactor follow the same pattern.
base::Status cont_d::typeDemand(int recno, const Decimal &amt)
{
    const base::Status s = enterDemand(*list(), m_bill, recno, amt);
    afterEntry(s);
    return s;
}

base::Status cont_d::typeEnergy(int recno, const Decimal &chAmt)
{
    const base::Status s = enterEnergy(*list(), m_bill, recno, chAmt);
    afterEntry(s);
    return s;
}

base::Status cont_d::typePowerFactor(int recno, const Decimal &pf)
{
    const base::Status s = enterPowerFactor(*list(), m_bill, recno, pf);
    afterEntry(s);
    return s;
}

// The capacity search works on the same list and can move its current record. The record is
// therefore remembered by id and the grid position by row, and each is restored separately.
void cont_d::Report()
{
    db::Table *work = list();
    const QString id = work && !work->eof() ? work->value(QStringLiteral("id")).toString() : QString();
    const int row = m_grid->currentIndex().row();
    const QString calcName = property("calc_name").toString().trimmed();
    cases::openHubScreen(QStringLiteral("cont_print"),
                         {{QStringLiteral("calc_name"), calcName.isEmpty() ? methodName(m_record.method) : calcName}}, this,
                         true);
    if (work && !id.isEmpty()) {
        // Stops on the remembered record; if the id is gone, the list is left at its end.
        for (bool more = work->goTop(); more && !work->eof(); more = work->skip())
            if (work->value(QStringLiteral("id")).toString() == id)
                break;
    }
    m_grid->requery();
    // The selection goes back to the same row but to the first column. It comes after the requery
    // so that it is set on the refreshed rows.
    if (row >= 0)
        m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
}

// True means that nothing is left to save, so an unchanged form succeeds without writing. Each
// failure returns false before the base FileSave is reached.
bool cont_d::FileSave()
{
    if (!updated())
        return true;
    db::Table *customer = session().table(QStringLiteral("customer"));
    db::Table *price = session().table(QStringLiteral("price"));
    if (!customer || !price || !list())
        return false;
    // Writes to the customer row openRecord stopped on. This comes before the list is saved, so if
    // saveList then fails, these two fields have already been set.
    if (!customer->setValues({{QStringLiteral("pf_type"), m_bill.powerFactor ? 1 : 0},
                              {QStringLiteral("last_range"), m_lastRange}})) {
        common::Alert(QStringLiteral("無法寫入 customer：") + customer->lastError());
        return false;
    }
    if (const base::Status s = saveList(session(), *price, *list(), m_record.listId); !s.ok()) {
        common::Alert(s.error());
        return false;
    }
    // Called only once both writes have succeeded.
    ui::Mirelform::FileSave();
    common::showStatus(QStringLiteral("存檔完成"));
    QApplication::beep();
    return true;
}

// Adds nothing to the base: typed values sit in the working list, and the customer fields are set
// in FileSave.
void cont_d::FileRevert()
{
    ui::Mirelform::FileRevert();
}

} // namespace tariff
