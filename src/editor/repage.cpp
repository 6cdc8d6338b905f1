/*
 * Numbers the printed pages of a case by walking the node tree depth first with one running page
 * total and one report ordinal. repageCase counts the result sheet, groups the items by node id
 * and sorts them, then Numbering::repagex visits the tree and writes the numbers to T_MAIN. Some
 * page counts come from detail cursors that follow T_MAIN's current row, so an item's row must be
 * current before its details are counted. Fields are written just where the value differs.
 */
#include "editor/repage.h"

#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/onelinerules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace editor {

namespace {

constexpr int kResultRowsPerPage = 18;

// A copy of the T_MAIN fields the numbering needs; ownPages is the pages value as it stood before
// the pass, which type 24 keeps as its count.
struct Item
{
    int recno = 0;
    int order = 0;
    int type = 0;
    int ownPages = 0;
};

int whole(const db::Table &t, const QString &field)
{
    return int(t.value(field).toDouble());
}

base::Status refused(const db::Table &t)
{
    return base::fail(t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + t.alias() : t.lastError());
}

// The rows of the detail cursor that the relation shows for the current item.
int countedRows(db::Table &detail, int type)
{
    int rows = 0;
    // Weighting applies to type 18 when the eqs field exists; otherwise each row counts once.
    const int eqs = type == 18 ? detail.fieldIndex(QStringLiteral("eqs")) : -1;
    for (bool on = detail.goTop(); on && !detail.eof(); on = detail.skip())
        rows += eqs >= 0 ? earthRowWeight(detail.value(eqs).toString()) : 1;
    return rows;
}

// The state of one pass: total is the number of pages used so far, ordinal the last report number
// given, and reached the node ids already entered, starting with the root.
struct Numbering
{
    db::DataSession &s;
    db::Table &main;
    QList<NodeRow> nodes;
    QHash<QString, QList<Item>> items;
    int total = 0;
    int ordinal = 0;
    QSet<QString> reached;

    base::Result<int> pagesOf(const Item &item)
    {
        if (item.type == 24)
            return item.ownPages;
        const int perPage = rowsPerPage(item.type);
        if (perPage == 0)
            return 1;
        const QString name = item.type == 12 ? QStringLiteral("T_OIL") : item.type == 14 ? QStringLiteral("T_RX")
                                                                                          : QStringLiteral("T_GND");
        db::Table *detail = s.table(name);
        if (!detail)
            return base::fail(QStringLiteral("找不到資料表: ") + name);
        // The detail cursor shows the rows of T_MAIN's current item, so the item is made current
        // before counting.
        if (!main.goTo(item.recno))
            return refused(main).failure();
        return pagesFor(countedRows(*detail, item.type), perPage);
    }

    base::Status repagex(const QString &id)
    {
        for (const NodeRow &child : childrenOf(nodes, id)) {
            if (reached.contains(child.id))
                continue;   // a loop in the tree: numbered once
            reached.insert(child.id);
            for (const Item &item : items.value(child.id)) {
                if (item.type <= 0)
                    continue;
                const base::Result<int> p = pagesOf(item);
                if (!p.ok())
                    return p.failure();
                // An item with 0 pages takes no ordinal and uses up no page: at total 5 it gets
                // page 6 and pages 0, and the next item starts at page 6 too.
                if (*p > 0)
                    ++ordinal;
                // Types that count no rows arrive here without having moved T_MAIN, so the row is
                // selected before it is compared and written.
                if (!main.goTo(item.recno))
                    return refused(main);
                const int page = total + 1;
                if (whole(main, QStringLiteral("page")) != page || whole(main, QStringLiteral("pages")) != *p
                    || whole(main, QStringLiteral("page_ct")) != ordinal)
                    if (!main.setValues({{QStringLiteral("page"), page}, {QStringLiteral("pages"), *p},
                                         {QStringLiteral("page_ct"), ordinal}}))
                        return refused(main);
                total += *p;
            }
            if (const base::Status st = repagex(child.id); !st.ok())
                return st;
        }
        return base::ok();
    }
};

} // namespace

