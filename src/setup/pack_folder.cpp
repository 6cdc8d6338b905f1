// pack_folder ARCHIVE FOLDER [EXCLUDED...]: writes every file at the top level of FOLDER, except
// the excluded names, into a new ARCHIVE (replaced when it exists). A folder with nothing to pack
// gives an empty archive.
#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

static int failure(const QString &text)
{
    std::fprintf(stderr, "pack_folder: %s\n", qPrintable(text));
    return 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return failure(QStringLiteral("usage: pack_folder ARCHIVE FOLDER [EXCLUDED...]"));
    const QString archive = args[0];
    const QDir source(args[1]);
    const QStringList excluded = args.mid(2);

    QTemporaryDir staging;
    if (!staging.isValid())
        return failure(QStringLiteral("no temporary folder"));
    int count = 0;
    const QStringList files = source.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &f : files) {
        if (excluded.contains(f, Qt::CaseInsensitive))
            continue;
        if (!QFile::copy(source.filePath(f), QDir(staging.path()).filePath(f)))
            return failure(QStringLiteral("cannot copy ") + f);
        ++count;
    }

    QFile::remove(archive);
    if (count == 0) {
        // End-of-central-directory record alone: a valid archive without members.
        QFile out(archive);
        QByteArray eocd(22, '\0');
        eocd[0] = 'P'; eocd[1] = 'K'; eocd[2] = 5; eocd[3] = 6;
        if (!out.open(QIODevice::WriteOnly) || out.write(eocd) != eocd.size())
            return failure(QStringLiteral("cannot write ") + archive);
        return 0;
    }
    platform::ZipArchive zip;
    if (zip.compress(archive, QDir(staging.path()).filePath(QStringLiteral("*.*"))) != 1)
        return failure(zip.lastError());
    return 0;
}
