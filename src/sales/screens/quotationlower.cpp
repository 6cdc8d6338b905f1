// The quotation screen's dispatch and invoice lists with their roll-ups, and its estimate.
#include "sales/screens/quotation.h"

#include "cases/records.h"
#include "common/images.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/rights.h"
#include "sales/dispatch.h"
#include "ui/mireldatex.h"
#include "ui/mirelgrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sales {

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kRightEdit = 6;
constexpr int kRightDispatch = 16;

// Names the cursor that holds the current quotation's dispatch rows. The grid's record source, its
// column fields and the lookups below all go through this one name.
const QString kRows = QStringLiteral("c_finish");

// The grid's columns: the field each shows (empty for the calendar buttons).
const char *const kDispatchFields[] = {"date_tw", "", "date", "", "progress", "item"};
constexpr int kDispatchColumns = 6;

// Gives an empty name for a calendar button and for a column out of range. Callers use the empty
// name as the test for "not a data column".
QString fieldOfColumn(int column)
{
    return column >= 0 && column < kDispatchColumns ? QLatin1String(kDispatchFields[column]) : QString();
}

// A typed date: yyyy/MM/dd, yyyy-MM-dd, yyyyMMdd or the ROC year (yyy/MM/dd); empty text is
// the empty date. nullopt when it names no date.
std::optional<QDate> typedDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    for (const char *f : {"yyyy/M/d", "yyyy-M-d", "yyyyMMdd"})
        if (const QDate d = QDate::fromString(t, QLatin1String(f)); d.isValid())
            return d;
    // Reached when no four-digit-year form matched. The year has two or three digits and counts
    // from 1911: "113/5/7" becomes 113 + 1911 = 2024, so 2024/05/07. A match that names no real
    // day, such as "113/13/1", falls through to nullopt.
    const QRegularExpressionMatch roc =
        QRegularExpression(QStringLiteral("^(\\d{2,3})[/.-](\\d{1,2})[/.-](\\d{1,2})$")).match(t);
    if (roc.hasMatch())
        if (const QDate d(roc.captured(1).toInt() + 1911, roc.captured(2).toInt(), roc.captured(3).toInt()); d.isValid())
            return d;
    return std::nullopt;
}

// The grid's cells: dates as yyyy/MM/dd, the buttons' "...", editable for those who may.
class DispatchCells final : public QIdentityProxyModel
{
public:
    // The editable callback is asked on every flags() call, so a change of quotation or of rights
    // takes effect without rebuilding the model.
    DispatchCells(quotation *screen, std::function<bool()> editable, QObject *parent)
        : QIdentityProxyModel(parent), m_screen(screen), m_editable(std::move(editable))
    {
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        if (!fieldOfColumn(index.column()).isEmpty() && m_editable())
            return f | Qt::ItemIsEditable;
        // The flag is removed explicitly, because the source model's own flags may already contain
        // it.
        return f & ~Qt::ItemIsEditable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
            return QIdentityProxyModel::data(index, role);
        const QString field = fieldOfColumn(index.column());
        if (role == Qt::TextAlignmentRole)
            return field == QLatin1String("progress") ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : field.isEmpty()                  ? QVariant(int(Qt::AlignCenter))
                                                      : QVariant();
        if (field.isEmpty())
            return QStringLiteral("...");
        // The value comes from the cursor's record, not from the source model's text. The identity
        // proxy keeps row numbers unchanged, so the row can be passed straight to recnoAt() of the
        // source model.
        db::Table *t = m_screen->session().table(kRows);
        const int recno = static_cast<const ui::MirelgridModel *>(sourceModel())->recnoAt(index.row());
        if (!t || recno <= 0)
            return {};
        // Taken before goTo() moves the table's current record, because views ask for cell data at
        // moments no caller controls, such as during a repaint.
        db::RecordGuard keep(t);
        if (!t->goTo(recno))
            return {};
        const db::Value v = t->value(field);
        // Display and edit roles share this text. An editor therefore opens with a date that
        // typedDate() can read back, and pickDispatchDate() relies on the same round trip.
        if (field == QLatin1String("date_tw") || field == QLatin1String("date"))
            return ymd(v.toDate());
        if (field == QLatin1String("progress"))
            return QString::number(v.toDouble());
        return cases::fieldText(*t, field);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Turns the typed text into a value of the field's type before anything is stored. Text
        // that can't be converted is reported and refused with false, leaving the row as it was.
        if (role != Qt::EditRole)
            return false;
        const QString field = fieldOfColumn(index.column());
        if (field.isEmpty())
            return false;
        const QString text = value.toString();
        db::Value v;
        if (field == QLatin1String("item")) {
            v = db::Value(text);
        } else if (field == QLatin1String("progress")) {
            bool ok = false;
            // Empty text counts as 0 and never sets ok, which is why the check below tests for
            // emptiness again. " 45.5 " gives 45.5, while "abc" is refused.
            const double n = text.trimmed().isEmpty() ? 0.0 : text.trimmed().toDouble(&ok);
            if (!ok && !text.trimmed().isEmpty()) {
                common::Alert(QStringLiteral("請輸入數字: ") + text);
                return false;
            }
            v = db::Value(n);
        } else {
            // Cleared text gives an engaged optional holding a null date, so emptying the cell
            // stores an empty date; nullopt alone means the text was not understood.
            const std::optional<QDate> d = typedDate(text);
            if (!d) {
                common::Alert(QStringLiteral("日期格式錯誤: ") + text);
                return false;
            }
            v = db::Value(*d);
        }
        m_screen->setDispatchCell(index.row(), field, v);
        emit dataChanged(index, index);
        return true;
    }

private:
    quotation *m_screen;
    std::function<bool()> m_editable;
};

