/*
 * Gives typed access to an estimate held in two tables, the item rows and a one-record header, and
 * provides the path, description, template and clipboard helpers around it. reload() reads the
 * item table once into per-row facts, a sorted child list per parent and an id lookup; structure
 * queries use these, while numbers are read from the table. Number writes to N and F item fields
 * collect in memory for one row and reach the table when another row is visited or flush() is
 * called. The first failure is kept as the status and stops further set calls. Code that changes
 * the item table directly must call reload() afterwards.
 */
#include "estimating/estimate.h"

#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/formula.h"
#include "frame/globals.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace estimating {

namespace {

// Indexed by the numeric value of BomNum, as kBaseNames is by BaseNum; order and count have to
// stay in step with the enum and the field arrays.
const char *const kBomNames[] = {"qty", "price", "discount", "oprice", "amount", "fac",
                                 "bkamount", "cost", "qty_p", "itemno", "type", "dis_type"};
const char *const kBaseNames[] = {"amount", "price", "dis_type", "dec1", "dec10", "dec100", "dec1000", "decs"};

// A number field read exactly: N and F fields through their text, others (I, Y, B) through
// their value, which holds whole numbers exactly.
Decimal readNumber(const db::Table &t, int field, QString *err)
{
    // A field the table lacks has index -1 and reads as 0, which lets optional columns be absent.
    if (field < 0)
        return Decimal();
    const db::FieldDef &f = t.structure().field(field);
    if (f.type == 'N' || f.type == 'F') {
        const QByteArray &row = t.rawRecord();
        if (f.offset + f.width > row.size())
            return Decimal();
        base::Result<Decimal> d = Decimal::parse(QByteArrayView(row).sliced(f.offset, f.width));
        if (!d.ok()) {
            *err = d.error();
            return Decimal();
        }
        return d.value();
    }
    return Decimal(qint64(t.value(field).toDouble()));
}

base::Status writeNumber(db::Table &t, int field, const Decimal &v)
{
    const db::FieldDef &f = t.structure().field(field);
    if (f.type == 'N' || f.type == 'F') {
        base::Result<QByteArray> text = v.fieldText(f.width, f.decimals);
        if (!text.ok())
            return text.failure();
        // Equal bytes mean no write, so an unchanged record is not touched.
        if (t.rawField(field) == text.value())
            return base::ok();
        if (!t.setRawField(field, text.value()))
            return base::fail(t.lastError());
        return base::ok();
    }
    // Other field types take whole numbers: the value is rounded first, halves away from zero, and
    // refused when it leaves the int range.
    const std::optional<qint64> whole = v.rounded(0).toInt();
    if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min())
        return base::fail(QStringLiteral("數值 %1 超過欄位範圍").arg(v.toString()));
    if (!t.setValue(field, db::Value(qint64(*whole))))
        return base::fail(t.lastError());
    return base::ok();
}

QString trimmedRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

bool IsLockAmount(int lock)
{
    // Tests the bit of value 2 alone: lock 3 counts as locked here, lock 1 does not.
    return (lock & 2) != 0;
}

base::Result<Estimate> Estimate::open(db::DataSession &session, const QString &bomAlias, const QString &baseAlias)
{
    db::Table *bom = session.table(bomAlias);
    db::Table *base = session.table(baseAlias);
    if (!bom)
        return base::fail(QStringLiteral("找不到估價明細資料 %1").arg(bomAlias));
    if (!base)
        return base::fail(QStringLiteral("找不到估價表頭資料 %1").arg(baseAlias));
    // Just these columns are required. Others, such as fac or cost, may be missing; they then read
    // as 0 and writes to them are ignored.
    for (const char *name : {"id", "id_priv", "itemno", "type", "desc", "qty", "price", "oprice", "amount", "lock"})
        if (bom->fieldIndex(QLatin1String(name)) < 0)
            return base::fail(QStringLiteral("估價明細資料缺少欄位 %1").arg(QLatin1String(name)));
    for (const char *name : {"amount", "price", "lock"})
        if (base->fieldIndex(QLatin1String(name)) < 0)
            return base::fail(QStringLiteral("估價表頭資料缺少欄位 %1").arg(QLatin1String(name)));
    // The estimate keeps pointers to both tables, so they must stay open for as long as it is
    // used.
    return Estimate(*bom, *base);
}

