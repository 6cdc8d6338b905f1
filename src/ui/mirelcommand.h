#pragma once

#include "ui/boundcontrol.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace ui {

// A command button with an empty caption that passes drops to its screen. relation_form names
// a window while which the main toolbar keeps the button disabled (only the toolbar reads it).
class Mirelcommand : public ScreenControl<QPushButton>
{
    Q_OBJECT
public:
    explicit Mirelcommand(QWidget *parent = nullptr);
    QString relation_form;
};

// A label that passes drops to its screen.
class Mirellabel : public ScreenControl<QLabel>
{
    Q_OBJECT
public:
    explicit Mirellabel(QWidget *parent = nullptr);
};

// The plain command button: on a screen with a report input mode every refresh enables it
// exactly in mode 1 or when it is green_field, whatever else enabled it.
class b_commandbutton : public QPushButton, public BoundControl
{
    Q_OBJECT
public:
    explicit b_commandbutton(QWidget *parent = nullptr);
    void refresh() override;
};

// The plain label.
class b_label : public QLabel
{
    Q_OBJECT
public:
    explicit b_label(QWidget *parent = nullptr);
};

// The plain spinner over a numeric field: shows it at refresh, writes it when left. Enter
// moves on.
class b_spinner : public QDoubleSpinBox, public BoundControl
{
    Q_OBJECT
public:
    explicit b_spinner(QWidget *parent = nullptr);
    void refresh() override;

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace ui