// Makes a box that shows a calculated value. Without a focus policy it is skipped by the Tab key
// and can't be clicked into.
QLineEdit *readOnlyBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// Reads an amount back from its display form: "1,234,500" gives 1234500. Empty text, or text that
// is not a whole number, gives 0, as toLongLong() does on failure.
qint64 shownAmount(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(','));
    return digits.trimmed().toLongLong();
}

} // namespace

// Creates the widgets that the fill and show methods below write to without a null check, so it
// has to run before any of them.
void quotation::buildLowerPart(QVBoxLayout *layout)
{
    auto *lower = new QHBoxLayout;

    auto *left = new QVBoxLayout;
    m_addDispatch = new QPushButton(QStringLiteral("新增 派工項目(&A)"), body());
    m_addDispatch->setObjectName(QStringLiteral("Command_add_finish"));
    auto *leftBar = new QHBoxLayout;
    leftBar->addWidget(m_addDispatch);
    leftBar->addStretch(1);
    left->addLayout(leftBar);
    m_dispatch = new ui::Mirelgrid(body());
    m_dispatch->setObjectName(QStringLiteral("lv_finish"));
    m_dispatch->setRecordSource(kRows);
    // Must stay parallel to kDispatchFields: entry i here gives the caption and width for the
    // field at index i there, and kDispatchColumns is the length of both. Each button column
    // stands directly right of the date it belongs to, which pickDispatchDate() depends on.
    const struct { const char *name; const char16_t *caption; int width; } columns[] = {
        {"date_tw", u"派工日期", 100}, {"btn_tw", u"", 24}, {"date", u"完成日期", 100},
        {"btn_date", u"", 24},        {"progress", u"完成比例 %", 80}, {"item", u"完成項目", 200}};
    for (int i = 0; i < kDispatchColumns; ++i) {
        const QString field = fieldOfColumn(i);
        // A data column is bound to a qualified field such as "c_finish.date_tw"; a button column
        // gets no source, and DispatchCells supplies its text.
        m_dispatch->addColumn(QLatin1String(columns[i].name), QString::fromUtf16(columns[i].caption),
                              field.isEmpty() ? QString() : kRows + QLatin1Char('.') + field, columns[i].width);
    }
    // Wraps the model the grid already has, so setSourceModel() must come before the grid is given
    // the proxy. From then on m_dispatch->model() is the proxy, and code that needs record numbers
    // has to go through its source model.
    auto *cells = new DispatchCells(this, [this] { return dispatchEditable(); }, m_dispatch);
    cells->setSourceModel(m_dispatch->model());
    m_dispatch->setModel(cells);
    m_dispatch->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dispatch->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dispatch->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_dispatch->setMaximumHeight(150);
    // Done after setModel(), since giving a view another model can reset the sections of its
    // header.
    for (int i = 0; i < kDispatchColumns; ++i)
        m_dispatch->setColumnWidth(i, columns[i].width);
    left->addWidget(m_dispatch, 1);
    auto *finishBoxes = new QHBoxLayout;
    finishBoxes->addWidget(new QLabel(QStringLiteral("完成比例:"), body()));
    m_finishRate = readOnlyBox(body(), "r_finish");
    finishBoxes->addWidget(m_finishRate);
    finishBoxes->addWidget(new QLabel(QStringLiteral("完工日期:"), body()));
    m_finishDate = readOnlyBox(body(), "date_end");
    finishBoxes->addWidget(m_finishDate);
    left->addLayout(finishBoxes);

    auto *right = new QVBoxLayout;
    m_invoices = new QTreeWidget(body());
    m_invoices->setObjectName(QStringLiteral("lv_invoice"));
    m_invoices->setRootIsDecorated(false);
    m_invoices->setHeaderLabels({QStringLiteral("發票日期"), QStringLiteral("發票比例 %"), QStringLiteral("發票金額"),
                                 QStringLiteral("發票號碼")});
    // The button's height is added because the dispatch grid, limited to 150, has a button above
    // it and this list has none; the two sides can then end at about the same height.
    m_invoices->setMaximumHeight(150 + m_addDispatch->sizeHint().height());
    right->addWidget(m_invoices, 1);
    auto *invoiceBoxes = new QHBoxLayout;
    m_invoiceRateLabel = new QLabel(QStringLiteral("發票比例:"), body());
    m_invoiceRateLabel->setObjectName(QStringLiteral("label_r_invoice"));
    m_invoiceRateLabel->setCursor(Qt::PointingHandCursor);
    m_invoiceRateLabel->setToolTip(QStringLiteral("更新發票比例及發票金額"));
    // A QLabel has no clicked signal, so mouse events on it are caught through this screen's event
    // filter.
    m_invoiceRateLabel->installEventFilter(this);
    invoiceBoxes->addWidget(m_invoiceRateLabel);
    m_invoiceRate = readOnlyBox(body(), "r_invoice");
    invoiceBoxes->addWidget(m_invoiceRate);
    invoiceBoxes->addWidget(new QLabel(QStringLiteral("發票金額:"), body()));
    m_invoiceAmount = readOnlyBox(body(), "amt_inv");
    invoiceBoxes->addWidget(m_invoiceAmount);
    right->addLayout(invoiceBoxes);

    lower->addLayout(left, 1);
    lower->addLayout(right, 1);
    layout->addLayout(lower);

    connect(m_addDispatch, &QPushButton::clicked, this, [this] { addDispatch(); });
    // Qt emits pressed before clicked, so the current row is already recorded when a click on a
    // button column opens the date picker. The id kept here is the one deleteDispatch() removes.
    connect(m_dispatch, &QAbstractItemView::pressed, this, [this](const QModelIndex &index) {
        m_currentList = CurrentList::Dispatch;
        m_currentDispatch = dispatchIdAt(index.row());
    });
    connect(m_dispatch, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (fieldOfColumn(index.column()).isEmpty())
            pickDispatchDate(index.row(), index.column());
    });
}

