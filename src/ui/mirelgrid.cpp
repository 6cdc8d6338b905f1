/*
 * Shows the records of a session table as grid rows and keeps column widths and order between runs
 * in a tab-separated text file. The model stores record numbers gathered by reload; a cell's text
 * is fetched when the view asks, by moving the table's cursor to the record and back. Column
 * definitions live in the grid and the model reads them there, so changes are announced through
 * model signals or a reload. The layout passes from the file through parseGridLayout to
 * applyLayout at the first show, and from currentLayout through gridLayoutText back to the file on
 * destruction.
 */
#include "ui/mirelgrid.h"

#include "common/format.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/boundcontrol.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QShowEvent>
#include <QtDebug>

#include <algorithm>

namespace ui {

namespace {

constexpr int kRowHeight = 22;

QByteArray layoutNumber(int v)
{
    // 9999 is the widest value that fits the four characters; 10000 or -1 becomes "****", which
    // readLayoutNumber turns into 0, so the real number is not recoverable.
    if (v < 0 || v > 9999)
        return QByteArrayLiteral("****");
    return QByteArray::number(v);
}

// A stored width or position: up to four digits, or "****" for 0; nullopt otherwise.
std::optional<int> readLayoutNumber(const QByteArray &s)
{
    if (s == "****")
        return 0;
    // The length limit also keeps toInt below from overflowing. With the digit check it rejects
    // signs, blanks and decimals, so "-5" or " 75" drops the line.
    if (s.isEmpty() || s.size() > 4)
        return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9')
            return std::nullopt;
    return s.toInt();
}

// Text as one field of a line: Big5, a character Big5 cannot hold as "?", tabs and line
// ends as blanks.
QByteArray fieldBytes(const QString &text)
{
    QString s = text;
    // A character outside the basic plane takes two QChars, so both halves go at once and leave a
    // single "?". The search then runs again on the shortened text until nothing unencodable is
    // left.
    for (int i = db::firstNonBig5(s); i >= 0; i = db::firstNonBig5(s))
        s.replace(i, s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1, QStringLiteral("?"));
    // Tab and line end are the file's own separators; left in a caption they would shift the later
    // fields or split the entry in two.
    for (QChar &c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return db::toBig5(s);
}

} // namespace

QByteArray gridLayoutText(const QList<GridColumnLayout> &columns)
{
    QList<QByteArray> lines;
    for (const GridColumnLayout &c : columns) {
        const QByteArray caption = fieldBytes(c.caption);
        lines << fieldBytes(c.name) + '\t' + caption + '\t' + layoutNumber(c.width) + '\t' + layoutNumber(c.position) + '\t'
                     + (c.visible ? "T" : "F");
    }
    return lines.join("\r\n");
}

QList<GridColumnLayout> parseGridLayout(const QByteArray &text)
{
    QList<GridColumnLayout> out;
    for (const QByteArray &line : text.split('\n')) {
        QByteArray l = line;
        // Splitting at LF and dropping a trailing CR accepts files with either kind of line end.
        if (l.endsWith('\r'))
            l.chop(1);
        const QList<QByteArray> f = l.split('\t');
        if (f.size() < 5)
            continue;
        const QString name = db::fromBig5(f[0]).trimmed();
        const auto width = readLayoutNumber(f[2]);
        const auto position = readLayoutNumber(f[3]);
        if (name.isEmpty() || !width || !position)
            continue;
        // Only "F" hides a column; other text in the fifth field counts as visible, and fields
        // beyond the fifth are ignored.
        out << GridColumnLayout{name, db::fromBig5(f[1]), *width, *position, f[4].trimmed() != "F"};
    }
    return out;
}

QString gridLayoutPath(const QString &wpFile)
{
    return common::helperAppDir() + common::VFN(wpFile);
}

// --- model ------------------------------------------------------------------------------

MirelgridModel::MirelgridModel(Mirelgrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int MirelgridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_recnos.size());
}

int MirelgridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_grid->m_columns.size());
}

int MirelgridModel::recnoAt(int row) const
{
    return row >= 0 && row < m_recnos.size() ? m_recnos[row] : 0;
}

QVariant MirelgridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= m_grid->m_columns.size())
        return {};
    db::Table *t = m_grid->sourceTable();
    if (!t)
        return {};
    const FieldBinding binding(m_grid->m_columns[index.column()].source);
    const int field = t->fieldIndex(binding.fieldPart());
    if (field < 0)
        return {};
    // The cursor is shared with the rest of the screen, so its place is noted before the move and
    // each path after it goes back. 0 is noted when the cursor stood past the last record, where
    // there is no current record to return to.
    const int keep = t->eof() ? 0 : t->recno();
    if (!t->goTo(recnoAt(index.row()))) {
        t->goTo(keep);
        return {};
    }
    // The text is taken before the cursor moves back, since value reads from the current record.
    const QString shown = t->value(field).toString();
    t->goTo(keep);
    return shown;
}

QVariant MirelgridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_grid->m_columns.size())
        return m_grid->m_columns[section].caption;
    return QAbstractTableModel::headerData(section, o, role);
}

void MirelgridModel::reload()
{
    // The reset makes attached views drop their indexes and ask again for rows and cells; the
    // record numbers may change only between its two calls.
    beginResetModel();
    m_recnos.clear();
    if (db::Table *t = m_grid->sourceTable()) {
        const int keep = t->eof() ? 0 : t->recno();
        for (bool on = t->goTop(); on && !t->eof(); on = t->skip())
            m_recnos << t->recno();
        t->goTo(keep);
    }
    endResetModel();
}

// --- grid -------------------------------------------------------------------------------

