#pragma once

#include "ui/mireleditbox.h"
#include "ui/mirelform.h"

#include <QHash>
#include <QString>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace frame {
class ScreenRegistry;
}

namespace setup {

class FieldBinder;

// The company screen "公司基本資料" (screen company, window CO) over tb_co of the data folder,
// opened in its own set of tables: the list of companies, sorted by name (descending first,
// the header reverses it), and the page of the selected one. Every control writes its field
// when it is left; the screen never counts as changed and asks nothing when it closes. A
// changed group licence number is carried into the customers, technicians and submission
// letters that hold the old one when the user agrees. Delete (toolbar "D|P") removes the
// selected company after a question.
class CompanyScreen final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit CompanyScreen(const QString &tablesDir, QWidget *parent = nullptr);
    ~CompanyScreen() override;

    // The picture-file dialog: given its title, returns the chosen file or an empty text.
    // Replaceable (tests answer it headless); the default asks with a file dialog.
    std::function<QString(const QString &title)> chooseImageFile;

    db::Table *table() const { return m_table; }
    QTreeWidget *list() const { return m_list; }
    // The box of a field of the page (text and number fields), null for others.
    QLineEdit *box(const QString &field) const;
    QPlainTextEdit *remarkBox() const { return m_remark; }
    QButtonGroup *sexGroup() const { return m_sex; }
    QButtonGroup *typeGroup() const { return m_type; }
    QComboBox *imageKind() const { return m_imageKind; }
    // The picture box of an image field; only the chosen kind's is shown.
    QLabel *pictureBox(const QString &field) const { return m_pictures.value(field); }
    QPushButton *addButton() const { return m_add; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *removeButton() const { return m_removeImage; }

    // "新增": a new company "未命名" joins the list, selected and shown.
    void addCompany();
    // Asks "確定要刪除此公司嗎?" and deletes the selected company; nothing without a selection.
    void deletedata();
    void DeleteData() override { deletedata(); }
    // Shows the row of the list's current entry (no row when none is selected).
    void showCurrent();
    // The image of the chosen kind: a chosen file's full path stored, or the path emptied.
    void chooseImage();
    void removeImage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void fillList();
    QTreeWidgetItem *addEntry(int recno);
    void showRow(int recno);
    void showPictures();
    QString imageField() const;
    void commitPage();
    void leaveCoNumber();
    void commitRemark();
    // Writes text into field of the shown row; a refused value is shown here. False when not written.
    bool writeField(const QString &field, const QString &text);

    QString m_tablesDir;
    db::Table *m_table = nullptr;
    FieldBinder *m_binder = nullptr;
    QTreeWidget *m_list = nullptr;
    QWidget *m_page = nullptr;
    QHash<QString, QLineEdit *> m_boxes;
    QLineEdit *m_pno2 = nullptr;
    QString m_pno2AtEntry;
    ui::b_editbox *m_remark = nullptr;
    QButtonGroup *m_sex = nullptr;
    QButtonGroup *m_type = nullptr;
    QComboBox *m_imageKind = nullptr;
    QHash<QString, QLabel *> m_pictures;
    QPushButton *m_add = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_removeImage = nullptr;
    int m_shownRow = 0;
};

// Registers the screen "company" (title "公司基本資料") over the data folder of the program.
void registerCompanyScreen(frame::ScreenRegistry &registry);

} // namespace setup
