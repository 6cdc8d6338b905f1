// Prints count record ids, one per line, from a generator leasing in folder.
// Usage: common_idgen <folder> <count>; prints "ready" once leased, then waits for "go".
#include "common/recordid.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    common::RecordIdGenerator gen(args.at(1));
    if (!gen.hasLease())
        return 3;
    QTextStream out(stdout);
    // Holds the lease until told to go, so that a test can run two generators at once.
    out << "ready\n" << Qt::flush;
    QTextStream in(stdin);
    if (in.readLine() != u"go")
        return 4;
    const int count = args.at(2).toInt();
    for (int i = 0; i < count; ++i)
        out << gen.next() << '\n';
    return 0;
}
