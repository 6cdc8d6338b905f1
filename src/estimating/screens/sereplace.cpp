/*
 * Builds a small form that picks one field and takes a text, and hands both back as a single
 * string in the screen's tag. The choice list gives the combo box a caption to show and the field
 * name as item data, so the result needs no lookup from the caption. Both buttons and Esc end in
 * closing the form, and the tag set just before that tells the caller whether to replace.
 */
#include "estimating/screens/sereplace.h"

#include "frame/screens/screenregistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace estimating {

const QList<std::pair<QString, QString>> &se_replace::choices()
{
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("代號"), QStringLiteral("mat_no")},       {QStringLiteral("敘述(一)"), QStringLiteral("desc1")},
        {QStringLiteral("敘述(二)"), QStringLiteral("desc2")},    {QStringLiteral("規格(一)"), QStringLiteral("spec1")},
        {QStringLiteral("規格(二)"), QStringLiteral("spec2")},    {QStringLiteral("單位"), QStringLiteral("unit")},
        {QStringLiteral("成本單價"), QStringLiteral("min_price")}, {QStringLiteral("牌價"), QStringLiteral("nprice")},
        {QStringLiteral("折扣"), QStringLiteral("discount")},     {QStringLiteral("廠牌"), QStringLiteral("mf")}};
    return list;
}

se_replace::se_replace(QWidget *parent) : Mirelform(QStringLiteral("se_replace"), parent)
{
    setWindowTitle(QStringLiteral("項目內容替換"));
    setMinMaxButtons(false);
    setSizable(false);
    setWritesThrough(true);   // a choice, not data: closing never asks to save
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("替換項目"), body()), 0, 0);
    field = new Mirelcombobox(body());
    // Without free typing the current data is a field name from the list.
    field->setEditable(false);
    for (const auto &[caption, name] : choices())
        field->addItem(caption, name);
    field->setCurrentIndex(0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("替換內容"), body()), 1, 0);
    text = new Mireltextbox(body());
    grid->addWidget(text, 1, 1);
    auto *buttons = new QHBoxLayout;
    ok = new QPushButton(QStringLiteral("確定"), body());
    cancel = new QPushButton(QStringLiteral("取消"), body());
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &se_replace::accept);
    connect(cancel, &QPushButton::clicked, this, &se_replace::reject);
    resize(360, 130);
}

void se_replace::accept()
{
    // With 單位 chosen and "pc" typed the tag is "unit:pc". No field name holds a colon, so the
    // first one ends the name even when the text has colons too. An empty text still gives
    // "unit:", which differs from the empty tag of a cancelled run.
    setTag(field->currentData().toString() + QLatin1Char(':') + text->text());
    close();
}

void se_replace::reject()
{
    setTag(QString());
    close();
}

void se_replace::formKeyPress(QKeyEvent *event)
{
    // Taken before the base class sees the key, so Esc clears the tag like the cancel button.
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    Mirelform::formKeyPress(event);
}

void registerReplaceScreen(frame::ScreenRegistry &registry)
{
    registry.add(QStringLiteral("se_replace"), [](QWidget *parent) -> QWidget * { return new se_replace(parent); },
                 QStringLiteral("項目內容替換"));
}

} // namespace estimating
