#pragma once

#include "base/result.h"
#include "report/renderer.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace report { class DataSource; }

namespace common {

// The report-design menu: the pads "F 檔案", "E 編輯" and "V 檢視" with their bars, shortcuts and
// messages. Each bar triggers the designer command of its name (DesignerWindow::action) that
// commandOf gives, and follows that command's enabled state; a bar whose command is missing
// stays disabled. The caller owns the menus.
std::vector<std::unique_ptr<QMenu>> buildReportDesignMenu(const std::function<QAction *(const QString &)> &commandOf);

// Stands the given menus in place of every pad of bar for its lifetime; the destructor puts
// the saved pads back exactly (the same actions in the same order), whatever the bar held by
// then. A null bar does nothing.
class MenuBarSwap
{
public:
    MenuBarSwap(QMenuBar *bar, const std::vector<std::unique_ptr<QMenu>> &menus);
    ~MenuBarSwap();
    MenuBarSwap(const MenuBarSwap &) = delete;
    MenuBarSwap &operator=(const MenuBarSwap &) = delete;

private:
    QPointer<QMenuBar> m_bar;
    QList<QPointer<QAction>> m_saved;
};

// The print protocol's MODIFY: installs the report-design menu in bar (the main window's; may be
// null), opens the layout file in the report designer over data (may be null), waits until the
// designer is closed and restores the menu bar, also when the designer could not open (its
// reason is shown through Alert and returned). The value tells whether the layout was saved.
// run is what the designer's preview gets besides data (frm, variables, functions).
base::Result<bool> designLayout(const QString &layoutPath, report::DataSource *data, QMenuBar *bar,
                                QWidget *parent = nullptr, const report::RenderOptions &run = {});

} // namespace common
