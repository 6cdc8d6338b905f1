/*
 * Connects screen names to factories that build the tariff screens. A factory runs when its screen
 * is requested, so folder settings and the current date are read then, not at registration.
 */
#include "tariff/screens/tariffscreens.h"

#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "tariff/screens/calcrule.h"
#include "tariff/screens/contd.h"
#include "tariff/screens/contm.h"
#include "tariff/screens/contmdate.h"
#include "tariff/screens/contprice.h"
#include "tariff/screens/contprint.h"

namespace tariff {

void registerTariffScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("cont_price"),
        [](QWidget *parent) -> QWidget * { return new cont_price(frame::properties().TablesDir, QString(), parent); },
        QStringLiteral("電費單價設定"));
    // The period screen starts from the date of the day it is opened, even if the program has been
    // running since the day before.
    registry.add(
        QStringLiteral("cont_m_date"), [](QWidget *parent) -> QWidget * { return new cont_m_date(QDate::currentDate(), parent); },
        QStringLiteral("用電期間"));
    registry.add(
        QStringLiteral("cont_d"), [](QWidget *parent) -> QWidget * { return new cont_d(frame::properties().TablesDir, parent); },
        QStringLiteral("電價計算紀錄"));
    registry.add(
        QStringLiteral("cont_m"), [](QWidget *parent) -> QWidget * { return new cont_m(frame::properties().TablesDir, parent); },
        QStringLiteral("電價計算紀錄"));
    registry.add(
        QStringLiteral("cont_print"),
        [](QWidget *parent) -> QWidget * { return new cont_print(frame::properties().TablesDir, parent); },
        QStringLiteral("列印"));
    // Three names lead to one class; the number chooses the calculation method whose sheet is
    // shown.
    const std::pair<const char *, int> sheets[] = {{"calc_rule1", 1}, {"calc_rule2", 2}, {"calc_rule", 3}};
    // The method is captured by value, because the factory is called long after this loop variable
    // has gone.
    for (const auto &[name, method] : sheets)
        registry.add(
            QLatin1String(name), [method](QWidget *parent) -> QWidget * { return new calc_rule_sheet(method, parent); },
            QStringLiteral("契約容量電價計算公式"));
}

} // namespace tariff