Mirelgrid::Mirelgrid(QWidget *parent) : QTableView(parent), m_model(new MirelgridModel(this))
{
    setModel(m_model);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

Mirelgrid::~Mirelgrid()
{
    // Runs while the columns and the header still exist, as currentLayout reads both.
    if (!wp_file.isEmpty() && !saveLayout())
        qWarning().noquote() << QStringLiteral("欄位配置無法寫入：") + gridLayoutPath(wp_file);
}

void Mirelgrid::setRecordSource(const QString &alias)
{
    m_recordSource = alias;
    m_model->reload();
}

int Mirelgrid::addColumn(const QString &name, const QString &caption, const QString &controlSource, int width)
{
    const int i = int(m_columns.size());
    // The append happens between the model's begin and end calls, so the header gains section i;
    // only then is there a section for setColumnWidth to size.
    m_model->appendColumn(i, [&] { m_columns << Column{name, caption, controlSource}; });
    setColumnWidth(i, width);
    return i;
}

QString Mirelgrid::columnName(int i) const { return i >= 0 && i < m_columns.size() ? m_columns[i].name : QString(); }
QString Mirelgrid::columnCaption(int i) const { return i >= 0 && i < m_columns.size() ? m_columns[i].caption : QString(); }
QString Mirelgrid::columnSource(int i) const { return i >= 0 && i < m_columns.size() ? m_columns[i].source : QString(); }

void Mirelgrid::setColumnCaption(int i, const QString &caption)
{
    if (i < 0 || i >= m_columns.size())
        return;
    m_columns[i].caption = caption;
    emit m_model->headerDataChanged(Qt::Horizontal, i, i);
}

void Mirelgrid::setColumnSource(int i, const QString &source)
{
    if (i < 0 || i >= m_columns.size())
        return;
    m_columns[i].source = source;
    // Cells look up their field by name at each read, so a repaint of the column is enough and the
    // record numbers stay valid.
    emit m_model->dataChanged(m_model->index(0, i), m_model->index(m_model->rowCount() - 1, i));
}

int Mirelgrid::columnNamed(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

db::Table *Mirelgrid::sourceTable() const
{
    return sessionTable(this, m_recordSource);
}

void Mirelgrid::requery() { m_model->reload(); }

void Mirelgrid::save_controlsource()
{
    // Source "cust" with columns bound to "no" and "name" gives "cust", "no" and "name", each
    // followed by a tab. Fields are matched by order alone, so the columns must not change between
    // saving and restoring.
    QString backup = m_recordSource + QLatin1Char('\t');
    for (const Column &c : m_columns)
        backup += c.source + QLatin1Char('\t');
    controlsource_backup = backup;
}

void Mirelgrid::restore_controlsource()
{
    // Cutting consumes the text, so it works on a copy and the backup can be restored again.
    QString rest = controlsource_backup;
    m_recordSource = cutfirst(rest, QStringLiteral("\t"));
    for (Column &c : m_columns)
        c.source = cutfirst(rest, QStringLiteral("\t"));
    m_model->reload();
}

QString Mirelgrid::cutfirst(QString &text, const QString &sep)
{
    return common::CutFirst(text, sep);
}

QList<GridColumnLayout> Mirelgrid::currentLayout() const
{
    QList<GridColumnLayout> out;
    const QHeaderView *h = horizontalHeader();
    // i is the column's fixed logical index; dragging a header changes only its visual index. The
    // stored position is that index plus 1, so the leftmost column gets 1.
    for (int i = 0; i < m_columns.size(); ++i)
        out << GridColumnLayout{m_columns[i].name, m_columns[i].caption, h->sectionSize(i), h->visualIndex(i) + 1,
                                !h->isSectionHidden(i)};
    return out;
}

int Mirelgrid::applyLayout(const QList<GridColumnLayout> &entries)
{
    // Moves go leftmost first, so that each column lands on its stored place.
    QList<std::pair<GridColumnLayout, int>> known;
    for (const GridColumnLayout &e : entries)
        if (const int i = columnNamed(e.name); i >= 0)
            known.append({e, i});
    // With columns A B C and stored places C=1, A=2, B=3, C moves first and gives C A B; A and B
    // are then already in place. Equal positions keep their file order.
    std::stable_sort(known.begin(), known.end(),
                     [](const auto &a, const auto &b) { return a.first.position < b.first.position; });
    QHeaderView *h = horizontalHeader();
    for (const auto &[e, i] : known) {
        h->resizeSection(i, e.width);
        // Position 0, which is also what "****" reads as, or one beyond the column count leaves
        // the column where it is; its width is still applied.
        if (e.position >= 1 && e.position <= h->count())
            h->moveSection(h->visualIndex(i), e.position - 1);
    }
    return int(known.size());
}

int Mirelgrid::restoreLayout()
{
    // Set even when no file is found, so that showing the grid again does not undo widths and
    // moves the user has made since.
    m_restored = true;
    if (wp_file.isEmpty())
        return 0;
    QFile f(gridLayoutPath(wp_file));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return applyLayout(parseGridLayout(f.readAll()));
}

bool Mirelgrid::saveLayout() const
{
    if (wp_file.isEmpty())
        return true;
    QSaveFile f(gridLayoutPath(wp_file));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(gridLayoutText(currentLayout()));
    // commit also fails when the write before it failed, and the old file then stays as it was.
    return f.commit();
}

void Mirelgrid::showEvent(QShowEvent *e)
{
    // Applied before the base class handles the event, with the columns the screen has added by
    // then; a column added later keeps the width given to addColumn unless restoreLayout is called
    // again.
    if (!m_restored)
        restoreLayout();
    QTableView::showEvent(e);
}

} // namespace ui
