#include "ui/mireltoolbartest.h"

namespace ui {

Mireltoolbar_test::Mireltoolbar_test(QWidget *parent) : QToolBar(QStringLiteral("檢測工具列"), parent)
{
    setObjectName(QStringLiteral("Mireltoolbar_test"));
}

} // namespace ui
