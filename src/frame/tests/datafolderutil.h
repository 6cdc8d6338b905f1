#pragma once

// Fixtures of the data-folder tests: folders of tables made by the test.
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/datafolder.h"
#include "platform/ziparchive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dftest {

using Values = QList<std::pair<QString, db::Value>>;

inline QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The template archive of the catalogue, packed once for the test run.
inline const QString &templateArchive()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString tables = dir.path() + QStringLiteral("/tables");
        QString err;
        if (catalog::writeTemplateTables(catalog::Catalog::instance(), tables, &err).isEmpty())
            return QString();
        const QString out = dir.path() + QStringLiteral("/qx.tbz");
        return platform::ZipArchive::compress(out, tables + QStringLiteral("/*.*")).ok() ? out : QString();
    }();
    return path;
}

inline db::FieldDef field(const char *name, char type, int width = 0, int decimals = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = width ? width : (type == 'D' ? 8 : type == 'M' || type == 'I' ? 4 : 1);
    f.decimals = decimals;
    return f;
}

// A table file with these fields and rows; the rows whose index is in deleted are marked deleted.
inline void makeTable(const QString &path, const QList<db::FieldDef> &fields, const QList<Values> &rows,
                      const QList<int> &deleted = {})
{
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path, db::Structure(fields), true, &err)) << err.toStdString();
    db::DataSession s;
    db::Table *t = s.open(path, QStringLiteral("_T"), &err);
    ASSERT_TRUE(t) << err.toStdString();
    for (int i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(t->appendValues(rows.at(i))) << t->lastError().toStdString();
        if (deleted.contains(i)) {
            ASSERT_TRUE(t->deleteRecord());
        }
    }
}

// Appends rows to the table name of folder.
inline void addRows(const QString &folder, const QString &name, const QList<Values> &rows)
{
    QString err;
    db::DataSession s;
    db::Table *t = s.open(frame::tableFile(folder, name), name, &err);
    ASSERT_TRUE(t) << name.toStdString() << ": " << err.toStdString();
    for (const Values &r : rows)
        ASSERT_TRUE(t->appendValues(r)) << name.toStdString() << ": " << t->lastError().toStdString();
}

// Sets fields of every row of the table name of folder.
inline void setAll(const QString &folder, const QString &name, const Values &values)
{
    QString err;
    db::DataSession s;
    db::Table *t = s.open(frame::tableFile(folder, name), name, &err);
    ASSERT_TRUE(t) << name.toStdString() << ": " << err.toStdString();
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
        ASSERT_TRUE(t->setValues(values)) << t->lastError().toStdString();
}

// The visible rows of a table file, each as field name (lower case) -> value.
inline QList<QMap<QString, db::Value>> readRows(const QString &path)
{
    QList<QMap<QString, db::Value>> out;
    QString err;
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = s.open(path, QStringLiteral("_R"), &err, ro);
    if (!t) {
        ADD_FAILURE() << "cannot read " << path.toStdString() << ": " << err.toStdString();
        return out;
    }
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip()) {
        QMap<QString, db::Value> row;
        for (const db::FieldDef &f : t->structure().userFields())
            row.insert(f.name.toLower(), t->value(f.name));
        out.append(row);
    }
    return out;
}

inline QList<QMap<QString, db::Value>> rowsOf(const QString &folder, const QString &name)
{
    return readRows(frame::tableFile(folder, name));
}

inline QString trimmed(const db::Value &v) { return v.toString().trimmed(); }

inline QStringList fieldNames(const QString &path)
{
    QString err;
    auto f = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
    QStringList out;
    if (f)
        for (const db::FieldDef &d : f->structure().userFields())
            out.append(d.name.toLower());
    return out;
}

// Every file below folder (relative path -> content hash and modification time).
inline QMap<QString, std::pair<QByteArray, QDateTime>> snapshot(const QString &folder)
{
    QMap<QString, std::pair<QByteArray, QDateTime>> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(folder).relativeFilePath(p),
                   {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1), QFileInfo(p).lastModified()});
    }
    return out;
}

// The sub-folders of folder whose names begin with prefix.
inline QStringList subFolders(const QString &folder, const QString &prefix)
{
    return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A test with its own data folder, temporary folder and the archive of the catalogue.
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_FALSE(templateArchive().isEmpty());
        dir = root.path() + QStringLiteral("/data/");
        options.templateArchive = templateArchive();
        options.tempDir = root.path() + QStringLiteral("/temp/");
        options.status = [this](const QString &t) { statusTexts.append(t); };
        QDir().mkpath(options.tempDir);
    }

    bool check(const QDate &version = frame::programDataVersion())
    {
        db::DataSession session;
        return frame::CheckDbf(session, dir, version, options).ok();
    }

    // A folder of the catalogue's layouts stamped with version (a null date: no stamp row date).
    void makeFolder(const QDate &version)
    {
        ASSERT_TRUE(check());
        stamp(version);
    }

    void stamp(const QDate &version) { setAll(dir, QStringLiteral("qx"), {{QStringLiteral("dbf_vd"), version}}); }

    QDate stamped() { return rowsOf(dir, QStringLiteral("qx")).value(0).value(QStringLiteral("dbf_vd")).toDate(); }

    QTemporaryDir root;
    QString dir;
    frame::DataFolderOptions options;
    QStringList statusTexts;
};

} // namespace dftest
