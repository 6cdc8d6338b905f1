/*
 * Checks that the toolbar's lock button is visible while an editor runs and hidden before and
 * after, first with a dialog as the editor and then with a placeholder. Each call of the entry
 * blocks in a modal run, so a zero timer queued beforehand does the looking and the closing from
 * inside that run.
 */
#include "estimating/screens/editorhost.h"

#include "estimating/entry.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireltoolbar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The editor as the entry opens it: a dialog registered as se_edit that records what it sees
// and closes itself.
struct Seen
{
    bool lockVisible = false;
    QString workbom;
    bool opened = false;
};

TEST(EditorHost, ShowsTheLockButtonOnlyWhileTheEditorRuns)
{
    frame::resetGlobals();
    frame::MainWindow window;
    ui::Mireltoolbar *toolbar = ui::installMainToolbar(window);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_FALSE(toolbar->CommandLock()->isVisible());

    Seen seen;
    frame::ScreenRegistry &registry = frame::ScreenRegistry::instance();
    registry.add(QStringLiteral("se_edit"), [&](QWidget *parent) -> QWidget * {
        auto *d = new QDialog(parent);
        // The timer fires once the modal run handles events, so it sees the toolbar and the
        // globals as the editor would. Writing to seen by reference works because the entry call
        // returns before seen goes out of scope.
        QTimer::singleShot(0, d, [d, &seen, toolbar] {
            seen.opened = true;
            seen.lockVisible = toolbar->CommandLock()->isVisible();
            seen.workbom = frame::globals().workbom;
            d->setProperty("Tag", QStringLiteral("1000"));
            d->accept();
        });
        return d;
    });
    estimating::installEditorHost();
    ASSERT_TRUE(estimating::se(QStringLiteral("/tmp/q1.bom"), QString(), nullptr, QString()).ok());
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.lockVisible);
    EXPECT_EQ(seen.workbom, QStringLiteral("/tmp/q1.bom"));
    EXPECT_FALSE(toolbar->CommandLock()->isVisible());

    // The placeholder, which is no dialog, runs inside one and closes with it.
    registry.addPlaceholder(QStringLiteral("se_edit"), QStringLiteral("報價內容編輯"));
    // Queued before the blocking call. It finds the frame by its object name and rejects it;
    // without this the call would not return.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("se_edit_frame") && w->isVisible())
                static_cast<QDialog *>(w)->reject();
    });
    ASSERT_TRUE(estimating::se(QStringLiteral("/tmp/q2.bom"), QString(), nullptr, QString()).ok());
    EXPECT_FALSE(toolbar->CommandLock()->isVisible());
    // Takes the host out again, so later tests in the same process start without it.
    estimating::setEditorHost(nullptr);
}

} // namespace
