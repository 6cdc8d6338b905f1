#pragma once

#include "db/value.h"

#include <QString>

#include <optional>

namespace report {

// The printing screen as layouts read it through `frm`: `frm.year` or `frm.Page2.type_take`
// asks for the control at that path (names joined by "."; case does not count). A screen that
// prints implements it and is handed over as RenderOptions::frm.
class FormValues
{
public:
    virtual ~FormValues() = default;
    // The value of the control at path; nullopt when the screen has no such control.
    virtual std::optional<db::Value> formValue(const QString &path) const = 0;
};

// The path `frm` names for an alias and field of an expression ("frm" + "year" gives "year",
// "frm.Page2" + "type_take" gives "Page2.type_take"); nullopt when the alias is not frm's. A
// last part "value" is dropped, so `frm.year.value` reads the same control.
std::optional<QString> formPath(const QString &alias, const QString &name);

} // namespace report
