#pragma once

#include "cases/tests/hubfixtures.h"
#include "catalog/templatewriter.h"
#include "common/lookups.h"
#include "db/table.h"
#include "sales/quotations.h"

#include <QDir>

#include <gtest/gtest.h>

namespace salesTest {

using Row = hubTest::Row;

// A data folder with the settings row and an estimate folder, the quotation tables open in a
// session of their own as the screen opens them.
class SalesFolder
{
public:
    SalesFolder()
    {
        QString err;
        ok = folder.ok
            && catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("system")), folder.path(), &err)
            && QDir().mkpath(bomDir());
        EXPECT_TRUE(ok) << err.toStdString();
        common::setLookupDataFolder(folder.path());
    }
    ~SalesFolder() { common::setLookupDataFolder(QString()); }

    QString bomDir() const { return folder.path() + QStringLiteral("Boms/"); }
    // Opens the screen's tables in session (after the rows the test adds through folder).
    void open()
    {
        const base::Status opened = sales::openQuotationTables(session, folder.path());
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
    }
    void setSetting(const QString &field, const db::Value &value)
    {
        db::Table &system = folder.table(QStringLiteral("system"));
        ASSERT_TRUE(system.goTop());
        ASSERT_TRUE(system.setValue(field, value));
    }
    QString addQuotation(const Row &values)
    {
        const QString id = common::newId();
        Row row = values;
        row.prepend({QStringLiteral("quo_id"), id});
        folder.add(QStringLiteral("quotation"), row);
        return id;
    }
    void link(const QString &quoId, const QString &empId, const QString &type)
    {
        folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), quoId}, {QStringLiteral("emp_id"), empId},
                                                {QStringLiteral("type"), type}});
    }
    // The stored value of a quotation's field, read afresh.
    db::Value stored(const QString &quoId, const QString &field)
    {
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, folder.path(), QStringLiteral("quotation"), QString(), ro);
        const int recno = t ? cases::findStoredRecord(*t, QStringLiteral("quo_id"), db::Value(quoId)) : 0;
        return recno > 0 && t->goTo(recno) ? t->value(field) : db::Value();
    }

    hubTest::DataFolder folder;
    db::DataSession session;
    bool ok = false;
};

} // namespace salesTest
