#pragma once

#include "base/result.h"
#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/decimal.h"
#include "estimating/estimate.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace estimating::testing {

// Item rows and header of an estimate built from a compact text tree, one row a line, two
// blanks of indent a level:
//   header amount=1000 lock=2 dis_type=1 dec1=0
//   F "Folder" qty=2 #f
//     I "Item" qty=1 price=300 oprice=300 amount=300 #a
//     R "remark"
//     I "tax <[1~2]*0.05>"
// Letters: F folder, I item, R remark line, A analysis row (under the group key given as
// parent=<bkid>). Rows get ids "_T00000001"…, sequence numbers 1..n per parent in line
// order (itemno= overrides), and the name after "#" for lookups. Numbers are stored as the
// fields' text.
class EstimateFixture
{
public:
    EstimateFixture()
    {
        const catalog::Catalog &cat = catalog::Catalog::instance();
        bom = session.createCursor(QStringLiteral("WorkBom"), cat.table(QStringLiteral("bom"))->structure());
        base = session.createCursor(QStringLiteral("WorkBase"), cat.table(QStringLiteral("prj"))->structure());
    }

    // Builds the rows; fails naming the line that cannot be read or stored.
    [[nodiscard]] base::Status build(const QString &tree)
    {
        if (!base->appendBlank())
            return base::fail(base->lastError());
        QList<QString> parents; // parent id per level
        QHash<QString, int> counts;
        const QStringList lines = tree.split(QLatin1Char('\n'));
        int serial = 0;
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const int indent = int(line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^ +"))).size());
            const int level = indent / 2;
            QStringList tokens = split(line.trimmed());
            const QString kind = tokens.takeFirst();
            if (kind == QLatin1String("header")) {
                if (base::Status s = apply(*base, tokens, nullptr); !s.ok())
                    return base::fail(line + QStringLiteral(": ") + s.error());
                continue;
            }
            const QString id = QStringLiteral("_T%1").arg(++serial, 8, 10, QLatin1Char('0'));
            while (parents.size() > level)
                parents.removeLast();
            QString parent = level == 0 ? QStringLiteral("_000000000") : parents.value(level - 1);
            const int type = kind == QLatin1String("F") ? 0 : kind == QLatin1String("I") ? 1 : kind == QLatin1String("R") ? 2 : 3;
            for (const QString &t : tokens)
                if (t.startsWith(QLatin1String("parent=")))
                    parent = t.mid(7);
            const int no = ++counts[parent];
            if (!bom->appendValues({{QStringLiteral("id"), id}, {QStringLiteral("id_priv"), parent},
                                    {QStringLiteral("type"), type}, {QStringLiteral("itemno"), no}}))
                return base::fail(line + QStringLiteral(": ") + bom->lastError());
            QString name;
            if (base::Status s = apply(*bom, tokens, &name); !s.ok())
                return base::fail(line + QStringLiteral(": ") + s.error());
            if (!name.isEmpty())
                names.insert(name, bom->recno());
            parents.append(id);
        }
        return base::ok();
    }

    [[nodiscard]] base::Result<Estimate> estimate() { return Estimate::open(session); }

    int rec(const QString &name) const { return names.value(name); }
    QString id(const QString &name)
    {
        bom->goTo(rec(name));
        return bom->value(QStringLiteral("id")).toString().trimmed();
    }
    // The stored text of a number field of row name ("" for the header), trimmed.
    QString field(const QString &name, const QString &f)
    {
        db::Table *t = name.isEmpty() ? base : bom;
        t->goTo(name.isEmpty() ? 1 : rec(name));
        const int i = t->fieldIndex(f);
        const db::FieldDef &def = t->structure().field(i);
        if (def.type == 'N')
            return QString::fromLatin1(t->rawField(i)).trimmed();
        return t->value(i).toString().trimmed();
    }
    Decimal num(const QString &name, const QString &f) { return Decimal::parse(field(name, f)).value(); }

    db::DataSession session;
    db::Table *bom = nullptr;
    db::Table *base = nullptr;
    QHash<QString, int> names;

private:
    static QStringList split(const QString &line)
    {
        QStringList out;
        QString cur;
        bool quoted = false;
        for (QChar c : line) {
            if (c == QLatin1Char('"')) {
                quoted = !quoted;
                if (!quoted) {
                    out.append(QStringLiteral("desc=") + cur);
                    cur.clear();
                }
            } else if (c == QLatin1Char(' ') && !quoted) {
                if (!cur.isEmpty())
                    out.append(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.isEmpty())
            out.append(cur);
        return out;
    }

    static base::Status apply(db::Table &t, const QStringList &tokens, QString *name)
    {
        for (const QString &tok : tokens) {
            if (tok.startsWith(QLatin1Char('#'))) {
                if (name)
                    *name = tok.mid(1);
                continue;
            }
            const int eq = tok.indexOf(QLatin1Char('='));
            if (eq < 0)
                return base::fail(QStringLiteral("bad token ") + tok);
            const QString f = tok.left(eq);
            const QString v = tok.mid(eq + 1);
            if (f == QLatin1String("parent"))
                continue;
            const int i = t.fieldIndex(f);
            if (i < 0)
                return base::fail(QStringLiteral("no field ") + f);
            const db::FieldDef &def = t.structure().field(i);
            bool ok = true;
            if (def.type == 'N') {
                base::Result<Decimal> d = Decimal::parse(v);
                if (!d.ok())
                    return d.failure();
                base::Result<QByteArray> text = d.value().fieldText(def.width, def.decimals);
                if (!text.ok())
                    return text.failure();
                ok = t.setRawField(i, text.value());
            } else if (def.type == 'I') {
                ok = t.setValue(i, db::Value(v.toInt()));
            } else {
                ok = t.setValue(i, db::Value(v));
            }
            if (!ok)
                return base::fail(t.lastError());
        }
        return base::ok();
    }
};

} // namespace estimating::testing
