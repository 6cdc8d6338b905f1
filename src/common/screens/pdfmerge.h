#pragma once

#include "ui/mirelform.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace common {

// The dialog pdf_merge "合併PDF檔": PDF files of one folder listed in merge order, added, removed
// and moved, then merged into one file through the PDF maker.
class PdfMergeScreen final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit PdfMergeScreen(QWidget *parent = nullptr);

    QLineEdit *folderBox() const { return m_folder; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *upButton() const { return m_up; }
    QPushButton *downButton() const { return m_down; }
    QPushButton *mergeButton() const { return m_merge; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The names in list order.
    QStringList names() const;

private:
    void addFiles();
    void removeSelected();
    void move(int step);
    void merge();
    void sortByHeader();
    void refreshButtons();

    QLineEdit *m_folder = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_merge = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_descending = false;
};

// Registers pdf_merge with the screen registry.
void registerPdfScreens();

} // namespace common