Estimate::Estimate(db::Table &bom, db::Table &base) : m_bom(&bom), m_base(&base), m_root(frame::globals().base_id)
{
    for (std::size_t i = 0; i < m_bomField.size(); ++i)
        m_bomField[i] = bom.fieldIndex(QLatin1String(kBomNames[i]));
    for (std::size_t i = 0; i < m_baseField.size(); ++i)
        m_baseField[i] = base.fieldIndex(QLatin1String(kBaseNames[i]));
    m_id = bom.fieldIndex(QStringLiteral("id"));
    m_idPriv = bom.fieldIndex(QStringLiteral("id_priv"));
    m_lock = bom.fieldIndex(QStringLiteral("lock"));
    m_desc = bom.fieldIndex(QStringLiteral("desc"));
    m_itemnoC = bom.fieldIndex(QStringLiteral("itemno_c"));
    m_baseLock = base.fieldIndex(QStringLiteral("lock"));
    // Comes last because reload() already reads through the field indexes resolved above.
    reload();
}

void Estimate::reload()
{
    // Held values belong to a record number and have to be stored before the walk below moves the
    // cursor. The walk does not restore the cursor; it ends on the last record.
    flush();
    m_children.clear();
    m_byId.clear();
    struct Entry { int recno; int itemno; };
    QHash<QString, QList<Entry>> lists;
    const int n = m_bom->recordCount();
    // Indexed by record number, which starts at 1; slot 0 stays unused. Deleted rows keep known =
    // false and are in neither the child lists nor the id lookup.
    m_rows.assign(std::size_t(n) + 1, RowInfo{});
    QString err;
    const QByteArray fmLeft = frame::globals().fm_left.toLatin1();
    for (int r = 1; r <= n; ++r) {
        m_bom->goTo(r);
        if (m_bom->isDeleted())
            continue;
        RowInfo &row = m_rows[std::size_t(r)];
        row.known = true;
        row.id = QString::fromLatin1(m_bom->rawField(m_id)).trimmed();
        row.parent = QString::fromLatin1(m_bom->rawField(m_idPriv)).trimmed();
        row.itemno = int(readNumber(*m_bom, m_bomField[int(BomNum::Itemno)], &err).truncated().toInt().value_or(0));
        row.type = int(readNumber(*m_bom, m_bomField[int(BomNum::Type)], &err).truncated().toInt().value_or(0));
        // Only a description holding the bracket's byte is decoded (Big5 trail bytes never
        // take an ASCII punctuation value below 0x40).
        if (m_desc >= 0 && (fmLeft.isEmpty() || m_bom->rawField(m_desc).contains(fmLeft))) {
            const QString desc = m_bom->value(m_desc).toString();
            row.formulaRow = HaveFm(desc);
            if (row.formulaRow)
                row.formula = GetFormula(desc);
        }
        lists[row.parent].append({r, row.itemno});
        // With duplicate ids the first record wins the lookup, though the later ones still appear
        // in their parent's child list.
        if (!row.id.isEmpty() && !m_byId.contains(row.id))
            m_byId.insert(row.id, r);
    }
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        QList<Entry> &l = it.value();
        // Stable, so rows with equal item numbers keep their record order.
        std::stable_sort(l.begin(), l.end(), [](const Entry &a, const Entry &b) { return a.itemno < b.itemno; });
        QList<int> recnos;
        recnos.reserve(l.size());
        for (const Entry &e : l)
            recnos.append(e.recno);
        m_children.insert(it.key(), recnos);
    }
}

