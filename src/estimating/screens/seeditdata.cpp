/*
 * Moves an estimate between its two files and the working cursors WorkBom, WorkBase and ClipBoard,
 * and derives the totals, labels and colours shown for it. Loading builds the cursors in the
 * session, clean-up and the text functions work on them through an Estimate, and writing finds
 * them again by alias, so loading comes first. Writing takes two phases: both tables go to
 * temporary files, and only when both are complete are the real names touched. Failures come back
 * as a status with the reason. The money functions build on each other: the handed-back total uses
 * the tax, and node labels use the amount picture.
 */
#include "estimating/screens/seedit.h"

#include "common/recordid.h"
#include "db/copy.h"
#include "db/order.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/formula.h"
#include "frame/globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace estimating {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reads the rows of the table file at path into target by field name; the file is closed
// again.
base::Status appendFile(db::DataSession &session, db::Table &target, const QString &path)
{
    // The file is closed before the count is tested, so neither outcome leaves the alias open; err
    // still holds the reason for a negative count.
    QString err;
    const QString alias = session.freeAlias(QStringLiteral("_SE"));
    db::Table *f = session.open(path, alias, &err, db::OpenOptions{false, true});
    if (!f)
        return base::fail(QStringLiteral("無法讀取 %1: %2").arg(native(path), err));
    const int n = db::appendFrom(target, *f, &err);
    session.close(alias);
    if (n < 0)
        return base::fail(QStringLiteral("無法讀取 %1: %2").arg(native(path), err));
    return base::ok();
}

} // namespace

base::Status loadEstimateTables(db::DataSession &session, const QString &bomPath, const QString &tablesDir,
                                bool *headerAdded)
{
    // Cleared before anything can fail, so the caller reads false after an early return too.
    if (headerAdded)
        *headerAdded = false;
    if (base::Status s = CreateCursorBase(session, tablesDir); !s.ok())
        return s;
    db::Table *header = session.table(QStringLiteral("WorkBase"));
    const QString prjPath = bomPath.isEmpty() ? QString() : workBaseFile(bomPath);
    if (!prjPath.isEmpty() && QFileInfo::exists(prjPath))
        if (base::Status s = appendFile(session, *header, prjPath); !s.ok())
            return s;
    if (header->recordCount() == 0) {
        if (!header->appendBlank())
            return base::fail(header->lastError());
        if (headerAdded)
            *headerAdded = true;
    }
    header->goTop();

    // The template cursor is opened under a spare alias only to read its field list. WorkBom
    // cannot be that cursor, because the widths are adjusted first and a cursor gets its structure
    // when it is created.
    const QString tmplAlias = session.freeAlias(QStringLiteral("_SET"));
    if (base::Status s = CreateCursorBom(session, tablesDir, tmplAlias); !s.ok())
        return s;
    QList<db::FieldDef> fields = session.table(tmplAlias)->structure().userFields();
    session.close(tmplAlias);

    const QString file = bomPath.isEmpty() ? QString() : findPathIgnoringCase(bomPath);
    const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
    QString err;
    const QString fileAlias = session.freeAlias(QStringLiteral("_SE"));
    db::Table *f = nullptr;
    if (exists) {
        f = session.open(file, fileAlias, &err, db::OpenOptions{false, true});
        if (!f)
            return base::fail(QStringLiteral("無法讀取 %1: %2").arg(native(file), err));
        // Changes the template's list in place, so field order and types stay the template's. A
        // field of width 40 that is 60 wide in the file becomes 60, which lets the stored text
        // fit. Fields the file lacks keep the template's size.
        for (db::FieldDef &d : fields) {
            const int i = f->structure().indexOf(d.name);
            if (i < 0)
                continue;
            const db::FieldDef &theirs = f->structure().field(i);
            // Sizes are taken over only between fields of the same type, and only for types whose
            // width is not fixed by the type itself.
            if (theirs.type != d.type || db::fixedWidth(d.type) != 0)
                continue;
            d.width = theirs.width;
            d.decimals = theirs.decimals;
        }
    }
    const QList<db::IndexTag> tags = {{QStringLiteral("id"), db::keys::field(QStringLiteral("id")), false, {}},
                                      {QStringLiteral("itemno"), db::keys::integer(QStringLiteral("itemno"), 4), false, {}}};
    db::Table *bom = session.createCursor(QStringLiteral("WorkBom"), db::Structure(fields), tags, &err);
    if (bom && f && db::appendFrom(*bom, *f, &err) < 0) {
        session.close(fileAlias);
        return base::fail(QStringLiteral("無法讀取 %1: %2").arg(native(file), err));
    }
    // Closed before bom is tested, so a failed cursor creation does not leave the item file open
    // either.
    if (f)
        session.close(fileAlias);
    if (!bom)
        return base::fail(err);
    const int type = bom->fieldIndex(QStringLiteral("type"));
    const int bkid = bom->fieldIndex(QStringLiteral("bkid"));
    const int desc = bom->fieldIndex(QStringLiteral("desc"));
    if (type >= 0 && bkid >= 0 && desc >= 0) {
        // Runs by record number, before the itemno order is set below. Rows that already have a
        // key must keep it, since analysis rows and remark lines refer to an item through its
        // bkid.
        for (int r = 1, n = bom->recordCount(); r <= n; ++r) {
            if (!bom->goTo(r))
                continue;
            // Stored bytes first: only items without a group key have their text decoded.
            if (bom->rawField(type).trimmed() != "1" || !bom->rawField(bkid).trimmed().isEmpty()
                || HaveFm(bom->value(desc).toString()))
                continue;
            if (!bom->setValue(bkid, db::Value(common::newId())))
                return base::fail(bom->lastError());
        }
    }
    // Made from the finished WorkBom, so it has the adjusted widths and not those of the template.
    if (!session.createCursorLike(QStringLiteral("ClipBoard"), *bom, false, &err))
        return base::fail(err);
    if (!bom->setOrder(QStringLiteral("itemno")))
        return base::fail(bom->lastError());
    bom->goTop();
    session.select(bom);
    return base::ok();
}

