#include "expr/expression.h"

#include "expr/functions.h"
#include "expr/messages.h"
#include "expr/operators.h"

#include <QHash>

#include <cstdint>
#include <exception>
#include <vector>

namespace expr {

// ---------------------------------------------------------------- registry and context

struct Registry::Impl
{
    // Entries are never removed and a second add() of a name replaces the function in place,
    // so an Entry pointer stays valid for the life of the registry.
    QHash<QString, std::shared_ptr<Entry>> entries;   // key: lower-case name
};

Registry::Registry() : d(std::make_shared<Impl>()) {}

Registry &Registry::global()
{
    static Registry r = [] {
        Registry g;
        registerStandardFunctions(g);
        return g;
    }();
    return r;
}

void Registry::add(const QString &name, Function fn, int minArgs, int maxArgs)
{
    const QString key = name.toLower();
    auto it = d->entries.find(key);
    if (it != d->entries.end()) **it = Entry{std::move(fn), minArgs, maxArgs};
    else d->entries.insert(key, std::make_shared<Entry>(Entry{std::move(fn), minArgs, maxArgs}));
}

bool Registry::contains(const QString &name) const { return find(name) != nullptr; }

const Registry::Entry *Registry::find(const QString &name) const
{
    auto it = d->entries.constFind(name.toLower());
    return it == d->entries.constEnd() ? nullptr : it->get();
}

QStringList Registry::names() const
{
    QStringList n = d->entries.keys();
    n.sort();
    return n;
}

std::optional<Value> Context::field(const QString &, const QString &) { return std::nullopt; }
std::optional<Value> Context::variable(const QString &) { return std::nullopt; }
bool Context::setVariable(const QString &, const Value &) { return false; }
bool Context::setField(const QString &, const QString &, const Value &) { return false; }
int Context::recno(const QString &) { return 0; }
int Context::reccount(const QString &) { return 0; }
bool Context::eof(const QString &) { return true; }
Registry &Context::functions() { return Registry::global(); }
std::optional<Value> Context::element(const QString &, int, int) { return std::nullopt; }

// ---------------------------------------------------------------- tree

struct Expression::Node
{
    enum Kind { Literal, Name, Ref, Negate, Plus, Not, Chain, And, Or, Call, Iif, Index };
    Kind kind = Literal;
    int pos = 0;
    Value value;                                  // Literal
    QString alias, name;                          // Name, Ref, Call, Index
    std::vector<std::unique_ptr<Node>> kids;      // operands, arguments
    std::vector<BinOp> ops;                       // Chain: ops[i] joins kids[i] and kids[i+1]
    std::vector<int> opPos;
    const Registry::Entry *entry = nullptr;       // Call resolved in the global registry
};

using Node = Expression::Node;

namespace {

constexpr int MaxDepth = 200;
constexpr int MaxNestedEvaluations = 8;

QString located(const QString &message, const QString &text, int pos)
{
    return QStringLiteral("%1（運算式：%2，位置 %3）").arg(message, text, QString::number(pos + 1));
}

thread_local int t_nested = 0;
// Where the outermost compile or evaluation of this thread began: nested calls, evaluate()
// and the parser share one stack budget.
thread_local std::uintptr_t t_stackBase = 0;
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr std::uintptr_t MaxStackUse = 2 * 1024 * 1024;   // the fatter frames of checked builds
#else
constexpr std::uintptr_t MaxStackUse = 256 * 1024;
#endif

inline bool stackExhausted()
{
    char probe;
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(&probe);
    return (here > t_stackBase ? here - t_stackBase : t_stackBase - here) > MaxStackUse;
}

// Sets the stack base when no compile or evaluation is running on this thread.
struct StackScope
{
    StackScope()
    {
        if (t_active++ == 0) t_stackBase = reinterpret_cast<std::uintptr_t>(&marker);
    }
    ~StackScope() { --t_active; }
    char marker = 0;
    static thread_local int t_active;
};
thread_local int StackScope::t_active = 0;

// ---------------------------------------------------------------- lexer

enum class Tok { End, Literal, Name, Op, LParen, RParen, LBracket, RBracket, Comma, At, Dot, Arrow,
                 And, Or, Not };

struct Token
{
    Tok kind = Tok::End;
    int pos = 0;
    Value value;        // Literal
    QString text;       // Name; Op spelling
};

bool isNameStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
bool isNameChar(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }

class Lexer
{
public:
    Lexer(const QString &text) : s(text) {}

