#include "setup/accountscreen.h"

#include "frame/globals.h"
#include "frame/screens/accounteditorwidget.h"
#include "frame/screens/screenregistry.h"

#include <QVBoxLayout>

namespace setup {

AccountEditorScreen::AccountEditorScreen(const QString &tablesDir, bool empUser, QWidget *parent)
    : ui::Mirelform(QStringLiteral("edit_user"), parent)
    , m_editor(new frame::AccountEditorWidget(tablesDir, empUser, body()))
{
    setWindowTitle(m_editor->windowTitle());
    setAutoCenter(false);
    toolbarcontrolstring = frame::AccountEditorWidget::toolbarControl();
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    connect(m_editor, &frame::AccountEditorWidget::changedStateChanged, this, &Mirelform::setUpdated);
}

bool AccountEditorScreen::FileSave()
{
    return m_editor->FileSave();
}

void AccountEditorScreen::FileRevert()
{
    m_editor->revert();
}

void AccountEditorScreen::DeleteData()
{
    m_editor->FileDelete();
}

void registerAccountScreen(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("edit_user"),
        [](QWidget *parent) -> QWidget * {
            return new AccountEditorScreen(frame::properties().TablesDir, frame::globals().emp_user != 0, parent);
        },
        QStringLiteral("使用者權限設定"));
}

} // namespace setup
