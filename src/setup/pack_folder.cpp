// pack_folder ARCHIVE FOLDER [--version NAME] [EXCLUDED...]: writes every file at the top level of
// FOLDER, except the excluded names, into a new ARCHIVE (replaced when it exists). A folder with
// nothing to pack gives an empty archive. With --version, the file NAME of FOLDER is left out of
// the archive and written beside it as the archive's version file: the first line of FOLDER's
// NAME (when there is one), a blank and the content key of the members (the first 16 hex digits
// of a SHA-256 over every member's name and bytes in name order), so that any change of a member
// gives a new version text and the folder-configuration rule unpacks the changed set once.
#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

static int failure(const QString &text)
{
    std::fprintf(stderr, "pack_folder: %s\n", qPrintable(text));
    return 1;
}

// The first line of the file at path, trimmed; empty when it is missing.
static QByteArray firstLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray line = f.readLine();
    return line.trimmed();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return failure(QStringLiteral("usage: pack_folder ARCHIVE FOLDER [--version NAME] [EXCLUDED...]"));
    const QString archive = args[0];
    const QDir source(args[1]);
    QStringList excluded = args.mid(2);
    QString versionName;
    if (excluded.size() >= 2 && excluded[0] == QLatin1String("--version")) {
        versionName = excluded[1];
        excluded = excluded.mid(2);
        excluded.append(versionName);
    }

    QTemporaryDir staging;
    if (!staging.isValid())
        return failure(QStringLiteral("no temporary folder"));
    int count = 0;
    QCryptographicHash key(QCryptographicHash::Sha256);
    const QStringList files = source.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &f : files) {
        if (excluded.contains(f, Qt::CaseInsensitive))
            continue;
        QFile in(source.filePath(f));
        if (!in.open(QIODevice::ReadOnly))
            return failure(QStringLiteral("cannot read ") + f);
        const QByteArray bytes = in.readAll();
        const QByteArray name = f.toUtf8();
        key.addData(name);
        key.addData(QByteArrayView("\0", 1));
        const quint64 size = qToLittleEndian(quint64(bytes.size()));
        key.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        key.addData(bytes);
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
    } else {
        if (const base::Status packed =
                platform::ZipArchive::compress(archive, QDir(staging.path()).filePath(QStringLiteral("*.*")));
            !packed.ok())
            return failure(packed.error());
    }

    if (!versionName.isEmpty()) {
        QByteArray text = firstLine(source.filePath(versionName));
        if (!text.isEmpty())
            text += ' ';
        text += key.result().toHex().left(16);
        QSaveFile out(QFileInfo(archive).dir().filePath(versionName));
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
            return failure(QStringLiteral("cannot write ") + out.fileName());
    }
    return 0;
}
