#pragma once

#include "cases/filemanagers.h"
#include "common/screens/printdialog.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "ui/mirelform.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace cases {

// A push button named name that Enter never presses unless it is made the default.
QPushButton *makePlainButton(QWidget *body, const char *name, const QString &caption);

// What the two file managers share: the year box, the list of the year's rows, backup, select
// all, restore, DeleteData and the print of the list. The screen holds nothing but its list and
// the year; every command acts on the files and tables at once.
class FileManagerScreen : public ui::Mirelform, public common::PrintOpener
{
    Q_OBJECT
public:
    QSpinBox *yearBox() const { return m_year; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *backupButton() const { return m_backup; }
    QPushButton *selectAllButton() const { return m_all; }
    QPushButton *restoreButton() const { return m_restore; }

    // Fills the list with the rows of the year in the box; sets backup and select all.
    void buildList();
    // Backs up the selected rows into a chosen folder (remembered in the backup-folder memory);
    // rows backed up are unselected, the others stay selected.
    void backup();
    void selectAll();
    // Copies chosen files back and rebuilds the list.
    void restore();
    void DeleteData() override;
    void Report() override;
    void report_x(const QString &word) override;
    using common::PrintOpener::report_x;

    // The backup-folder memory; by default backupFolderMemoryPath().
    QString memoryPath;
    // The dialog run by Report; by default openPrintDialog.
    std::function<void(common::PrintOpener &opener, const QString &title)> printDialogOpener;
    // While Report runs: the commands of the words and the print cursor's session.
    common::PrintCommands *printCommands() const { return m_commands.get(); }
    db::DataSession &printSession() { return m_print; }
    const report::Globals &printGlobals() const { return m_globals; }
    const base::Status &lastPrintStatus() const { return m_lastPrint; }

protected:
    struct Texts
    {
        QString before;        // the caption before the year box
        QString after;         // and after it
        QString filter;        // of the restore choice
        QString restored;      // " 個檔案抄回完成!" without its leading blank
        QString deleteQuestion;
        QString printTitle;
        QString layout;        // the layout's name in the reports folder
        QString pdfName;
    };
    FileManagerScreen(const QString &name, const QString &dataFolder, Texts texts, const QStringList &headers,
                      bool withCancel, QWidget *parent);

    // The rows of the year, kept until the next fill; their count.
    virtual base::Result<int> readRows(int rocYear) = 0;
    virtual QStringList columns(int row) const = 0;
    virtual BackupCount backupRows(const QList<int> &rows, const QString &folder) = 0;
    virtual RestoreCount restoreFiles(const QStringList &paths) = 0;
    // Deletes the rows in the order given.
    virtual DeleteCount deleteRows(const QList<int> &rows) = 0;
    virtual base::Status fillPrint(db::DataSession &session, const QList<int> &rows) = 0;

    void formKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QString m_dataFolder;

private:
    QList<int> selectedRows() const;
    QList<int> listedRows() const;
    void updateButtons();

    Texts m_texts;
    QSpinBox *m_year = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_backup = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_restore = nullptr;
    bool m_withCancel = false;
    db::DataSession m_print;
    report::Globals m_globals;
    std::unique_ptr<report::TableDataSource> m_printSource;
    std::unique_ptr<common::PrintCommands> m_commands;
    base::Status m_lastPrint = base::ok();
};

// The modal screen `tdata_mgr` ("檢測資料管理"): the case files of one year's cases.
class tdata_mgr final : public FileManagerScreen
{
    Q_OBJECT
public:
    explicit tdata_mgr(const QString &dataFolder, QWidget *parent = nullptr);
    const QList<CaseFileRow> &rows() const { return m_rows; }

protected:
    base::Result<int> readRows(int rocYear) override;
    QStringList columns(int row) const override;
    BackupCount backupRows(const QList<int> &rows, const QString &folder) override;
    RestoreCount restoreFiles(const QStringList &paths) override;
    DeleteCount deleteRows(const QList<int> &rows) override;
    base::Status fillPrint(db::DataSession &session, const QList<int> &rows) override;

private:
    QList<CaseFileRow> pick(const QList<int> &rows) const;
    CaseFileFolders folders() const;
    QList<CaseFileRow> m_rows;
};

// The modal screen `qdata_mgr` ("報價資料管理"): the estimate files of one year's quotations.
class qdata_mgr final : public FileManagerScreen
{
    Q_OBJECT
public:
    explicit qdata_mgr(const QString &dataFolder, QWidget *parent = nullptr);
    const QList<QuotationFileRow> &rows() const { return m_rows; }

protected:
    base::Result<int> readRows(int rocYear) override;
    QStringList columns(int row) const override;
    BackupCount backupRows(const QList<int> &rows, const QString &folder) override;
    RestoreCount restoreFiles(const QStringList &paths) override;
    DeleteCount deleteRows(const QList<int> &rows) override;
    base::Status fillPrint(db::DataSession &session, const QList<int> &rows) override;

private:
    QList<QuotationFileRow> pick(const QList<int> &rows) const;
    QList<QuotationFileRow> m_rows;
};

} // namespace cases