// Either right is enough to change a cell. Adding a row asks for kRightDispatch and deleting one
// for kRightEdit, so a user may be able to edit rows without being able to do both.
bool quotation::dispatchEditable() const
{
    return !m_current.isEmpty()
           && (frame::UserAvalible(kRightEdit, true) || frame::UserAvalible(kRightDispatch, true));
}

// Translates a grid row into the dwf_id of its cursor record. The static_cast holds because
// buildLowerPart() puts the proxy directly over the grid's own model. A row without a record, or a
// cursor that isn't open, gives an empty id.
QString quotation::dispatchIdAt(int row) const
{
    db::Table *t = const_cast<quotation *>(this)->session().table(kRows);
    const auto *model = qobject_cast<const QAbstractProxyModel *>(m_dispatch->model());
    const auto *rows = model ? static_cast<const ui::MirelgridModel *>(model->sourceModel()) : nullptr;
    const int recno = rows ? rows->recnoAt(row) : 0;
    if (!t || recno <= 0)
        return QString();
    db::RecordGuard keep(t);
    return t->goTo(recno) ? cases::fieldText(*t, QStringLiteral("dwf_id")) : QString();
}

// Rebuilds the cursor from the stored rows of the current quotation, then makes the grid read it
// again. With no current quotation the cursor stays empty and so does the grid. Pass an id to have
// that row selected afterwards, as addDispatch() does with its new row.
void quotation::fillDispatch(const QString &selectId)
{
    db::DataSession &s = session();
    {
        // Limited to this inner block, so the guard has ended before the grid requeries.
        db::SelectGuard keep(s);
        db::Table *finish = s.table(QStringLiteral("dw_finish"));
        QString err;
        // The cursor copies the structure of dw_finish. When that table isn't open there is
        // nothing to copy and no message; a message appears when the table is open but the cursor
        // can't be made.
        db::Table *rows = finish ? s.createCursorLike(kRows, *finish, false, &err) : nullptr;
        if (finish && !rows)
            common::Alert(QStringLiteral("無法建立派工資料: ") + err);
        if (rows && !m_current.isEmpty()) {
            const auto listed = dispatchRows(s, m_current);
            if (!listed.ok())
                common::Alert(listed.error());
            else
                for (const DispatchRow &r : listed.value())
                    if (!rows->appendValues({{QStringLiteral("dwf_id"), db::Value(r.dwfId)},
                                             {QStringLiteral("quo_id"), db::Value(m_current)},
                                             {QStringLiteral("date_tw"), db::Value(r.dateTw)},
                                             {QStringLiteral("date"), db::Value(r.date)},
                                             {QStringLiteral("progress"), db::Value(r.progress)},
                                             {QStringLiteral("item"), db::Value(r.item)}})) {
                        common::Alert(QStringLiteral("無法建立派工資料: ") + rows->lastError());
                        break;
                    }
        }
    }
    m_dispatch->requery();
    // The old id may belong to another quotation or to a deleted row, so it is forgotten before a
    // new selection is looked for.
    m_currentDispatch.clear();
    if (selectId.isEmpty())
        return;
    for (int row = 0; row < m_dispatch->model()->rowCount(); ++row)
        if (dispatchIdAt(row) == selectId) {
            // Selecting from code emits no pressed signal, so the current id and list are set by
            // hand here, just as the pressed handler would set them.
            m_dispatch->setCurrentIndex(m_dispatch->model()->index(row, 0));
            m_currentDispatch = selectId;
            m_currentList = CurrentList::Dispatch;
            break;
        }
}

