/*
 * Builds the two fine-adjustment dialogs and turns the user's settings into one line of text. Both
 * embed LowVoltageChoice, whose text is the whole answer of setran_rx and the last argument of
 * setran's adjustmentText call. The answer is worked out when "設定" is clicked and goes through
 * closeWith, which stores it as the form's Tag and closes the form; cancelling takes the same path
 * with an empty text. No reading is changed here, so acting on the Tag is left to the opener.
 * registerAdjustScreens offers the forms by name.
 */
#include "editor/screens/setran.h"

#include "common/format.h"
#include "editor/adjust.h"
#include "editor/screens/editpic.h"
#include "frame/screens/screenregistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>

namespace editor {

namespace {

// A box of one digit and four decimals.
QLineEdit *rateBox(const QString &name, double value, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    // The mask admits one digit, the point and up to four decimals, so neither a sign nor a value
    // of 10 or more can be typed.
    box->setInputMask(QStringLiteral("9.9999"));
    box->setText(common::rtos(value, 4));
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00.00000")) + 12);
    return box;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// Closes form with tag as its answer.
void closeWith(ui::Mirelform &form, const QString &tag)
{
    // The Tag is set before closing so that it is already in place when close handlers run. Inside
    // an MDI area the surrounding sub-window is closed, otherwise the form itself.
    form.setTag(tag);
    if (QMdiSubWindow *sub = form.subWindow())
        sub->close();
    else
        form.close();
}

// The two buttons: "設定" (the default) answers with result, "取消" and Esc with the empty text.
void addAnswerButtons(ui::Mirelform &form, QBoxLayout *column, std::function<QString()> result)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("設定(&O)"), form.body());
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&X)"), form.body());
    cancel->setObjectName(QStringLiteral("Command2"));
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    column->addLayout(row);
    // The lambda holds its own copy of result, which outlives this function, and calls it at the
    // click, so the boxes are read as they stand then. With form as the context object the
    // connection ends with the form, and the captured reference is not used after it.
    QObject::connect(ok, &QPushButton::clicked, &form, [&form, result] { closeWith(form, result()); });
    QObject::connect(cancel, &QPushButton::clicked, &form, [&form] { closeWith(form, QString()); });
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), &form);
    QObject::connect(esc, &QShortcut::activated, &form, [&form] { closeWith(form, QString()); });
}

} // namespace

