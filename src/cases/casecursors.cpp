#include "cases/casecursors.h"

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"
#include "common/recordid.h"
#include "common/treehelpers.h"

#include "db/order.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>

namespace cases {

namespace {

const catalog::Catalog &cat() { return catalog::Catalog::instance(); }

// The settings row as the catalogue ships it.
CursorWidths shippedWidths()
{
    CursorWidths w;
    const catalog::TableDef *def = cat().table(QStringLiteral("system"));
    if (def && !def->rows().isEmpty()) {
        const catalog::TemplateRow &row = def->rows().first();
        if (row.has(QStringLiteral("UA_DEC")))
            w.uaDec = int(row.value(QStringLiteral("UA_DEC")).toDouble());
        if (row.has(QStringLiteral("R_DEC")))
            w.rDec = int(row.value(QStringLiteral("R_DEC")).toDouble());
    }
    return w;
}

// The settings hold ua_dec 0 to 4 and r_dec 0 to 2; a damaged row must not make every case
// unopenable, so values outside are brought to the nearest end.
CursorWidths boundedWidths(const CursorWidths &w)
{
    return CursorWidths{qBound(0, w.uaDec, kMaxUaDec), qBound(0, w.rDec, kMaxRDec)};
}

void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}

} // namespace

CursorWidths readCursorWidths(const QString &dataFolder, QString *err)
{
    CursorWidths w = shippedWidths();
    const QStringList found = QDir(dataFolder).entryList({QStringLiteral("system.dbf")}, QDir::Files,
                                                         QDir::Name | QDir::IgnoreCase);
    if (found.isEmpty()) {
        setError(err, QStringLiteral("找不到設定資料表 system: %1").arg(dataFolder));
        return w;
    }
    db::DataSession session;
    db::OpenOptions options;
    options.readOnly = true;
    QString why;
    db::Table *t = session.open(QDir(dataFolder).filePath(found.first()), QStringLiteral("system"), &why, options);
    if (!t || !t->goTop()) {
        setError(err, t ? QStringLiteral("設定資料表 system 沒有資料") : why);
        return w;
    }
    if (t->fieldIndex(QStringLiteral("ua_dec")) >= 0)
        w.uaDec = int(t->value(QStringLiteral("ua_dec")).toDouble());
    if (t->fieldIndex(QStringLiteral("r_dec")) >= 0)
        w.rDec = int(t->value(QStringLiteral("r_dec")).toDouble());
    return w;
}

bool newcursor(db::DataSession &session, const CursorWidths &requested, QString *err)
{
    const CursorWidths widths = boundedWidths(requested);
    session.settings().deletedHidden = true;
    const QStringList names = cat().cursorNames();
    if (names.isEmpty()) {
        setError(err, QStringLiteral("資料表目錄沒有案件工作資料表"));
        return false;
    }
    for (const QString &name : names) {
        const catalog::TableDef *def = cat().table(name);
        if (!def) {
            setError(err, QStringLiteral("資料表目錄缺少 %1").arg(name));
            return false;
        }
        QString why;
        db::Table *t = session.createCursor(name, def->structure(widths.uaDec, widths.rDec),
                                            catalog::indexTags(*def), &why);
        if (!t || !t->setOrder(def->order())) {
            setError(err, QStringLiteral("無法建立 %1: %2").arg(name, t ? t->lastError() : why));
            return false;
        }
    }
    return true;
}

bool newcursor(db::DataSession &session, const QString &dataFolder, QString *err)
{
    return newcursor(session, readCursorWidths(dataFolder), err);
}

void closecursors(db::DataSession &session)
{
    session.close(QStringLiteral("ONELINE"));
    session.close(QStringLiteral("RESULT"));
    session.close(QStringLiteral("events"));
    for (const QString &name : cat().testTableNames())
        session.close(name);
}

QStringList detailCursorNames()
{
    QStringList out;
    const QStringList files = cat().testTableNames();
    for (const QString &name : cat().cursorNames())
        if (files.contains(name) && name != QLatin1String("T_MAIN"))
            out.append(name);
    return out;
}

bool relateDetails(db::DataSession &session, QString *err)
{
    db::Table *items = session.table(QStringLiteral("T_MAIN"));
    if (!items) {
        setError(err, QStringLiteral("T_MAIN 未開啟"));
        return false;
    }
    const db::KeyFunction itemKey = db::keys::field(QStringLiteral("eq_id"));
    for (const QString &name : detailCursorNames()) {
        db::Table *t = session.table(name);
        const catalog::TableDef *def = cat().table(name);
        if (!t || !def) {
            setError(err, QStringLiteral("%1 未開啟").arg(name));
            return false;
        }
        if (!t->setRelation(items, itemKey, def->order())) {
            setError(err, t->lastError());
            return false;
        }
    }
    return true;
}

bool renewItemIds(db::DataSession &session)
{
    return common::renew_eq_id(session, cat().testTableNames(), [] { return common::newId(); });
}

} // namespace cases
