#include "common/clipboard.h"

#include "catalog/catalog.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>

namespace common {

namespace {

const QString kOneline = QStringLiteral("ONELINE");
const QString kMain = QStringLiteral("T_MAIN");

QString text(const db::Table &t, int field)
{
    return t.value(field).toString().trimmed();
}

base::Status refused(const db::Table &t)
{
    return base::fail(t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + t.alias() : t.lastError());
}

base::Status missing(const QString &name)
{
    return base::fail(QStringLiteral("找不到資料表: ") + name);
}

QString clipAlias(const QString &cursor)
{
    return QStringLiteral("CLIP_") + cursor.toUpper();
}

// Rows of a detail cursor for one item: the rows its relation shows when it follows T_MAIN
// (T_MAIN standing on the item), else every row with the item's eq_id.
template <typename Fn>
base::Status forEachDetailRow(db::Table &detail, db::Table *main, const QString &eqId, Fn fn)
{
    const bool related = main && detail.relationParent() == main;
    const int eqField = detail.fieldIndex(QStringLiteral("eq_id"));
    if (eqField < 0)
        return base::fail(QStringLiteral("資料表缺少欄位 eq_id: ") + detail.alias());
    db::RecordGuard keep(detail);
    for (bool on = detail.goTop(); on && !detail.eof(); on = detail.skip())
        if (related || text(detail, eqField) == eqId)
            if (const base::Status st = fn(detail); !st.ok())
                return st;
    return base::ok();
}

struct Closer
{
    ClipTables &clip;
    ~Closer()
    {
        for (const QString &a : clip.opened)
            clip.s.close(a);
        clip.opened.clear();
    }
};

base::Status openClip(ClipTables &clip, const QString &cursor)
{
    const QString path = GetClipFile(cursor + QStringLiteral(".DBF"));
    if (!QFileInfo::exists(path))
        return base::fail(QStringLiteral("剪貼簿中沒有資料: ") + cursor);
    db::Table *working = clip.s.table(cursor);
    QString err;
    db::OpenOptions options;
    options.exclusive = true;
    db::Table *t = clip.s.open(path, clipAlias(cursor), &err, options, working ? working->tags() : QList<db::IndexTag>());
    if (!t)
        return base::fail(err);
    clip.opened << clipAlias(cursor);
    return base::ok();
}

// The clipboard tables a copy or paste of kind uses.
QStringList tablesOf(int kind)
{
    QStringList tables = clipItemTables();
    if (kind == ClipNodes)
        tables.prepend(kOneline);
    return tables;
}

base::Status copyRow(db::Table &to, const db::Table &from)
{
    QString err;
    if (!db::appendRow(to, from, &err))
        return base::fail(err);
    return base::ok();
}

// Copies the items (T_MAIN row, detail rows) at the rows recnos of T_MAIN into the clipboard.
base::Status copyItems(ClipTables &clip, db::Table &main, const QList<int> &recnos)
{
    db::Table *clipMain = clip.table(kMain);
    if (!clipMain)
        return missing(clipAlias(kMain));
    const int typeField = main.fieldIndex(QStringLiteral("t_type"));
    const int eqField = main.fieldIndex(QStringLiteral("eq_id"));
    for (int recno : recnos) {
        if (!main.goTo(recno))
            return refused(main);
        if (const base::Status st = copyRow(*clipMain, main); !st.ok())
            return st;
        const QString eqId = text(main, eqField);
        for (const QString &name : detailTablesOf(int(main.value(typeField).toDouble()))) {
            db::Table *detail = clip.s.table(name);
            db::Table *clipDetail = clip.table(name);
            if (!detail || !clipDetail)
                return missing(name);
            if (const base::Status st = forEachDetailRow(*detail, &main, eqId,
                                                         [&](db::Table &d) { return copyRow(*clipDetail, d); });
                !st.ok())
                return st;
        }
    }
    return base::ok();
}

void removeClipFiles(const QString &cursor, bool withMemo)
{
    const QStringList exts = withMemo ? QStringList{QStringLiteral(".CDX"), QStringLiteral(".FPT")}
                                      : QStringList{QStringLiteral(".CDX")};
    const QString dbf = GetClipFile(cursor + QStringLiteral(".DBF"));
    if (!QFileInfo::exists(dbf))
        return;
    QFile::remove(dbf);
    for (const QString &e : exts)
        QFile::remove(GetClipFile(cursor + e));
}

} // namespace

// The clipboard rows read once per paste, by the old ids the renewal looks them up with.
struct ClipIndex
{
    struct NodeRef { int recno; QString id; };
    struct ItemRef { int recno; QString eqId; int type; };
    QHash<QString, QList<NodeRef>> childrenOf;               // parent id → rows in file order
    QHash<QString, QList<ItemRef>> itemsOf;                  // node id → Clip_T_MAIN rows
    QList<ItemRef> items;                                    // every Clip_T_MAIN row in file order
    QHash<QString, QHash<QString, QList<int>>> detailRows;   // table → eq_id → rows
};

namespace {

base::Result<std::shared_ptr<ClipIndex>> indexClip(ClipTables &clip, bool nodes)
{
    auto index = std::make_shared<ClipIndex>();
    if (nodes) {
        db::Table *o = clip.table(kOneline);
        if (!o)
            return missing(clipAlias(kOneline)).failure();
        const int id = o->fieldIndex(QStringLiteral("id"));
        const int parent = o->fieldIndex(QStringLiteral("id_priv"));
        for (bool on = o->goTop(); on && !o->eof(); on = o->skip())
            index->childrenOf[text(*o, parent)].append({o->recno(), text(*o, id)});
    }
    db::Table *m = clip.table(kMain);
    if (!m)
        return missing(clipAlias(kMain)).failure();
    const int node = m->fieldIndex(QStringLiteral("id"));
    const int eq = m->fieldIndex(QStringLiteral("eq_id"));
    const int type = m->fieldIndex(QStringLiteral("t_type"));
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip()) {
        const ClipIndex::ItemRef ref{m->recno(), text(*m, eq), int(m->value(type).toDouble())};
        index->itemsOf[text(*m, node)].append(ref);
        index->items.append(ref);
    }
    for (const QString &name : clipItemTables()) {
        if (name.compare(kMain, Qt::CaseInsensitive) == 0)
            continue;
        db::Table *d = clip.table(name);
        if (!d)
            return missing(clipAlias(name)).failure();
        const int f = d->fieldIndex(QStringLiteral("eq_id"));
        QHash<QString, QList<int>> &rows = index->detailRows[name.toUpper()];
        for (bool on = d->goTop(); on && !d->eof(); on = d->skip())
            rows[text(*d, f)].append(d->recno());
    }
    return index;
}

// Gives the copied item at row ref of Clip_T_MAIN a new id, node and order, and its detail rows
// the new id; returns the new id.
base::Result<QString> renewItem(ClipTables &clip, const ClipIndex &index, const ClipIndex::ItemRef &ref,
                                const QString &node, int order, bool newCase, const PasteTarget &who)
{
    db::Table *m = clip.table(kMain);
    const QString newEq = who.makeId();
    if (!m->goTo(ref.recno))
        return refused(*m).failure();
    QList<std::pair<QString, db::Value>> values{
        {QStringLiteral("eq_id"), newEq}, {QStringLiteral("id"), node}, {QStringLiteral("ckt_no"), order}};
    if (newCase)
        values.append({QStringLiteral("prj_id"), who.prjId});
    if (!m->setValues(values))
        return refused(*m).failure();
    for (const QString &name : detailTablesOf(ref.type)) {
        db::Table *d = clip.table(name);
        if (!d)
            return missing(clipAlias(name)).failure();
        for (int recno : index.detailRows.value(name.toUpper()).value(ref.eqId))
            if (!d->goTo(recno) || !d->setValue(QStringLiteral("eq_id"), newEq))
                return refused(*d).failure();
    }
    return newEq;
}

struct Renewal
{
    ClipTables &clip;
    const ClipIndex &index;
    const PasteTarget &who;
    bool newCase;