LowVoltageChoice::LowVoltageChoice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lowvoltage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *first = new QHBoxLayout;
    range = new QComboBox(this);
    range->setObjectName(QStringLiteral("Combo1"));
    range->addItems({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    range->setCurrentIndex(0);
    first->addWidget(label(QStringLiteral("（絕緣電阻 ≧ 1 , ±"), this));
    first->addWidget(range);
    first->addWidget(label(QStringLiteral("微調 , 微調後 ＜ 1 時以 1 取代之 "), this));
    first->addStretch();
    v->addLayout(first);
    v->addWidget(label(QStringLiteral("絕緣電阻 ＜ 1 , ± 0.3 微調 , 微調後 ＜ 0.1 時以 0.1 取代之）"), this));
    keepAbove100 = new QCheckBox(QStringLiteral("絕緣電阻微調後 ＞ 100 時依實際數值微調"), this);
    keepAbove100->setObjectName(QStringLiteral("Check1"));
    v->addWidget(keepAbove100);
    v->addWidget(label(QStringLiteral("（不勾選時 , 絕緣電阻微調後 ＞ 100 時以 100 取代之）"), this));
    adjust100 = new QCheckBox(QStringLiteral("絕緣電阻是 100 時要微調"), this);
    adjust100->setObjectName(QStringLiteral("Check2"));
    v->addWidget(adjust100);
}

QString LowVoltageChoice::text() const
{
    // The list is not editable and holds plain numbers, so toInt yields 3, 4 or 5. An untouched
    // part passes false, false and 3.
    return lowVoltageText(keepAbove100->isChecked(), adjust100->isChecked(), range->currentText().toInt());
}

setran::setran(QWidget *parent) : ui::Mirelform(QStringLiteral("SETRAN"), parent)
{
    setObjectName(QStringLiteral("setran"));
    setWindowTitle(QStringLiteral("設定微調值"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setSizable(false);
    setMinMaxButtons(false);
    auto *column = new QVBoxLayout(body());

    auto *group = new QGroupBox(body());
    group->setObjectName(QStringLiteral("OptionGroup1"));
    auto *grid = new QGridLayout(group);
    byFactor = new QRadioButton(QStringLiteral("所有可調欄位乘上微調值"), group);
    byFactor->setObjectName(QStringLiteral("Option1"));
    byDraw = new QRadioButton(QStringLiteral("依據一分鐘之數值微調"), group);
    byDraw->setObjectName(QStringLiteral("Option2"));
    auto *choice = new QButtonGroup(this);
    choice->addButton(byFactor, 1);
    choice->addButton(byDraw, 2);
    // setChecked does not emit idClicked, which is why the constructor ends with its own call of
    // refreshMode. Code that switches the mode through setChecked has to make that call too.
    byFactor->setChecked(true);
    factor = rateBox(QStringLiteral("Text1"), 1.0, group);
    lower = rateBox(QStringLiteral("Text2"), 0.85, group);
    upper = rateBox(QStringLiteral("Text3"), 1.15, group);
    grid->addWidget(byFactor, 0, 0);
    grid->addWidget(factor, 0, 1);
    grid->addWidget(label(QStringLiteral("倍"), group), 0, 2);
    grid->addWidget(byDraw, 1, 0);
    grid->addWidget(lower, 1, 1);
    grid->addWidget(label(QStringLiteral("～"), group), 1, 2);
    grid->addWidget(upper, 1, 3);
    grid->addWidget(label(QStringLiteral("倍"), group), 1, 4);
    grid->addWidget(label(QStringLiteral("(一分鐘欄位之數值不微調)"), group), 1, 5);
    grid->setColumnStretch(6, 1);
    column->addWidget(group);

    lowVoltage = new LowVoltageChoice(body());
    column->addWidget(lowVoltage);
    addAnswerButtons(*this, column, [this] { return resultText(); });
    connect(choice, &QButtonGroup::idClicked, this, [this] { refreshMode(); });
    refreshMode();
}

// Only the enabled state changes; the numbers in the disabled boxes stay and are there again when
// the user switches back.
void setran::refreshMode()
{
    const bool first = byFactor->isChecked();
    factor->setEnabled(first);
    lower->setEnabled(!first);
    upper->setEnabled(!first);
}

QString setran::resultText() const
{
    // Mode 2 passes both bounds, 0.85 and 1.15 when untouched. Mode 1 passes the factor, with 0 in
    // the place of the second number. The boxes of the mode not chosen are not read.
    if (byDraw->isChecked())
        return adjustmentText(2, common::val(lower->text()), common::val(upper->text()), lowVoltage->text());
    return adjustmentText(1, common::val(factor->text()), 0, lowVoltage->text());
}

// Takes tag as given, without consulting resultText, and ends the dialog on the same path as the
// buttons.
void setran::answer(const QString &tag)
{
    closeWith(*this, tag);
}

setran_rx::setran_rx(QWidget *parent) : ui::Mirelform(QStringLiteral("SETRAN_RX"), parent)
{
    setObjectName(QStringLiteral("setran_rx"));
    setWindowTitle(QStringLiteral("設定 絕緣電阻微調值"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setSizable(false);
    setMinMaxButtons(false);
    auto *column = new QVBoxLayout(body());
    lowVoltage = new LowVoltageChoice(body());
    column->addWidget(lowVoltage);
    // The part's text is the complete answer here, with no mode or factor in front of it.
    addAnswerButtons(*this, column, [this] { return lowVoltage->text(); });
}

void setran_rx::answer(const QString &tag)
{
    closeWith(*this, tag);
}

void registerAdjustScreens(frame::ScreenRegistry &registry)
{
    // Each call of a factory builds a new form owned by the parent it is given, so no settings
    // carry over from an earlier dialog.
    registry.add(QStringLiteral("setran"), [](QWidget *parent) -> QWidget * { return new setran(parent); },
                 QStringLiteral("設定微調值"));
    registry.add(QStringLiteral("setran_rx"), [](QWidget *parent) -> QWidget * { return new setran_rx(parent); },
                 QStringLiteral("設定 絕緣電阻微調值"));
    registry.add(QStringLiteral("edit_pic"), [](QWidget *parent) -> QWidget * { return new edit_pic(parent); },
                 QStringLiteral("圖片框繪"));
}

} // namespace editor
