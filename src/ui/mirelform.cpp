#include "ui/mirelform.h"

#include "ui/boundcontrol.h"

#include "common/tablehelpers.h"
#include "frame/environment.h"
#include "frame/screens/mainwindow.h"
#include "ui/mireltoolbar.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "ui/screenhost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

QString layoutFolder()
{
    return common::helperAppDir();
}

QPointF twipsPerPixel(const QWidget *w, QPointF fallback)
{
    const QScreen *s = w ? w->screen() : nullptr;
    if (!s)
        return fallback;
    return QPointF(s->logicalDotsPerInchX() > 0 ? 1440.0 / s->logicalDotsPerInchX() : fallback.x(),
                   s->logicalDotsPerInchY() > 0 ? 1440.0 / s->logicalDotsPerInchY() : fallback.y());
}

void applyEnvironment(db::DataSession &session)
{
    db::SessionSettings &s = session.settings();
    s.deletedHidden = true;
    s.exact = false;
    s.nearSeek = false;
}

Mirelform::Mirelform(const QString &name, QWidget *parent)
    : QWidget(parent), m_name(name), m_body(new QWidget), m_scroll(new QScrollArea(this))
{
    setObjectName(name);
    setWindowIcon(frame::programIcon());
    setFocusPolicy(Qt::StrongFocus);
    m_body->setObjectName(QStringLiteral("body"));
    // The body always sits in a scroll area: a screen whose controls need more room than its
    // window has scrolls instead of cutting them off.
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_body);
    m_scroll->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll);
    setScrollBars(ScrollBars::None);
    installEventFilter(this);
    applyEnvironment(m_session);
}

Mirelform::~Mirelform()
{
    if (m_keyPreview)
        qApp->removeEventFilter(this);
    if (!m_unloaded)
        unload(m_lastGeometry);
}

QSize Mirelform::sizeHint() const
{
    // The designed size: the body's own, not the scroll area's bounded guess.
    return m_body->sizeHint().expandedTo(m_body->minimumSize()) + QSize(verticalBarExtent(), 0);
}

void Mirelform::setWritesThrough(bool on)
{
    m_writesThrough = on;
    if (on)
        m_updated = false;
}

void Mirelform::setUpdated(bool changed)
{
    if (m_forward) {
        m_forward->setUpdated(changed);
        return;
    }
    if (m_writesThrough)
        return;
    m_updated = changed;
    if (Mireltoolbar *tb = mainToolbar())
        tb->CommandSave()->setEnabled(changed);
}

void Mirelform::setKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    m_keyPreview = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void Mirelform::setScrollBars(ScrollBars bars)
{
    m_scrollBars = bars;
    if (bars == ScrollBars::None) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    const bool vertical = bars == ScrollBars::Vertical || bars == ScrollBars::Both;
    const bool horizontal = bars == ScrollBars::Horizontal || bars == ScrollBars::Both;
    // The vertical bar stays shown, so that the visible width is the same whenever it is taken.
    m_scroll->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool Mirelform::hasVerticalBar() const
{
    return (m_scrollBars == ScrollBars::Vertical || m_scrollBars == ScrollBars::Both);
}

int Mirelform::verticalBarExtent() const
{
    return hasVerticalBar() ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
}

void Mirelform::FileRevert()
{
    setUpdated(false);
}

bool Mirelform::FileSave()
{
    setUpdated(false);
    return true;
}

namespace {

QString notThereYet(const Mirelform &screen, const QString &what)
{
    const QString caption = screen.windowTitle();
    return QStringLiteral("「") + (caption.isEmpty() ? screen.formName() : caption) + QStringLiteral("」尚未提供")
           + what + QStringLiteral("功能。");
}

} // namespace

void Mirelform::DeleteData()
{
    common::Alert(notThereYet(*this, QStringLiteral("刪除")));
}

void Mirelform::Report()
{
    common::Alert(notThereYet(*this, QStringLiteral("列印")));
}

int Mirelform::gorecno(int n)
{
    db::Table *t = session().current();
    if (!t)
        return 0;
    t->goTo(n);
    refresh();
    return t->recno();
}

void Mirelform::refresh()
{
    refreshControls(this);
}

bool Mirelform::queryClose()
{
    if (!m_updated)
        return true;
    const QString title = screenWindow() ? screenWindow()->windowTitle() : QString();
    switch (common::askSaveQuestion(title)) {
    case common::Answer::Yes:
        return FileSave();
    case common::Answer::No:
        FileRevert();
        return true;
    default:
        break;
    }
    return false;
}

QMdiSubWindow *Mirelform::subWindow() const
{
    return m_sub ? m_sub.data() : qobject_cast<QMdiSubWindow *>(parentWidget());
}

WindowGeometry Mirelform::currentGeometry() const
{
    const QWidget *frameWidget = subWindow() ? static_cast<const QWidget *>(subWindow()) : this;
    return WindowGeometry{frameWidget->x(), frameWidget->y(),
                          width() - (m_policy.visibleWidth ? verticalBarExtent() : 0), height()};
}

QString Mirelform::geometryPath() const
{
    return layoutFolder() + ini_file;
}

void Mirelform::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    applyEnvironment(m_session);
    if (Mireltoolbar *tb = mainToolbar(); tb && (m_policy.backupAlways || !tb->isHidden())) {
        m_backup = tb->controlstatus();
        m_backupTaken = true;
        tb->Refresh(toolbarcontrolstring, false);
    }
    restoreGeometryRecord();
    keepInArea(subWindow());
    if (m_sub) {
        m_sub->installEventFilter(this);
        connect(m_sub, &QMdiSubWindow::aboutToActivate, this, [this] {
            if (m_modal)
                reinstallMenu();
        });
    }
    m_lastGeometry = currentGeometry();
    refresh();
}

