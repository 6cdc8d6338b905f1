#include "common/treehelpers.h"

#include "common/format.h"

#include "db/big5.h"
#include "db/order.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"

#include "expr/expression.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <optional>

namespace common {

namespace {

const QString kOneline = QStringLiteral("ONELINE");
const QString kMain = QStringLiteral("T_MAIN");
const QString kRx = QStringLiteral("T_RX");

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// ---- reading the cursors --------------------------------------------------------------------

struct Node
{
    int recno = 0;
    QString id;
    QString priv;
    int kind = -1;
    int ckt = 0;
    double voltage = 0;
    QString phWire;     // trimmed
    QByteArray con;     // stored bytes
    QString place;      // as stored
    QString name;
    double poles = 0, af = 0, at = 0, ka = 0, bkA = 0, bkKv = 0;

    QString placeAndName() const { return db::blankTrimmed(db::blankTrimmed(place) + u' ' + db::blankTrimmed(name)); }
};

Node readNode(const db::Table &t)
{
    Node n;
    n.recno = t.recno();
    n.id = t.value(QStringLiteral("id")).toString().trimmed();
    n.priv = t.value(QStringLiteral("id_priv")).toString().trimmed();
    n.kind = int(t.value(QStringLiteral("id_type")).toDouble());
    n.ckt = int(t.value(QStringLiteral("ckt_no")).toDouble());
    n.voltage = t.value(QStringLiteral("voltage")).toDouble();
    n.phWire = t.value(QStringLiteral("ph_wire")).toString().trimmed();
    const int con = t.fieldIndex(QStringLiteral("con_type"));
    if (con >= 0)
        n.con = t.rawField(con);
    n.place = t.value(QStringLiteral("place")).toString();
    n.name = t.value(QStringLiteral("name")).toString();
    n.poles = t.value(QStringLiteral("nfb_p")).toDouble();
    n.af = t.value(QStringLiteral("nfb_af")).toDouble();
    n.at = t.value(QStringLiteral("nfb_at")).toDouble();
    n.ka = t.value(QStringLiteral("ka")).toDouble();
    n.bkA = t.value(QStringLiteral("bk_a")).toDouble();
    n.bkKv = t.value(QStringLiteral("bk_kv")).toDouble();
    return n;
}

using db::RecordGuard;

// Puts a table back in the order it had when it goes out of scope (the record is kept).
class OrderGuard
{
public:
    OrderGuard(db::Table *t, const QString &order) : m_t(t), m_order(t ? t->order() : QString())
    {
        if (m_t && !m_t->setOrder(order))
            m_t = nullptr;  // no such order: the table stays as it is
    }
    ~OrderGuard()
    {
        if (m_t)
            (void)m_t->setOrder(m_order);  // the order it had: cannot fail
    }

private:
    db::Table *m_t;
    QString m_order;
};

// Gives the caller back its selected table.
class SelectedGuard
{
public:
    explicit SelectedGuard(db::DataSession &s) : m_s(s), m_t(s.current()) {}
    ~SelectedGuard() { m_s.select(m_t); }

private:
    db::DataSession &m_s;
    db::Table *m_t;
};

// The tree of a session: look-ups by id through the id tag, climbs that cannot loop.
class Tree
{
public:
    explicit Tree(db::DataSession &s) : t(s.table(kOneline)) {}

    // The visible node of that id; the tree then stands on it. nullopt (pointer unchanged
    // on failure of the seek aside) when there is none.
    std::optional<Node> find(const QString &id)
    {
        const QString key = id.trimmed();
        if (!t || key.isEmpty())
            return std::nullopt;
        if (t->hasTag(QStringLiteral("id"))) {
            OrderGuard order(t, QStringLiteral("id"));
            if (t->seek(db::keys::textBytes(key, 10), false))
                return readNode(*t);
            return std::nullopt;
        }
        for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
            if (t->value(QStringLiteral("id")).toString().trimmed() == key)
                return readNode(*t);
        return std::nullopt;
    }

    std::optional<Node> parent(const Node &n) { return find(n.priv); }

    // Bound of a climb: a tree of n nodes has no path longer than n.
    int climbLimit() const { return t ? t->recordCount() + 1 : 0; }