// Works in two passes, because an analysis row or remark may stand before the item or folder it
// belongs to. The first pass collects the keys of all undeleted items and folders, the second
// tests the rows against them. One round of deleting is enough: only analysis rows and remarks go,
// and neither contributes a key, so no deletion can orphan another row.
base::Result<int> removeOrphanRows(Estimate &e)
{
    e.flush();
    db::Table &bom = e.bom();
    QSet<QString> bkids, folders;
    folders.insert(e.rootId());
    const int bkidField = bom.fieldIndex(QStringLiteral("bkid"));
    QList<int> rows;
    for (int r = 1, n = bom.recordCount(); r <= n; ++r) {
        if (!bom.goTo(r) || bom.isDeleted())
            continue;
        rows.append(r);
        const int t = e.type(r);
        if (t == Item && bkidField >= 0)
            bkids.insert(bom.value(bkidField).toString().trimmed());
        else if (t == Folder)
            folders.insert(e.id(r));
    }
    int removed = 0;
    for (int r : rows) {
        const int t = e.type(r);
        const QString parent = e.parentId(r);
        const bool orphan = (t == Analysis && !bkids.contains(parent))
                            || (t == Remark && !folders.contains(parent) && !bkids.contains(parent));
        if (!orphan || !bom.goTo(r))
            continue;
        if (!bom.deleteRecord())
            return base::fail(bom.lastError());
        ++removed;
    }
    // The estimate is reloaded only when rows were really deleted.
    if (removed)
        e.reload();
    return removed;
}

