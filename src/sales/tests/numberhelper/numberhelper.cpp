// A second workstation for the numbering tests. Prints "ready", waits for "go" on its input,
// then:
//   sales_helper number <data folder> <count> <yyyy-mm-dd>
//     takes count quotation numbers of that day back to back, each stored in a new quotation
//     row while the number lock is held; prints "number <no>" or "refused <why>" for each.
#include "cases/datatable.h"
#include "common/lookups.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "sales/quonumber.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4 || args.at(0) != QLatin1String("number"))
        return 2;
    const QString folder = args.at(1);
    const int count = args.at(2).toInt();
    const QDate day = QDate::fromString(args.at(3), Qt::ISODate);
    common::setLookupDataFolder(folder);
    common::setRecordIdFolder(folder);
    QTextStream out(stdout);
    QTextStream in(stdin);
    out << "ready\n" << Qt::flush;
    if (in.readLine().trimmed() != QLatin1String("go"))
        return 3;
    db::DataSession s;
    QString err;
    db::Table *t = cases::openDataTable(s, folder, QStringLiteral("quotation"), QString(), {}, &err);
    if (!t)
        return 4;
    for (int i = 0; i < count; ++i) {
        const base::Result<QString> no = sales::takeQuoNo(s, day, QString(), [&](const QString &quoNo) -> base::Status {
            if (!t->appendValues({{QStringLiteral("quo_id"), db::Value(common::newId())},
                                  {QStringLiteral("quo_no"), db::Value(quoNo)},
                                  {QStringLiteral("quo_date"), db::Value(day)}}))
                return base::fail(t->lastError());
            return base::ok();
        });
        if (no.ok())
            out << "number " << no.value() << '\n';
        else
            out << "refused " << no.error().simplified() << '\n';
    }
    out << Qt::flush;
    return 0;
}