    bool run(std::vector<Token> *out, QString *msg, int *where)
    {
        while (true) {
            skipBlanks();
            Token t;
            t.pos = int(i);
            if (i >= s.size()) { out->push_back(t); return true; }
            if (!next(&t, out->empty() ? Tok::End : out->back().kind)) {
                *msg = m_msg;
                *where = m_where;
                return false;
            }
            out->push_back(std::move(t));
        }
    }

private:
    const QString &s;
    qsizetype i = 0;
    QString m_msg;
    int m_where = 0;

    QChar at(qsizetype k) const { return k < s.size() ? s[k] : QChar(); }
    void skipBlanks() { while (i < s.size() && s[i].isSpace()) ++i; }
    bool bad(const QString &msg, qsizetype where) { m_msg = msg; m_where = int(where); return false; }

    bool next(Token *t, Tok prev)
    {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return number(t);
        if (u == '.') {
            if (keyword(t)) return true;
            if (at(i + 1).isDigit()) return number(t);
            if (prev == Tok::Name && isNameStart(at(i + 1))) { t->kind = Tok::Dot; ++i; return true; }
            return bad(msgSyntax(), i);
        }
        if (isNameStart(c)) {
            const qsizetype b = i;
            while (i < s.size() && isNameChar(s[i])) ++i;
            t->text = s.mid(b, i - b);
            t->kind = Tok::Name;
            // The word forms of the logical operators.
            if (prev != Tok::Dot && prev != Tok::Arrow) {
                const QString w = t->text.toUpper();
                if (w == QLatin1String("AND")) t->kind = Tok::And;
                else if (w == QLatin1String("OR")) t->kind = Tok::Or;
                else if (w == QLatin1String("NOT")) t->kind = Tok::Not;
            }
            return true;
        }
        if (u == '"' || u == '\'' || (u == '[' && prev != Tok::Name)) return string(t);
        if (u == '{') return dateLiteral(t);
        ++i;
        auto op = [&](const char *spelling, int extra = 0) {
            i += extra;
            t->kind = Tok::Op;
            t->text = QString::fromLatin1(spelling);
            return true;
        };
        switch (u) {
        case '(': t->kind = Tok::LParen; return true;
        case ')': t->kind = Tok::RParen; return true;
        case '[': t->kind = Tok::LBracket; return true;
        case ']': t->kind = Tok::RBracket; return true;
        case ',': t->kind = Tok::Comma; return true;
        case '@': t->kind = Tok::At; return true;
        case '+': return op("+");
        case '-':
            if (at(i) == QLatin1Char('>')) { ++i; t->kind = Tok::Arrow; return true; }
            return op("-");
        case '*': return at(i) == QLatin1Char('*') ? op("^", 1) : op("*");
        case '^': return op("^");
        case '/': return op("/");
        case '%': return op("%");
        case '$': return op("$");
        case '#': return op("<>");
        case '=': return at(i) == QLatin1Char('=') ? op("==", 1) : op("=");
        case '!':
            if (at(i) == QLatin1Char('=')) return op("<>", 1);
            t->kind = Tok::Not;
            return true;
        case '<':
            if (at(i) == QLatin1Char('>')) return op("<>", 1);
            if (at(i) == QLatin1Char('=')) return op("<=", 1);
            return op("<");
        case '>': return at(i) == QLatin1Char('=') ? op(">=", 1) : op(">");
        case '&': return bad(msgNoMacro(), i - 1);
        default: return bad(msgSyntax(), i - 1);
        }
    }

    bool keyword(Token *t)
    {
        qsizetype k = i + 1;
        while (k < s.size() && s[k].isLetter() && s[k].unicode() < 0x80) ++k;
        if (k >= s.size() || s[k] != QLatin1Char('.') || k == i + 1) return false;
        const QString w = s.mid(i + 1, k - i - 1).toUpper();
        Tok kind = Tok::Literal;
        Value v;
        if (w == QLatin1String("T") || w == QLatin1String("Y")) v = Value(true);
        else if (w == QLatin1String("F") || w == QLatin1String("N")) v = Value(false);
        else if (w == QLatin1String("NULL")) v = Value();
        else if (w == QLatin1String("AND")) kind = Tok::And;
        else if (w == QLatin1String("OR")) kind = Tok::Or;
        else if (w == QLatin1String("NOT")) kind = Tok::Not;
        else return false;
        t->kind = kind;
        t->value = v;
        i = k + 1;
        return true;
    }