base::Status writeEstimateFiles(db::DataSession &session, const QString &bomPath, const SaveStepCheck &check)
{
    db::Table *bom = session.table(QStringLiteral("WorkBom"));
    db::Table *header = session.table(QStringLiteral("WorkBase"));
    if (!bom || !header)
        return base::fail(QStringLiteral("估價資料未開啟"));
    if (bomPath.isEmpty())
        return base::fail(QStringLiteral("估價檔沒有名稱"));
    const QString bomFile = findPathIgnoringCase(bomPath);
    const QString prjFile = workBaseFile(bomPath);
    const QString folder = QFileInfo(bomFile).absolutePath();
    if (!QDir().mkpath(folder))
        return base::fail(QStringLiteral("無法建立資料夾 %1").arg(native(folder)));
    // An empty callback counts as success, so normal saves pass every step.
    auto step = [&](const QString &name) { return check ? check(name) : base::ok(); };

    struct Target
    {
        db::Table *table;
        QString path, temp, backup, step;
        int rows = 0;
    };
    // For job.bom the names are ~job.bnw and ~job.pnw for the new files, ~job.bol and ~job.pol for
    // the old ones set aside. They lie in the item file's folder, so the later renames need not
    // cross to another volume.
    const QString tag = QStringLiteral("~%1").arg(QFileInfo(bomFile).completeBaseName());
    Target targets[2] = {{bom, bomFile, QDir(folder).filePath(tag + QStringLiteral(".bnw")),
                          QDir(folder).filePath(tag + QStringLiteral(".bol")), QStringLiteral("bom")},
                         {header, prjFile, QDir(folder).filePath(tag + QStringLiteral(".pnw")),
                          QDir(folder).filePath(tag + QStringLiteral(".pol")), QStringLiteral("prj")}};
    auto cleanTemps = [&] {
        for (const Target &t : targets)
            QFile::remove(t.temp);
    };

    // The caller's order is remembered and set again on both the success and the failure path
    // below; the itemno order is only needed while the rows are copied out.
    const QString order = bom->order();
    db::RecordGuard keepBom(bom);
    if (!bom->setOrder(QStringLiteral("itemno")))
        return base::fail(bom->lastError());
    // Only temporary files are written here, so a failure for either table leaves the existing
    // pair untouched. The status s carries through the steps: each one runs only if the one before
    // it succeeded.
    for (Target &t : targets) {
        QString err;
        base::Status s = step(t.step);
        if (s.ok() && !db::copyToFile(*t.table, t.temp, &err, {}, true, [](const db::Table &r) { return !r.isDeleted(); }))
            s = base::fail(err);
        if (s.ok()) {
            // A session of its own, so reading the file back leaves the caller's open tables
            // alone. It hides the callback of the same name, which is still reached through step.
            db::DataSession check;
            db::Table *back = check.open(t.temp, QStringLiteral("_BACK"), &err, db::OpenOptions{false, true});
            if (!back)
                s = base::fail(err);
            else {
                int n = 0;
                for (bool more = back->goTop(); more; more = back->skip())
                    ++n;
                t.rows = n;
            }
        }
        if (!s.ok()) {
            cleanTemps();
            (void)bom->setOrder(order);
            return base::fail(QStringLiteral("無法寫入 %1: %2").arg(native(t.path), s.error()));
        }
    }
    (void)bom->setOrder(order);

    // Both files are complete: the old ones step aside, the new ones take their names.
    bool moved[2] = {false, false};
    // Together with moved this records how far each file got: hadOld once the old file lies under
    // its backup name, moved once the new one has the real name. undo acts on these flags alone.
    bool hadOld[2] = {false, false};
    // Goes backwards from the failing file. The new file must be removed first, because
    // QFile::rename does not overwrite. If the second file fails after its old copy was set aside,
    // i = 1 only renames that copy back, then i = 0 removes the new item file and restores the old
    // one.
    auto undo = [&](int upTo) {
        for (int i = upTo; i >= 0; --i) {
            if (moved[i])
                QFile::remove(targets[i].path);
            if (hadOld[i])
                (void)QFile::rename(targets[i].backup, targets[i].path);
        }
    };
    for (int i = 0; i < 2; ++i) {
        Target &t = targets[i];
        // A backup left by an interrupted save would make the rename below fail.
        QFile::remove(t.backup);
        base::Status s = step(QStringLiteral("rename ") + t.step);
        // On a first save there is no old file; hadOld stays false and undo merely removes what
        // was moved in.
        if (s.ok() && QFileInfo::exists(t.path)) {
            if (!QFile::rename(t.path, t.backup))
                s = base::fail(QStringLiteral("無法更名舊檔"));
            else
                hadOld[i] = true;
        }
        if (s.ok()) {
            if (!QFile::rename(t.temp, t.path))
                s = base::fail(QStringLiteral("無法更名新檔"));
            else
                moved[i] = true;
        }
        if (!s.ok()) {
            undo(i);
            cleanTemps();
            return base::fail(QStringLiteral("無法寫入 %1: %2").arg(native(t.path), s.error()));
        }
    }
    // The backups are kept until both files have their names, since undo needs them up to that
    // point.
    for (const Target &t : targets)
        QFile::remove(t.backup);
    return base::ok();
}

