#pragma once

#include "hubfixtures.h"

#include "common/tablehelpers.h"
#include "frame/globals.h"
#include "setup/updsystem.h"

#include <QDir>

#include <gtest/gtest.h>

namespace hubTest {

// Readies folder as the program's start readies a data folder for the screens: the globals
// reset, the helper folders below the test's own folder, the settings table made.
inline void prepareScreenFolder(DataFolder &folder)
{
    frame::resetGlobals();
    common::setHelperFolders(folder.dir.path() + QStringLiteral("/app"), folder.temp());
    QDir().mkpath(folder.dir.path() + QStringLiteral("/app"));
    QString err;
    ASSERT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
}

} // namespace hubTest
