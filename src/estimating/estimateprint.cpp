/*
 * Derives from a layout file and the item rows the settings a print run depends on: text widths,
 * lines per page, and number formats. Page length is found by a counting render over blank rows,
 * with the report variables overridden for its duration. Those overrides go through
 * ReportVariables, which changes the shared globals directly and undoes this on destruction, so
 * values set through it hold only while that object lives.
 */
#include "estimating/estimateprint.h"

#include "db/session.h"
#include "db/table.h"
#include "estimating/decimal.h"
#include "estimating/printtexts.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"

#include <QFileInfo>

#include <algorithm>

namespace estimating {

// Each width falls through plain name, qualified name, then default, a result of zero or less
// counting as not found. The cap applies last, so it also bounds the fallback.
LayoutWidths layoutWidths(const QString &layoutPath)
{
    LayoutWidths w;
    if (layoutPath.isEmpty() || !QFileInfo::exists(layoutPath))
        return w;
    auto measure = [&](const char *plain, const char *qualified, int fallback) {
        int n = chars(layoutPath, QLatin1String(plain));
        if (n <= 0)
            n = chars(layoutPath, QLatin1String(qualified));
        if (n <= 0)
            n = fallback;
        return std::min(n, kMaxTextWidth);
    };
    w.desc = measure("desc", "workprint.desc", 40);
    w.remark = measure("remark", "workprint.remark", 20);
    return w;
}

// A name that was absent at its first set() is removed instead of being left with an empty value.
ReportVariables::~ReportVariables()
{
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second)
            m_globals.set(it->first, *it->second);
        else
            m_globals.remove(it->first);
    }
}

void ReportVariables::set(const QString &name, const db::Value &value)
{
    // Only the first set() of a name records the old state. Setting p_pages to 0 and later to 5
    // must still restore the value from before the 0. Names differing only in case count as one.
    const bool known = std::any_of(m_saved.cbegin(), m_saved.cend(), [&](const auto &s) {
        return s.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!known)
        m_saved.append({name, m_globals.get(name)});
    m_globals.set(name, value);
}

std::optional<db::Value> handedBack(const QHash<QString, db::Value> &variables, const QString &name)
{
    // A scan, because a QHash lookup would be case-sensitive.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return std::nullopt;
}

base::Result<int> measurePageRows(db::DataSession &session, db::Table &workPrint, const QString &layoutPath, report::Globals &globals,
                                  const report::RenderOptions &run)
{
    constexpr int kPreset = 25;
    if (layoutPath.isEmpty() || !QFileInfo::exists(layoutPath))
        return kPreset;
    report::Layout layout;
    QString err;
    if (!report::Layout::load(layoutPath, &layout, &err))
        return base::fail(QStringLiteral("無法讀取報表檔【%1】：%2").arg(layoutPath, err));
    if (!workPrint.zap())
        return base::fail(workPrint.lastError());
    for (int i = 0; i < 70; ++i)
        if (!workPrint.appendBlank())
            return base::fail(workPrint.lastError());
    workPrint.goTop();
    int rows = kPreset;
    {
        // The inner block limits the masking: its end, or an early return from it, restores the
        // globals.
        ReportVariables masked(globals);
        for (const char *n : {"p_date", "p_checker", "p_no", "p_maker"})
            masked.set(QLatin1String(n), db::Value(QString()));
        masked.set(QStringLiteral("p_b_page"), db::Value(0));
        masked.set(QStringLiteral("p_pages"), db::Value(0));
        masked.set(QStringLiteral("p_dec"), db::Value(false));
        masked.set(QStringLiteral("_pmaxrows"), db::Value(kPreset));
        masked.set(QStringLiteral("pagerows"), db::Value(0));
        // Works on a copy, so the caller's options keep their own pageReady callback, which is not
        // called for this counting run.
        report::RenderOptions options = run;
        options.countingRun = true;
        options.globals = &globals;
        options.pageReady = nullptr;
        report::TableDataSource data(session, workPrint.alias());
        const report::RenderResult r = report::render(layout, data, options);
        if (r.status == report::RenderResult::Status::Failed)
            return base::fail(r.message);
        std::optional<db::Value> left = handedBack(r.variables, QStringLiteral("_pmaxrows"));
        // Must be read before masked is destroyed, since that puts the earlier _pmaxrows back.
        if (!left)
            left = globals.get(QStringLiteral("_pmaxrows"));
        if (left)
            rows = int(left->toDouble());
    }
    if (!workPrint.zap())
        return base::fail(workPrint.lastError());
    return std::max(rows, 1);
}

// Stops at the first hit: 12.50 differs from its truncation 12 and counts, 12.00 does not. Prices
// that fail to parse are passed over, and a missing price field gives false.
bool hasFractionalPrice(db::Table &bom)
{
    const int f = bom.fieldIndex(QStringLiteral("price"));
    bool found = false;
    if (f >= 0) {
        for (bool on = bom.goTop(); on && !found; on = bom.skip()) {
            base::Result<Decimal> p = Decimal::parse(bom.rawField(f));
            found = p.ok() && p.value() != p.value().truncated();
        }
    }
    bom.goTop();
    return found;
}

void setFormatVariables(ReportVariables &vars, const db::Table &bom)
{
    // The width and decimals passed in are fallbacks, replaced by the field's real shape when the
    // structure has it.
    auto shape = [&](const char *name, int width, int decimals) {
        const int i = bom.structure().indexOf(QLatin1String(name));
        if (i >= 0) {
            width = bom.structure().field(i).width;
            decimals = bom.structure().field(i).decimals;
        }
        return std::pair{width, decimals};
    };
    const auto [qw, qd] = shape("qty", 12, 4);
    const auto [pw, pd] = shape("price", 14, 2);
    const auto [aw, ad] = shape("amount", 14, 2);
    vars.set(QStringLiteral("fmt_qty"), db::Value(getformatstring(qw, qd, false)));
    vars.set(QStringLiteral("fmt_price"), db::Value(getformatstring(pw, pd, true)));
    vars.set(QStringLiteral("fmt_amount"), db::Value(getformatstring(aw, ad, true)));
}

} // namespace estimating