const Estimate::RowInfo *Estimate::info(int recno) const
{
    // Null for deleted rows and for records appended since the last reload(); callers then read
    // the table itself.
    if (recno <= 0 || std::size_t(recno) >= m_rows.size() || !m_rows[std::size_t(recno)].known)
        return nullptr;
    return &m_rows[std::size_t(recno)];
}

bool Estimate::isFormulaRow(int recno) const
{
    if (const RowInfo *i = info(recno))
        return i->formulaRow;
    return HaveFm(text(recno, QStringLiteral("desc")));
}

QString Estimate::formula(int recno) const
{
    if (const RowInfo *i = info(recno))
        return i->formula;
    return GetFormula(text(recno, QStringLiteral("desc")));
}

const QList<int> &Estimate::children(const QString &parentId) const
{
    // The result refers into the map, or to an empty list for an unknown parent. A reload()
    // invalidates it, so copy the list before changing the tree.
    auto it = m_children.constFind(parentId.trimmed());
    return it == m_children.constEnd() ? m_none : it.value();
}

int Estimate::recnoOf(const QString &id) const
{
    // 0 means not found, since record numbers start at 1.
    return m_byId.value(id.trimmed(), 0);
}

void Estimate::go(int recno) const
{
    // Leaving a row stores its held values first. Every read through go() can therefore write to
    // the table, even from a const method.
    if (m_heldRow != 0 && m_heldRow != recno)
        const_cast<Estimate *>(this)->flush();
    if (m_bom->recno() != recno || m_bom->eof())
        m_bom->goTo(recno);
}

const QByteArray *Estimate::held(int field) const
{
    for (const auto &[f, bytes] : m_held)
        if (f == field)
            return &bytes;
    return nullptr;
}

void Estimate::flush()
{
    if (m_heldRow == 0)
        return;
    const int row = m_heldRow;
    // The held state is emptied before writing, so the go() inside rowLabel() finds nothing left
    // to flush. If the write fails, the values are dropped and the failure goes into the status.
    QList<std::pair<int, QByteArray>> fields;
    fields.swap(m_held);
    m_heldRow = 0;
    if (fields.isEmpty())
        return;
    if (m_bom->recno() != row || m_bom->eof())
        m_bom->goTo(row);
    if (!m_bom->setRawFields(fields))
        failWith(QStringLiteral("%1無法存入: %2").arg(rowLabel(row), m_bom->lastError()));
}

void Estimate::goHeader() const
{
    if (m_base->recno() != 1 || m_base->eof())
        m_base->goTo(1);
}

QString Estimate::id(int recno) const
{
    if (const RowInfo *i = info(recno))
        return i->id;
    go(recno);
    return QString::fromLatin1(m_bom->rawField(m_id)).trimmed();
}

QString Estimate::parentId(int recno) const
{
    if (const RowInfo *i = info(recno))
        return i->parent;
    go(recno);
    return QString::fromLatin1(m_bom->rawField(m_idPriv)).trimmed();
}

QString Estimate::text(int recno, const QString &field) const
{
    go(recno);
    return m_bom->value(field).toString();
}

int Estimate::type(int recno) const
{
    if (const RowInfo *i = info(recno))
        return i->type;
    return int(num(recno, BomNum::Type).truncated().toInt().value_or(0));
}

int Estimate::itemno(int recno) const
{
    if (const RowInfo *i = info(recno))
        return i->itemno;
    return int(num(recno, BomNum::Itemno).truncated().toInt().value_or(0));
}

int Estimate::lock(int recno) const
{
    // Read from the table each time, as the lock is not among the facts reload() caches and
    // setLock() may change it.
    go(recno);
    return int(m_bom->value(m_lock).toDouble());
}