// The rate is built from text, so it is exactly 0.05 and not a binary approximation. An amount of
// 1005 gives 50.25, rounded to 50.
Decimal businessTax(const Decimal &amount)
{
    return (amount * Decimal::of("0.05")).rounded(0);
}

// Any add_tax other than 1 returns the amount unchanged. With 1, an amount of 1005 becomes 1055.
Decimal handBackTotal(const Estimate &e)
{
    const Decimal amount = e.head(BaseNum::Amount);
    const int addTax = int(e.header().value(QStringLiteral("add_tax")).toDouble());
    return addTax == 1 ? amount + businessTax(amount) : amount;
}

// Rounds first and takes the sign from the rounded value, so -0.4 shows as 0 without a minus. A
// comma goes in where the digits still to come are a multiple of three: 1234567 gets one before
// the 2 and one before the 5, giving 1,234,567. Longer numbers are not cut off.
QString amountPicture(const Decimal &v)
{
    const Decimal whole = v.rounded(0);
    QString digits = whole.abs().toString(0);
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return whole.sign() < 0 ? QStringLiteral("-") + out : out;
}

QString nodeLabel(const Estimate &e, int recno)
{
    const frame::Globals &g = frame::globals();
    QString text;
    Decimal amount, price;
    int lock = 0;
    if (recno == 0) {
        text = e.header().value(QStringLiteral("prj_name")).toString().trimmed();
        amount = e.head(BaseNum::Amount);
        price = e.head(BaseNum::Price);
        lock = e.headLock();
    } else {
        QString desc = e.text(recno, QStringLiteral("desc"));
        // Everything from the formula marker on is dropped, so the label shows only the plain
        // description.
        const int cut = desc.indexOf(g.fm_left);
        if (cut >= 0)
            desc = desc.left(cut);
        text = e.text(recno, QStringLiteral("itemno_c")).trimmed() + desc.trimmed();
        amount = e.num(recno, BomNum::Amount);
        price = e.num(recno, BomNum::Price);
        lock = e.lock(recno);
    }
    QString label = text + QStringLiteral("   $") + amountPicture(amount);
    // The pictures are compared, not the values, so a difference that rounding hides adds nothing.
    // A locked folder with amount 1000 and price 1200 ends in $1,000(1,200).
    if (IsLockAmount(lock) && amountPicture(price) != amountPicture(amount))
        label += QStringLiteral("(") + amountPicture(price) + QStringLiteral(")");
    return label;
}

QColor getamtcolor(const QString &desc, int type, int lock)
{
    // Tested before the lock, so a formula row or remark stays grey even when its amount is
    // locked. Otherwise locked amounts are yellow and the rest green.
    if (HaveFm(desc) || type == Remark)
        return QColor(223, 223, 223);
    return IsLockAmount(lock) ? QColor(255, 255, 0) : QColor(0, 255, 0);
}

// The labels "1.Site   $500" and " 2.Wall   $300" give "1.2.". A label without a dot goes in
// whole, amount included.
QString itemNumberPath(const QStringList &labelsFromTop)
{
    QString out;
    for (const QString &label : labelsFromTop) {
        const int dot = label.indexOf(QLatin1Char('.'));
        QString part = dot >= 0 ? label.left(dot + 1) : label;
        while (part.startsWith(QLatin1Char(' ')))
            part.remove(0, 1);
        out += part;
    }
    return out;
}

// This order differs from se_edit::Column: position 3 is desc here but ColMatno there. Match the
// two by name, not by index.
QStringList seGridColumnNames()
{
    return {QStringLiteral("itemno"), QStringLiteral("BtnDesc"), QStringLiteral("itemno_c"), QStringLiteral("desc"),
            QStringLiteral("unit"), QStringLiteral("qty"), QStringLiteral("price"), QStringLiteral("discount"),
            QStringLiteral("oprice"), QStringLiteral("amount"), QStringLiteral("mf"), QStringLiteral("remark"),
            QStringLiteral("sub_kind"), QStringLiteral("location"), QStringLiteral("matno"), QStringLiteral("Reserve1"),
            QStringLiteral("cost"), QStringLiteral("qty_p")};
}

} // namespace estimating