void quotation::fillInvoices()
{
    m_invoices->clear();
    if (m_current.isEmpty())
        return;
    const auto listed = invoiceRows(session(), m_current);
    // A failed read leaves the list empty. It is reported when m_tables is set and passed over
    // silently otherwise.
    if (!listed.ok()) {
        if (m_tables)
            common::Alert(listed.error());
        return;
    }
    for (const InvoiceRow &r : listed.value()) {
        auto *item = new QTreeWidgetItem(m_invoices);
        item->setText(0, ymd(r.date));
        item->setText(1, QString::number(r.rate));
        item->setText(2, amountText(r.amount));
        item->setText(3, r.invNo);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The record number is kept on column 0 under kKeyRole, which ties the displayed line to
        // its invoice record.
        item->setData(0, kKeyRole, r.recno);
    }
}

// Shows the stored roll-up without recalculating it. Having no quotation is turned into a failed
// result, so that case and a failed read both end in blank boxes, with no message.
void quotation::showFinishRollup()
{
    const auto r = m_current.isEmpty() ? base::Result<FinishRollup>(base::fail(QString()))
                                       : storedFinishRollup(session(), m_current);
    m_finishRate->setText(r.ok() ? percentText(r.value().rFinish) : QString());
    m_finishDate->setText(r.ok() ? ymd(r.value().dateEnd) : QString());
}

void quotation::showInvoiceRollup()
{
    const auto r = m_current.isEmpty() ? base::Result<InvoiceRollup>(base::fail(QString()))
                                       : storedInvoiceRollup(session(), m_current);
    m_invoiceRate->setText(r.ok() ? percentText(r.value().rInvoice) : QString());
    m_invoiceAmount->setText(r.ok() ? amountText(r.value().amtInv) : QString());
}