    base::Status node(const ClipIndex::NodeRef &x, const QString &p, int n, int depth)
    {
        if (depth > index.childrenOf.size() + 1)
            return base::fail(QStringLiteral("剪貼簿的單線圖有循環, 無法貼上"));
        db::Table *o = clip.table(kOneline);
        const QString newId = who.makeId();
        if (!o->goTo(x.recno)
            || !o->setValues({{QStringLiteral("id"), newId}, {QStringLiteral("id_priv"), p}, {QStringLiteral("ckt_no"), n + 1}}))
            return refused(*o);
        int k = 0;
        for (const ClipIndex::ItemRef &item : index.itemsOf.value(x.id)) {
            const base::Result<QString> eq = renewItem(clip, index, item, newId, ++k, newCase, who);
            if (!eq.ok())
                return eq.failure();
        }
        k = 0;
        for (const ClipIndex::NodeRef &child : index.childrenOf.value(x.id))
            if (const base::Status st = node(child, newId, k++, depth + 1); !st.ok())
                return st;
        return base::ok();
    }
};

int largestOrder(db::Table &t, const char *keyField, const QString &key)
{
    db::RecordGuard keep(t);
    const int k = t.fieldIndex(QLatin1String(keyField));
    const int order = t.fieldIndex(QStringLiteral("ckt_no"));
    int n = 0;
    for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
        if (text(t, k) == key)
            n = std::max(n, int(t.value(order).toDouble()));
    return n;
}

base::Status appendAll(ClipTables &clip, const QStringList &cursors)
{
    for (const QString &name : cursors) {
        db::Table *from = clip.table(name);
        db::Table *to = clip.s.table(name);
        if (!from || !to)
            return missing(name);
        QString err;
        if (db::appendFrom(*to, *from, &err) < 0)
            return base::fail(err);
    }
    return base::ok();
}

} // namespace

