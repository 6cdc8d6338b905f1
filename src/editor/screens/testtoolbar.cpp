/*
 * Builds the button row that drives a test-data screen, and the small dialog that asks for a page
 * number. The toolbar does no editing itself: its buttons forward to commands of the edit_data
 * screen. That screen is held in a QPointer, which turns null when the screen is destroyed, so
 * handlers test it first. The page box supplies the number gotoPage hands to askPage, and the
 * reply decides whether the screen moves. Both ways out of the dialog meet in answer, which passes
 * the reply text on.
 */
#include "editor/screens/testtoolbar.h"

#include "common/screens/printdialog.h"
#include "editor/screens/dialogend.h"
#include "editor/screens/testdata.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

namespace {

// The preview and adjustment pictures: a page with a lens, a pair of arrows around a dot.
QIcon drawnIcon(bool lens)
{
    QPixmap pm(16, 16);
    // A new QPixmap has undefined content, so it has to be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (lens) {
        p.setPen(QColor(60, 60, 60));
        p.setBrush(Qt::white);
        // The half-pixel offsets centre the one-pixel outline on whole pixels; at whole
        // coordinates antialiasing would blur it over two.
        p.drawRect(QRectF(1.5, 0.5, 10, 13));
        p.setBrush(QColor(150, 200, 255));
        p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
        p.drawLine(QPointF(12, 12), QPointF(15, 15));
    } else {
        p.setPen(QPen(QColor(200, 60, 60), 1.5));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.drawLine(QPointF(2, 8), QPointF(5, 5));
        p.drawLine(QPointF(2, 8), QPointF(5, 11));
        p.drawLine(QPointF(14, 8), QPointF(11, 5));
        p.drawLine(QPointF(14, 8), QPointF(11, 11));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
    }
    // Painting must end before the pixmap is copied into the icon, as a pixmap should not be
    // copied while a painter is active on it.
    p.end();
    return QIcon(pm);
}

// The box is for display only: read-only, and without focus, so neither a click nor Tab takes the
// cursor out of the field being edited. The parent owns it.
QLineEdit *shownBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMaximumWidth(48);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

} // namespace

TestToolbar::TestToolbar(edit_data *screen, QWidget *parent) : ui::Mireltoolbar_test(parent), m_screen(screen)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addSeparator();
    // Creates a button and appends it, so the order of the calls below is the order on the bar. An
    // empty text gives an icon-only button, and an "&A" style text also makes Alt+A a shortcut.
    // Without tabStop a click leaves the focus where it was. Using the toolbar as connection
    // context drops the handler when the toolbar is destroyed.
    const auto button = [this](const char *name, const QIcon &icon, const QString &text, const QString &tip, bool tabStop,
                               std::function<void()> run) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(icon);
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        if (!tabStop)
            b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, std::move(run));
        addWidget(b);
        return b;
    };
    Btn_Add = button("Btn_Add", ui::menuPicture(QStringLiteral("new")), QStringLiteral("&A"), QStringLiteral("新增測試項目"),
                     true, [this] {
                         if (screenOnTop())
                             m_screen->cmd_add();
                     });
    Btn_Copy = button("Btn_Copy", ui::menuPicture(QStringLiteral("copy")), QStringLiteral("&D"),
                      QStringLiteral("複製成新的測試項目"), true, [this] {
                          if (screenOnTop())
                              m_screen->cmd_copy_new();
                      });
    Btn_Next = button("Btn_Next", ui::menuPicture(QStringLiteral("down")), QStringLiteral("&N"),
                      QStringLiteral("移到下一筆測試項目"), false, [this] {
                          if (screenOnTop())
                              m_screen->cmd_next();
                      });
    Btn_Priv = button("Btn_Priv", ui::menuPicture(QStringLiteral("up")), QStringLiteral("&P"),
                      QStringLiteral("移到上一筆測試項目"), false, [this] {
                          if (screenOnTop())
                              m_screen->cmd_priv();
                      });
    addWidget(new QLabel(QStringLiteral(" 順序 "), this));
    eq_order = shownBox(this, "eq_order");
    addWidget(eq_order);
    Btn_Page = button("Btn_Page", QIcon(), QStringLiteral("到...頁"), QString(), false, [this] { gotoPage(); });
    addWidget(new QLabel(QStringLiteral(" 頁碼 "), this));
    page = shownBox(this, "page");
    addWidget(page);
    addSeparator();
    // A left click needs only a living screen, while the right press below also needs it to be the
    // top window.
    Btn_Preview = button("Btn_Preview", drawnIcon(true), QString(), QStringLiteral("預覽列印"), false, [this] {
        if (m_screen)
            m_screen->cmd_preview();
    });
    common::onRightPress(Btn_Preview, [this] {
        if (screenOnTop())
            m_screen->cmd_modify();
    });
    Btn_Adj = button("Btn_Adj", drawnIcon(false), QString(), QStringLiteral("設定誤差值"), false, [this] {
        if (m_screen)
            m_screen->cmd_setran(QStringLiteral("2"));
    });
}

