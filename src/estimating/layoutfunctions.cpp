/*
 * Supplies layouts with the estimating functions. registerEstimatingFunctions binds each name to a
 * lambda that converts the call's arguments, runs the text or price helper and hands back a
 * db::Value; an error from a helper becomes a failed call that returns an empty text. Dprice works
 * on the WorkBom table of the session by scanning it once for the row and once more for each
 * ancestor, so its cost grows with table size times depth.
 */
#include "estimating/layoutfunctions.h"

#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/decimal.h"
#include "estimating/printtexts.h"
#include "expr/expression.h"
#include "frame/globals.h"

namespace estimating {

base::Result<DpriceRow> Dprice(db::DataSession &session, const QString &id)
{
    db::Table *bom = session.table(QStringLiteral("WorkBom"));
    if (!bom)
        return base::fail(QStringLiteral("估價明細資料未開啟"));
    db::SelectGuard keepSelection(session);
    // The scans below move the record pointer, so it is put back on every return path.
    db::RecordGuard keepRow(bom);
    const int idField = bom->fieldIndex(QStringLiteral("id"));
    const int privField = bom->fieldIndex(QStringLiteral("id_priv"));
    const int noField = bom->fieldIndex(QStringLiteral("itemno_c"));
    // Besides returning the record number, a hit leaves the table on that row, and the ancestor
    // loop reads itemno_c and id_priv from there. Records count from 1, so 0 can mean not found.
    auto find = [&](const QString &key) {
        const int n = bom->recordCount();
        for (int r = 1; r <= n; ++r) {
            bom->goTo(r);
            if (!bom->isDeleted() && QString::fromLatin1(bom->rawField(idField)).trimmed() == key)
                return r;
        }
        return 0;
    };
    DpriceRow out;
    const int row = find(id.trimmed());
    if (row == 0)
        return out;
    bom->goTo(row);
    out.desc = bom->value(QStringLiteral("desc")).toString();
    out.unit = bom->value(QStringLiteral("unit")).toString();
    out.oprice = QString::fromLatin1(bom->rawField(bom->fieldIndex(QStringLiteral("oprice")))).trimmed();
    out.itemNumber = bom->value(noField).toString().trimmed();
    QString parent = QString::fromLatin1(bom->rawField(privField)).trimmed();
    const QString root = frame::globals().base_id;
    // The limit ends the walk when parent ids form a loop. A parent that no row carries ends it
    // too, keeping the number built so far.
    for (int guard = 0; parent != root && guard < 1000; ++guard) {
        const int p = find(parent);
        if (p == 0)
            break;
        // The walk goes upwards, so each number goes in front: own "1", parent "A", grandparent
        // "B" gives "1", "A1", "BA1".
        out.itemNumber.prepend(bom->value(noField).toString().trimmed());
        parent = QString::fromLatin1(bom->rawField(privField)).trimmed();
    }
    return out;
}

namespace {

QChar firstChar(const db::Value &v)
{
    const QString s = v.toString();
    return s.isEmpty() ? QChar(QLatin1Char(' ')) : s.at(0);
}

// A number argument as a decimal: numbers through their shortest text, texts as written.
Decimal decimalArg(const db::Value &v)
{
    // A text that does not parse counts as 0 instead of failing the call.
    const base::Result<Decimal> d = Decimal::parse(v.toString().trimmed());
    return d.ok() ? d.value() : Decimal();
}

} // namespace

void registerEstimatingFunctions(expr::Registry &registry)
{
    registry.add(QStringLiteral("GetCnum"), [](expr::CallArgs &a) {
        return db::Value(GetCnum(firstChar(a.at(0)), a.at(1).toString(), a.at(2).toBool()));
    }, 2, 3);
    registry.add(QStringLiteral("GetCnum2"), [](expr::CallArgs &a) {
        return db::Value(GetCnum2(firstChar(a.at(0)), a.at(1).toString()));
    }, 2, 2);
    registry.add(QStringLiteral("CAmt"), [](expr::CallArgs &a) {
        const base::Result<QString> t = CAmt(decimalArg(a.at(0)));
        if (!t.ok()) {
            a.fail(t.error());
            return db::Value(QString());
        }
        return db::Value(t.value());
    }, 1, 2);
    registry.add(QStringLiteral("CAmtPositional"), [](expr::CallArgs &a) {
        const base::Result<QString> t = CAmtPositional(decimalArg(a.at(0)), a.at(1).toBool());
        if (!t.ok()) {
            a.fail(t.error());
            return db::Value(QString());
        }
        return db::Value(t.value());
    }, 1, 2);
    registry.add(QStringLiteral("PrintPrice"), [](expr::CallArgs &a) {
        const std::optional<db::Value> flag = a.context().variable(QStringLiteral("p_dec"));
        // p_dec may be a number or a logical value; a variable that is not set means no decimals.
        const bool withDecimals = flag && (flag->isNumber() ? flag->toDouble() != 0 : flag->toBool());
        const QString t = PrintPrice(decimalArg(a.at(0)), withDecimals);
        a.setRef(1, db::Value(t));
        return db::Value(t);
    }, 1, 2);
    registry.add(QStringLiteral("Dprice"), [](expr::CallArgs &a) {
        db::DataSession *s = common::layoutSession(a);
        if (!s)
            return db::Value(QString());
        const base::Result<DpriceRow> row = Dprice(*s, a.at(0).toString());
        if (!row.ok()) {
            a.fail(row.error());
            return db::Value(QString());
        }
        // References 1 to 4 are the call's second to fifth arguments. The function's own value is
        // an empty text.
        a.setRef(1, db::Value(row.value().itemNumber));
        a.setRef(2, db::Value(row.value().desc));
        a.setRef(3, db::Value(row.value().unit));
        a.setRef(4, db::Value(row.value().oprice));
        return db::Value(QString());
    }, 1, 5);
}

} // namespace estimating
