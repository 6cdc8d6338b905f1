#pragma once

#include "frame/accounteditor.h"
#include "frame/closablescreen.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace frame {

// The screen edit_user "使用者權限設定": the account list, the check boxes of the rights and the
// add-on rights, 新增 and 清除密碼; Save (F3) and Delete (F5) through FileSave and FileDelete.
class AccountEditorWidget final : public QWidget, public ClosableScreen
{
    Q_OBJECT
public:
    AccountEditorWidget(const QString &tablesDir, bool empUser, QWidget *parent = nullptr);

    AccountEditor &editor() { return m_editor; }

    // The toolbar commands of the screen.
    bool FileSave();
    bool FileDelete();
    // The main toolbar's letters while the screen is loaded: Delete enabled, Print disabled.
    static QString toolbarControl() { return QStringLiteral("D|P"); }

    // ClosableScreen: the save question "是否存檔"; Yes saves, No reverts, Cancel stays.
    bool updated() const override { return m_editor.isChanged(); }
    bool queryClose() override;
    // Replaces how the save question is asked (default: a Yes/No/Cancel box; headless: Cancel).

    QTableWidget *list() const { return m_list; }
    QCheckBox *rightBox(int n) const { return m_rights.value(n - 1); }
    QCheckBox *proRightBox(int n) const { return m_proRights.value(n - 1); }
    QPushButton *addButton() const { return m_add; }
    QPushButton *clearPasswordButton() const { return m_clear; }
    QLabel *note() const { return m_note; }

    // Drops every held change and shows the accounts as stored.
    void revert();

signals:
    // Held changes appeared (true) or were saved or dropped (false); a host form keeps its
    // changed flag, and so the toolbar's Save button, with it.
    void changedStateChanged(bool changed);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillList(int currentRecno);
    void showCurrent();
    void onCellChanged(int row, int column);
    void onCurrentRowChanged();
    void onAdd();
    void onClearPassword();
    void tellChanged();

    AccountEditor m_editor;
    QTableWidget *m_list = nullptr;
    QList<QCheckBox *> m_rights;
    QList<QCheckBox *> m_proRights;
    QPushButton *m_add = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_note = nullptr;
    bool m_filling = false;
    bool m_toldChanged = false;
};

} // namespace frame
