#include "expr/expression.h"

#include <QHash>

namespace expr {

struct Registry::Impl
{
    QHash<QString, Entry> entries;   // key: lower-case name
};

Registry::Registry() : d(std::make_shared<Impl>()) {}

Registry &Registry::global()
{
    static Registry r;
    return r;
}

void Registry::add(const QString &name, Function fn, int minArgs, int maxArgs)
{
    d->entries.insert(name.toLower(), Entry{std::move(fn), minArgs, maxArgs});
}

bool Registry::contains(const QString &name) const { return find(name) != nullptr; }

const Registry::Entry *Registry::find(const QString &name) const
{
    auto it = d->entries.constFind(name.toLower());
    return it == d->entries.constEnd() ? nullptr : &it.value();
}

std::optional<Value> Context::field(const QString &, const QString &) { return std::nullopt; }
std::optional<Value> Context::variable(const QString &) { return std::nullopt; }
bool Context::setVariable(const QString &, const Value &) { return false; }
bool Context::setField(const QString &, const QString &, const Value &) { return false; }
int Context::recno(const QString &) { return 0; }
int Context::reccount(const QString &) { return 0; }
bool Context::eof(const QString &) { return true; }
Registry &Context::functions() { return Registry::global(); }

struct Expression::Node {};

Expression Expression::compile(const QString &text, Error *err)
{
    Expression e;
    e.m_text = text;
    if (err) *err = Error{QStringLiteral("expression evaluation is not built yet"), 0};
    return e;
}

Value Expression::evaluate(Context &, Error *err) const
{
    if (err) *err = Error{QStringLiteral("expression evaluation is not built yet"), 0};
    return Value();
}

Value evaluate(const QString &text, Context &ctx, Error *err)
{
    Expression e = Expression::compile(text, err);
    if (!e.isValid()) return Value();
    return e.evaluate(ctx, err);
}

} // namespace expr