    bool number(Token *t)
    {
        const qsizetype b = i;
        while (at(i).isDigit()) ++i;
        if (at(i) == QLatin1Char('.') && !at(i + 1).isLetter()) {
            ++i;
            while (at(i).isDigit()) ++i;
        }
        if ((at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E'))
            && (at(i + 1).isDigit()
                || ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-')) && at(i + 2).isDigit()))) {
            i += 2;
            while (at(i).isDigit()) ++i;
        }
        if (isNameStart(at(i))) return bad(msgSyntax(), i);
        bool ok = false;
        const double v = QStringView(s).mid(b, i - b).toDouble(&ok);
        if (!ok || !std::isfinite(v)) return bad(msgOverflow(), b);
        t->kind = Tok::Literal;
        t->value = Value(v);
        return true;
    }

    bool string(Token *t)
    {
        const char16_t open = s[i].unicode();
        const char16_t close = open == '[' ? u']' : open;
        const qsizetype b = i++;
        const qsizetype e = s.indexOf(QChar(close), i);
        if (e < 0) return bad(msgUnterminated(), b);
        t->kind = Tok::Literal;
        t->value = Value(s.mid(i, e - i));
        i = e + 1;
        return true;
    }

    // {} {^yyyy-mm-dd} {^yyyy-mm-dd hh:mm[:ss]} {/:} ; "/" and "." separate the date too.
    bool dateLiteral(Token *t)
    {
        const qsizetype b = i;
        const qsizetype e = s.indexOf(QLatin1Char('}'), i);
        if (e < 0) return bad(msgBadDate(), b);
        QString body = s.mid(i + 1, e - i - 1).trimmed();
        i = e + 1;
        t->kind = Tok::Literal;
        if (body.isEmpty()) { t->value = Value::emptyDate(); return true; }
        if (body == QLatin1String("/:") || body == QLatin1String(":")) { t->value = Value(QDateTime()); return true; }
        if (body.startsWith(QLatin1Char('^'))) body.remove(0, 1);
        if (!parseDateTimeText(body, &t->value)) return bad(msgBadDate(), b);
        return true;
    }
};

// ---------------------------------------------------------------- parser

class Parser
{
public:
    Parser(const QString &text, std::vector<Token> toks) : m_text(text), t(std::move(toks)) {}

    std::unique_ptr<Node> run()
    {
        auto n = expression();
        if (n && cur().kind != Tok::End) return fail(msgSyntax(), cur().pos);
        return n;
    }

    QString message;
    int where = -1;

private:
    const QString &m_text;
    std::vector<Token> t;
    size_t k = 0;
    int depth = 0;

    const Token &cur() const { return t[k]; }
    bool isOp(const char *spelling) const { return cur().kind == Tok::Op && cur().text == QLatin1String(spelling); }

    std::unique_ptr<Node> fail(const QString &msg, int pos)
    {
        if (message.isEmpty()) { message = msg; where = pos; }
        return nullptr;
    }

    struct Deeper
    {
        Parser &p;
        explicit Deeper(Parser &pp) : p(pp) { ++p.depth; }
        ~Deeper() { --p.depth; }
        bool tooDeep() const { return p.depth > MaxDepth || stackExhausted(); }
    };

    static std::unique_ptr<Node> make(Node::Kind kind, int pos)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->pos = pos;
        return n;
    }

    // Binding strength of the binary operator at the current token (0: none).
    // 1 .OR., 2 .AND., 4 comparisons, 5 + -, 6 * / %, 7 ^; .NOT. sits at 3, unary - + at 8.
    int binaryLevel(BinOp *op) const
    {
        const Token &tk = cur();
        if (tk.kind == Tok::Or) { *op = BinOp::Or; return 1; }
        if (tk.kind == Tok::And) { *op = BinOp::And; return 2; }
        if (tk.kind != Tok::Op) return 0;
        static const struct { const char *spelling; BinOp op; int level; } ops[] = {
            {"=", BinOp::Eq, 4}, {"==", BinOp::ExactEq, 4}, {"<>", BinOp::Ne, 4}, {"<", BinOp::Lt, 4},
            {">", BinOp::Gt, 4}, {"<=", BinOp::Le, 4}, {">=", BinOp::Ge, 4}, {"$", BinOp::Contains, 4},
            {"+", BinOp::Add, 5}, {"-", BinOp::Sub, 5}, {"*", BinOp::Mul, 6}, {"/", BinOp::Div, 6},
            {"%", BinOp::Mod, 6}, {"^", BinOp::Pow, 7},
        };
        for (const auto &o : ops)
            if (tk.text == QLatin1String(o.spelling)) { *op = o.op; return o.level; }
        return 0;
    }

    // Operators binding at least minLevel, by precedence climbing. Operators of one level
    // form one flat, left-to-right chain, so long chains stay shallow.
    std::unique_ptr<Node> expression(int minLevel = 1)
    {
        auto lhs = prefixed(minLevel);
        BinOp op = BinOp::Add;
        for (int level = binaryLevel(&op); lhs && level >= minLevel; level = binaryLevel(&op)) {
            const Node::Kind kind = level == 1 ? Node::Or : (level == 2 ? Node::And : Node::Chain);
            auto c = make(kind, lhs->pos);
            c->kids.push_back(std::move(lhs));
            while (binaryLevel(&op) == level) {
                c->ops.push_back(op);
                c->opPos.push_back(cur().pos);
                ++k;
                auto rhs = expression(level + 1);
                if (!rhs) return nullptr;
                c->kids.push_back(std::move(rhs));
            }
            lhs = std::move(c);
        }
        return lhs;
    }

    // .NOT. (looser than the comparisons), unary - and +, then a primary.
    std::unique_ptr<Node> prefixed(int minLevel)
    {
        const bool isNot = cur().kind == Tok::Not && minLevel <= 3;
        const bool isSign = isOp("-") || isOp("+");
        if (!isNot && !isSign) return primary();
        Deeper d(*this);
        if (d.tooDeep()) return fail(msgTooComplex(), cur().pos);
        auto n = make(isNot ? Node::Not : (isOp("-") ? Node::Negate : Node::Plus), cur().pos);
        ++k;
        auto x = isNot ? expression(3) : prefixed(8);
        if (!x) return nullptr;
        n->kids.push_back(std::move(x));
        return n;
    }

    // name, alias.name, alias->name, a.b.c (alias "a.b"); *pos at the first part.
    bool dottedName(QString *alias, QString *name)
    {
        *name = cur().text;
        ++k;
        while ((cur().kind == Tok::Dot || cur().kind == Tok::Arrow) && t[k + 1].kind == Tok::Name) {
            *alias = alias->isEmpty() ? *name : *alias + QLatin1Char('.') + *name;
            *name = t[k + 1].text;
            k += 2;
        }
        if (cur().kind == Tok::Dot || cur().kind == Tok::Arrow) {
            fail(msgSyntax(), cur().pos);
            return false;
        }
        return true;
    }

    // Arguments up to the closing token; @name arguments are by reference when allowRef.
    bool arguments(Node *n, Tok close, bool allowRef)
    {
        ++k;   // the opening token
        if (cur().kind == close) { ++k; return true; }
        while (true) {
            if (cur().kind == Tok::At && allowRef) {
                auto r = make(Node::Ref, cur().pos);
                ++k;
                if (cur().kind != Tok::Name) { fail(msgSyntax(), cur().pos); return false; }
                if (!dottedName(&r->alias, &r->name)) return false;
                n->kids.push_back(std::move(r));
            } else {
                auto a = expression();
                if (!a) return false;
                n->kids.push_back(std::move(a));
            }
            if (cur().kind == Tok::Comma) { ++k; continue; }
            if (cur().kind == close) { ++k; return true; }
            fail(cur().kind == Tok::End ? msgNoClose() : msgSyntax(), cur().pos);
            return false;
        }
    }

    std::unique_ptr<Node> primary()
    {
        Deeper d(*this);
        if (d.tooDeep()) return fail(msgTooComplex(), cur().pos);
        const Token &tk = cur();
        switch (tk.kind) {
        case Tok::Literal: {
            auto n = make(Node::Literal, tk.pos);
            n->value = tk.value;
            ++k;
            return n;
        }
        case Tok::LParen: {
            const int open = tk.pos;
            ++k;
            auto n = expression();
            if (!n) return nullptr;
            if (cur().kind != Tok::RParen)
                return fail(cur().kind == Tok::End ? msgNoClose() : msgSyntax(), cur().kind == Tok::End ? open : cur().pos);
            ++k;
            return n;
        }
        case Tok::Name: {
            auto n = make(Node::Name, tk.pos);
            if (!dottedName(&n->alias, &n->name)) return nullptr;
            if (cur().kind == Tok::LParen) {
                if (!n->alias.isEmpty()) {   // object methods are registered under the dotted name
                    n->name = n->alias + QLatin1Char('.') + n->name;
                    n->alias.clear();
                }
                const bool isIif = n->name.compare(QLatin1String("iif"), Qt::CaseInsensitive) == 0;
                n->kind = isIif ? Node::Iif : Node::Call;
                if (!arguments(n.get(), Tok::RParen, !isIif)) return nullptr;
                if (isIif && n->kids.size() != 3) return fail(msgArgCount(n->name), n->pos);
                if (!isIif) {
                    n->entry = Registry::global().find(n->name);
                    const int c = int(n->kids.size());
                    if (n->entry && (c < n->entry->minArgs || (n->entry->maxArgs >= 0 && c > n->entry->maxArgs)))
                        return fail(msgArgCount(n->name), n->pos);
                }
            } else if (cur().kind == Tok::LBracket) {
                n->kind = Node::Index;
                if (!arguments(n.get(), Tok::RBracket, false)) return nullptr;
                if (n->kids.empty() || n->kids.size() > 2) return fail(msgSyntax(), n->pos);
            }
            return n;
        }
        case Tok::End: return fail(msgMissingOperand(), tk.pos);
        default: return fail(msgSyntax(), tk.pos);
        }
    }
};

// ---------------------------------------------------------------- evaluator


struct State
{
    Context &ctx;
    const QString &text;
    Error *err;
    Registry &reg;
    bool global;
    bool failed = false;

