#pragma once

#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

// What a command that fails must leave as it found in a data folder.
namespace hubTest {

inline bool isTableFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("dbf") || suffix == QLatin1String("fpt");
}

// Every file below folder by its relative path, byte for byte; of a .dbf the date of last
// update (header bytes 1 to 3) is left out, since every write stamps today's date there.
inline QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        if (QFileInfo(path).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0 && bytes.size() > 4)
            bytes.replace(1, 3, QByteArray(3, '\0'));
        out.insert(QDir(folder).relativeFilePath(path), bytes);
    }
    return out;
}

// The same, with each table given as its visible rows (rows marked deleted left out, each row
// as its record bytes and its memo values) instead of its file bytes: rows appended and
// then undone stay in a file as deleted rows.
inline QMap<QString, QByteArray> folderRows(const QString &folder)
{
    QMap<QString, QByteArray> out = folderBytes(folder);
    for (auto it = out.begin(); it != out.end();)
        it = isTableFile(it.key()) ? out.erase(it) : std::next(it);
    QDirIterator it(folder, {QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        QString err;
        db::Table *t = s.open(path, QStringLiteral("t"), &err, ro);
        QByteArray rows;
        if (!t) {
            rows = "<" + err.toUtf8() + ">";
        } else {
            for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
                rows += t->rawRecord() + '\n';
                for (int i = 0; i < t->structure().count(); ++i)
                    if (t->structure().field(i).isMemo())
                        rows += t->value(i).toString().toUtf8() + '\n';
            }
        }
        out.insert(QDir(folder).relativeFilePath(path) + QStringLiteral(" rows"), rows);
    }
    return out;
}

// The names of the entries that differ between two states, for a readable failure.
inline QStringList differences(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!b.contains(it.key()) || b.value(it.key()) != it.value())
            out << it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            out << it.key();
    return out;
}

} // namespace hubTest
