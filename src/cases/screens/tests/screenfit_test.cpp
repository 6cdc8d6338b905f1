// Every screen of the program, opened in a main window the size of a 1366 x 768 work area with
// the real CJK font: each caption fits its widget and each control can be reached.

#include "common/screens/pdfmerge.h"
#include "common/screens/setsmtp.h"
#include "cases/screens/prjmgr.h"
#include "sheets/screens/turnssheets.h"
#include "editor/screens/edit.h"
#include "sheets/screens/breakerblock.h"
#include "sheets/screens/lowvoltagesheets.h"
#include "reports/screens/print2.h"
#include "reports/screens/printeq.h"
#include "estimating/screens/seedittbl.h"
#include "estimating/screens/seedit.h"
#include "estimating/screens/seprint.h"
#include "personnel/screens/personnelscreens.h"
#include "sales/screens/salesscreens.h"
#include "tariff/screens/tariffscreens.h"
#include "fieldwork/screens/timecodescreens.h"
#include "sheets/screens/transformersheet.h"
#include "fieldwork/screens/checkscreens.h"

#include "hubfixtures.h"

#include "common/tablehelpers.h"
#include "frame/globals.h"
#include "frame/screens/calendar.h"
#include "frame/screens/login.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/modal.h"
#include "frame/screens/screenregistry.h"
#include "frame/screens/splash.h"
#include "setup/checkdir.h"
#include "setup/updsystem.h"
#include "ui/mirelform.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// Screen names in test output as text.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

const QSize kWorkArea(1366, 768);
const QString kCjkFamily = QStringLiteral("Noto Sans CJK TC");

QString describe(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(w))
        name += QStringLiteral(" \"") + label->text() + QLatin1Char('"');
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        name += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    return name;
}

// True for the parts of a compound control (a list's viewport, a box's editor, scroll bars).
bool isInnerPart(const QWidget *w, const QWidget *root)
{
    if (qobject_cast<const QScrollBar *>(w))
        return true;
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QTextEdit *>(p)
            || qobject_cast<const QPlainTextEdit *>(p))
            return true;
    return false;
}

bool isControl(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)
        || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QGroupBox *>(w);
}

QList<QWidget *> shownControls(QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisibleTo(root) && isControl(w) && !isInnerPart(w, root))
            out << w;
    return out;
}

// What a caption needs: its text as shown (an access key's "&" taken out where the widget
// interprets it) plus the style's margins.
QStringList captionFaults(QWidget *root)
{
    QStringList faults;
    auto check = [&](QWidget *w, QSize need) {
        if (need.width() > w->width() || need.height() > w->height())
            faults << QStringLiteral("%1: needs %2x%3, has %4x%5")
                          .arg(describe(w))
                          .arg(need.width())
                          .arg(need.height())
                          .arg(w->width())
                          .arg(w->height());
    };
    for (QWidget *w : shownControls(root)) {
        const QFontMetrics fm = w->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty() || Qt::mightBeRichText(label->text()))
                continue;
            // A label shows its access key only when it has a buddy; otherwise "&" is printed.
            const bool mnemonic = label->buddy() != nullptr;
            if (!mnemonic && label->text().contains(QStringLiteral("(&")))
                faults << describe(w) + QStringLiteral(": shows a literal &");
            const int frame = 2 * (label->frameWidth() + label->margin());
            if (label->wordWrap()) {
                const int h = label->heightForWidth(label->width());
                if (h > label->height())
                    faults << QStringLiteral("%1: wrapped text needs height %2, has %3")
                                  .arg(describe(w))
                                  .arg(h)
                                  .arg(label->height());
                continue;
            }
            const QSize text = fm.size(mnemonic ? Qt::TextShowMnemonic : 0, label->text());
            check(w, text + QSize(frame + std::max(0, label->indent()), frame));
        } else if (auto *push = qobject_cast<QPushButton *>(w)) {
            if (push->text().isEmpty())
                continue;
            QSize content = fm.size(Qt::TextShowMnemonic, push->text());
            if (!push->icon().isNull())
                content.rwidth() += push->iconSize().width() + 4;
            QStyleOptionButton opt;
            opt.initFrom(push);
            const int margins = push->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, push)
                + 2 * push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, push);
            check(w, content + QSize(margins, 2 * push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, push)));
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            // Their size hint is the indicator, the spacing and the text: no minimum width.
            if (!static_cast<QAbstractButton *>(w)->text().isEmpty())
                check(w, w->sizeHint());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            if (!group->title().isEmpty())
                check(w, QSize(fm.size(Qt::TextShowMnemonic, group->title()).width() + 16, fm.height()));
        }
    }
    return faults;
}

