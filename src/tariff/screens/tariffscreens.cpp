#include "tariff/screens/tariffscreens.h"

#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "tariff/screens/contd.h"
#include "tariff/screens/contm.h"
#include "tariff/screens/contmdate.h"
#include "tariff/screens/contprice.h"

namespace tariff {

void registerTariffScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("cont_price"),
        [](QWidget *parent) -> QWidget * { return new cont_price(frame::properties().TablesDir, QString(), parent); },
        QStringLiteral("電費單價設定"));
    registry.add(
        QStringLiteral("cont_m_date"), [](QWidget *parent) -> QWidget * { return new cont_m_date(QDate::currentDate(), parent); },
        QStringLiteral("用電期間"));
    registry.add(
        QStringLiteral("cont_d"), [](QWidget *parent) -> QWidget * { return new cont_d(frame::properties().TablesDir, parent); },
        QStringLiteral("電價計算紀錄"));
    registry.add(
        QStringLiteral("cont_m"), [](QWidget *parent) -> QWidget * { return new cont_m(frame::properties().TablesDir, parent); },
        QStringLiteral("電價計算紀錄"));
}

} // namespace tariff