Decimal Estimate::num(int recno, BomNum f) const
{
    go(recno);
    QString err;
    Decimal d;
    // A held value is newer than the table's and takes precedence, so a set() is visible to the
    // next num() of the same row.
    if (const QByteArray *bytes = m_heldRow == recno ? held(m_bomField[int(f)]) : nullptr) {
        base::Result<Decimal> parsed = Decimal::parse(*bytes);
        d = parsed.ok() ? parsed.value() : Decimal();
    } else {
        d = readNumber(*m_bom, m_bomField[int(f)], &err);
    }
    // Unreadable text counts as 0 for the caller, but the status records row and field, so the
    // failure is not lost.
    if (!err.isEmpty())
        const_cast<Estimate *>(this)->failWith(QStringLiteral("%1欄位 %2: %3")
                                                   .arg(rowLabel(recno), QLatin1String(kBomNames[int(f)]), err));
    return d;
}

QString Estimate::rowLabel(int recno) const
{
    // Moves the item cursor to the row, and so may flush another row.
    go(recno);
    QString label = QStringLiteral("第 %1 筆").arg(recno);
    if (m_itemnoC >= 0) {
        const QString no = m_bom->value(m_itemnoC).toString().trimmed();
        if (!no.isEmpty())
            label += QStringLiteral("（項次 %1）").arg(no);
    }
    return label;
}

void Estimate::set(int recno, BomNum f, const Decimal &v)
{
    const int field = m_bomField[int(f)];
    // After the first failure nothing more is accepted, which keeps later values derived from a
    // bad one out of the table.
    if (!ok() || field < 0)
        return;
    go(recno);
    const db::FieldDef &def = m_bom->structure().field(field);
    // Other field types are written at once; the holding below works on field bytes and applies to
    // N and F fields.
    if (def.type != 'N' && def.type != 'F') {
        if (base::Status s = writeNumber(*m_bom, field, v); !s.ok())
            failWith(QStringLiteral("%1欄位 %2 無法存入: %3").arg(rowLabel(recno), QLatin1String(kBomNames[int(f)]), s.error()));
        return;
    }
    // Converting now reports a value that is too wide at the set() that caused it, not at a later
    // flush.
    base::Result<QByteArray> text = v.fieldText(def.width, def.decimals);
    if (!text.ok()) {
        failWith(QStringLiteral("%1欄位 %2 無法存入: %3")
                     .arg(rowLabel(recno), QLatin1String(kBomNames[int(f)]), text.error()));
        return;
    }
    const QByteArray *current = m_heldRow == recno ? held(field) : nullptr;
    // The comparison is with the held value when there is one. With 5 in the table and 7 held,
    // setting 5 must replace the 7; comparing with the table would skip it and store 7.
    if (current ? *current == text.value() : m_bom->rawField(field) == text.value())
        return;
    m_heldRow = recno;
    for (auto &entry : m_held)
        if (entry.first == field) {
            entry.second = text.value();
            return;
        }
    m_held.append({field, text.value()});
}

void Estimate::setQuotient(int recno, BomNum f, const Decimal &num, const Decimal &den)
{
    const int field = m_bomField[int(f)];
    if (field < 0)
        return;
    // Rounds once, straight to the field's decimals. Going through the 24-place quotient would
    // round twice: a result just under 0.5 could become 0.5 and then 1 in a field without
    // decimals, where one step gives 0.
    const db::FieldDef &def = m_bom->structure().field(field);
    set(recno, f, def.type == 'N' || def.type == 'F' ? num.quotient(den, def.decimals) : num / den);
}

void Estimate::setLock(int recno, int lockBits)
{
    if (!ok())
        return;
    go(recno);
    // The lock is written directly, so the row's held numbers are stored first and the writes keep
    // their order.
    flush();
    if (base::Status s = writeNumber(*m_bom, m_lock, Decimal(lockBits)); !s.ok())
        failWith(QStringLiteral("%1欄位 lock 無法存入: %2").arg(rowLabel(recno), s.error()));
}