db::Table *ClipTables::table(const QString &cursor) const
{
    return s.table(clipAlias(cursor));
}

QStringList clipItemTables()
{
    return catalog::Catalog::instance().testTableNames();
}

QString GetClipFile(const QString &table)
{
    const QFileInfo fi(table);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix().toUpper();
    return QDir(helperTempDir()).filePath(QStringLiteral("Clip_") + fi.completeBaseName().toUpper() + suffix);
}

base::Result<QString> NewClipDbf(db::DataSession &s, const QString &cursor)
{
    db::Table *t = s.table(cursor);
    if (!t)
        return missing(cursor).failure();
    if (!QDir().mkpath(helperTempDir()))
        return base::fail(QStringLiteral("無法建立暫存目錄: ") + helperTempDir());
    const QString path = GetClipFile(cursor + QStringLiteral(".DBF"));
    QFile::remove(GetClipFile(cursor + QStringLiteral(".FPT")));
    QString err;
    if (!db::copyStructureToFile(*t, path, &err, true))
        return base::fail(err);
    return path;
}

void DeleteClipFiles()
{
    removeClipFiles(kOneline, false);
    for (const QString &name : clipItemTables())
        removeClipFiles(name, true);
}

bool clipHasNodes()
{
    return QFileInfo::exists(GetClipFile(kOneline + QStringLiteral(".DBF")));
}

bool clipHasItems()
{
    return QFileInfo::exists(GetClipFile(kMain + QStringLiteral(".DBF")));
}

base::Status InsertIntoClipboard(ClipTables &clip, const QString &id)
{
    db::Table *o = clip.s.table(kOneline);
    db::Table *to = clip.table(kOneline);
    if (!o || !to)
        return missing(kOneline);
    db::RecordGuard keep(*o);
    struct Row { int recno; QString id; QString parent; int order; };
    QList<Row> rows;
    const int idField = o->fieldIndex(QStringLiteral("id"));
    const int parentField = o->fieldIndex(QStringLiteral("id_priv"));
    const int orderField = o->fieldIndex(QStringLiteral("ckt_no"));
    for (bool on = o->goTop(); on && !o->eof(); on = o->skip())
        rows.append({o->recno(), text(*o, idField), text(*o, parentField), int(o->value(orderField).toDouble())});
    QHash<QString, QList<Row>> children;
    for (const Row &r : rows)
        children[r.parent].append(r);
    for (QList<Row> &list : children)
        std::stable_sort(list.begin(), list.end(), [](const Row &a, const Row &b) { return a.order < b.order; });
    QSet<QString> done;
    std::function<base::Status(const Row &)> copy = [&](const Row &r) -> base::Status {
        if (done.contains(r.id))
            return base::ok();   // a loop in the tree: each node once
        done.insert(r.id);
        if (!o->goTo(r.recno))
            return refused(*o);
        if (const base::Status st = copyRow(*to, *o); !st.ok())
            return st;
        for (const Row &c : children.value(r.id))
            if (const base::Status st = copy(c); !st.ok())
                return st;
        return base::ok();
    };
    for (const Row &r : rows)
        if (r.id == id)
            return copy(r);
    return base::fail(QStringLiteral("找不到迴路: ") + id);
}

