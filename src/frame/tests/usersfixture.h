#pragma once

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/messages.h"
#include "db/session.h"
#include "frame/globals.h"
#include "frame/password.h"
#include "frame/users.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A data folder with empty user and employee tables and the shipped settings row, the program-
// wide state reset, cheap password hashing and a scripted message sink.
class UsersFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tablesDir = dir.path() + QStringLiteral("/tables/");
        appdir = dir.path() + QStringLiteral("/app/");
        ASSERT_TRUE(QDir().mkpath(tablesDir));
        ASSERT_TRUE(QDir().mkpath(appdir));
        const catalog::Catalog &cat = catalog::Catalog::instance();
        for (const char *name : {"user", "employee", "system"}) {
            QString err;
            ASSERT_TRUE(catalog::writeTable(*cat.table(QString::fromLatin1(name)), tablesDir, &err))
                << err.toStdString();
        }
        frame::resetGlobals();
        frame::resetProperties();
        frame::properties().TablesDir = tablesDir;
        frame::setPasswordCost(frame::PasswordCost::Minimum);
        messages = std::make_unique<common::ScriptedPrompter>();
    }

    void TearDown() override
    {
        messages.reset();
        frame::resetGlobals();
        frame::resetProperties();
    }

    db::Table *open(db::DataSession &s, const char *name)
    {
        QString err;
        db::Table *t = s.open(frame::dataTablePath(tablesDir, QString::fromLatin1(name)),
                              QString::fromLatin1(name), &err);
        EXPECT_NE(t, nullptr) << err.toStdString();
        return t;
    }

    // Appends an account with password stored exactly as given (clear, protected or empty).
    void addAccount(const QString &login, const QString &storedPassword, qint64 flag, qint64 flagPro = 0,
                    const QString &id = QString(), const QString &name = QString())
    {
        db::DataSession s;
        db::Table *t = open(s, "user");
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->appendValues({{QStringLiteral("u_id"), id.isEmpty() ? login : id},
                                     {QStringLiteral("loginname"), login},
                                     {QStringLiteral("username"), name},
                                     {QStringLiteral("password"), storedPassword},
                                     {QStringLiteral("flag"), db::Value(flag)},
                                     {QStringLiteral("flag_pro"), db::Value(flagPro)}}));
    }

    void addEmployee(const QString &id, const QString &no, const QString &name, const QDate &leave = {})
    {
        db::DataSession s;
        db::Table *t = open(s, "employee");
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->appendValues({{QStringLiteral("emp_id"), id},
                                     {QStringLiteral("emp_no"), no},
                                     {QStringLiteral("emp_name"), name},
                                     {QStringLiteral("leave_date"), leave.isValid() ? db::Value(leave)
                                                                                    : db::Value::emptyDate()}}));
    }

    void setEmpUser(int on)
    {
        db::DataSession s;
        db::Table *t = open(s, "system");
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->goTop());
        ASSERT_TRUE(t->setValue(QStringLiteral("emp_user"), db::Value(on)));
    }

    QList<frame::Account> accounts()
    {
        const auto list = frame::readAccounts(tablesDir);
        EXPECT_TRUE(list.has_value());
        return list.value_or(QList<frame::Account>());
    }

    std::optional<frame::Account> account(const QString &id)
    {
        for (const frame::Account &a : accounts())
            if (a.u_id == id)
                return a;
        return std::nullopt;
    }

    // The stored password of the account with that id, trailing blanks dropped.
    QString storedPassword(const QString &id)
    {
        db::DataSession s;
        db::Table *t = open(s, "user");
        for (bool ok = t && t->goTop(); ok && !t->eof(); ok = t->skip(1))
            if (t->value(QStringLiteral("u_id")).toString().trimmed() == id)
                return t->value(QStringLiteral("password")).toString().trimmed();
        return QStringLiteral("<no account>");
    }

    QTemporaryDir dir;
    QString tablesDir;
    QString appdir;
    std::unique_ptr<common::ScriptedPrompter> messages;
};
