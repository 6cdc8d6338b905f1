#pragma once

#include "common/doclist.h"
#include "common/prompt.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace common {

// The documents of one record as a list with its add, open and remove buttons, over a
// DocumentList: entries renamed in place in copy mode, a click on the column title sorting
// them descending. Messages go through the prompter.
class DocumentPanel final : public QWidget
{
    Q_OBJECT
public:
    // addCaption: the add button's caption ("新增報價文件(&I)"); copyCaption and linkCaption:
    // the file dialog's label in either mode.
    DocumentPanel(const QString &addCaption, const QString &copyCaption, const QString &linkCaption,
                  QWidget *parent = nullptr);
    ~DocumentPanel() override;

    // Shows the documents of list; templateFolder is where the copy mode's dialog starts.
    void setDocuments(std::unique_ptr<DocumentList> list, const QString &templateFolder);
    DocumentList *documents() const { return m_list.get(); }
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    // The file dialog (common::chooseFile by default) and the desktop's open
    // (platform::openWithDesktop by default).
    std::function<QString(const FileChoice &)> chooser;
    std::function<bool(const QString &)> desktopOpen;
    // Where the links' dialog remembers its folder.
    QString iniPath = docDirIniPath();

    void addDocument();
    void openSelected();
    // The toolbar's delete: refused with "唯讀狀態，不能執行刪除." on a read-only panel.
    void deleteSelected();

    QTreeWidget *list() const { return m_view; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *removeButton() const { return m_remove; }
    // The index in the document list of the selected entry, -1 when none.
    int selectedIndex() const;

private:
    void fill(int select = -1);
    void renewButtons();
    void entryEdited(QTreeWidgetItem *item);

    std::unique_ptr<DocumentList> m_list;
    QString m_templateFolder;
    QString m_copyCaption;
    QString m_linkCaption;
    bool m_readOnly = false;
    bool m_filling = false;
    QTreeWidget *m_view = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_remove = nullptr;
};

} // namespace common
