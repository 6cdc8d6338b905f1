// make_sesys OUTPUT: writes the installed settings row of the estimating module (the catalogue's
// table "se") as the table OUTPUT (se.sys beside the program).
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

// Exit codes: 2 for a wrong number of arguments, 1 when a step fails, 0 when the table is in
// place.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_sesys OUTPUT\n");
        return 2;
    }
    const catalog::Catalog &cat = catalog::Catalog::instance();
    const catalog::TableDef *se = cat.table(QStringLiteral("se"));
    QTemporaryDir tmp;
    if (!se || !tmp.isValid()) {
        std::fprintf(stderr, "make_sesys: no settings table or no temporary folder\n");
        return 1;
    }
    QString err;
    if (!catalog::writeTable(*se, tmp.path(), &err)) {
        std::fprintf(stderr, "make_sesys: %s\n", qPrintable(err));
        return 1;
    }
    const QString out = QDir::current().absoluteFilePath(args.at(1));
    // The copy goes to a neighbouring name first, so a copy that fails halfway leaves an existing
    // OUTPUT as it was.
    const QString partial = out + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a partial file left by an earlier run would block this
    // one.
    QFile::remove(partial);
    if (!QFile::copy(QDir(tmp.path()).filePath(QStringLiteral("se.dbf")), partial)) {
        std::fprintf(stderr, "make_sesys: cannot write %s\n", qPrintable(partial));
        return 1;
    }
    // QFile::rename refuses an existing target, so the old table goes first, once the new copy is
    // complete.
    QFile::remove(out);
    if (!QFile::rename(partial, out)) {
        std::fprintf(stderr, "make_sesys: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
