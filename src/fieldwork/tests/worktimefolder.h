/*
 * Puts test rows straight into the tables of a data folder and lets the code under test read them
 * through a session of its own. A test calls setUpFolder(), then the add functions, then open().
 * Each add function returns the new row's id, and those ids link the tables: an employee or
 * quotation id goes on into addHours(). Rows may still be added after open(), which is how a test
 * plays a second writer.
 */
#pragma once

#include "cases/tests/hubfixtures.h"
#include "catalog/templatewriter.h"
#include "db/session.h"
#include "db/table.h"
#include "fieldwork/worktimestore.h"

#include <gtest/gtest.h>

namespace worktimeTest {

using namespace fieldwork;

inline const QDate kDay(2026, 12, 25); // a Friday

// A data folder with the settings row; the screen's tables open in a session of their own.
class WorkData
{
public:
    void setUpFolder()
    {
        // A failed ASSERT leaves only this function; the calling SetUp() carries on.
        QString err;
        ASSERT_TRUE(folder.ok);
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("system")), folder.path(), &err))
            << err.toStdString();
    }
    void open()
    {
        const base::Status opened = openWorktimeTables(session, folder.path());
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    }
    QString addEmployee(const QString &no, const QString &name, const QDate &arrive = {}, const QDate &leave = {})
    {
        const QString id = common::newId();
        // A date that is not given is stored as an empty value, so the employee has no limit on
        // that side.
        folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), id}, {QStringLiteral("emp_no"), no},
                                                {QStringLiteral("emp_name"), name},
                                                {QStringLiteral("arriv_date"), arrive.isValid() ? db::Value(arrive) : db::Value()},
                                                {QStringLiteral("leave_date"), leave.isValid() ? db::Value(leave) : db::Value()}});
        return id;
    }
    // invoiced is a percentage; 100 means fully invoiced.
    QString addQuotation(const QString &custId, const QString &no, int distribute, double invoiced,
                         const QDate &end = {})
    {
        const QString id = common::newId();
        folder.add(QStringLiteral("quotation"), {{QStringLiteral("quo_id"), id}, {QStringLiteral("quo_no"), no},
                                                 {QStringLiteral("cust_id"), custId}, {QStringLiteral("desc"), no + QStringLiteral("工程")},
                                                 {QStringLiteral("distribute"), distribute},
                                                 {QStringLiteral("r_invoice"), invoiced},
                                                 {QStringLiteral("date_end"), end.isValid() ? db::Value(end) : db::Value()}});
        return id;
    }
    // b and e are four-digit clock texts such as "0800". empId is not checked, so a test can store
    // hours for an employee who does not exist.
    QString addHours(const QString &empId, const QDate &date, const QString &b, const QString &e, int approved = 0,
                     const QString &quoId = QString(), const QString &coId = QString())
    {
        const QString id = common::newId();
        folder.add(QStringLiteral("worktime"), {{QStringLiteral("id"), id}, {QStringLiteral("emp_id"), empId},
                                                {QStringLiteral("date"), date}, {QStringLiteral("b_time"), b},
                                                {QStringLiteral("e_time"), e}, {QStringLiteral("kind"), kindNormal},
                                                {QStringLiteral("quo_id"), quoId}, {QStringLiteral("co_id"), coId},
                                                {QStringLiteral("approved"), approved}});
        return id;
    }
    QList<WorkRow> load(const QString &empId, const QDate &date = kDay)
    {
        // EXPECT is used because ASSERT cannot return from a function with a result. A failed load
        // gives an empty list, so check the size before indexing.
        base::Result<QList<WorkRow>> rows = loadEmployeeDay(session, empId, date);
        EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
        return rows.ok() ? *rows : QList<WorkRow>();
    }

    // Declared before session, so the session is destroyed first, while the folder object still
    // exists.
    hubTest::DataFolder folder;
    db::DataSession session;
};

} // namespace worktimeTest
