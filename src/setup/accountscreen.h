#pragma once

#include "ui/mirelform.h"

namespace frame {
class AccountEditorWidget;
class ScreenRegistry;
}

namespace setup {

// The account editor on the base form, so that the main toolbar's Save and Delete, its control
// string "D|P", the save question and the remembered window position reach it.
class AccountEditorScreen final : public ui::Mirelform
{
public:
    AccountEditorScreen(const QString &tablesDir, bool empUser, QWidget *parent = nullptr);

    frame::AccountEditorWidget *editor() const { return m_editor; }

    bool FileSave() override;
    void FileRevert() override;
    void DeleteData() override;

private:
    frame::AccountEditorWidget *m_editor;
};

// Registers `edit_user` ("使用者權限設定") over the program's data folder and user kind.
void registerAccountScreen(frame::ScreenRegistry &registry);

} // namespace setup
