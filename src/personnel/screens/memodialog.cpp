/*
 * Lets a stored memo text be edited as rows of a grid. openList creates a working cursor in the
 * form's session, loads the "memo" property into it and then builds the model, so the property
 * must be set before the first show. The model keeps only record numbers and goes to the cursor
 * for cell values, which is why adding or deleting a record has to be followed by reload(). On
 * closing, queryClose turns the rows back into text and leaves it in the Tag for the caller.
 */
#include "personnel/screens/memodialog.h"

#include "common/messages.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "frame/screens/calendar.h"
#include "ui/boundcontrol.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace personnel {

namespace {

// Both members point to string literals, so copies stay valid. Captions are decoded as UTF-8,
// field names as Latin-1.
struct Column
{
    const char *caption;
    const char *field;   // empty: the calendar button
};

// The position in the array is the grid column. In kFoster "..." stands at 3 and f_birth at 4;
// calendarColumn() repeats that 3, so change the two together.
const Column kPast[] = {{"服務公司", "past_co"}, {"擔任工作", "work"}, {"職  稱", "call"}};
const Column kFoster[] = {{"身份證字號", "f_id"}, {"姓名", "f_name"}, {"稱謂", "f_relation"},
                          {"...", ""},          {"出生日期", "f_birth"}, {"加入公司健保", "f_inu"}};

QList<Column> columnsOf(MemoList list)
{
    if (list == MemoList::Past)
        return QList<Column>(std::begin(kPast), std::end(kPast));
    return QList<Column>(std::begin(kFoster), std::end(kFoster));
}

} // namespace

// ---- the grid's rows ------------------------------------------------------------------------------------

MemoListModel::MemoListModel(MemoList list, db::Table *cursor, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_cursor(cursor)
{
    reload();
}

// Maps grid rows to record numbers: with records 1, 2, 3 and 2 marked deleted, rows 0 and 1 stand
// for records 1 and 3. The model reset makes views drop their current cell, so callers set it
// again afterwards. A null cursor gives no rows.
void MemoListModel::reload()
{
    beginResetModel();
    m_recnos.clear();
    if (m_cursor) {
        db::RecordGuard back(m_cursor);
        for (int rec = 1; rec <= m_cursor->recordCount(); ++rec)
            if (m_cursor->goTo(rec) && !m_cursor->isDeleted())
                m_recnos.append(rec);
    }
    endResetModel();
}

int MemoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_recnos.size());
}

int MemoListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnsOf(m_list).size());
}

QString MemoListModel::fieldOf(int column) const
{
    // A column out of range gives a zeroed Column, whose null name becomes an empty string, the
    // same answer as for the calendar column.
    return QString::fromLatin1(columnsOf(m_list).value(column).field);
}

int MemoListModel::columnOf(const QString &field) const
{
    const QList<Column> cols = columnsOf(m_list);
    // The test for an empty name keeps it from matching the "..." column. A field of the other
    // list gives -1.
    for (int i = 0; i < cols.size(); ++i)
        if (field.compare(QLatin1String(cols.at(i).field), Qt::CaseInsensitive) == 0 && !field.isEmpty())
            return i;
    return -1;
}

int MemoListModel::calendarColumn() const
{
    return m_list == MemoList::Foster ? 3 : -1;
}

