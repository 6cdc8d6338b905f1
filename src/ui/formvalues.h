#pragma once

#include "db/value.h"
#include "report/formvalues.h"

#include <QString>

#include <optional>

class QWidget;

namespace ui {

// The value a layout reads from a control through `frm`: an option group gives the chosen
// button's number, a check box 1 or 0, a date box its date (the empty date when blank), a
// number box its number, a text box, edit box or list its text, a label its caption. A
// disabled control keeps its value. nullopt for a widget of another kind.
std::optional<db::Value> controlValue(const QWidget *control);

// The control at path below root: each "."-separated part names a descendant of the one
// before by object name (case does not count); null when there is none.
QWidget *controlAt(const QWidget *root, const QString &path);

// A screen's controls as a layout reads them: a printing screen derives from it beside its
// widget class and returns its body as the root.
class WidgetFormValues : public report::FormValues
{
public:
    std::optional<db::Value> formValue(const QString &path) const override;

protected:
    virtual const QWidget *formRoot() const = 0;
};

} // namespace ui
