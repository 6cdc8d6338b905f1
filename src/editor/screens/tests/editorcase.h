#pragma once

#include "hubfixtures.h"

#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "frame/globals.h"
#include "setup/updsystem.h"

#include <QDir>

#include <gtest/gtest.h>

namespace editorTest {

struct EditorCase
{
    QString cust, prj, dbz;
};

// The program's folders and globals set to folder's, its settings made, and one customer
// "客戶一" with the case 114120001, whose case file does not exist yet.
inline EditorCase prepareEditorCase(hubTest::DataFolder &folder)
{
    frame::resetGlobals();
    common::setHelperFolders(folder.dir.path() + QStringLiteral("/app"), folder.temp());
    QDir().mkpath(folder.dir.path() + QStringLiteral("/app"));
    common::setRecordIdFolder(folder.path());
    QString err;
    EXPECT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
    EditorCase c;
    c.cust = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("客戶一"));
    c.prj = folder.addCase(c.cust, QStringLiteral("114120001"));
    c.dbz = folder.path() + c.cust + c.prj + QStringLiteral(".dbz");
    return c;
}

} // namespace editorTest