QVariant MemoListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return QString::fromUtf8(columnsOf(m_list).value(section).caption);
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags MemoListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const QString field = fieldOf(index.column());
    // The calendar cell can be clicked but neither selected nor edited.
    if (field.isEmpty())
        return Qt::ItemIsEnabled;
    if (field == QLatin1String("f_inu"))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant MemoListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_cursor || index.row() >= m_recnos.size())
        return {};
    const QString field = fieldOf(index.column());
    if (field.isEmpty())
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("...")) : QVariant();
    // Reading a cell moves the same cursor the dialog works on, so the guard must be in place
    // before goTo.
    db::RecordGuard back(m_cursor);
    if (!m_cursor->goTo(m_recnos.at(index.row())))
        return {};
    const db::Value v = m_cursor->value(field);
    // Only a stored 1 shows as ticked. The other roles get nothing, so no number appears beside
    // the box.
    if (field == QLatin1String("f_inu")) {
        if (role == Qt::CheckStateRole)
            return v.toDouble() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Display and editor share this format, and pickBirthDate parses it back, so it must change in
    // both places. An invalid date shows as empty text.
    if (field == QLatin1String("f_birth")) {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
    }
    return v.toString().trimmed();
}

bool MemoListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_cursor || index.row() >= m_recnos.size())
        return false;
    const QString field = fieldOf(index.column());
    if (field.isEmpty())
        return false;
    db::Value v;
    if (field == QLatin1String("f_inu")) {
        if (role != Qt::CheckStateRole)
            return false;
        // Qt::Checked is 2, so a tick arrives as 2 and is stored as 1; other states are stored as
        // 0.
        v = db::Value(value.toInt() == Qt::Checked ? 1 : 0);
    } else if (role != Qt::EditRole) {
        return false;
    } else if (field == QLatin1String("f_birth")) {
        // The calendar hands over a QDate, the cell editor text that still has to be parsed. Text
        // that fails to parse is reported and the record stays untouched.
        const base::Result<QDate> d = value.typeId() == QMetaType::QDate ? base::Result<QDate>(value.toDate())
                                                                        : ui::parseTypedDate(value.toString());
        if (!d.ok()) {
            common::Alert(d.error());
            return false;
        }
        v = db::Value(*d);
    } else {
        QString text = value.toString();
        if (field == QLatin1String("f_id"))
            text = text.toUpper();
        // The width counts Big5 bytes, and a Chinese character takes two: a width of 10 has room
        // for five.
        const int width = m_cursor->structure().field(m_cursor->fieldIndex(field)).width;
        v = db::Value(db::big5Left(text, width));
    }
    db::RecordGuard back(m_cursor);
    if (!m_cursor->goTo(m_recnos.at(index.row())) || !m_cursor->setValue(field, v)) {
        common::Alert(ui::writeRefusal(*m_cursor));
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

// ---- the dialogs ------------------------------------------------------------------------------------------

memo_list::memo_list(MemoList list, QWidget *parent)
    : ui::Mirelform(list == MemoList::Past ? QStringLiteral("PAST") : QStringLiteral("FOSTER"), parent), m_kind(list)
{
    setObjectName(memoListAlias(list));
    setWindowTitle(list == MemoList::Past ? QStringLiteral("重要經歷") : QStringLiteral("員工眷屬"));
    toolbarcontrolstring = list == MemoList::Past ? QStringLiteral("D|SP") : QStringLiteral("D");
    setWritesThrough(true);
    setMinMaxButtons(false);
    datePicker = [](const QDate &date, QWidget *parent) { return frame::Calendar::pick(date, parent); };
    auto *layout = new QVBoxLayout(body());
    m_grid = new QTableView(body());
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setMinimumSize(list == MemoList::Past ? QSize(460, 220) : QSize(620, 220));
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral(" 新增(&A)"), body());
    m_add->setObjectName(QStringLiteral("Cmd_add"));
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &memo_list::addRow);
    // The model is null until openList has run. For the experience list calendarColumn() is -1,
    // which no clicked cell matches.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (m_model && index.column() == m_model->calendarColumn())
            pickBirthDate(index.row());
    });
}

memo_list::~memo_list() = default;

db::Table *memo_list::cursor() const
{
    // The cursor is looked up by alias on each call; callers in this class check for null.
    return const_cast<memo_list *>(this)->session().table(memoListAlias(m_kind));
}

QString memo_list::tempFolder() const
{
    const QString temp = frame::properties().TempDir;
    return temp.isEmpty() ? common::helperTempDir() : temp;
}