// A control can be reached when it lies inside every widget around it up to the screen, or
// inside the content of a scroll area that can scroll to it.
QStringList reachFaults(QWidget *root)
{
    QStringList faults;
    for (QWidget *w : shownControls(root)) {
        QRect r = w->rect();
        QWidget *child = w;
        for (QWidget *p = w->parentWidget(); p && child != root; child = p, p = p->parentWidget()) {
            r.translate(child->pos());
            auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
            if (area && area->viewport() == p) {
                const bool wide = r.left() < 0 || r.right() > p->width() - 1;
                const bool tall = r.top() < 0 || r.bottom() > p->height() - 1;
                if ((wide && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                    || (tall && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)) {
                    faults << describe(w) + QStringLiteral(": out of reach in ") + describe(area);
                    break;
                }
                r = p->rect();   // from here on the visible part of the area counts
                continue;
            }
            if (!p->rect().contains(r)) {
                faults << QStringLiteral("%1: lies outside %2").arg(describe(w), describe(p));
                break;
            }
        }
    }
    return faults;
}

QStringList screenFaults(QWidget *root)
{
    return captionFaults(root) + reachFaults(root);
}

// The program's screens with their start-up registrations, over a data folder of template
// tables; the fonts are the CJK face the program shows.
class ScreenWorld
{
public:
    static ScreenWorld &instance()
    {
        static ScreenWorld world;
        return world;
    }
    hubTest::DataFolder folder;

    // Points the program's folders at the world's (other tests move them meanwhile).
    void use()
    {
        frame::properties().TablesDir = folder.path();
        frame::properties().TempDir = folder.temp();
        common::setHelperFolders(folder.dir.path() + QStringLiteral("/app/"), folder.temp());
        qputenv("HOME", folder.dir.path().toLocal8Bit());
    }

private:
    ScreenWorld()
    {
        QDir().mkpath(folder.dir.path() + QStringLiteral("/app"));
        QString err;
        EXPECT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
        setup::registerScreens(frame::ScreenRegistry::instance());
        cases::registerCaseScreens(frame::ScreenRegistry::instance());
        editor::registerEditorScreens(frame::ScreenRegistry::instance());
        sheets::registerTransformerSheet();
        sheets::registerTurnsSheets();
        sheets::registerBreakerSheet();
        sheets::registerLowVoltageSheets();
        reports::registerEquipmentAnalysisScreens(frame::ScreenRegistry::instance());
        reports::registerReportScreens(frame::ScreenRegistry::instance());
        personnel::registerPersonnelScreens(frame::ScreenRegistry::instance());
        sales::registerSalesScreens(frame::ScreenRegistry::instance());
        tariff::registerTariffScreens(frame::ScreenRegistry::instance());
        fieldwork::registerWorktimeScreens(frame::ScreenRegistry::instance());
        fieldwork::registerCheckScreens(frame::ScreenRegistry::instance());
        common::registerPdfScreens();
        common::registerMailScreens(frame::ScreenRegistry::instance(), {});
        estimating::registerProductScreens(frame::ScreenRegistry::instance());
        estimating::registerEstimatePrintScreens(frame::ScreenRegistry::instance());
        estimating::registerEstimateEditorScreen(frame::ScreenRegistry::instance());
        ui::registerToolbarScreens(frame::ScreenRegistry::instance());
    }
};

QStringList registeredScreens()
{
    ScreenWorld::instance();
    return frame::ScreenRegistry::instance().names();
}

class FontGuard
{
public:
    FontGuard() : m_old(QApplication::font())
    {
        QFont f(kCjkFamily);
        f.setPointSizeF(m_old.pointSizeF());
        QApplication::setFont(f);
    }
    ~FontGuard() { QApplication::setFont(m_old); }

private:
    QFont m_old;
};

// A main window the size of the work area with the main toolbar, the screens' host.
class ScreenWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFontDatabase::families().contains(kCjkFamily)) << "fonts-noto-cjk is not installed";
        fonts = std::make_unique<FontGuard>();
        frame::resetGlobals();
        ScreenWorld::instance().use();
        window = std::make_unique<frame::MainWindow>();
        ui::setScreenWindow(window.get());
        ui::installMainToolbar(*window);
        window->resize(kWorkArea);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        window->releaseAllScreens();
        ui::setScreenWindow(nullptr);
        window.reset();
        fonts.reset();
        frame::resetGlobals();
    }

    std::unique_ptr<FontGuard> fonts;
    std::unique_ptr<frame::MainWindow> window;
};

class EveryScreen : public ScreenWindow, public ::testing::WithParamInterface<QString>
{
};

