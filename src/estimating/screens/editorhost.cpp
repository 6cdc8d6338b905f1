/*
 * Connects the estimating entry to the screens through one host object, which switches the
 * toolbar's editor state and runs the editor. The screen is created by name and its actual type
 * decides how it runs: se_edit through its own exec, another dialog modally over the owner window,
 * any other widget inside a dialog built around it. In the last two cases the result is the
 * screen's Tag property.
 */
#include "estimating/screens/editorhost.h"

#include "estimating/entry.h"
#include "estimating/screens/seedit.h"
#include "frame/screens/modal.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireltoolbar.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>

namespace estimating {

namespace {

class ScreenEditorHost final : public EditorHost
{
public:
    void setLockButtonVisible(bool visible) override
    {
        if (ui::Mireltoolbar *toolbar = ui::mainToolbar())
            toolbar->setEstimateEditorRunning(visible);
    }

    QString runEditor(QuotationForm *) override
    {
        QWidget *owner = ui::mainToolbar() ? ui::mainToolbar()->window() : QApplication::activeWindow();
        QWidget *screen = frame::ScreenRegistry::instance().create(QStringLiteral("se_edit"), nullptr);
        QString result;
        // The editor runs as a modal screen of the work area, so that the main menu and
        // toolbar act on it.
        if (auto *editor = qobject_cast<se_edit *>(screen))
            return editor->exec();
        if (auto *dialog = qobject_cast<QDialog *>(screen)) {
            // The flags are passed because setParent without them would turn the dialog into a
            // child widget embedded in the owner.
            dialog->setParent(owner, dialog->windowFlags() | Qt::Dialog);
            frame::runModal(dialog, [&](QDialog &d) { result = d.property("Tag").toString(); });
            return result;
        }
        // A screen that is no dialog runs inside one.
        auto *frameDialog = new QDialog(owner);
        frameDialog->setObjectName(QStringLiteral("se_edit_frame"));
        frameDialog->setWindowTitle(screen->windowTitle());
        auto *layout = new QVBoxLayout(frameDialog);
        layout->setContentsMargins(0, 0, 0, 0);
        screen->setParent(frameDialog);
        layout->addWidget(screen);
        // Tag is read from the inner screen, since the surrounding dialog carries only its title
        // and layout.
        frame::runModal(frameDialog, [&](QDialog &) { result = screen->property("Tag").toString(); });
        return result;
    }
};

} // namespace

void installEditorHost()
{
    // Static because setEditorHost receives a pointer that must stay valid after this function
    // returns.
    static ScreenEditorHost host;
    setEditorHost(&host);
}

} // namespace estimating
