#pragma once

#include "db/value.h"
#include "expr/expression.h"
#include "expr/mapcontext.h"
#include "report/datasource.h"
#include "report/document.h"
#include "report/layout.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace report {

// Program-wide variables that layouts read and functions may write (the logo and stamp
// paths `logo`, `logo_co_s` …) and the arrays the printing screen hands to a layout
// (`arr_docs`, `arr_err` …). Names compare case-insensitively.
class Globals
{
public:
    void set(const QString &name, const db::Value &v) { m_values.insert(name.toLower(), v); }
    std::optional<db::Value> get(const QString &name) const;
    bool contains(const QString &name) const { return m_values.contains(name.toLower()); }
    void remove(const QString &name) { m_values.remove(name.toLower()); }
    // An array of rows × cols elements in row order (cols 0: one-dimensional), read by
    // name[row] / name[row, col] and by the procedures that take an array's name.
    void setArray(const QString &name, const QList<db::Value> &elements, int cols = 0);
    // Element (row, col), 1-based, col 0 for a one-dimensional array; nullopt outside it.
    std::optional<db::Value> element(const QString &name, int row, int col) const;
private:
    QHash<QString, db::Value> m_values;
    QHash<QString, expr::ArrayValues> m_arrays;
};

struct RenderOptions
{
    bool countingRun = false;          // evaluate everything, produce no output
    QObject *frm = nullptr;            // the printing screen, for functions (ReportContext::form);
                                       // when it is a FormValues, `frm.<control>` reads it
    Globals *globals = nullptr;        // program-wide variables; may be null
    expr::Registry *functions = nullptr; // null: expr::Registry::global()
    QString baseDir;                   // folder of relative picture files
    std::function<bool()> cancel;      // asked after each page; true stops the run
    std::function<void(const Document &, int page)> pageReady; // a page is complete
};

struct RenderResult
{
    enum class Status { Ok, Interrupted, Failed };
    Status status = Status::Ok;
    QString message;                   // "使用者中斷列印!" or what failed
    QStringList warnings;              // expressions that failed while printing (printed empty)
    Document document;                 // empty pages in a counting run
    int pageCount = 0;
    QHash<QString, db::Value> variables; // report variables and variables set by functions
    bool ok() const { return status == Status::Ok; }
};

class Engine;

// What a layout's expressions see: `frm.<path>` from the printing screen (FormValues), fields of the data source, then report variables,
// `_pageno` and `_pagetotal`, then the program-wide variables and arrays. Functions reach it
// through CallArgs::context() and dynamic_cast; GoRecno positions the data source through
// it (the walk goes on from the record it was left on).
class ReportContext final : public expr::Context, public expr::RecordPositioner
{
public:
    explicit ReportContext(Engine &engine) : m_engine(engine) {}

    QObject *form() const;
    bool countingRun() const;
    int pageNo() const;
    int pageTotal() const;             // 0 until known
    DataSource &source() const;

    std::optional<db::Value> field(const QString &alias, const QString &name) override;
    std::optional<db::Value> variable(const QString &name) override;
    bool setVariable(const QString &name, const db::Value &v) override;
    bool setField(const QString &alias, const QString &name, const db::Value &v) override;
    int recno(const QString &alias) override;
    int reccount(const QString &alias) override;
    bool eof(const QString &alias) override;
    expr::Registry &functions() override;
    std::optional<db::Value> element(const QString &name, int row, int col) override;
    void goRecord(const QString &alias, int recno) override;

private:
    Engine &m_engine;
};

// Walks the data band by band and lays out pages. A layout that reads `_pagetotal` runs
// twice: a counting pass for the total, then the real one.
[[nodiscard]] RenderResult render(const Layout &layout, DataSource &data, const RenderOptions &options = {});

// The text a field prints for v under a format: the TRANSFORM() picture of the expression
// language ("999,999.99", "@Z", "@!" …), a number without its padding; no format: the value's text.
QString formatValue(const db::Value &v, const QString &format);

extern const QString kInterruptedMessage; // "使用者中斷列印!"

} // namespace report
