#include "cases/screens/append4.h"

#include "cases/screens/prjmgr.h"

#include "cases/casefile.h"
#include "cases/casefilestore.h"
#include "cases/casetransfer.h"
#include "cases/datatable.h"
#include "common/messages.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"

#include <QDir>
#include <QTreeWidget>

namespace cases {

namespace {

QTreeWidgetItem *itemOf(QTreeWidget &list, const QString &key)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
            return list.topLevelItem(i);
    return nullptr;
}

// The opener's customer row of done, added (keyed by the id, its text the customer number,
// its columns from the stored row) when the list has none.
QTreeWidgetItem *customerItem(prjmgr &opener, const TransferResult &done, const TransferSource &source)
{
    if (QTreeWidgetItem *item = itemOf(*opener.lv_cust, done.custId))
        return item;
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(s, opener.dataFolder(), QStringLiteral("customer"), QString(), ro, &err);
    bool found = false;
    for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
        if ((found = fieldText(*t, QStringLiteral("cust_id")) == done.custId))
            break;
    if (!found) {
        common::Alert(t ? QStringLiteral("找不到客戶資料") : err);
        return nullptr;
    }
    auto *item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, done.custId);
    item->setText(0, done.newCustomer ? source.custNo : fieldText(*t, QStringLiteral("cust_no")));
    opener.lv_cust->addTopLevelItem(item);
    opener.set_lv_item(item, *t);
    return item;
}

} // namespace

void append4(prjmgr &opener)
{
    db::Table *projects = opener.projects();
    if (!projects || !opener.screenOpener)
        return;
    const std::optional<QString> picked = opener.screenOpener(QStringLiteral("sel_prj"), {}, true);
    if (!picked || picked->trimmed().isEmpty())
        return;
    const QString file = existingCaseFile(picked->trimmed());
    if (file.isEmpty()) {
        common::Alert(QStringLiteral("找不到此檔案!"));
        return;
    }
    const QString temp = frame::properties().TempDir.isEmpty() ? common::helperTempDir() : frame::properties().TempDir;
    const base::Result<TransferSource> source = openTransferSource(file, temp);
    if (!source.ok()) {
        common::Alert(QStringLiteral("無法轉入.\n") + source.error());
        return;
    }
    const TransferCustomer &who = source->chooser;
    const std::optional<QString> chosen = opener.screenOpener(
        QStringLiteral("sel_cust"),
        {{QStringLiteral("cust_id"), who.custId}, {QStringLiteral("customer"), who.name},
         {QStringLiteral("address"), who.address}, {QStringLiteral("t_no"), who.tNo}, {QStringLiteral("p_no"), who.pNo}},
        true);
    if (!chosen || chosen->trimmed().isEmpty())
        return;

    CaseFileFolders folders;
    folders.tablesDir = opener.dataFolder();
    folders.tempDir = QDir(source->folder).filePath(QStringLiteral("work"));
    folders.baseId = frame::globals().base_id;
    SavedCaseFileStore store(folders);
    base::Result<TransferResult> done = [&] {
        db::SelectGuard keepSelected(opener.session());
        return transferCase(opener.session(), *projects, opener.dataFolder(), *source, *chosen, store);
    }();
    if (!done.ok()) {
        common::Alert(QStringLiteral("無法轉入.\n") + done.error());
        return;
    }

    QTreeWidgetItem *row = customerItem(opener, *done, *source);
    if (!row)
        return;
    opener.lv_cust->clearSelection();
    opener.lv_cust->setCurrentItem(row);
    row->setSelected(true);
    opener.lv_cust->scrollToItem(row);
    opener.ItemClick(row);
    if (QTreeWidgetItem *item = itemOf(*opener.lv, done->prjId)) {
        opener.lv->setCurrentItem(item);
        opener.caseClick(item);
    }
    common::Alert(QStringLiteral("轉入完成."));
}

} // namespace cases
