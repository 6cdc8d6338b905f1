// make_qxtbz OUTPUT: writes the template tables of the catalogue and packs them into the
// template archive OUTPUT (qx.tbz beside the program).
#include "catalog/templatewriter.h"
#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_qxtbz OUTPUT\n");
        return 2;
    }
    const catalog::Catalog &cat = catalog::Catalog::instance();
    if (!cat.isValid()) {
        for (const QString &e : cat.errors())
            std::fprintf(stderr, "make_qxtbz: %s\n", qPrintable(e));
        return 1;
    }
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "make_qxtbz: no temporary folder\n");
        return 1;
    }
    QString err;
    if (catalog::writeTemplateTables(cat, tmp.path(), &err).isEmpty()) {
        std::fprintf(stderr, "make_qxtbz: %s\n", qPrintable(err));
        return 1;
    }
    const QString out = QDir::current().absoluteFilePath(args.at(1));
    QFile::remove(out);
    if (const base::Status packed = platform::ZipArchive::compress(out, QDir(tmp.path()).filePath(QStringLiteral("*.*")));
        !packed.ok()) {
        std::fprintf(stderr, "make_qxtbz: %s\n", qPrintable(packed.error()));
        return 1;
    }
    return 0;
}