    Value fail(const QString &msg, int pos)
    {
        if (!failed) {
            failed = true;
            if (err) *err = Error{located(msg, text, pos), pos};
        }
        return Value();
    }
};

Value eval(const Node &n, State &st);

// The value of a name; *isField tells where it was found.
std::optional<Value> lookup(const Node &n, State &st, bool *isField)
{
    *isField = false;
    if (n.alias.isEmpty()) {
        if (auto v = st.ctx.field(QString(), n.name)) { *isField = true; return v; }
        return st.ctx.variable(n.name);
    }
    if (n.alias.compare(QLatin1String("m"), Qt::CaseInsensitive) == 0)
        if (auto v = st.ctx.variable(n.name)) return v;
    *isField = true;
    return st.ctx.field(n.alias, n.name);
}

QString spelled(const Node &n) { return n.alias.isEmpty() ? n.name : n.alias + QLatin1Char('.') + n.name; }

Value unknownName(const Node &n, State &st)
{
    return st.fail(n.alias.isEmpty() ? msgNoVariable(n.name) : msgNoField(spelled(n)), n.pos);
}

class ArgList final : public CallArgs
{
public:
    ArgList(State &s, const Node &c, Value *vals, unsigned *fieldRefs)
        : st(s), call(c), v(vals), refsAreFields(fieldRefs) {}