Decimal Estimate::head(BaseNum f) const
{
    goHeader();
    QString err;
    const Decimal d = readNumber(*m_base, m_baseField[int(f)], &err);
    if (!err.isEmpty())
        const_cast<Estimate *>(this)->failWith(
            QStringLiteral("表頭欄位 %1: %2").arg(QLatin1String(kBaseNames[int(f)]), err));
    return d;
}

void Estimate::setHead(BaseNum f, const Decimal &v)
{
    if (!ok() || m_baseField[int(f)] < 0)
        return;
    // Header values are written straight away, without holding, so head() reads them back from the
    // table.
    goHeader();
    if (base::Status s = writeNumber(*m_base, m_baseField[int(f)], v); !s.ok())
        failWith(QStringLiteral("表頭欄位 %1 無法存入: %2").arg(QLatin1String(kBaseNames[int(f)]), s.error()));
}

int Estimate::headLock() const
{
    goHeader();
    // A header table without a record counts as unlocked.
    return m_base->eof() ? 0 : int(m_base->value(m_baseLock).toDouble());
}

void Estimate::failWith(const QString &message)
{
    // Keeps the first message, as later failures are often consequences of it. Values already held
    // are still written by the next flush().
    if (m_status.ok())
        m_status = base::fail(message);
}

// ---- paths ----

QString GetWorkBaseName(const QString &bomPath)
{
    // The whole path becomes upper case, not just the extension: "c:/a/x.bom" gives "C:/A/X.PRJ".
    // Callers look the result up regardless of case. A path without ".BOM" gives an empty string.
    QString up = bomPath.toUpper();
    const int at = up.indexOf(QStringLiteral(".BOM"));
    if (at < 0)
        return QString();
    return up.replace(at, 4, QStringLiteral(".PRJ"));
}

QString findPathIgnoringCase(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (QFileInfo::exists(clean))
        return clean;
    const QStringList parts = clean.split(QLatin1Char('/'));
    // An absolute path splits into an empty first part, which stands for "/"; otherwise the first
    // part, such as a drive, is taken as written.
    QString found = parts.value(0).isEmpty() ? QStringLiteral("/") : parts.value(0);
    for (int i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty())
            continue;
        QDir dir(found);
        QString match;
        // An exact name is preferred, so where two entries differ in case alone the one spelled as
        // asked is chosen. The directory listing is the fallback.
        if (QFileInfo::exists(dir.filePath(part))) {
            match = part;
        } else {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString &entry : entries)
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
        }
        // Nothing matches at this level: the cleaned path comes back unchanged, so callers have to
        // test whether it exists.
        if (match.isEmpty())
            return clean;
        found = dir.filePath(match);
    }
    return found;
}

QString workBaseFile(const QString &bomPath)
{
    const QString named = GetWorkBaseName(bomPath);
    if (named.isEmpty())
        return QString();
    const QString found = findPathIgnoringCase(named);
    if (QFileInfo::exists(found))
        return found;
    // With no project file found, the name is formed beside the item file in that file's real
    // spelling, with a lower-case extension. The returned file need not exist.
    const QFileInfo real(findPathIgnoringCase(bomPath));
    return real.dir().filePath(real.completeBaseName() + QStringLiteral(".prj"));
}

int GetLevel(const Estimate &e, const QString &id, int start)
{
    int level = start;
    QString cur = id.trimmed();
    int guard = 0;
    // Climbs from parent to parent: the root itself gives start, its direct child start + 1. An
    // unknown id ends the climb with the count so far, and the guard ends it when parents form a
    // loop.
    while (cur != e.rootId() && guard++ < 10000) {
        const int r = e.recnoOf(cur);
        if (r == 0)
            break;
        ++level;
        cur = e.parentId(r);
    }
    return level;
}

// ---- descriptions ----

