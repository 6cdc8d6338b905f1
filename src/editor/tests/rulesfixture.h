#pragma once

#include "casefixture.h"

#include "catalog/catalog.h"
#include "editor/valuerules.h"

// The tiny case with the settings rows the value rules read: `system` and `projects` as
// cursors of one row each (the 20 ℃ correction on for breakers and test types 7 to 11, taken
// from the item temperature), and a small correction table of its own.
namespace editorTest {

struct RulesFixture : CaseFixture
{
    // The correction table: type, temperature, factor.
    struct Adj { const char *type; double temp; double factor; };
    static constexpr Adj kAdj[] = {{"A", 20, 1.0}, {"A", 30, 2.0}, {"1", 30, 1.5}, {"2", 30, 1.2}, {"3", 30, 0.8}};

    RulesFixture()
    {
        for (const char *name : {"system", "projects", "tb_adj"}) {
            const catalog::TableDef *def = catalog::Catalog::instance().table(QLatin1String(name));
            EXPECT_NE(def, nullptr) << name;
            if (!def)
                return;
            QString err;
            db::Table *t = session.createCursor(QLatin1String(name), def->structure(2, 2), {}, &err);
            EXPECT_NE(t, nullptr) << err.toStdString();
        }
        for (const Adj &a : kAdj)
            EXPECT_TRUE(table(QStringLiteral("tb_adj"))
                            .appendValues({{QStringLiteral("type"), QString::fromLatin1(a.type)},
                                           {QStringLiteral("temp"), a.temp},
                                           {QStringLiteral("temp_adj"), a.factor}}));
        EXPECT_TRUE(table(QStringLiteral("system")).appendValues(
            {{QStringLiteral("calc_rc_gp"), 2}, {QStringLiteral("i_cdv_type"), 1}, {QStringLiteral("prt_5m"), 1},
             {QStringLiteral("prt_30s"), 1}, {QStringLiteral("prt_10s"), 1}, {QStringLiteral("calc_by_ot"), 0},
             {QStringLiteral("cal20_flag"), double((1 << 1) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11))}}));
        EXPECT_TRUE(table(QStringLiteral("projects")).appendValues(
            {{QStringLiteral("fill_type"), 2}, {QStringLiteral("temp"), 30}, {QStringLiteral("pf_flag"), 0}}));
    }

    void settings(const Values &v) { EXPECT_TRUE(table(QStringLiteral("system")).setValues(v)); }
    void caseSettings(const Values &v) { EXPECT_TRUE(table(QStringLiteral("projects")).setValues(v)); }

    // Makes the item eqId current (its detail rows follow).
    void onItem(const QString &eqId)
    {
        db::Table &m = table(QStringLiteral("T_MAIN"));
        for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
            if (m.value(QStringLiteral("eq_id")).toString().trimmed() == eqId)
                return;
        ADD_FAILURE() << "no item " << eqId.toStdString();
    }
    void onBreaker() { onItem(QStringLiteral("I1________")); }
    void onTransformer() { onItem(QStringLiteral("I3________")); }

    // Writes into the current row of name.
    void set(const QString &name, const Values &v)
    {
        db::Table &t = table(name);
        EXPECT_TRUE(t.setValues(v)) << name.toStdString() << " " << t.lastError().toStdString();
    }
    double num(const QString &name, const QString &field) { return table(name).value(field).toDouble(); }
    QString text(const QString &name, const QString &field) { return table(name).value(field).toString().trimmed(); }

    // Builds the working cursors again with other widths: only a breaker and a transformer.
    void rebuild(int uaDec, int rDec)
    {
        QString err;
        ASSERT_TRUE(cases::newcursor(session, cases::CursorWidths{uaDec, rDec}, &err) && cases::relateDetails(session, &err))
            << err.toStdString();
        addItem(QStringLiteral("I1________"), kP1, 1, 1);
        addItem(QStringLiteral("I3________"), kT1, 1, 7);
    }
};

} // namespace editorTest