    // Every visible node grouped by parent, each group in ckt_no order.
    QHash<QString, QList<Node>> childrenByParent()
    {
        QHash<QString, QList<Node>> out;
        if (!t)
            return out;
        RecordGuard keep(t);
        QList<Node> all;
        for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
            all.append(readNode(*t));
        std::stable_sort(all.begin(), all.end(), [](const Node &a, const Node &b) {
            return a.ckt != b.ckt ? a.ckt < b.ckt : a.recno < b.recno;
        });
        for (const Node &n : all)
            out[n.priv].append(n);
        return out;
    }

    db::Table *t;
};

bool startsWith1(const QString &code) { return code.startsWith(u'1'); }

// ---- layouts ---------------------------------------------------------------------------------

db::DataSession *&fallbackSession()
{
    static db::DataSession *session = nullptr;
    return session;
}

db::DataSession *sessionOf(expr::CallArgs &a)
{
    return layoutSession(a);
}

int whole(expr::CallArgs &a, int i)
{
    const double v = a.at(i).toDouble();
    return std::isfinite(v) ? int(qBound(-2e9, std::trunc(v), 2e9)) : 0;
}
double num(expr::CallArgs &a, int i) { return a.at(i).toDouble(); }
QString text(expr::CallArgs &a, int i) { return a.at(i).toString(); }

// A tree function of the layouts: the session from the context, else a failed call.
template <typename Fn>
expr::Function onTree(Fn fn)
{
    return [fn](expr::CallArgs &a) -> expr::Value {
        db::DataSession *s = sessionOf(a);
        return s ? fn(*s, a) : expr::Value();
    };
}

} // namespace

// ---- connection codes ------------------------------------------------------------------------

unsigned char connectionCode(QStringView connection)
{
    if (connection.isEmpty())
        return 0;
    const QChar c = connection.back();
    if (c == kSplitPhaseSign || c == QChar::ReplacementCharacter)
        return kSplitPhaseByte;
    return c.unicode() < 0x80 ? uchar(c.unicode()) : 0;
}

unsigned char connectionCode(const QByteArray &stored)
{
    return stored.isEmpty() ? 0 : uchar(stored.back());
}

QString connectionText(const QByteArray &stored)
{
    // A lead byte that ends the field stands alone: it is the code byte, not half a character.
    qsizetype i = 0;
    while (i < stored.size()) {
        if (uchar(stored.at(i)) >= 0x81 && i + 1 < stored.size())
            i += 2;
        else if (uchar(stored.at(i)) >= 0x81)
            break;
        else
            ++i;
    }
    if (i < stored.size() && uchar(stored.at(i)) == kSplitPhaseByte)
        return db::fromBig5(stored.left(i)) + kSplitPhaseSign;
    return db::fromBig5(stored);
}

QByteArray connectionBytes(const QString &connection)
{
    return db::toStoredBytes(connection).valueOr(QByteArray());
}

// ---- test types -------------------------------------------------------------------------------

QString GetDataAlias(int tType)
{
    switch (tType) {
    case 1: return QStringLiteral("t_bk");
    case 2: case 3: case 4: case 5: case 20: return QStringLiteral("t_dco_ry");
    case 6: return QStringLiteral("t_df_ry");
    case 7: case 8: case 9: case 10: case 11: case 15: case 16: case 21: return QStringLiteral("t_tr");
    case 12: return QStringLiteral("t_oil");
    case 14: return QStringLiteral("t_rx");
    case 17: return QStringLiteral("t_mtr_ry");
    case 18: return QStringLiteral("t_gnd");
    case 19: return QStringLiteral("t_trx");
    case 22: return QStringLiteral("t_lc");
    case 23: return QStringLiteral("t_hi");
    case 24: return QStringLiteral("t_other");
    default: return QString();
    }
}

QStringList detailTablesOf(int tType)
{
    const QString alias = GetDataAlias(tType).toUpper();
    if (alias.isEmpty())
        return {};
    if (alias == QLatin1String("T_BK"))
        return {alias, QStringLiteral("T_BK2")};
    return {alias};
}

// ---- phase/wire choices ------------------------------------------------------------------------

QString ChkPhWire(QStringView connection)
{
    switch (connectionCode(connection)) {
    case 'D': return QStringLiteral("3f3w");
    case 'U': return QStringLiteral("3f4w");
    case '-': return QStringLiteral("1f2w");
    case kSplitPhaseByte: return QStringLiteral("1f3w");
    default: return QString();
    }
}

QString phWiresUnder(int parentKind, const QString &ph, unsigned char code)
{
    if (parentKind == TransformerNode) {
        switch (code) {
        case 'D': return QStringLiteral("3f3w,2f2w");
        case 'U': return QStringLiteral("3f4w,3f3w,2f2w,1f2w");
        case '-': return QStringLiteral("1f2w");
        default: return QStringLiteral("1f3w,2f2w,1f2w");
        }
    }
    struct Row { const char *code; const char *list; };
    static const Row panel[] = {{"3f4w", "3f4w,3f3w,2f2w,1f2w"}, {"3f3w", "3f3w,2f2w"},
                                {"1f2w", "1f2w"}, {"2f2w", "2f2w"}, {"1f3w", "2f2w,1f3w,1f2w"}};
    static const Row other[] = {{"3f4w", "3f4w,3f3w,1f3w,1f2w"}, {"3f3w", "3f3w,1f3w,1f2w"},
                                {"1f2w", "1f2w"}, {"1f3w", "1f3w,1f2w,2f2w"}};
    const QString p = ph.trimmed();
    auto look = [&p](const auto &rows) {
        for (const Row &r : rows)
            if (p == QLatin1String(r.code))
                return QString::fromLatin1(r.list);
        return QString();
    };
    return parentKind == PanelNode ? look(panel) : look(other);
}

// ---- voltages and ratings -------------------------------------------------------------------------

double V173(double v)
{
    const double line = v * std::sqrt(3.0);
    if (v > 600)
        return roundHalfAway(line / 100) * 100;
    double r = roundHalfAway(line);
    const double last = std::fmod(std::fabs(r), 10.0);
    if (last == 1 || last == 9)
        r = roundHalfAway(r / 10) * 10;
    return r;
}

QString TrKVs(double v, bool ceiling)
{
    if (ceiling)
        v = roundHalfAway(v / 11400) * 12000;
    return std::fmod(v, 1000.0) == 0 ? rtos(v / 1000, 0) : rtos(v / 1000, 1);
}

QString TrVdesc(double a, double b, QStringView connection)
{
    double c = b;
    const unsigned char code = connectionCode(connection);
    if (code == 'Y')
        c = V173(b);
    else if (code == kSplitPhaseByte)
        c = b * 2;
    auto volts = [](double u) {
        return u > 600 ? TrKVs(u) + QStringLiteral("KV") : rtos(u, 0) + u'V';
    };
    QString out = volts(a) + u'/' + volts(b);
    if (c != b)
        out += u'-' + volts(c);
    out.replace(QStringLiteral("KV-"), QStringLiteral("-"));
    out.replace(QStringLiteral("V-"), QStringLiteral("-"));
    return out;
}

double GetLv(double v, QStringView connection)
{
    switch (connectionCode(connection)) {
    case 'D': return 0;
    case 'U': return V173(v);
    case '-': return v;
    case kSplitPhaseByte: return v * 2;
    default: return 0;
    }
}

QString GetBkDesc(double poles, double af, double at, double ka, double a, double kv)
{
    if (a > 0)
        return rtos(poles) + QStringLiteral("P-") + rtos(a) + QStringLiteral("A-") + rtos(kv)
               + QStringLiteral("KV");
    return rtos(poles) + QStringLiteral("P-") + rtos(af) + QStringLiteral("AF-") + rtos(at)
           + QStringLiteral("AT-") + rtos(ka) + QStringLiteral("KA");
}

QString bk_desc(double poles, double at, double af, double ka)
{
    QStringList parts;
    if (poles != 0)
        parts << strN(poles, 1) + u'P';
    if (af != 0)
        parts << rtos(af) + QStringLiteral("AF");
    if (at != 0)
        parts << rtos(at) + QStringLiteral("AT");
    if (ka != 0)
        parts << rtosX(ka, 1) + QStringLiteral("KA");
    return parts.join(u' ');
}

QString Prt_r(double r)
{
    if (r == -1)
        return QStringLiteral("*");
    if (r == -2)
        return QStringLiteral("SP");
    if (r == 0)
        return QString();
    return strN(r, 8, 2).trimmed();
}

double GetScaleDec(double m, int &d)
{
    struct Step { double upTo; double step; int dec; };
    static const Step steps[] = {{0.01, 0.001, 3}, {0.1, 0.01, 2}, {1, 0.1, 1},
                                 {10, 1, 0},       {100, 10, -1}, {1000, 100, -2}};
    double step = 1;
    bool set = false;
    for (const Step &s : steps) {
        if (m <= s.upTo) {
            step = s.step;
            d = s.dec;
            set = true;
            break;
        }
    }
    if (!set)
        return step;   // above 1000: step 1, d unchanged
    const double ratio = m / step;
    if (ratio <= 2) {
        d = std::max(d + 1, 0);
        step /= 5;
    } else if (ratio <= 5) {
        d = std::max(d + 1, 0);
        step /= 2;
    }
    return step;
}

// ---- the tree of a session ---------------------------------------------------------------------------

QString GetPhWires(db::DataSession &s, const QString &id)
{
    SelectedGuard sel(s);
    Tree tree(s);
    RecordGuard keep(tree.t);
    const std::optional<Node> x = tree.find(id);
    if (!x)
        return QString();
    if (x->kind == RootNode || x->id == QLatin1String(kRootId))
        return QStringLiteral("3f4w,3f3w,1f3w,1f2w");
    const std::optional<Node> p = tree.parent(*x);
    if (!p)
        return QString();
    return phWiresUnder(p->kind, p->phWire, connectionCode(p->con));
}

QString GetConType(db::DataSession &s, const QString &id)
{
    SelectedGuard sel(s);
    Tree tree(s);
    RecordGuard keep(tree.t);
    std::optional<Node> cur = tree.find(id);
    for (int steps = tree.climbLimit(); cur && cur->kind == PanelNode && steps > 0; --steps) {
        std::optional<Node> up = tree.parent(*cur);
        if (!up)
            break;
        cur = up;
    }
    if (cur && cur->kind == TransformerNode)
        return connectionText(cur->con);
    const QString ph = cur ? cur->phWire : QString();
    if (ph == QLatin1String("3f3w"))
        return QStringLiteral("D-D");
    if (ph == QLatin1String("3f4w"))
        return QStringLiteral("D-U");
    if (ph == QLatin1String("1f2w"))
        return QStringLiteral("---");
    return QStringLiteral("--") + kSplitPhaseSign;
}

QString GetIdName(db::DataSession &s, const QString &id, int part)
{
    SelectedGuard sel(s);
    Tree tree(s);
    const std::optional<Node> x = tree.find(id);
    if (!x)
        return QString();
    switch (part) {
    case 1: return db::blankTrimmed(x->place);
    case 2: return db::blankTrimmed(x->name);
    case 3: return x->placeAndName();
    default: return QString();
    }
}

QString GetOlPlace(db::DataSession &s, const QString &id)
{
    SelectedGuard sel(s);
    Tree tree(s);
    const std::optional<Node> x = tree.find(id);
    return db::big5PadRight(x ? x->place : QString(), 60);
}

QString GetFromTo(db::DataSession &s, const QString &id)
{
    SelectedGuard sel(s);
    Tree tree(s);
    const std::optional<Node> x = tree.find(id);
    if (!x)
        return QString();
    QString from = x->placeAndName();
    QString to;
    std::optional<Node> cur = tree.parent(*x);
    for (int steps = tree.climbLimit(); cur && steps > 0; --steps) {
        const std::optional<Node> up = tree.parent(*cur);
        if (up && (up->kind == RootNode || up->id == QLatin1String(kRootId))) {
            to = from;
            from = QStringLiteral("TPC");
            break;
        }
        if (cur->kind == TransformerNode) {
            to = cur->placeAndName();
            break;
        }
        cur = up;
    }
    tree.find(x->id);
    return from + QStringLiteral(" -> ") + to;
}

double IdVoltage(db::DataSession &s, const QString &id)
{
    SelectedGuard sel(s);
    Tree tree(s);
    RecordGuard keep(tree.t);
    const std::optional<Node> x = tree.find(id);
    if (!x)
        return 0;
    std::optional<Node> cur = tree.parent(*x);
    int steps = tree.climbLimit();
    while (cur && cur->kind != TransformerNode && cur->kind != RootNode)
        cur = --steps > 0 ? tree.parent(*cur) : std::nullopt;
    if (!cur)
        return 0;
    double v = cur->voltage;
    const unsigned char code = cur->kind == RootNode ? uchar('D') : connectionCode(cur->con);
    if (code == 'Y' && !startsWith1(x->phWire))
        v = V173(v);
    else if (code == kSplitPhaseByte && (x->phWire == QLatin1String("1f3w") || x->phWire == QLatin1String("2f2w")))
        v *= 2;
    return v;
}

double IdVa(db::DataSession &s, const QString &id, double def)
{
    SelectedGuard sel(s);
    Tree tree(s);
    RecordGuard keep(tree.t);
    const std::optional<Node> x = tree.find(id);
    if (!x)
        return def;
    std::optional<Node> cur = tree.parent(*x);
    for (int steps = tree.climbLimit(); cur && steps > 0; --steps) {
        if (cur->kind == TransformerNode && cur->voltage > 0)
            return cur->voltage;
        cur = tree.parent(*cur);
    }
    return def;
}

bool SetOrder1(db::DataSession &s)
{
    SelectedGuard sel(s);
    Tree tree(s);
    db::Table *items = s.table(kMain);
    if (!tree.t || !items)
        return false;

    // The visible items of every node, in ckt_no order.
    QHash<QString, QList<int>> itemsOf;
    {
        RecordGuard keepItems(items);
        OrderGuard order(items, QStringLiteral("ckt_no"));
        for (bool ok = items->goTop(); ok && !items->eof(); ok = items->skip())
            itemsOf[items->value(QStringLiteral("id")).toString().trimmed()].append(items->recno());
    }

    const QHash<QString, QList<Node>> children = tree.childrenByParent();
    const std::optional<Node> root = tree.find(QString::fromLatin1(kRootId));
    const QString rootId = root ? root->id : QString::fromLatin1(kRootId);

    {
        RecordGuard keepItems(items);
        int counter = 0;
        bool written = true;
        QSet<QString> visited{rootId};
        std::function<void(const QString &)> visit = [&](const QString &parent) {
            for (const Node &child : children.value(parent)) {
                if (visited.contains(child.id))
                    continue;   // a node listed twice or a loop in damaged data
                visited.insert(child.id);
                for (int recno : itemsOf.value(child.id)) {
                    items->goTo(recno);
                    written = items->setValues({{QStringLiteral("order1"), ++counter},
                                                {QStringLiteral("order2"), child.place}})
                              && written;
                }
                visit(child.id);
            }
        };
        visit(rootId);
        if (!written)
            return false;
    }
    tree.find(rootId);
    return true;
}

bool renew_eq_id(db::DataSession &s, const QStringList &testTables, const std::function<QString()> &makeId)
{
    SelectedGuard sel(s);
    db::Table *items = s.table(kMain);
    if (!items || !makeId)
        return false;

    // Every row of every other table by its item id, deleted rows too.
    struct Rows { db::Table *t; int field; QHash<QByteArray, QList<int>> byId; };
    QList<Rows> others;
    for (const QString &name : testTables) {
        db::Table *t = s.table(name);
        if (!t || t == items)
            continue;
        const int f = t->fieldIndex(QStringLiteral("eq_id"));
        if (f < 0)
            continue;
        RecordGuard keep(t);
        Rows rows{t, f, {}};
        const int n = t->recordCount();
        for (int r = 1; r <= n; ++r)
            if (t->goTo(r))
                rows.byId[t->rawField(f)].append(r);
        others.append(std::move(rows));
    }

    std::vector<std::unique_ptr<RecordGuard>> guards;
    for (Rows &rows : others)
        guards.push_back(std::make_unique<RecordGuard>(rows.t));
    RecordGuard keepItems(items);
    const int f = items->fieldIndex(QStringLiteral("eq_id"));
    bool ok = f >= 0;
    const int n = items->recordCount();
    for (int r = 1; ok && r <= n; ++r) {
        if (!items->goTo(r))
            continue;
        const QByteArray old = items->rawField(f);
        const QString fresh = makeId();
        for (Rows &rows : others) {
            for (int rec : rows.byId.take(old)) {
                rows.t->goTo(rec);
                ok = rows.t->setValue(rows.field, fresh) && ok;
            }
        }
        items->goTo(r);
        ok = items->setValue(f, fresh) && ok;
    }
    guards.clear();
    return ok;
}

// ---- conversion of old load nodes ----------------------------------------------------------------------

namespace {

struct ItemRow
{
    int recno = 0;
    QString node;
    QString eqId;
    QString prjId;
    int type = 0;
    int ckt = 0;
    db::Value date, tester, weather, temp, wet;
};

struct RxValues
{
    double rr = 0, rs = 0, rt = 0, r = 0;
    QString remark, result;
};

struct RxFirst
{
    int ckt = 0;
    int recno = 0;
    double rr = 0, rs = 0, rt = 0, prr = 0, prs = 0, prt = 0, r = 0;
    QString remark, premark, result;
    qint64 flag = 0;
};

struct Collected
{
    QString eqId;
    int ckt = 0;
    QString no;
    QString bk;
    RxValues v;
};

} // namespace

bool TransRX(db::DataSession &s, const std::function<QString()> &makeId)
{
    SelectedGuard sel(s);
    Tree tree(s);
    db::Table *items = s.table(kMain);
    db::Table *rx = s.table(kRx);
    db::Table *cases = s.table(QStringLiteral("projects"));
    if (!tree.t || !items || !rx || !cases || !makeId)
        return false;

    const QHash<QString, QList<Node>> children = tree.childrenByParent();
    QList<Node> loads;
    for (const QList<Node> &group : children)
        for (const Node &n : group)
            if (n.kind == LoadNode)
                loads.append(n);
    if (loads.isEmpty())
        return true;

    RecordGuard keepTree(tree.t);
    RecordGuard keepItems(items);
    RecordGuard keepCases(cases);

    // The visible items, in ckt_no order, and the first row of every T_RX item.
    QList<ItemRow> allItems;
    {
        OrderGuard order(items, QStringLiteral("ckt_no"));
        for (bool ok = items->goTop(); ok && !items->eof(); ok = items->skip()) {
            ItemRow it;
            it.recno = items->recno();
            it.node = items->value(QStringLiteral("id")).toString().trimmed();
            it.eqId = items->value(QStringLiteral("eq_id")).toString().trimmed();
            it.prjId = items->value(QStringLiteral("prj_id")).toString().trimmed();
            it.type = int(items->value(QStringLiteral("t_type")).toDouble());
            it.ckt = int(items->value(QStringLiteral("ckt_no")).toDouble());
            it.date = items->value(QStringLiteral("t_date"));
            it.tester = items->value(QStringLiteral("tester"));
            it.weather = items->value(QStringLiteral("weather"));
            it.temp = items->value(QStringLiteral("temp"));
            it.wet = items->value(QStringLiteral("wet"));
            allItems.append(it);
        }
    }
    QHash<QString, RxFirst> firstRx;
    {
        RecordGuard keepRx(rx);
        const int n = rx->recordCount();
        for (int r = 1; r <= n; ++r) {
            if (!rx->goTo(r) || rx->isDeleted())
                continue;
            RxFirst f;
            f.recno = r;
            f.ckt = int(rx->value(QStringLiteral("ckt_no")).toDouble());
            const QString id = rx->value(QStringLiteral("eq_id")).toString().trimmed();
            auto it = firstRx.constFind(id);
            if (it != firstRx.constEnd() && it->ckt <= f.ckt)
                continue;
            f.rr = rx->value(QStringLiteral("r_r")).toDouble();
            f.rs = rx->value(QStringLiteral("r_s")).toDouble();
            f.rt = rx->value(QStringLiteral("r_t")).toDouble();
            f.prr = rx->value(QStringLiteral("pr_r")).toDouble();
            f.prs = rx->value(QStringLiteral("pr_s")).toDouble();
            f.prt = rx->value(QStringLiteral("pr_t")).toDouble();
            f.r = rx->value(QStringLiteral("r")).toDouble();
            f.remark = rx->value(QStringLiteral("remark")).toString();
            f.premark = rx->value(QStringLiteral("premark")).toString();
            f.result = rx->value(QStringLiteral("result")).toString();
            f.flag = qint64(rx->value(QStringLiteral("t_flag")).toDouble());
            firstRx.insert(id, f);
        }
    }

    QList<Collected> collected;
    QList<QList<std::pair<QString, db::Value>>> newItems;
    QString prj;

    auto itemsOfNode = [&](const QString &node) {
        QList<const ItemRow *> out;
        for (const ItemRow &it : allItems)
            if (it.node == node && it.prjId == prj)
                out.append(&it);
        return out;
    };
    auto lvItem = [&](const QString &node) -> const ItemRow * {
        for (const ItemRow *it : itemsOfNode(node))
            if (it->type == 14)
                return it;
        return nullptr;
    };
    // The values of the first T_RX row of the node's low-voltage item; false when none.
    auto getData = [&](const QString &node, int mode, RxValues &v) {
        const ItemRow *it = lvItem(node);
        if (!it)
            return false;
        const RxFirst f = firstRx.value(it->eqId);
        v.r = f.r;
        v.result = f.result;
        const bool pr = mode == 1 && (f.flag & 1);
        v.rr = pr ? f.prr : f.rr;
        v.rs = pr ? f.prs : f.rs;
        v.rt = pr ? f.prt : f.rt;
        v.remark = pr ? f.premark : f.remark;
        return true;
    };

    struct CaseRow { db::Value date, tester, weather, temp, wet; };
    QSet<QString> walked;
    std::function<void(const QString &, const CaseRow &)> walk = [&](const QString &id, const CaseRow &cr) {
        const std::optional<Node> n = tree.find(id);
        if (!n || walked.contains(n->id))
            return;
        walked.insert(n->id);
        const ItemRow *own = lvItem(n->id);
        const bool fresh = own == nullptr;
        const QString eqId = fresh ? makeId() : own->eqId;
        CaseRow taken = cr;
        RxValues v;
        if (n->kind == PanelNode && getData(n->id, 0, v))
            collected.append({eqId, 1, QStringLiteral("總"),
                              GetBkDesc(n->poles, n->af, n->at, n->ka, n->bkA, n->bkKv), v});
        int running = fresh ? 0 : 1;
        int noted = 0;
        for (const Node &c : children.value(n->id)) {
            if (c.kind == LoadNode && getData(c.id, 1, v)) {
                ++running;
                collected.append({eqId, running, QString::number(running - 1),
                                  GetBkDesc(c.poles, c.af, c.at, c.ka, c.bkA, c.bkKv), v});
                const ItemRow *ci = lvItem(c.id);
                taken = {ci->date, ci->tester, ci->weather, ci->temp, ci->wet};
                noted = std::max(noted, c.ckt + 1);
            }
            walk(c.id, cr);
        }
        if (fresh && noted > 0)
            newItems.append({{QStringLiteral("id"), n->id}, {QStringLiteral("eq_id"), eqId},
                             {QStringLiteral("prj_id"), prj}, {QStringLiteral("t_type"), 14},
                             {QStringLiteral("ckt_no"), noted}, {QStringLiteral("t_date"), taken.date},
                             {QStringLiteral("tester"), taken.tester}, {QStringLiteral("weather"), taken.weather},
                             {QStringLiteral("temp"), taken.temp}, {QStringLiteral("wet"), taken.wet}});
    };

    for (bool ok = cases->goTop(); ok && !cases->eof(); ok = cases->skip()) {
        prj = cases->value(QStringLiteral("prj_id")).toString().trimmed();
        const CaseRow cr{cases->value(QStringLiteral("b_date")), cases->value(QStringLiteral("tester")),
                         cases->value(QStringLiteral("weather")), cases->value(QStringLiteral("temp")),
                         cases->value(QStringLiteral("wet"))};
        walked.clear();
        walk(QString::fromLatin1(kRootId), cr);
    }

    bool ok = true;
    {
        RecordGuard keepRx(rx);
        const int n = rx->recordCount();
        for (int r = 1; r <= n; ++r)
            if (rx->goTo(r) && !rx->isDeleted())
                ok = rx->deleteRecord() && ok;
        for (const Collected &c : collected)
            ok = rx->appendValues({{QStringLiteral("eq_id"), c.eqId}, {QStringLiteral("ckt_no"), c.ckt},
                                   {QStringLiteral("no"), c.no}, {QStringLiteral("bk"), c.bk},
                                   {QStringLiteral("r_r"), c.v.rr}, {QStringLiteral("r_s"), c.v.rs},
                                   {QStringLiteral("r_t"), c.v.rt}, {QStringLiteral("r"), c.v.r},
                                   {QStringLiteral("result"), c.v.result},
                                   {QStringLiteral("remark"), c.v.remark}})
                 && ok;
    }
    for (const auto &values : newItems)
        ok = items->appendValues(values) && ok;

    // The load nodes go, with their items and the items' detail rows.
    QSet<QString> loadIds;
    for (const Node &n : loads)
        loadIds.insert(n.id);
    for (const ItemRow &it : allItems) {
        if (!loadIds.contains(it.node))
            continue;
        for (const QString &name : detailTablesOf(it.type)) {
            db::Table *t = s.table(name);
            if (!t || t == rx)
                continue;
            RecordGuard keep(t);
            const int f = t->fieldIndex(QStringLiteral("eq_id"));
            const int n = t->recordCount();
            for (int r = 1; f >= 0 && r <= n; ++r)
                if (t->goTo(r) && !t->isDeleted() && t->value(f).toString().trimmed() == it.eqId)
                    ok = t->deleteRecord() && ok;
        }
        items->goTo(it.recno);
        ok = items->deleteRecord() && ok;
    }
    for (const Node &n : loads) {
        tree.t->goTo(n.recno);
        ok = tree.t->deleteRecord() && ok;
    }
    return ok;
}

// ---- layouts ---------------------------------------------------------------------------------------------

void setTreeSession(db::DataSession *session)
{
    fallbackSession() = session;
}

db::DataSession *layoutSessionIfAny(expr::CallArgs &a)
{
    if (auto *src = dynamic_cast<TreeSessionSource *>(&a.context()))
        if (db::DataSession *s = src->treeSession())
            return s;
    return fallbackSession();
}

db::DataSession *layoutSession(expr::CallArgs &a)
{
    if (db::DataSession *s = layoutSessionIfAny(a))
        return s;
    a.fail(QStringLiteral("此函式需要案件的工作資料表"));
    return nullptr;
}

void registerTreeFunctions(expr::Registry &r)
{
    using expr::CallArgs;
    using expr::Value;

    r.add("GetDataAlias", [](CallArgs &a) { return Value(GetDataAlias(whole(a, 0))); }, 1, 1);
    r.add("ChkPhWire", [](CallArgs &a) { return Value(ChkPhWire(text(a, 0))); }, 1, 1);
    r.add("V173", [](CallArgs &a) { return Value(V173(num(a, 0))); }, 1, 1);
    r.add("TrKVs", [](CallArgs &a) { return Value(TrKVs(num(a, 0), a.at(1).toBool())); }, 1, 2);
    r.add("TrVdesc", [](CallArgs &a) { return Value(TrVdesc(num(a, 0), num(a, 1), text(a, 2))); }, 3, 3);
    r.add("GetLv", [](CallArgs &a) { return Value(GetLv(num(a, 0), text(a, 1))); }, 2, 2);
    r.add("GetBkDesc", [](CallArgs &a) {
        return Value(GetBkDesc(num(a, 0), num(a, 1), num(a, 2), num(a, 3), num(a, 4), num(a, 5)));
    }, 6, 6);
    r.add("bk_desc", [](CallArgs &a) {
        return Value(bk_desc(num(a, 0), num(a, 1), num(a, 2), num(a, 3)));
    }, 4, 4);
    r.add("Prt_r", [](CallArgs &a) { return Value(Prt_r(num(a, 0))); }, 1, 1);
    r.add("GetScaleDec", [](CallArgs &a) {
        int d = whole(a, 1);
        const double step = GetScaleDec(num(a, 0), d);
        a.setRef(1, Value(d));
        return Value(step);
    }, 2, 2);

    r.add("GetPhWires", onTree([](db::DataSession &s, CallArgs &a) {
        return Value(GetPhWires(s, text(a, 0)));
    }), 1, 1);
    r.add("GetConType", onTree([](db::DataSession &s, CallArgs &a) {
        return Value(GetConType(s, text(a, 0)));
    }), 1, 1);
    r.add("GetIdName", onTree([](db::DataSession &s, CallArgs &a) {
        return Value(GetIdName(s, text(a, 0), whole(a, 1)));
    }), 2, 2);
    r.add("GetOlPlace", onTree([](db::DataSession &s, CallArgs &a) {
        return Value(GetOlPlace(s, text(a, 0)));
    }), 1, 1);
    r.add("GetFromTo", onTree([](db::DataSession &s, CallArgs &a) {
        return Value(GetFromTo(s, text(a, 0)));
    }), 1, 1);
    r.add("IdVoltage", onTree([](db::DataSession &s, CallArgs &a) {
        return Value(IdVoltage(s, text(a, 0)));
    }), 1, 1);
    r.add("IdVa", onTree([](db::DataSession &s, CallArgs &a) {
        return Value(IdVa(s, text(a, 0), num(a, 1)));
    }), 2, 2);
    r.add("SetOrder1", onTree([](db::DataSession &s, CallArgs &) {
        return Value(SetOrder1(s));
    }), 0, 0);
}

} // namespace common