QString GetDesc(const QString &desc1, const QString &desc2, const QString &spec1, const QString &spec2)
{
    const frame::Globals &g = frame::globals();
    QString out = trimmedRight(desc1);
    if (!desc2.trimmed().isEmpty())
        out += g.sym_split + desc2.trimmed();
    // A second specification without a first still gets both separators, which lets DvdDescX() put
    // it back into spec2 rather than spec1.
    if (!spec1.trimmed().isEmpty() || !spec2.trimmed().isEmpty()) {
        out += g.sym_middle + spec1.trimmed();
        if (!spec2.trimmed().isEmpty())
            out += g.sym_split + spec2.trimmed();
    }
    return out;
}

DescParts DvdDescX(const QString &text)
{
    const frame::Globals &g = frame::globals();
    DescParts out;
    QString descPart = text;
    QString specPart;
    const int mid = text.indexOf(g.sym_middle);
    if (mid >= 0) {
        descPart = text.left(mid);
        specPart = text.mid(mid + g.sym_middle.size());
    }
    auto split = [&](const QString &part, QString &first, QString &second) {
        if (part.isEmpty())
            return;
        // Splits at the first separator; further ones remain in the second part.
        const int at = part.indexOf(g.sym_split);
        if (at < 0) {
            first = part;
        } else {
            first = part.left(at);
            second = part.mid(at + g.sym_split.size());
        }
    };
    split(descPart, out.desc1, out.desc2);
    split(specPart, out.spec1, out.spec2);
    return out;
}

QStringList cutAtWidths(const QString &text, const QList<int> &widths)
{
    QStringList out;
    QString rest = text;
    for (int w : widths) {
        // Yields one piece per width, empty once the text is used up, which is why DvdDesc() and
        // DvdKind() can index the result directly. Text beyond the last width is dropped.
        const QString piece = db::big5Left(rest, w);
        out.append(piece);
        rest = rest.mid(piece.size());
    }
    return out;
}

namespace {

base::Result<QList<int>> productWidths(db::DataSession &session, const QStringList &fields)
{
    // Needs the product table open under this alias, since its field widths decide where the text
    // is cut.
    db::Table *products = session.table(QStringLiteral("products"));
    if (!products)
        return base::fail(QStringLiteral("商品資料未開啟"));
    QList<int> widths;
    for (const QString &f : fields) {
        const int i = products->fieldIndex(f);
        if (i < 0)
            return base::fail(QStringLiteral("商品資料缺少欄位 %1").arg(f));
        widths.append(products->structure().field(i).width);
    }
    return widths;
}

} // namespace

base::Result<DescParts> DvdDesc(db::DataSession &session, const QString &text)
{
    base::Result<QList<int>> w = productWidths(session, {QStringLiteral("desc1"), QStringLiteral("desc2"),
                                                         QStringLiteral("spec1"), QStringLiteral("spec2")});
    if (!w.ok())
        return w.failure();
    const QStringList p = cutAtWidths(text, w.value());
    return DescParts{p.at(0), p.at(1), p.at(2), p.at(3)};
}

base::Result<KindParts> DvdKind(db::DataSession &session, const QString &text)
{
    base::Result<QList<int>> w = productWidths(session, {QStringLiteral("kind"), QStringLiteral("sub_kind")});
    if (!w.ok())
        return w.failure();
    const QStringList p = cutAtWidths(text, w.value());
    return KindParts{p.at(0), p.at(1)};
}