int rowsPerPage(int tType)
{
    switch (tType) {
    case 12: return 30;
    case 14: return 13;
    case 18: return 30;
    default: return 0;
    }
}

int pagesFor(int rows, int perPage)
{
    if (rows <= 0 || perPage <= 0)
        return 0;
    // Rounds up: 31 rows at 30 per page give (31 + 29) / 30 = 2, while 30 rows give 1.
    return (rows + perPage - 1) / perPage;
}

int earthRowWeight(const QString &eqs)
{
    const qsizetype end = [&] {
        qsizetype n = eqs.size();
        while (n > 0 && eqs.at(n - 1) == u' ')
            --n;
        return n;
    }();
    // Exactly 40 bytes still count as one row; 41 count as two.
    return db::big5Len(QStringView(eqs).left(end)) > 40 ? 2 : 1;
}

base::Status repageCase(db::DataSession &s, const QString &rootId)
{
    db::Table *main = s.table(QStringLiteral("T_MAIN"));
    db::Table *oneline = s.table(QStringLiteral("ONELINE"));
    db::Table *result = s.table(QStringLiteral("RESULT"));
    db::Table *projects = s.table(QStringLiteral("projects"));
    if (!main || !oneline || !result || !projects)
        return base::fail(QStringLiteral("案件資料表未開啟, 無法編排頁次"));
    if (projects->eof())
        return base::fail(QStringLiteral("找不到案件資料, 無法編排頁次"));

    db::SelectGuard keepSelected(s);
    // The detail cursors follow T_MAIN: T_MAIN's row is put back first (guards unwind in
    // reverse), then theirs.
    db::RecordGuard keepOil(s.table(QStringLiteral("T_OIL")));
    db::RecordGuard keepGnd(s.table(QStringLiteral("T_GND")));
    db::RecordGuard keepRx(s.table(QStringLiteral("T_RX")));
    db::RecordGuard keepNode(*oneline);
    db::RecordGuard keepMain(*main);

    int resultRows = 0;
    {
        db::RecordGuard keepResult(*result);
        for (bool on = result->goTop(); on && !result->eof(); on = result->skip())
            ++resultRows;
    }
    const int sheetPages = pagesFor(resultRows, kResultRowsPerPage);
    if (whole(*projects, QStringLiteral("pages_pps")) != sheetPages)
        if (!projects->setValue(QStringLiteral("pages_pps"), sheetPages))
            return refused(*projects);

    // The result sheet comes first: 20 rows take 2 pages, so the first report with pages starts at
    // page 3 with ordinal 2. Without rows it takes neither page nor ordinal.
    Numbering n{s, *main, nodeRows(*oneline), {}, sheetPages, sheetPages > 0 ? 1 : 0, {rootId}};
    const int idField = main->fieldIndex(QStringLiteral("id"));
    const int orderField = main->fieldIndex(QStringLiteral("ckt_no"));
    const int typeField = main->fieldIndex(QStringLiteral("t_type"));
    const int pagesField = main->fieldIndex(QStringLiteral("pages"));
    // The scan ends before any item is written, so repagex can jump between rows freely
    // afterwards.
    for (bool on = main->goTop(); on && !main->eof(); on = main->skip())
        n.items[main->value(idField).toString().trimmed()].append(
            Item{main->recno(), int(main->value(orderField).toDouble()), int(main->value(typeField).toDouble()),
                 int(main->value(pagesField).toDouble())});
    // Equal order numbers fall back to the record number, which keeps the numbering the same from
    // run to run.
    for (QList<Item> &list : n.items)
        std::stable_sort(list.begin(), list.end(), [](const Item &a, const Item &b) {
            return a.order != b.order ? a.order < b.order : a.recno < b.recno;
        });
    if (const base::Status st = n.repagex(rootId); !st.ok())
        return st;
    if (whole(*projects, QStringLiteral("pages")) != n.total)
        if (!projects->setValue(QStringLiteral("pages"), n.total))
            return refused(*projects);
    return base::ok();
}

} // namespace editor
