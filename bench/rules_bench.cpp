// The case editor's opening recompute (correction factors, insulation and power factor of every
// breaker and transformer-family item) of a case of 500 such items, against one pass over the
// same items that reads and writes the same fields without the rules, in the same run. Each
// program run prints x_floor, the ratio of the best iteration to the best of its floor.
#include "cases/casecursors.h"
#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/casedocument.h"
#include "iterationtimer.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using benchtimer::IterationTimer;

constexpr int kItems = 500;

QString q(const char *s)
{
    return QString::fromLatin1(s);
}

// The fields one item's recompute reads and writes.
struct Fields
{
    QStringList read;
    QStringList written;
};

Fields breakerFields()
{
    Fields f;
    for (const char *p : {"r", "s", "t", "u", "v", "w", "a", "b", "c"}) {
        for (const char *t : {"10s", "30s", "60s", "5m", "10m"})
            f.read << QStringLiteral("ua_%1_%2%3").arg(QLatin1String(t), QLatin1String(p)).arg(2);
        f.read << QStringLiteral("t_v2_%1").arg(QLatin1String(p));
        for (const char *w : {"_cal", "_20", "_result"})
            f.written << QLatin1String(p) + QLatin1String(w);
    }
    return f;
}

Fields breakerPfFields()
{
    Fields f;
    for (const char *c : {"po_r", "po_s", "po_t", "po_u", "po_v", "po_w", "pc_1", "pc_2", "pc_3"}) {
        for (const char *r : {"_kv", "_a_r", "_a_x", "_w_r", "_w_x"})
            f.read << QLatin1String(c) + QLatin1String(r);
        for (const char *w : {"_a_mva", "_a_mw", "_cal", "_s", "_adj"})
            f.written << QLatin1String(c) + QLatin1String(w);
    }
    f.written << q("temp_adj");
    return f;
}

Fields transformerFields()
{
    Fields f;
    for (const char *p : {"r", "s", "t"}) {
        for (const char *t : {"10s", "30s", "60s", "10m"})
            f.read << QStringLiteral("ua_%1_%2%3").arg(QLatin1String(t), QLatin1String(p)).arg(3);
        f.read << QStringLiteral("t_v3_%1").arg(QLatin1String(p));
        for (const char *w : {"_cal", "_20", "_result"})
            f.written << QLatin1String(p) + QLatin1String(w);
    }
    for (int n = 1; n <= 4; ++n) {
        for (const char *r : {"_ir", "_it", "_lr", "_lt"})
            f.read << QStringLiteral("t%1").arg(n) + QLatin1String(r);
        for (const char *w : {"_imva", "_lmva", "_r_cal", "_r_20", "_result"})
            f.written << QStringLiteral("t%1").arg(n) + QLatin1String(w);
    }
    f.written << q("temp_adj1") << q("temp_adj2");
    return f;
}

// Half breakers, half oil-filled transformers, with readings, in working cursors beside the
// settings rows and a correction table.
struct Fixture
{
    Fixture()
    {
        ok = cases::newcursor(s, cases::CursorWidths{2, 2}) && cases::relateDetails(s);
        for (const char *name : {"system", "projects", "tb_adj"}) {
            const catalog::TableDef *def = catalog::Catalog::instance().table(QLatin1String(name));
            ok = ok && def && s.createCursor(QLatin1String(name), def->structure(2, 2));
        }
        if (!ok)
            return;
        ok = s.table(q("system"))->appendValues({{q("calc_rc_gp"), 2}, {q("prt_5m"), 1}, {q("prt_30s"), 1}, {q("prt_10s"), 1},
                                                  {q("cal20_flag"), double((1 << 1) | (1 << 7))}})
            && s.table(q("projects"))->appendValues({{q("temp"), 28}, {q("fill_type"), 2}, {q("pf_flag"), double(1 << 7)}});
        for (int t = 0; t <= 60 && ok; t += 5)
            for (const char *type : {"A", "1", "2", "3"})
                ok = s.table(q("tb_adj"))->appendValues({{q("type"), QLatin1String(type) + QString()}, {q("temp"), t},
                                                         {q("temp_adj"), 0.5 + t / 30.0}});
        db::Table *m = s.table(q("T_MAIN"));
        for (int i = 0; i < kItems && ok; ++i) {
            const bool breaker = i % 2 == 0;
            const QString id = QStringLiteral("I%1").arg(i, 9, 10, QLatin1Char('0'));
            ok = m->appendValues({{q("eq_id"), id}, {q("t_type"), breaker ? 1 : 7}, {q("type"), QStringLiteral("油浸式")}});
            if (breaker) {
                QList<std::pair<QString, db::Value>> v{{q("eq_id"), id}};
                for (const QString &f : breakerFields().read)
                    v << std::pair{f, db::Value(f.startsWith(u't') ? 10.0 : 4.0 + i % 7)};
                QList<std::pair<QString, db::Value>> pf{{q("eq_id"), id}};
                for (const QString &f : breakerPfFields().read)
                    pf << std::pair{f, db::Value(f.endsWith(u'x') ? 1.0 : 2.5)};
                ok = ok && s.table(q("T_BK2"))->appendValues(v) && s.table(q("T_BK"))->appendValues(pf);
            } else {
                QList<std::pair<QString, db::Value>> v{{q("eq_id"), id}};
                for (const QString &f : transformerFields().read)
                    v << std::pair{f, db::Value(f.startsWith(u't') && f.contains(u'v') ? 10.0 : 1.0 + i % 5)};
                ok = ok && s.table(q("T_TR"))->appendValues(v);
            }
        }
    }

    db::DataSession s;
    bool ok = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Reads every input field of the item and writes each output field once.
bool touch(db::Table &t, const Fields &f, double &sum)
{
    for (const QString &name : f.read)
        sum += t.value(name).toDouble();
    for (const QString &name : f.written) {
        const bool grade = name.endsWith(QLatin1String("result")) || name.endsWith(QLatin1String("_s"));
        if (!t.setValue(name, grade ? db::Value(QStringLiteral("G")) : db::Value(sum / 1000)))
            return false;
    }
    return true;
}

void BM_PlainPass(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    const Fields bk = breakerFields(), pf = breakerPfFields(), tr = transformerFields();
    db::Table *m = f.s.table(q("T_MAIN"));
    IterationTimer timer(state, "plain");
    for (auto _ : state) {
        double sum = 0;
        bool ok = true;
        timer.start();
        for (bool on = m->goTop(); on && !m->eof() && ok; on = m->skip()) {
            if (m->value(q("t_type")).toDouble() == 1)
                ok = touch(*f.s.table(q("T_BK2")), bk, sum) && touch(*f.s.table(q("T_BK")), pf, sum);
            else
                ok = touch(*f.s.table(q("T_TR")), tr, sum);
        }
        timer.stop();
        benchmark::DoNotOptimize(sum);
        if (!ok)
            state.SkipWithError("write");
    }
}

void BM_OpeningRecompute(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    editor::CaseDocument doc(f.s, cases::CaseFileFolders{});
    IterationTimer timer(state, "recompute");
    for (auto _ : state) {
        timer.start();
        const base::Status done = doc.recomputeAll();
        timer.stop();
        if (!done.ok())
            state.SkipWithError(qPrintable(done.error()));
    }
    timer.ratioTo("plain");
}

} // namespace

BENCHMARK(BM_PlainPass)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpeningRecompute)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