SplitLines SplitLine(const QString &text, int width)
{
    const frame::Globals &g = frame::globals();
    QString t = text;
    const int fm = t.indexOf(g.fm_left);
    // The formula and whatever follows its left bracket are not printed as part of the lines.
    if (fm >= 0)
        t = t.left(fm);
    t.replace(g.sym_split, QStringLiteral(" ")).replace(g.sym_middle, QStringLiteral(" "));
    t = t.trimmed();
    SplitLines out;
    // A double-byte Big5 character takes two bytes, so a narrower line could not hold one.
    width = std::max(width, 2);
    // Stops after four lines; text left over then is dropped.
    while (out.lines.size() < 4 && !t.isEmpty()) {
        if (db::big5Len(t) <= width) {
            out.lines.append(t);
            t.clear();
            break;
        }
        QString head = db::big5Left(t, width);
        // Break at the last blank of the piece when the next character is not a blank.
        if (head.size() < t.size() && !t.at(head.size()).isSpace()) {
            // At width 6, "AB CDEFG" first gives "AB CDE" with "F" following, so the cut moves
            // back to the blank and the lines become "AB" and "CDEFG". A word without a blank is
            // cut at the width.
            const int blank = head.lastIndexOf(QLatin1Char(' '));
            if (blank > 0)
                head = head.left(blank);
        }
        out.lines.append(trimmedRight(head));
        t = t.mid(head.size()).trimmed();
    }
    while (out.lines.size() < 4)
        out.lines.append(QString());
    out.count = int(std::count_if(out.lines.begin(), out.lines.end(), [](const QString &l) { return !l.isEmpty(); }));
    return out;
}

// ---- cursors ----

namespace {

base::Status cursorFromTemplate(db::DataSession &session, const QString &tablesDir, const QString &file,
                                const QString &alias)
{
    // The lookup ignores case, so the template opens on a case-sensitive file system whatever its
    // spelling.
    const QString path = findPathIgnoringCase(QDir(tablesDir).filePath(file));
    QString err;
    db::Table *t = common::CreateCursorFromDbf(session, alias, path, &err);
    if (!t)
        return base::fail(QStringLiteral("無法讀取範本資料表 %1: %2").arg(QDir::toNativeSeparators(path), err));
    return base::ok();
}

} // namespace

base::Status CreateCursorBom(db::DataSession &session, const QString &tablesDir, const QString &alias)
{
    return cursorFromTemplate(session, tablesDir, QStringLiteral("bom.dbf"),
                              alias.isEmpty() ? QStringLiteral("WorkBom") : alias);
}

base::Status CreateCursorBase(db::DataSession &session, const QString &tablesDir, const QString &alias)
{
    return cursorFromTemplate(session, tablesDir, QStringLiteral("prj.dbf"),
                              alias.isEmpty() ? QStringLiteral("WorkBase") : alias);
}

// ---- clipboard ----

namespace {

QString rawId(const db::Table &t, int field)
{
    return QString::fromLatin1(t.rawField(field)).trimmed();
}

base::Status copySubtree(Estimate &e, db::Table &clipboard, int recno, int depth)
{
    // Bounds the recursion when parent ids form a loop.
    if (depth > 1000)
        return base::fail(QStringLiteral("估價項目的階層有循環"));
    // A row is copied before its children, so the first clipboard row is the top of the copied
    // subtree; SE_AppendFromClipboard() depends on that.
    e.bom().goTo(recno);
    QString err;
    if (!db::appendRow(clipboard, e.bom(), &err))
        return base::fail(err);
    if (e.type(recno) != Folder)
        return base::ok();
    const QString id = e.id(recno);
    const QList<int> kids = e.children(id);
    for (int child : kids) {
        // Analysis rows are left out below a folder, yet a row of that type is copied when it is
        // itself the one asked for.
        if (e.type(child) == Analysis)
            continue;
        if (base::Status s = copySubtree(e, clipboard, child, depth + 1); !s.ok())
            return s;
    }
    e.bom().goTo(recno);
    return base::ok();
}

} // namespace

base::Status SE_CopyToClipboard(Estimate &e, db::Table &clipboard, const QString &id)
{
    // The copy reads the table directly and would miss values still held in memory.
    e.flush();
    const int r = e.recnoOf(id);
    if (r == 0)
        return base::ok();
    return copySubtree(e, clipboard, r, 0);
}