    int count() const override { return int(call.kids.size()); }
    const Value &at(int i) const override
    {
        static const Value null;
        return i >= 0 && i < count() ? v[i] : null;
    }
    bool isRef(int i) const override { return i >= 0 && i < count() && call.kids[size_t(i)]->kind == Node::Ref; }
    void setRef(int i, const Value &val) override
    {
        if (!isRef(i)) return;
        const Node &r = *call.kids[size_t(i)];
        const bool field = i < 32 && (*refsAreFields >> i & 1u);
        const bool ok = field ? st.ctx.setField(r.alias, r.name, val) : st.ctx.setVariable(r.name, val);
        if (ok) v[i] = val;
        else fail(msgCannotStore(spelled(r)));
    }
    Context &context() override { return st.ctx; }
    void fail(const QString &message) override
    {
        if (failMessage.isEmpty()) failMessage = message.isEmpty() ? msgCallFailed(call.name) : message;
    }

    QString failMessage;

private:
    State &st;
    const Node &call;
    Value *v;
    unsigned *refsAreFields;
};

Q_NEVER_INLINE Value callFunction(const Node &n, State &st)
{
    // The context's functions first, then the program-wide ones.
    const Registry::Entry *e = st.global ? nullptr : st.reg.find(n.name);
    if (!e) e = n.entry ? n.entry : Registry::global().find(n.name);
    const int argc = int(n.kids.size());
    if (!e) {
        // name(i[, j]) may be an array element.
        if (argc >= 1 && argc <= 2) {
            int idx[2] = {0, 0};
            for (int i = 0; i < argc; ++i) {
                const Value a = eval(*n.kids[size_t(i)], st);
                if (st.failed) return Value();
                if (!a.isNumber()) return st.fail(msgNoFunction(n.name), n.pos);
                idx[i] = int(a.toDouble());
            }
            if (auto v = st.ctx.element(n.name, idx[0], idx[1])) return *v;
        }
        return st.fail(msgNoFunction(n.name), n.pos);
    }
    if (argc < e->minArgs || (e->maxArgs >= 0 && argc > e->maxArgs)) return st.fail(msgArgCount(n.name), n.pos);

    constexpr int Inline = 4;
    Value inlineVals[Inline];
    std::vector<Value> heapVals;
    Value *vals = inlineVals;
    if (argc > Inline) {
        heapVals.resize(size_t(argc));
        vals = heapVals.data();
    }
    unsigned refsAreFields = 0;
    for (int i = 0; i < argc; ++i) {
        const Node &a = *n.kids[size_t(i)];
        if (a.kind == Node::Ref) {
            bool isField = false;
            auto v = lookup(a, st, &isField);
            if (!v) return unknownName(a, st);
            vals[i] = std::move(*v);
            if (isField && i < 32) refsAreFields |= 1u << i;
        } else {
            vals[i] = eval(a, st);
            if (st.failed) return Value();
        }
    }
    ArgList args(st, n, vals, &refsAreFields);
    Value result;
    try {
        result = e->fn(args);
    } catch (const std::exception &x) {
        // A function that throws (out of memory, a library's own error) fails the call.
        return st.fail(msgCallFailed(n.name) + QStringLiteral("（%1）").arg(QString::fromLocal8Bit(x.what())), n.pos);
    }
    if (st.failed) return Value();
    if (!args.failMessage.isEmpty()) return st.fail(args.failMessage, n.pos);
    return result;
}

// Each kind in a function of its own, so that the frame of eval(), which every level of
// nesting passes through, stays small.
Q_NEVER_INLINE Value evalName(const Node &n, State &st)
{
    bool isField;
    if (auto v = lookup(n, st, &isField)) return std::move(*v);
    return unknownName(n, st);
}

Q_NEVER_INLINE Value evalUnary(const Node &n, State &st)
{
    Value x = eval(*n.kids[0], st);
    if (st.failed || x.isNull()) return Value();
    if (n.kind == Node::Not) {
        if (!x.isLogical()) return st.fail(msgMismatch(), n.pos);
        return Value(!x.toBool());
    }
    if (!x.isNumber()) return st.fail(msgMismatch(), n.pos);
    return n.kind == Node::Negate ? Value(-x.toDouble()) : x;
}

// Left to right, stopping at the first operand that decides; .NULL. is unknown.
Q_NEVER_INLINE Value evalLogic(const Node &n, State &st)
{
    const bool isAnd = n.kind == Node::And;
    bool sawNull = false;
    for (size_t i = 0; i < n.kids.size(); ++i) {
        const Value x = eval(*n.kids[i], st);
        if (st.failed) return Value();
        if (x.isNull()) { sawNull = true; continue; }
        if (!x.isLogical()) return st.fail(msgMismatch(), i ? n.opPos[i - 1] : n.kids[i]->pos);
        if (x.toBool() != isAnd) return Value(!isAnd);
    }
    return sawNull ? Value() : Value(isAnd);
}

Q_NEVER_INLINE Value evalChain(const Node &n, State &st)
{
    Value acc = eval(*n.kids[0], st);
    for (size_t i = 1; i < n.kids.size() && !st.failed; ++i) {
        const Value rhs = eval(*n.kids[i], st);
        if (st.failed) break;
        QString msg;
        acc = applyBinary(n.ops[i - 1], acc, rhs, &msg);
        if (!msg.isEmpty()) return st.fail(msg, n.opPos[i - 1]);
    }
    return st.failed ? Value() : acc;
}

Q_NEVER_INLINE Value evalIif(const Node &n, State &st)
{
    bool take = false;
    {
        const Value c = eval(*n.kids[0], st);
        if (st.failed) return Value();
        if (!c.isLogical() && !c.isNull()) return st.fail(msgMismatch(), n.kids[0]->pos);
        take = c.toBool();
    }
    return eval(*n.kids[take ? 1 : 2], st);
}

Q_NEVER_INLINE Value evalIndex(const Node &n, State &st)
{
    int idx[2] = {0, 0};
    for (size_t i = 0; i < n.kids.size(); ++i) {
        const Value a = eval(*n.kids[i], st);
        if (st.failed) return Value();
        if (!a.isNumber()) return st.fail(msgMismatch(), n.kids[i]->pos);
        idx[i] = int(a.toDouble());
    }
    if (auto v = st.ctx.element(n.name, idx[0], idx[1])) return std::move(*v);
    return st.fail(msgNoVariable(QStringLiteral("%1[%2]").arg(n.name).arg(idx[0])), n.pos);
}

Value eval(const Node &n, State &st)
{
    if (n.kind == Node::Literal) return n.value;
    if (stackExhausted()) return st.fail(msgTooComplex(), n.pos);
    switch (n.kind) {
    case Node::Literal: return n.value;
    case Node::Name:
    case Node::Ref: return evalName(n, st);
    case Node::Negate:
    case Node::Plus:
    case Node::Not: return evalUnary(n, st);
    case Node::And:
    case Node::Or: return evalLogic(n, st);
    case Node::Chain: return evalChain(n, st);
    case Node::Iif: return evalIif(n, st);
    case Node::Call: return callFunction(n, st);
    case Node::Index: return evalIndex(n, st);
    }
    return Value();
}

} // namespace

// ---------------------------------------------------------------- Expression

Expression Expression::compile(const QString &text, Error *err)
{
    Expression e;
    e.m_text = text;
    if (err) *err = Error{};
    std::vector<Token> toks;
    QString msg;
    int where = 0;
    if (!Lexer(text).run(&toks, &msg, &where)) {
        if (err) *err = Error{located(msg, text, where), where};
        return e;
    }
    StackScope scope;
    Parser p(text, std::move(toks));
    std::unique_ptr<Node> root = p.run();
    if (!root) {
        if (err) *err = Error{located(p.message, text, p.where), p.where};
        return e;
    }
    e.m_root = std::shared_ptr<const Node>(std::move(root));
    return e;
}

Value Expression::evaluate(Context &ctx, Error *err) const
{
    if (err) *err = Error{};
    Registry &reg = ctx.functions();
    State st{ctx, m_text, err, reg, &reg == &Registry::global()};
    if (!m_root) return st.fail(msgInvalid(), 0);
    if (t_nested >= MaxNestedEvaluations) return st.fail(msgTooComplex(), 0);
    StackScope scope;
    struct Nest { Nest() { ++t_nested; } ~Nest() { --t_nested; } } nest;
    try {
        Value v = eval(*m_root, st);
        return st.failed ? Value() : v;
    } catch (const std::exception &x) {
        return st.fail(msgEvalFailed() + QStringLiteral("（%1）").arg(QString::fromLocal8Bit(x.what())), 0);
    }
}

std::optional<Value> Expression::constant() const
{
    if (m_root && m_root->kind == Node::Literal) return m_root->value;
    return std::nullopt;
}

Value evaluate(const QString &text, Context &ctx, Error *err)
{
    Expression e = Expression::compile(text, err);
    if (!e.isValid()) return Value();
    return e.evaluate(ctx, err);
}

} // namespace expr
