#pragma once

#include <QString>

class QWidget;

// The bound controls a screen lays out from a table of its fields.
namespace ui {

enum class BoundKind {
    Text,  // Mireltextbox
    Word,  // t_combo over a word list
    Date,  // Mireldatex with its calendar button
    Memo,  // Mireleditbox
};

// A new control of kind bound to source ("alias.field"), a child of parent; wordList names the
// word list of a Word box. Screens cast it to its class to add their own hooks.
QWidget *makeBoundControl(BoundKind kind, const QString &source, QWidget *parent,
                          const QString &wordList = QString());

// Types text into a bound control made so (or a bound combo box) as the user does: sets it
// and runs the validation of leaving it. Nothing for another widget.
void enterBoundText(QWidget *control, const QString &text);

} // namespace ui