base::Status ChangeId(db::Table &table, const QString &oldId, const QString &newParent)
{
    const int idField = table.fieldIndex(QStringLiteral("id"));
    const int privField = table.fieldIndex(QStringLiteral("id_priv"));
    const int typeField = table.fieldIndex(QStringLiteral("type"));
    if (idField < 0 || privField < 0)
        return base::fail(QStringLiteral("資料表缺少 id 欄位"));
    if (table.eof())
        return base::ok();
    const int here = table.recno();
    const QString fresh = common::newId();
    if (!table.setValues({{QStringLiteral("id_priv"), newParent}, {QStringLiteral("id"), fresh}}))
        return base::fail(table.lastError());
    // Type 0 marks a folder. Other rows, and tables without a type field, get new ids without a
    // search for children.
    const bool folder = typeField >= 0 && table.value(typeField).toDouble() == 0;
    if (!folder)
        return base::ok();
    // Children of the old id, collected first: re-iding them changes what a scan would find.
    QList<int> kids;
    const int n = table.recordCount();
    for (int r = 1; r <= n; ++r) {
        // This row already carries newParent; if that equals oldId, the scan would take the row
        // for its own child.
        if (r == here)
            continue;
        table.goTo(r);
        if (rawId(table, privField) == oldId.trimmed())
            kids.append(r);
    }
    for (int r : kids) {
        table.goTo(r);
        const QString childId = rawId(table, idField);
        // Each child gets a new id of its own and the fresh id as its parent, so the subtree keeps
        // its shape while sharing no id with the rows it was copied from.
        if (base::Status s = ChangeId(table, childId, fresh); !s.ok())
            return s;
    }
    table.goTo(here);
    return base::ok();
}

base::Status AppendFromCursor(db::Table &target, db::Table &source)
{
    const int here = source.recno();
    const bool wasEof = source.eof();
    QString err;
    const int n = source.recordCount();
    base::Status result = base::ok();
    for (int r = 1; r <= n; ++r) {
        source.goTo(r);
        if (!db::appendRow(target, source, &err)) {
            result = base::fail(err);
            break;
        }
        // Deleted rows are copied too, and the mark is set on the copy so that it does not come
        // back to life.
        if (source.isDeleted() && !target.deleteRecord()) {
            result = base::fail(target.lastError());
            break;
        }
    }
    // Runs after a failure as well, so the source cursor is restored either way; rows appended
    // before the failure stay in the target.
    source.goTo(wasEof ? 0 : here);
    return result;
}

base::Status SE_AppendFromClipboard(Estimate &e, db::Table &clipboard, const QString &newParent, int lastItemno)
{
    if (clipboard.recordCount() == 0)
        return base::ok();
    const int privField = clipboard.fieldIndex(QStringLiteral("id_priv"));
    const int idField = clipboard.fieldIndex(QStringLiteral("id"));
    clipboard.goTo(1);
    // The first row is a top row, so the rows sharing its parent are the tops. They are collected
    // before any change because ChangeId() overwrites the parent ids compared here.
    const QString oldParent = rawId(clipboard, privField);
    QList<int> tops;
    for (int r = 1; r <= clipboard.recordCount(); ++r) {
        clipboard.goTo(r);
        if (rawId(clipboard, privField) == oldParent)
            tops.append(r);
    }
    int n = lastItemno;
    for (int r : tops) {
        clipboard.goTo(r);
        if (base::Status s = ChangeId(clipboard, rawId(clipboard, idField), newParent); !s.ok())
            return s;
        clipboard.goTo(r);
        // Tops are numbered on from lastItemno in clipboard order: after 5, two rows get 6 and 7.
        // Rows further down keep their numbers.
        ++n;
        if (!clipboard.setValue(QStringLiteral("itemno"), db::Value(n)))
            return base::fail(clipboard.lastError());
    }
    if (base::Status s = AppendFromCursor(e.bom(), clipboard); !s.ok())
        return s;
    // The rows went into the table behind the estimate's back; until this call the child lists and
    // the id lookup do not contain them.
    e.reload();
    return base::ok();
}

} // namespace estimating
