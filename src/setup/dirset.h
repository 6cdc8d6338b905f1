#pragma once

#include "setup/checkdir.h"
#include "ui/mirelform.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace setup {

// One row of the folder settings screen: the caption text, the access key and the folder value.
struct DirSetRow
{
    QString caption;
    QChar key;
    QString folderValue;
};
const QList<DirSetRow> &dirSetRows();
// The order in which "O 確定" writes the folder values.
const QStringList &dirSetWriteOrder();

// The caption of a row's button: the text, a blank, the access key and "...".
QString dirSetButtonCaption(const DirSetRow &row);
// The folder picker's prompt of a row: "請選取 ", the caption text and a blank.
QString dirSetPrompt(const DirSetRow &row);

// Asks for a folder: the chosen path, or empty when none was chosen.
using FolderPicker = std::function<QString(QWidget *parent, const QString &prompt, const QString &start)>;
// The system's folder dialog (folders only, with a button for new folders).
QString pickFolder(QWidget *parent, const QString &prompt, const QString &start);

// The folder settings screen "檔案存放路徑設定...": nine rows of a button and a read-only box
// showing the folder, filled from the application properties. A button picks a folder into its
// box; "O 確定" stores the boxes (trimmed) in the properties and the settings store, in the write
// order, then runs CheckDir and the add-on's folder procedure and closes; "X 取消" (or Esc)
// closes without changes. Delete, Save and Print of the main toolbar are off while it is open.
class DirSet final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit DirSet(const FolderEnvironment &env = folderEnvironment(), QWidget *parent = nullptr);

    void setFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }
    QLineEdit *box(int row) const { return m_boxes.value(row); }
    QPushButton *button(int row) const { return m_buttons.value(row); }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The row's button: picks a folder into its box.
    void choose(int row);
    // "O 確定". False when a value could not be stored or CheckDir failed (both told).
    bool accept();
    // "X 取消".
    void cancel();

protected:
    void formKeyPress(QKeyEvent *event) override;

private:
    FolderEnvironment m_env;
    FolderPicker m_picker = pickFolder;
    QList<QLineEdit *> m_boxes;
    QList<QPushButton *> m_buttons;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The File menu's "檔案目錄設定": runs the folder settings screen modally.
void dir_set(QWidget *parent = nullptr);

} // namespace setup