// Rereads the current quotation's line in the list, so that it follows a change made in the lower
// part. Nothing happens when the quotation has no line there or can't be read.
void quotation::refreshEntry()
{
    QTreeWidgetItem *item = itemOf(m_current);
    if (!item)
        return;
    const auto e = quotationEntry(session(), m_current, m_estTitle);
    if (!e.ok())
        return;
    // The earlier value is restored instead of false, so a call made during a running fill doesn't
    // end that fill's flag too early.
    const bool was = m_filling;
    m_filling = true;
    setItem(item, e.value());
    m_filling = was;
}

void quotation::update_finish_date()
{
    if (m_current.isEmpty())
        return;
    // The sales:: prefix is required: this method has the same name and would hide the free
    // function. After a failure the boxes are still refreshed, and show whatever is stored.
    if (const auto r = sales::update_finish_date(session(), m_current); !r.ok())
        common::Alert(r.error());
    showFinishRollup();
    refreshEntry();
}

void quotation::update_invoice_date()
{
    if (m_current.isEmpty())
        return;
    if (const auto r = sales::update_invoice_date(session(), m_current); !r.ok())
        common::Alert(r.error());
    showInvoiceRollup();
}

void quotation::addDispatch()
{
    if (m_current.isEmpty() || !frame::UserAvalible(kRightDispatch, true))
        return;
    // The contract amount is taken from the box on screen, so "1,200,000" is passed on as 1200000.
    // The result is the new row's id, which fillDispatch() uses to select it.
    const auto added = addDispatchRow(session(), m_current, shownAmount(m_contract->text()), today());
    if (!added.ok()) {
        common::Alert(added.error());
        return;
    }
    fillDispatch(added.value());
    m_dispatch->setFocus();
    showFinishRollup();
    refreshEntry();
}

// Writes the stored table first and the cursor second. If storing fails, the cursor keeps the old
// value, so the grid doesn't show something that was never saved. Both typed cells and picked
// dates arrive here.
void quotation::setDispatchCell(int row, const QString &field, const db::Value &value)
{
    if (!dispatchEditable())
        return;
    const QString id = dispatchIdAt(row);
    if (const base::Status stored = setDispatchValue(session(), id, field, value); !stored.ok()) {
        common::Alert(stored.error());
        return;
    }
    if (db::Table *t = session().table(kRows)) {
        // The single cursor record is changed in place. A call to fillDispatch() would rebuild the
        // rows and lose the selection in the middle of an edit.
        const int recno = cases::findStoredRecord(*t, QStringLiteral("dwf_id"), db::Value(id));
        if (recno > 0 && t->goTo(recno) && !t->setValue(field, value))
            common::Alert(t->lastError());
    }
    // Recalculation is limited to the fields the roll-up depends on; other edits leave the roll-up
    // boxes alone.
    if (changesFinishRollup(field))
        update_finish_date();
}

// A button serves the column on its left: button 1 changes date_tw in column 0, and button 3
// changes date in column 2. That is why a column below 1 is rejected.
void quotation::pickDispatchDate(int row, int column)
{
    if (!dispatchEditable() || column < 1)
        return;
    const QString field = fieldOfColumn(column - 1);
    const QModelIndex cell = m_dispatch->model()->index(row, column - 1);
    const QDate shown = typedDate(cell.data().toString()).value_or(QDate());
    // Without a datePicker, or when it returns no valid date, the cell is left alone. A date can
    // thus be emptied by typing, but not through the picker.
    const QDate picked = datePicker ? datePicker(shown) : QDate();
    if (!picked.isValid())
        return;
    setDispatchCell(row, field, db::Value(picked));
    // Moves on to the column after the button: from 1 to 2, from 3 to 4. The limit is the last
    // column, 5.
    const QModelIndex next = m_dispatch->model()->index(row, qMin(column + 1, kDispatchColumns - 1));
    m_dispatch->setCurrentIndex(next);
    // The value was stored without going through setData(), so no dataChanged was emitted from
    // there and the repaint is requested here.
    m_dispatch->viewport()->update();
}

