#pragma once

#include "db/value.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace expr {

using db::Value;

// Where an expression failed: a message naming the expression and the position
// (0-based character offset into its text, -1 when it does not apply).
struct Error
{
    QString message;
    int position = -1;
    bool isError() const { return !message.isEmpty(); }
};

class Context;

// The arguments of one function call. An argument written as @name is by reference:
// setRef() stores a new value into that variable (or field) of the context.
class CallArgs
{
public:
    virtual ~CallArgs() = default;
    virtual int count() const = 0;
    virtual const Value &at(int i) const = 0;        // Null past the end
    virtual bool isRef(int i) const = 0;
    virtual void setRef(int i, const Value &v) = 0;  // ignored for an argument that is not @ref
    virtual Context &context() = 0;
    // Reports a failure of the call; the evaluation then ends with this message.
    virtual void fail(const QString &message) = 0;
};

using Function = std::function<Value(CallArgs &)>;

// Named functions callable from expressions; names compare case-insensitively.
class Registry
{
public:
    // The program-wide registry: the standard functions and every procedure that a part of
    // the system registers for the layouts.
    static Registry &global();

    // minArgs/maxArgs bound the argument count (-1: unbounded); a call outside them is an error.
    void add(const QString &name, Function fn, int minArgs = 0, int maxArgs = -1);
    bool contains(const QString &name) const;

    struct Entry { Function fn; int minArgs; int maxArgs; };
    // The entry stays valid for the life of the registry; a second add() of the same name
    // replaces its function in place. Register at start-up: add() is not safe while another
    // thread evaluates.
    const Entry *find(const QString &name) const;
    // Every registered name in lower case, sorted (the designer's function list).
    QStringList names() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
public:
    Registry();
};

// What an expression sees while it is evaluated: fields, variables, the current table.
// The default implementations see nothing; subclasses bind a data session, report
// variables and program-wide variables.
class Context
{
public:
    virtual ~Context() = default;
    // alias empty: the current table. nullopt when there is no such field.
    virtual std::optional<Value> field(const QString &alias, const QString &name);
    virtual std::optional<Value> variable(const QString &name);
    // Stores into a variable (creating it where the context allows); false when it cannot.
    virtual bool setVariable(const QString &name, const Value &v);
    // Stores into a field of alias (empty: current table); false when it cannot.
    virtual bool setField(const QString &alias, const QString &name, const Value &v);
    // recno(), reccount(), eof() of a table (alias empty: current table).
    virtual int recno(const QString &alias);
    virtual int reccount(const QString &alias);
    virtual bool eof(const QString &alias);
    virtual Registry &functions();
    // Element (row, col) of array name, 1-based; col 0 for a one-dimensional array.
    // nullopt when there is no such array or element. Written name[row] or name[row, col].
    virtual std::optional<Value> element(const QString &name, int row, int col);
};

// A context whose tables can be positioned (the contexts bound to a data session and the
// report engine's implement it beside Context); GoRecno of the layouts needs one.
class RecordPositioner
{
public:
    virtual ~RecordPositioner() = default;
    // Puts the record pointer of alias (empty: the current table) on recno, where
    // reccount + 1 means past the last record.
    virtual void goRecord(const QString &alias, int recno) = 0;
};

// A parsed expression: parse once, evaluate many times. Copies share the parsed tree.
//
// The language (xBase style):
// - literals: "text", 'text', [text]; 12, 1.5, .5, 1e3; {^2024-05-03}, {^2024-05-03 10:20:30},
//   {} (empty date), {/:} (empty datetime); .T. .F. .Y. .N. .NULL.
// - names: a bare name is a field of the current table (ctx.field("", name)), else a variable
//   (ctx.variable(name)); alias.name and alias->name a field of alias; m.name a variable first;
//   a.b.c the field c of alias "a.b". name[i] / name[i, j] and name(i) (when no function of
//   that name exists) are array elements (ctx.element()).
// - operators, loosest first: .OR.; .AND.; .NOT. !; = == <> # != < > <= >= $; + -; * / %;
//   ** ^; unary - +. AND, OR, NOT also as words. .AND./.OR. stop at the first operand that
//   decides. Text "=" and "<"… compare up to the right side's length, "==" exactly.
// - calls: name(args) from ctx.functions(), else from Registry::global(); @name passes name
//   by reference; alias.method(args) calls the function registered under "alias.method".
//   iif() evaluates only the branch taken.
// - .NULL. through an operator gives .NULL. (.NULL. .AND. .F. is .F.).
// - text functions count Big5 bytes; a cut through a two-byte character leaves a blank.
// evaluate() keeps no state of its own, so one Expression may serve several threads, each
// with its own Context.
// Errors are Traditional Chinese messages that end with the expression and the 1-based
// position; Error::position holds the 0-based one. Nesting deeper than 200 levels, and
// nested evaluations beyond a fixed stack budget, are errors ("運算式太複雜").
class Expression
{
public:
    Expression() = default;
    // Parses text; on failure the result is invalid and *err says why and where.
    static Expression compile(const QString &text, Error *err = nullptr);

    bool isValid() const { return bool(m_root); }
    QString text() const { return m_text; }
    // Evaluates against ctx; on failure returns Null and fills *err (never throws, never
    // shows a message).
    Value evaluate(Context &ctx, Error *err = nullptr) const;

    // The value when the whole expression is one literal ("C2", 12, .T.), else nullopt.
    std::optional<Value> constant() const;

    struct Node;
private:
    QString m_text;
    std::shared_ptr<const Node> m_root;
};

// Convenience: compile and evaluate once.
Value evaluate(const QString &text, Context &ctx, Error *err = nullptr);

} // namespace expr
