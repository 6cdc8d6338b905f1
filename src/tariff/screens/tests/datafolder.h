/*
 * Gives tests real DBF files on disk to fill and inspect. The constructor creates the tables,
 * path() maps a table name to its file, and every other method opens that file in a local session,
 * does one job and drops the session on return. No table or cursor is kept between calls, so the
 * files in dir are the only shared state.
 */
#pragma once

#include "catalog/catalog.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace tariff::testing {

// A temporary data folder with empty tables of the program's structures, read and written
// through sessions of their own, as another workstation would see them.
class DataFolder
{
public:
    // Each name must be in the catalog, which supplies the structure. EXPECT is used because
    // gtest's ASSERT macros return from the function, which a constructor does not allow.
    explicit DataFolder(std::initializer_list<const char *> tables)
    {
        EXPECT_TRUE(dir.isValid());
        for (const char *name : tables) {
            QString err;
            EXPECT_TRUE(db::DbfFile::create(path(name), catalog::Catalog::instance().table(QLatin1String(name))->structure(),
                                            false, &err))
                << err.toStdString();
        }
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name) + QStringLiteral(".dbf")); }

    // A failed ASSERT ends this helper only; the calling test runs on.
    void append(const char *name, const QList<std::pair<QString, db::Value>> &values)
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(name), QLatin1String(name), &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        ASSERT_TRUE(t->appendValues(values));
    }

    // The table needs a row already: on an empty one goTop fails the test.
    void setFirst(const char *name, const QString &field, const db::Value &v)
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(name), QLatin1String(name), &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        ASSERT_TRUE(t->goTop());
        ASSERT_TRUE(t->setValue(field, v));
    }

    // The number in field of the first row; -1 without a row.
    double first(const char *name, const char *field) const
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(name), QLatin1String(name), &err);
        // A table that did not open gives -1 too.
        return t && t->goTop() ? t->value(QLatin1String(field)).toDouble() : -1;
    }

    // A table that did not open counts as 0, like an empty one.
    int count(const char *name) const
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(name), QLatin1String(name), &err);
        int n = 0;
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            ++n;
        return n;
    }

    QTemporaryDir dir;
};

} // namespace tariff::testing
