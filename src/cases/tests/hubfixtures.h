#pragma once

#include "cases/datatable.h"
#include "cases/records.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hubTest {

using Row = QList<std::pair<QString, db::Value>>;

// A row of field values written with Latin-1 field names.
inline Row fields(std::initializer_list<std::pair<const char *, db::Value>> list)
{
    Row r;
    for (const auto &[field, value] : list)
        r.append({QString::fromLatin1(field), value});
    return r;
}

// A data folder of the template tables in a temporary folder, with a session of its own for
// the test's direct reads and writes (shared openings, like the program's).
class DataFolder
{
public:
    DataFolder()
    {
        QString err;
        ok = dir.isValid()
            && !catalog::writeTemplateTables(catalog::Catalog::instance(), path(), &err).isEmpty();
        EXPECT_TRUE(ok) << err.toStdString();
        QDir().mkpath(temp());
    }
    QString path() const { return dir.path() + QStringLiteral("/data/"); }
    QString temp() const { return dir.path() + QStringLiteral("/temp/"); }
    QString outside() const
    {
        const QString p = dir.path() + QStringLiteral("/outside/");
        QDir().mkpath(p);
        return p;
    }

    // The table name of the folder, opened once (shared) in the test's own session.
    db::Table &table(const QString &name)
    {
        if (db::Table *t = session.table(name))
            return *t;
        QString err;
        db::Table *t = cases::openDataTable(session, path(), name, QString(), {}, &err);
        EXPECT_NE(t, nullptr) << err.toStdString();
        return *t;
    }
    // Appends a row; returns its record number.
    int add(const QString &name, const Row &values)
    {
        db::Table &t = table(name);
        EXPECT_TRUE(t.appendValues(values)) << t.lastError().toStdString();
        return t.recno();
    }
    QString addCustomer(const QString &no, const QString &name, int cancel = 0, const QString &alias = QString())
    {
        const QString id = common::newId();
        add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), id}, {QStringLiteral("cust_no"), no},
                                         {QStringLiteral("customer"), name}, {QStringLiteral("c_alias"), alias},
                                         {QStringLiteral("cancel"), cancel}});
        return id;
    }
    QString addCase(const QString &custId, const QString &prjNo, const QString &item = QString())
    {
        const QString id = common::newId();
        add(QStringLiteral("projects"), {{QStringLiteral("prj_id"), id}, {QStringLiteral("cust_id"), custId},
                                         {QStringLiteral("prj_no"), prjNo}, {QStringLiteral("t_item"), item}});
        return id;
    }
    // The rows of name (not marked deleted) whose field equals value (every row for an empty
    // field), counted afresh through an opening of their own.
    int count(const QString &name, const QString &field = QString(), const QString &value = QString())
    {
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, path(), name, QString(), ro);
        int n = 0;
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            n += field.isEmpty() || cases::fieldText(*t, field) == value;
        return n;
    }
    int live(const QString &name) { return count(name); }

    QTemporaryDir dir;
    db::DataSession session;
    bool ok = false;
};

// A file of these bytes.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The member names `unzip -l` lists for archive (upper-cased); empty when unzip is missing.
inline QStringList unzipListing(const QString &archive, bool *ran = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
    const bool ok = p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ran)
        *ran = ok;
    QStringList names;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() >= 4 && parts.at(0).toLongLong() >= 0 && parts.at(1).contains(QLatin1Char('-'))
            && parts.last().contains(QLatin1Char('.')))
            names << parts.last().toUpper();
    }
    return names;
}

} // namespace hubTest
