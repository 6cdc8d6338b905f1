#include "frame/screens/mainwindow.h"

#include "frame/screens/screenregistry.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace frame {

QString mainCaption(const QString &productNo)
{
    return QStringLiteral("roredi ") + productNo;
}

QString mainCaption(const QString &productNo, const QString &username)
{
    return mainCaption(productNo) + QStringLiteral(" [") + username.trimmed() + QLatin1Char(']');
}

QIcon programIcon()
{
    static const QIcon icon(QStringLiteral(":/frame/images/qx_logo.svg"));
    return icon;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    setWindowIcon(programIcon());
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
}

MainWindow::~MainWindow() = default;

QWidget *MainWindow::findScreen(const QString &name) const
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->widget() && sub->widget()->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return sub->widget();
    return nullptr;
}

QWidget *MainWindow::runform(const QString &name)
{
    if (QWidget *open = findScreen(name)) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget())) {
            sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            sub->raise();
        }
        return open;
    }
    QWidget *screen = ScreenRegistry::instance().create(name);
    if (!screen)
        return nullptr;   // a command: nothing to show
    QMdiSubWindow *sub = m_mdi->addSubWindow(screen);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    return screen;
}

QList<QMdiSubWindow *> MainWindow::subWindowsInOpenOrder() const
{
    return m_mdi->subWindowList(QMdiArea::CreationOrder);
}

QList<ClosableScreen *> MainWindow::screensInOpenOrder() const
{
    QList<ClosableScreen *> out;
    for (QMdiSubWindow *sub : subWindowsInOpenOrder())
        out << dynamic_cast<ClosableScreen *>(sub->widget());
    return out;
}

bool MainWindow::exitCommand()
{
    if (!exitWalk(screensInOpenOrder()))
        return false;
    releaseAllScreens();
    emit shutdownRequested();
    return true;
}

void MainWindow::releaseAllScreens()
{
    const QList<QMdiSubWindow *> subs = subWindowsInOpenOrder();
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        delete *it;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window asks the changed screens like the exit command, so that no change is
    // lost without a question; only the end of the session forces the shutdown.
    if (exitCommand())
        event->accept();
    else
        event->ignore();
}

} // namespace frame