base::Status CopyToClipboard(db::DataSession &s, int kind, const QString &ids)
{
    db::SelectGuard keepSelected(s);
    db::Table *main = s.table(kMain);
    if (!main)
        return missing(kMain);
    db::RecordGuard keepMain(*main);
    ClipTables clip{s, {}};
    Closer closer{clip};
    const QStringList tables = tablesOf(kind);
    if (kind != ClipNodes)
        removeClipFiles(kOneline, true);
    for (const QString &name : tables) {
        const base::Result<QString> made = NewClipDbf(s, name);
        if (!made.ok())
            return made.failure();
        if (const base::Status st = openClip(clip, name); !st.ok())
            return st;
    }
    QStringList wanted;
    for (qsizetype i = 0; i < ids.size(); i += 10)
        wanted << ids.mid(i, 10).trimmed();

    // T_MAIN rows by node and by item id, in the table's current order.
    QHash<QString, QList<int>> byNode;
    QHash<QString, int> byId;
    const int node = main->fieldIndex(QStringLiteral("id"));
    const int eq = main->fieldIndex(QStringLiteral("eq_id"));
    for (bool on = main->goTop(); on && !main->eof(); on = main->skip()) {
        byNode[text(*main, node)].append(main->recno());
        byId.insert(text(*main, eq), main->recno());
    }
    QList<int> items;
    if (kind == ClipNodes) {
        for (const QString &id : wanted)
            if (const base::Status st = InsertIntoClipboard(clip, id); !st.ok())
                return st;
        db::Table *o = clip.table(kOneline);
        const int idField = o->fieldIndex(QStringLiteral("id"));
        for (bool on = o->goTop(); on && !o->eof(); on = o->skip())
            items << byNode.value(text(*o, idField));
    } else {
        for (const QString &id : wanted)
            if (byId.contains(id))
                items << byId.value(id);
    }
    return copyItems(clip, *main, items);
}

base::Status ChangeIDs(ClipTables &clip, const QString &x, const QString &p, int n, const PasteTarget &who)
{
    const base::Result<std::shared_ptr<ClipIndex>> index = indexClip(clip, true);
    if (!index.ok())
        return index.failure();
    Renewal r{clip, **index, who, who.copiedCustomer != who.currentCustomer};
    for (const QList<ClipIndex::NodeRef> &list : (*index)->childrenOf)
        for (const ClipIndex::NodeRef &ref : list)
            if (ref.id == x)
                return r.node(ref, p, n, 0);
    return base::fail(QStringLiteral("剪貼簿中找不到迴路: ") + x);
}

base::Result<QString> AppendFromClipboard(db::DataSession &s, const QString &p, int kind, const PasteTarget &who)
{
    db::SelectGuard keepSelected(s);
    db::Table *main = s.table(kMain);
    db::Table *oneline = s.table(kOneline);
    if (!main || !oneline)
        return missing(main ? kOneline : kMain).failure();
    db::RecordGuard keepNode(*oneline);
    db::RecordGuard keepMain(*main);
    ClipTables clip{s, {}};
    Closer closer{clip};
    const QStringList tables = tablesOf(kind);
    for (const QString &name : tables)
        if (const base::Status st = openClip(clip, name); !st.ok())
            return st.failure();
    const base::Result<std::shared_ptr<ClipIndex>> index = indexClip(clip, kind == ClipNodes);
    if (!index.ok())
        return index.failure();
    QString last;
    if (kind == ClipNodes) {
        int n = largestOrder(*oneline, "id_priv", p);
        db::Table *o = clip.table(kOneline);
        if (o->goTop() && !o->eof()) {
            const QString topParent = text(*o, o->fieldIndex(QStringLiteral("id_priv")));
            Renewal r{clip, **index, who, who.copiedCustomer != who.currentCustomer};
            for (const ClipIndex::NodeRef &top : (*index)->childrenOf.value(topParent))
                if (const base::Status st = r.node(top, p, n++, 0); !st.ok())
                    return st.failure();
        }
    } else {
        int n = largestOrder(*main, "id", p);
        for (const ClipIndex::ItemRef &ref : (*index)->items) {
            const base::Result<QString> eq = renewItem(clip, **index, ref, p, ++n, false, who);
            if (!eq.ok())
                return eq.failure();
            last = *eq;
        }
    }
    QStringList filled;
    for (const QString &name : tables) {
        db::Table *t = clip.table(name);
        if (t->goTop() && !t->eof())
            filled << name;
    }
    if (const base::Status st = appendAll(clip, filled); !st.ok())
        return st.failure();
    return last;
}

} // namespace common