bool TestToolbar::screenOnTop() const
{
    // The null test must come first, since the pointer clears itself when the screen goes away.
    return m_screen && m_screen->isTopWindow();
}

void TestToolbar::gotoPage()
{
    if (!m_screen)
        return;
    const QString reply = m_screen->askPage(page->text().trimmed());
    // An empty or blank reply means no move. Otherwise the text is trimmed before conversion, so "
    // 12 " goes to page 12, and text that is not a number converts to 0.
    if (!reply.trimmed().isEmpty())
        m_screen->cmd_goto_page(reply.trimmed().toInt());
}

// ---- input_page -----------------------------------------------------------------------------

input_page::input_page(QWidget *parent) : ui::Mirelform(QStringLiteral("INPUT_PAGE"), parent)
{
    setObjectName(QStringLiteral("input_page"));
    setWindowTitle(QStringLiteral("到測試項目頁碼"));
    setMinMaxButtons(false);
    setSizable(false);
    auto *v = new QVBoxLayout(body());
    auto *row = new QHBoxLayout;
    m_page = new QLineEdit(body());
    m_page->setObjectName(QStringLiteral("page"));
    m_page->setMaxLength(3);
    // The range matches the three characters allowed above. QLineEdit emits returnPressed only for
    // acceptable input, so Enter in an empty box does nothing, whereas the confirm button calls
    // confirm without that check.
    m_page->setValidator(new QIntValidator(0, 999, m_page));
    m_page->setMaximumWidth(60);
    row->addWidget(new QLabel(QStringLiteral("到測試項目第"), body()));
    row->addWidget(m_page);
    row->addWidget(new QLabel(QStringLiteral("頁"), body()));
    v->addLayout(row);
    connect(m_page, &QLineEdit::returnPressed, this, [this] { confirm(); });
    addAnswerButtons(*this, v, [this] { confirm(); }, [this] { cancel(); });
}

void input_page::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    // Changing window flags hides the subwindow, hence the show() after it. That show brings
    // another show event, and the test for the flag stops it from repeating.
    if (QMdiSubWindow *sub = subWindow(); sub && !(sub->windowFlags() & Qt::FramelessWindowHint)) {
        sub->setWindowFlags(sub->windowFlags() | Qt::FramelessWindowHint);
        sub->show();
    }
    // Spontaneous events come from the window system, for example on restoring the window, and
    // must not overwrite what the user has typed. The "page" property therefore has to be set
    // before the dialog is shown.
    if (!event->spontaneous()) {
        m_page->setText(property("page").toString().trimmed());
        m_page->selectAll();
        m_page->setFocus();
    }
}

void input_page::confirm()
{
    answer(m_page->text());
}

void input_page::cancel()
{
    // The empty reply is what gotoPage takes as "stay on this page".
    answer(QString());
}

void input_page::answer(const QString &tag)
{
    answerScreen(*this, tag);
}

} // namespace editor
