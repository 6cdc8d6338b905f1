#pragma once

#include <QToolBar>

namespace ui {

// The toolbar the test-editing toolbar of the test-data screen is built on: "檢測工具列".
class Mireltoolbar_test : public QToolBar
{
    Q_OBJECT
public:
    explicit Mireltoolbar_test(QWidget *parent = nullptr);
};

} // namespace ui
