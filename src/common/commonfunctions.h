#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

#include "expr/expression.h"

namespace common {

// Adds to registry, under the names layouts call, the message, formatting and ROC date
// procedures of this library. CutFirst and CutLine store the rest of their first argument
// when it is passed by reference (@var); Set_T_Place sets the variables t_place_l1 and
// t_place_l2 of the context and gives ""; GoRecno needs a context that is also a
// RecordPositioner and fails the call otherwise. The report choice and print cursor
// procedures (registerReportChoiceFunctions) and the suggestion tags (registerSuggestFunctions,
// CutFirstSuggest by reference) come with them.
void registerCommonFunctions(expr::Registry &registry);

// GoRecno of the layouts needs a context that is also an expr::RecordPositioner.
using RecordPositioner = expr::RecordPositioner;

// Where GetDateTw and GetDateTw1 of the layouts find a quotation's dispatch dates (the
// date_tw of its dw_finish rows, empty dates included). The screen that prints installs
// it; without one a quotation has no dispatch rows.
using DispatchDateSource = std::function<QList<QDate>(const QString &quoId)>;
void setDispatchDateSource(DispatchDateSource source);

} // namespace common
