#include "common/screens/designmenu.h"

#include "common/messages.h"
#include "designer/designdocument.h"
#include "designer/designerwindow.h"

#include <QAction>
#include <QEventLoop>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace common {

namespace {

struct Bar
{
    const char *command;   // null: a separator
    const char *prompt;
    QKeyCombination key;
    const char *message;
};

struct Pad
{
    const char *prompt;
    const char *message;
    QList<Bar> bars;
};

const QKeyCombination kNoKey{};

const QList<Pad> &pads()
{
    static const QList<Pad> list{
        {"&F 檔案", "存檔、列印或結束執行本系統",
         {{"close", "&C 關閉", Qt::CTRL | Qt::Key_F4, "關閉目前正在使用的檔案"},
          {nullptr, nullptr, kNoKey, nullptr},
          {"save", "&S 存檔", Qt::CTRL | Qt::Key_S, "儲存您針對目前使用之檔案所作的變更"},
          {"saveAs", "&A 另存新檔...", kNoKey, "將目前使用的檔案還原成最近一次儲存的版本"},
          {"revert", "&R 復原", kNoKey, "復原到最後一次存檔時的內容"},
          {nullptr, nullptr, kNoKey, nullptr},
          {"pageSetup", "&U 頁面設定...", kNoKey, "更改頁面格式和印表機設定"},
          {"preview", "&V 預覽", kNoKey, "在列印前先查看所有頁次的列印結果"},
          {"print", "&P 列印...", Qt::CTRL | Qt::Key_P, "開始列印"}}},
        {"&E 編輯", "編輯文字或目前選定內容",
         {{"undo", "&U 還原", Qt::CTRL | Qt::Key_Z, "還原上一次的命令或操作"},
          {"redo", "&D 反還原", Qt::CTRL | Qt::Key_R, "重複上一次的命令或操作"},
          {nullptr, nullptr, kNoKey, nullptr},
          {"cut", "&T 剪下", Qt::CTRL | Qt::Key_X, "移除選定內容並將其存入剪貼板"},
          {"copy", "&C 拷貝", Qt::CTRL | Qt::Key_C, "將選定內容複製到剪貼板中"},
          {"paste", "&P 貼上", Qt::CTRL | Qt::Key_V, "貼上剪貼板中的內容"},
          {nullptr, nullptr, kNoKey, nullptr},
          {"selectAll", "&L 全選", Qt::CTRL | Qt::Key_A, "選定作用視窗中的所有文字或項目"}}},
        {"&V 檢視", "顯示、隱藏或自訂工具列",
         {{"toolbars", "&T 工具列...", kNoKey, "顯示、隱藏或自訂工具列"}}},
    };
    return list;
}

} // namespace

std::vector<std::unique_ptr<QMenu>> buildReportDesignMenu(const std::function<QAction *(const QString &)> &commandOf)
{
    std::vector<std::unique_ptr<QMenu>> out;
    for (const Pad &pad : pads()) {
        auto menu = std::make_unique<QMenu>(QString::fromUtf8(pad.prompt));
        menu->menuAction()->setStatusTip(QString::fromUtf8(pad.message));
        for (const Bar &bar : pad.bars) {
            if (!bar.command) {
                menu->addSeparator();
                continue;
            }
            QAction *a = menu->addAction(QString::fromUtf8(bar.prompt));
            a->setObjectName(QString::fromLatin1(bar.command));
            a->setStatusTip(QString::fromUtf8(bar.message));
            if (bar.key != kNoKey)
                a->setShortcut(QKeySequence(bar.key));
            QAction *target = commandOf ? commandOf(QString::fromLatin1(bar.command)) : nullptr;
            a->setEnabled(target && target->isEnabled());
            if (target) {
                QObject::connect(a, &QAction::triggered, target, &QAction::trigger);
                QObject::connect(target, &QAction::changed, a,
                                 [a, target] { a->setEnabled(target->isEnabled()); });
            }
        }
        out.push_back(std::move(menu));
    }
    return out;
}

MenuBarSwap::MenuBarSwap(QMenuBar *bar, const std::vector<std::unique_ptr<QMenu>> &menus) : m_bar(bar)
{
    if (!bar)
        return;
    for (QAction *a : bar->actions()) {
        m_saved.append(a);
        bar->removeAction(a);
    }
    for (const auto &menu : menus)
        bar->addAction(menu->menuAction());
}

MenuBarSwap::~MenuBarSwap()
{
    if (!m_bar)
        return;
    for (QAction *a : m_bar->actions())
        m_bar->removeAction(a);
    for (const QPointer<QAction> &a : m_saved)
        if (a)
            m_bar->addAction(a);
}

base::Result<bool> designLayout(const QString &layoutPath, report::DataSource *data, QMenuBar *bar, QWidget *parent,
                                const report::RenderOptions &run)
{
    // On the heap and watched: when parent is deleted while the loop runs, the window goes
    // with it once and the loop ends.
    const QPointer<designer::DesignerWindow> window = new designer::DesignerWindow(parent);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setRunOptions(run);
    const std::vector<std::unique_ptr<QMenu>> menus =
        buildReportDesignMenu([w = window.data()](const QString &name) { return w->action(name); });
    const MenuBarSwap swap(bar, menus);

    const base::Status opened = window->open(layoutPath, data);
    if (!opened.ok()) {
        delete window.data();
        const QString message = opened.error().isEmpty() ? QStringLiteral("無法開啟報表 ") + layoutPath : opened.error();
        Alert(message);
        return base::fail(message);
    }
    return designer::runUntilClosed(window);
}

} // namespace common
