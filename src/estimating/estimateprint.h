#pragma once

#include "base/result.h"
#include "db/value.h"
#include "estimating/printrows.h"

#include <QHash>
#include <QString>

#include <optional>

namespace db {
class DataSession;
class Table;
}
namespace report {
class Globals;
struct RenderOptions;
}

namespace estimating {

// The description and remark widths a layout asks for: chars of its boxes whose expression is
// desc (else workprint.desc, else 40) and remark (else workprint.remark, else 20), held at
// kMaxTextWidth. A missing or unreadable layout gives the defaults.
struct LayoutWidths
{
    int desc = 40;
    int remark = 20;
};
LayoutWidths layoutWidths(const QString &layoutPath);

// Report variables that exist while one output runs: each set() remembers what the name held
// before (or that it was absent) and the destructor gives every name its old state back.
class ReportVariables
{
public:
    explicit ReportVariables(report::Globals &globals) : m_globals(globals) {}
    ~ReportVariables();
    ReportVariables(const ReportVariables &) = delete;
    ReportVariables &operator=(const ReportVariables &) = delete;

    void set(const QString &name, const db::Value &value);
    report::Globals &globals() const { return m_globals; }

private:
    report::Globals &m_globals;
    QList<std::pair<QString, std::optional<db::Value>>> m_saved;
};

// The lines per page of a layout: 25 when the file does not exist; otherwise WorkPrint gets 70
// blank lines, the layout runs once without output with p_date, p_checker, p_no, p_maker masked
// as "", p_b_page and p_pages as 0, p_dec false, _pmaxrows 25 and pagerows 0, and what the
// layout left in _pmaxrows (a variable of its own or the program-wide one) is the answer, at
// least 1. workPrint is a cursor of session. WorkPrint is empty afterwards and the masked variables have their values back. A
// layout that cannot be read fails.
[[nodiscard]] base::Result<int> measurePageRows(db::DataSession &session, db::Table &workPrint, const QString &layoutPath,
                                                report::Globals &globals, const report::RenderOptions &run);

// Some row of bom has a list price with a fractional part; the cursor goes back to its first row.
bool hasFractionalPrice(db::Table &bom);

// fmt_qty (ungrouped), fmt_price and fmt_amount (grouped) from the widths and decimals of bom's
// qty, price and amount.
void setFormatVariables(ReportVariables &vars, const db::Table &bom);

// The value of a report variable a layout run handed back (names compare case-insensitively).
std::optional<db::Value> handedBack(const QHash<QString, db::Value> &variables, const QString &name);

} // namespace estimating