void memo_list::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        const base::Status s = openList();
        if (!s.ok())
            common::Alert(s.error());
    }
    ui::Mirelform::showEvent(event);
}

base::Status memo_list::openList()
{
    if (m_opened)
        return base::ok();
    // Set before the work is done, so a failed opening is not tried again and later calls return
    // ok.
    m_opened = true;
    ui::applyEnvironment(session());
    const base::Result<db::Table *> t = createMemoListCursor(session(), m_kind);
    if (!t.ok())
        return t.failure();
    // Loading comes before the model, whose constructor collects the rows. A load error is kept
    // and returned only after the grid has been set up.
    const base::Status loaded = loadMemoThroughFile(**t, property("memo").toString(), tempFolder());
    m_model = new MemoListModel(m_kind, *t, this);
    m_grid->setModel(m_model);
    if (m_model->calendarColumn() >= 0)
        m_grid->setColumnWidth(m_model->calendarColumn(), 28);
    return loaded;
}

void memo_list::addRow()
{
    db::Table *t = cursor();
    if (!t)
        return;
    if (!t->appendBlank()) {
        common::Alert(t->lastError());
        return;
    }
    if (m_kind == MemoList::Foster && !t->setValue(QStringLiteral("f_inu"), db::Value(0)))
        common::Alert(t->lastError());
    // The new record has no grid row until the reload. Rows follow record numbers, so the appended
    // one is last.
    m_model->reload();
    const QModelIndex first = m_model->index(m_model->rowCount() - 1, 0);
    m_grid->setCurrentIndex(first);
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->edit(first);
}

void memo_list::DeleteData()
{
    db::Table *t = cursor();
    const QModelIndex at = m_grid->currentIndex();
    if (!t || !m_model || !at.isValid())
        return;
    if (!common::Confirm(QStringLiteral("確定要刪除嗎?")))
        return;
    if (!t->goTo(m_model->recnoAt(at.row())) || !t->deleteRecord()) {
        common::Alert(t->lastError());
        return;
    }
    m_model->reload();
    // Keeps the selection near the deleted row: after deleting row 2 of rows 0 to 2, two remain
    // and row 1 is selected. Deleting the only row gives -1 and selects nothing.
    const int row = qMin(at.row(), m_model->rowCount() - 1);
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, at.column()));
}

void memo_list::pickBirthDate(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    const int column = m_model->columnOf(QStringLiteral("f_birth"));
    const QModelIndex cell = m_model->index(row, column);
    const QString shown = m_model->data(cell, Qt::EditRole).toString();
    // An empty cell gives an invalid date, which is passed to the picker as it is.
    const QDate date = QDate::fromString(shown, QStringLiteral("yyyy/MM/dd"));
    const QString picked = datePicker ? datePicker(date, this) : QString();
    if (picked.trimmed().isEmpty())
        return;
    const QDate chosen = frame::calendarResultDate(picked);
    // Passing a QDate skips the text parsing in setData, which reports a refused write itself, so
    // the result is dropped.
    if (chosen.isValid())
        (void)m_model->setData(cell, chosen, Qt::EditRole);
}

bool memo_list::queryClose()
{
    // Once closing has succeeded, a repeated request leaves the Tag as it is.
    if (m_closed)
        return true;
    m_grid->setCurrentIndex(QModelIndex());   // an open editor hands its text over
    db::Table *t = cursor();
    if (t) {
        // On failure the dialog stays open with m_closed still false, so the next close request
        // tries again.
        const base::Result<QString> text = memoTextThroughFile(*t, tempFolder());
        if (!text.ok()) {
            common::Alert(text.error());
            return false;
        }
        setTag(*text);
    } else {
        // Without a cursor the text received goes back unchanged.
        setTag(property("memo").toString());
    }
    m_closed = true;
    return true;
}

} // namespace personnel
