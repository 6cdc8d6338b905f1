#include "qtmessages.h"

#include <QtGlobal>
#include <QLatin1String>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>

namespace re50test {

namespace {

// What the headless platform says about features it lacks: not a fault of the program.
bool isHeadlessPlatformNoise(const QString &message)
{
    return message.startsWith(QLatin1String("This plugin does not support"))
           || message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"));
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    if (type == QtDebugMsg || type == QtInfoMsg || isHeadlessPlatformNoise(message))
        return;
    ADD_FAILURE() << "Qt message during the test: " << text.constData();
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void failTestsOnQtWarnings()
{
    qInstallMessageHandler(onMessage);
}

} // namespace re50test