void quotation::deleteDispatch()
{
    if (m_currentDispatch.isEmpty())
        return;
    if (!common::Confirm(QStringLiteral("確定要刪除此派工項目嗎?")))
        return;
    // The right is tested after the question, so a user without it is asked first and the row then
    // stays.
    if (!frame::UserAvalible(kRightEdit))
        return;
    if (const auto r = deleteDispatchRow(session(), m_currentDispatch); !r.ok())
        common::Alert(r.error());
    // Called without an id, this clears m_currentDispatch, so a repeated delete command does
    // nothing until another row is chosen.
    fillDispatch();
    showFinishRollup();
    refreshEntry();
}

// Collects what the estimate needs, mostly from the boxes on screen, so the values are those
// displayed at the moment of the call. Site address, contact and approval come from the quotation
// record instead; if it isn't found they keep their defaults.
EstimateQuotation quotation::estimateQuotation()
{
    EstimateQuotation q;
    q.quoId = m_current;
    q.quoNo = m_no->text();
    q.quoDate = m_date->value();
    q.projectName = m_desc->text();
    q.validDays = m_days->text().toInt();
    q.payType = m_payType->currentText();
    q.companyName = m_company->currentText();
    q.staffNames = m_staff->text();
    // The order of m_custFields matters: name, number, tax number, address, telephone, fax. All
    // six boxes must exist, because each result of value() is dereferenced at once.
    q.custName = m_custFields.value(0)->text();
    q.custNo = m_custFields.value(1)->text();
    q.custTaxNo = m_custFields.value(2)->text();
    q.custAddress = m_custFields.value(3)->text();
    q.custTel = m_custFields.value(4)->text();
    q.custFax = m_custFields.value(5)->text();
    q.contractAmount = shownAmount(m_contract->text());
    if (db::Table *t = session().table(QStringLiteral("quotation"))) {
        db::RecordGuard keep(t);
        const int recno = cases::findStoredRecord(*t, QStringLiteral("quo_id"), db::Value(m_current));
        if (recno > 0 && t->goTo(recno)) {
            q.siteAddress = cases::fieldText(*t, QStringLiteral("prj_addr"));
            q.contact = cases::fieldText(*t, QStringLiteral("contact"));
            q.approved = cases::fieldInt(*t, QStringLiteral("approved")) == 1;
        }
    }
    return q;
}

void quotation::estimateCommand()
{
    if (m_readOnly)
        previewEstimate();
    else
        editEstimate();
}

void quotation::editEstimate()
{
    if (m_current.isEmpty() || m_readOnly)
        return;
    const EstimateFolders folders{m_dataFolder, bomDir, seSysPath, seDir};
    // The id is remembered because the current quotation may be a different one when the estimate
    // returns; the screen is refreshed only if it is still the same. That refresh also follows a
    // failure.
    const QString id = m_current;
    const base::Status edited =
        sales::editEstimate(session(), folders, estimateQuotation(), today(), estimateRunner, common::programGlobals());
    if (!edited.ok())
        common::Alert(edited.error());
    if (m_current == id) {
        refreshEntry();
        showCurrent();
    }
}

// Unlike editEstimate(), this also runs on a read-only screen. Nothing is reread afterwards.
void quotation::previewEstimate()
{
    if (m_current.isEmpty())
        return;
    const base::Status shown = sales::previewEstimate(
        session(), bomDir, estimateQuotation(),
        [](db::DataSession &s) { return estimatePreviewer()(s, QStringLiteral("SE\\")); }, common::programGlobals());
    if (!shown.ok())
        common::Alert(shown.error());
}

// Takes over the name, site and amount of a saved estimate. The boxes are filled from the result
// of storeEstimateSave(), not from the arguments, so they show the values it settled on; if
// storing fails they stay untouched.
void quotation::se_upd_data(const QString &projectName, const QString &projectSite, const estimating::Decimal &amount)
{
    if (m_current.isEmpty())
        return;
    const auto saved = storeEstimateSave(session(), m_current, projectName, projectSite, amount);
    if (!saved.ok()) {
        common::Alert(saved.error());
        return;
    }
    if (saved.value().nameChanged) {
        m_desc->setText(saved.value().projectName);
        m_desc->setModified(false);
    }
    m_amount->setText(amountText(saved.value().amount));
    // The value has just been stored, so the box must not count as edited by the user.
    m_amount->setModified(false);
    // Whether the amount may still be typed over is decided anew by each save, through
    // amountEditable.
    m_amount->setReadOnly(!saved.value().amountEditable);
    refreshEntry();
}

} // namespace sales