TEST_P(EveryScreen, FitsTheWorkAreaWithEveryCaptionWholeAndEveryControlReachable)
{
    QWidget *screen = ui::openScreen(GetParam());
    ASSERT_NE(screen, nullptr);
    QApplication::processEvents();
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(screen->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QRect room = window->mdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(sub->geometry()))
        << "window " << sub->width() << "x" << sub->height() << " at " << sub->x() << "," << sub->y()
        << " in an area of " << room.width() << "x" << room.height();
    const QStringList faults = screenFaults(screen);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Registered, EveryScreen, ::testing::ValuesIn(registeredScreens()),
                         [](const ::testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });

// The checks themselves find what they look for, on a small form built to hold one fault.
struct PlantedFault
{
    const char *name;
    std::function<void(QWidget *form)> plant;   // adds one faulty control to form (400 x 300)
    const char *reported;                       // a part of the fault's text
};

void PrintTo(const PlantedFault &f, std::ostream *os)
{
    *os << f.name;
}

class CheckerTest : public ::testing::TestWithParam<PlantedFault>
{
};

TEST_P(CheckerTest, ReportsThePlantedFault)
{
    FontGuard fonts;
    QWidget form;
    form.resize(400, 300);
    auto *fine = new QLabel(QStringLiteral("客戶編號"), &form);
    fine->adjustSize();
    GetParam().plant(&form);
    form.show();
    QApplication::processEvents();
    const QStringList faults = screenFaults(&form);
    ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults.first().contains(QLatin1String(GetParam().reported))) << faults.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CheckerTest,
    ::testing::Values(
        PlantedFault{"CutLabel",
                     [](QWidget *form) {
                         auto *l = new QLabel(QStringLiteral("Admin 使用者權限設定"), form);
                         l->setGeometry(0, 40, 30, 30);
                     },
                     "needs"},
        PlantedFault{"LiteralAmpersand",
                     [](QWidget *form) {
                         auto *l = new QLabel(QStringLiteral("案件編號(&M)"), form);
                         l->move(0, 40);
                         l->adjustSize();
                     },
                     "literal &"},
        PlantedFault{"CutCheckBox",
                     [](QWidget *form) {
                         auto *c = new QCheckBox(QStringLiteral("列印 記錄者、審核者及主任技師姓名"), form);
                         c->setGeometry(0, 40, 60, 30);
                     },
                     "needs"},
        PlantedFault{"ButtonOutsideTheForm",
                     [](QWidget *form) {
                         auto *b = new QPushButton(QStringLiteral("確定"), form);
                         b->adjustSize();
                         b->move(380, 290);
                     },
                     "lies outside"}),
    [](const ::testing::TestParamInfo<PlantedFault> &info) { return std::string(info.param.name); });

// The dialogs outside the registry, run as the program runs them: modal, without minimise and
// maximise buttons, centred over the main window, their captions whole.
struct DialogCase
{
    const char *name;
    std::function<QDialog *(QWidget *mainWindow)> make;
};

void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

class Dialogs : public ScreenWindow, public ::testing::WithParamInterface<DialogCase>
{
};

TEST_P(Dialogs, HaveNoMinMaxButtonsSitOverTheMainWindowAndShowWholeCaptions)
{
    QDialog *dialog = GetParam().make(window.get());
    bool seen = false;
    QTimer::singleShot(0, dialog, [&, dialog] {
        seen = true;
        EXPECT_TRUE(dialog->isModal());
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_LE(dialog->width(), kWorkArea.width());
        EXPECT_LE(dialog->height(), kWorkArea.height());
        const QPoint centre = dialog->frameGeometry().center();
        // Within the few pixels by which a window frame shifts the centre.
        EXPECT_LE((centre - window->frameGeometry().center()).manhattanLength(), 6)
            << "dialog centre " << centre.x() << "," << centre.y();
        const QStringList faults = screenFaults(dialog);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        dialog->reject();
    });
    frame::runModal(dialog);
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, Dialogs,
    ::testing::Values(
        // The login opens before any screen, without an owner.
        DialogCase{"login",
                   [](QWidget *) -> QDialog * {
                       return new frame::LoginDialog(frame::properties().TablesDir, common::helperAppDir());
                   }},
        DialogCase{"set_pw",
                   [](QWidget *owner) -> QDialog * {
                       return new frame::SetPasswordDialog(frame::properties().TablesDir, QStringLiteral("admin"),
                                                           QString(), owner);
                   }},
        DialogCase{"about", [](QWidget *owner) -> QDialog * { return new frame::AboutBox(owner); }},
        DialogCase{"calendar",
                   [](QWidget *owner) -> QDialog * { return new frame::Calendar(QDate(2025, 12, 15), owner); }}),
    [](const ::testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.name); });

} // namespace
