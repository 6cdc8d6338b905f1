#pragma once

#include "ui/mirelform.h"
#include "ui/mireltoolbartest.h"

#include <QPointer>

class QAction;
class QLineEdit;
class QToolButton;

namespace editor {

class edit_data;

// The test-editing toolbar `main_test` of the test-data screen: add, copy as new, next and
// previous item, the item's order, go to a page, its page, preview (a right press designs) and
// fine adjustment. Add, copy, next, previous and design act only while the screen is the top
// window. It docks at the top of the main window when there is one; the screen owns it.
class TestToolbar final : public ui::Mireltoolbar_test
{
    Q_OBJECT
public:
    explicit TestToolbar(edit_data *screen, QWidget *parent = nullptr);

    QToolButton *Btn_Add = nullptr;
    QToolButton *Btn_Copy = nullptr;
    QToolButton *Btn_Next = nullptr;
    QToolButton *Btn_Priv = nullptr;
    QLineEdit *eq_order = nullptr;
    QToolButton *Btn_Page = nullptr;
    QLineEdit *page = nullptr;
    QToolButton *Btn_Preview = nullptr;
    QToolButton *Btn_Adj = nullptr;

    // Go to page: asks input_page with the page box's number and goes to the reply's page.
    void gotoPage();

private:
    bool screenOnTop() const;
    QPointer<edit_data> m_screen;
};

// The page-number dialog `input_page`: centred, without a title bar; the reply is the typed
// page text on 確定, the empty text on 取消. Its property "page" is the number shown first.
class input_page final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit input_page(QWidget *parent = nullptr);

    QLineEdit *pageBox() const { return m_page; }
    void confirm();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void answer(const QString &tag);
    QLineEdit *m_page = nullptr;
};

} // namespace editor