void Mirelform::resizeClient(int w, int h)
{
    if (QMdiSubWindow *sub = subWindow())
        sub->resize(QSize(w, h) + sub->size() - sub->contentsRect().size());
    else
        resize(w, h);
}

void Mirelform::centreInArea()
{
    QMdiSubWindow *sub = subWindow();
    if (!sub || !sub->mdiArea())
        return;
    const QSize room = sub->mdiArea()->viewport()->size();
    sub->move(std::max(0, (room.width() - sub->width()) / 2), std::max(0, (room.height() - sub->height()) / 2));
}

void Mirelform::restoreGeometryRecord()
{
    QWidget *frameWidget = subWindow() ? static_cast<QWidget *>(subWindow()) : this;
    if (m_autoCenter) {
        centreInArea();
    } else if (const auto g = findGeometry(readGeometryFile(geometryPath()), m_name)) {
        frameWidget->move(std::max(0, g->left), std::max(0, g->top));
        if (m_sizable && g->width > 0 && g->height > 0)
            resizeClient(g->width + (m_policy.visibleWidth ? verticalBarExtent() : 0), g->height);
    }
    if (frameWidget->x() < 0 || frameWidget->y() < 0)
        frameWidget->move(std::max(0, frameWidget->x()), std::max(0, frameWidget->y()));
    if (!m_sizable && frameWidget != this)
        frameWidget->setFixedSize(frameWidget->size());
}

void Mirelform::saveGeometryRecord(const WindowGeometry &geometry)
{
    if (m_autoCenter)
        return;
    const QString path = geometryPath();
    // Window places are a convenience: a file that cannot be written is recorded, not shown.
    if (!writeGeometryFile(path, storeGeometry(readGeometryFile(path), m_name, geometry)))
        frame::recordFailure(QStringLiteral("無法寫入視窗位置檔 ") + path);
}

void Mirelform::unload(const WindowGeometry &geometry)
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_loaded) {
        saveGeometryRecord(geometry);
        if (Mireltoolbar *tb = mainToolbar(); tb && m_backupTaken)
            tb->Refresh(m_backup, true);
    }
    if (m_result)
        *m_result = m_tag;
    if (m_loop)
        m_loop->quit();
    emit unloaded(m_policy.tagAlways || m_modal ? m_tag : QString());
}

QString Mirelform::exec()
{
    if (m_unloaded)
        return m_tag;
    if (!subWindow() && !parentWidget())
        showScreen(this);
    if (QMdiSubWindow *sub = subWindow())
        sub->show();
    else
        show();
    load();

    m_modal = true;
    enterModal(this);
    QList<QPointer<QMdiSubWindow>> disabled;
    QMdiSubWindow *own = subWindow();
    if (QMdiArea *area = own ? own->mdiArea() : nullptr) {
        for (QMdiSubWindow *other : area->subWindowList())
            if (other != own && other->isEnabled()) {
                other->setEnabled(false);
                disabled << other;
            }
        area->setActiveSubWindow(own);
    }
    reinstallMenu();

    const auto result = std::make_shared<QString>(m_tag);
    m_result = result;
    const QPointer<Mirelform> self(this);
    QEventLoop loop;
    m_loop = &loop;
    if (!m_unloaded)
        loop.exec(QEventLoop::DialogExec);
    if (self) {
        m_loop = nullptr;
        m_modal = false;
        m_result.reset();
    }
    leaveModal(this);
    for (const QPointer<QMdiSubWindow> &other : disabled)
        if (other)
            other->setEnabled(true);
    return *result;
}

void Mirelform::formKeyPress(QKeyEvent *event)
{
    const bool down = event->key() == Qt::Key_PageDown;
    if ((!down && event->key() != Qt::Key_PageUp) || !hasVerticalBar() || !m_policy.pageKeys) {
        event->ignore();
        return;
    }
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int step = height() * 3 / 4;
    bar->setValue(down ? bar->value() + step : std::max(0, bar->value() - step));
    event->accept();
}

void Mirelform::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        load();
}

void Mirelform::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (!queryClose()) {
        event->ignore();
        return;
    }
    unload(currentGeometry());
    event->accept();
    if (QMdiSubWindow *sub = subWindow())
        sub->close();
}

void Mirelform::keyPressEvent(QKeyEvent *event)
{
    if (event == m_previewed) {
        event->ignore();
        return;
    }
    formKeyPress(event);
}

void Mirelform::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_modal)
        reinstallMenu();
}

bool Mirelform::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && watched == m_scroll && hasVerticalBar() && m_policy.pageKeys) {
        // The form's page keys replace the scroll area's own page step.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) {
            if (event != m_previewed)
                formKeyPress(key);
            return true;
        }
    }
    if ((type == QEvent::Move || type == QEvent::Resize) && m_loaded && !m_unloaded
        && (watched == this || watched == m_sub.data())) {
        m_lastGeometry = currentGeometry();
    } else if (type == QEvent::KeyPress && m_keyPreview && watched != this && watched->isWidgetType()
               && isAncestorOf(static_cast<QWidget *>(watched)) && event != m_previewed) {
        // Key preview: the form sees the key first, the control still receives it.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool accepted = key->isAccepted();
        formKeyPress(key);
        key->setAccepted(accepted);
        m_previewed = event;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
