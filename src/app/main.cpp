#include "frame/mainclass.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Mirel"));
    QApplication::setApplicationName(QStringLiteral("RE50"));
    // The run ends through the application object, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    return frame::runProgram(frame::currentOptions(), frame::defaultHooks());
}
