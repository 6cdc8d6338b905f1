#include "reports/authoritytables.h"

#include "cases/casecursors.h"
#include "common/format.h"
#include "common/grading.h"
#include "common/recordid.h"
#include "common/treehelpers.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/judgement.h"
#include "frame/globals.h"
#include "reports/authoritycells.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace reports {

namespace {

using Values = QList<std::pair<QString, db::Value>>;

const AuthorityTable kTables[] = {
    {0, QString(), QString(), QString(), 0},
    {kSummaryTable, QStringLiteral("1:高低壓電氣設備定期檢驗記錄"), QStringLiteral("x"),
     QStringLiteral("1 高低壓電氣設備定期檢驗報表.PDF"), 0},
    {kTableA, QStringLiteral("A:高壓直流耐壓絕緣檢測記錄表"), QStringLiteral("xa"), QStringLiteral("A表.PDF"), 6},
    {kTableB, QStringLiteral("B:高壓斷路器檢測記錄表"), QStringLiteral("xb"), QStringLiteral("B表.PDF"), 6},
    {kTableC, QStringLiteral("C:高壓變壓器、比壓器、比流器、避雷器、電容器檢測記錄表"), QStringLiteral("xc"),
     QStringLiteral("C表.PDF"), 5},
    {kTableD, QStringLiteral("D:高壓保護電驛檢測記錄表"), QStringLiteral("xd"), QStringLiteral("D表.PDF"), 4},
    {kTableE, QStringLiteral("E:低壓設備檢測記錄表"), QStringLiteral("xe"), QStringLiteral("E表.PDF"), 30},
    {kTableF, QStringLiteral("F:高低壓設備熱顯影檢測記錄表"), QStringLiteral("xf"), QStringLiteral("F表.PDF"), 8},
    {kCoverTable, QStringLiteral("0:定期檢驗記錄表封面"), QStringLiteral("r_cv0"),
     QStringLiteral("0 定期檢驗記錄表封面.PDF"), 0},
};

const QString kWork = QStringLiteral("PrintWork");

QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// Field readers of the current row; a cursor at its end (an item without a detail row) reads
// blanks and zeros.
struct Reader
{
    const db::Table *t = nullptr;
    bool on() const { return t && !t->eof() && !t->bof(); }
    int index(const QString &f) const { return on() ? t->fieldIndex(f) : -1; }
    double num(const QString &f) const
    {
        const int i = index(f);
        return i >= 0 ? t->value(i).toDouble() : 0;
    }
    QString stored(const QString &f) const
    {
        const int i = index(f);
        return i >= 0 ? t->value(i).toString() : QString();
    }
    QString text(const QString &f) const { return rtrim(stored(f)); }
    QString trimmed(const QString &f) const { return stored(f).trimmed(); }
    double val(const QString &f) const { return common::val(stored(f)); }
    db::Value value(const QString &f) const
    {
        const int i = index(f);
        return i >= 0 ? t->value(i) : db::Value(QString());
    }
};

QString S(const char *s) { return QString::fromLatin1(s); }

struct Settings
{
    int rDec = 2, uaDec = 2, calcRcGp = 2, prtBkSt = 1, prtLvSp = 0, selRepHi = 0;
};

Settings readSettings(db::DataSession &s)
{
    Settings out;
    const Reader sys{s.table(S("system"))};
    if (!sys.on())
        return out;
    out.rDec = int(sys.num(S("r_dec")));
    out.uaDec = int(sys.num(S("ua_dec")));
    out.calcRcGp = int(sys.num(S("calc_rc_gp")));
    out.prtBkSt = int(sys.num(S("prt_bk_st")));
    out.prtLvSp = int(sys.num(S("prt_lv_sp")));
    out.selRepHi = int(sys.num(S("sel_rep_hi")));
    return out;
}

db::FieldDef field(const QString &name, char type, int width = 0, int dec = 0, bool binary = false)
{
    db::FieldDef f;
    f.name = name.toUpper();
    f.type = type;
    f.width = type == 'M' || type == 'I' ? 4 : width;
    f.decimals = dec;
    f.binary = binary;
    return f;
}

QList<db::FieldDef> workFields(int kind, int rowsPerPage)
{
    QList<db::FieldDef> f{field(S("olplace"), 'C', 60)};
    if (kind == kTableC)
        f << field(S("r_sys"), 'C', 8) << field(S("r_la"), 'C', 8) << field(S("r_gnd"), 'C', 8);
    for (int n = 1; n <= rowsPerPage; ++n) {
        const QString i = QString::number(n);
        f << field(S("ct") + i, 'N', kind == kTableE ? 5 : 4);
        if (kind == kTableF) {
            f << field(S("eq_id") + i, 'C', 10) << field(S("eq_no") + i, 'M') << field(S("eqs") + i, 'M')
              << field(S("area") + i, 'M') << field(S("time") + i, 'C', 5) << field(S("temp") + i, 'N', 5, 1)
              << field(S("temp_x") + i, 'N', 5, 1) << field(S("loc_x") + i, 'M') << field(S("desc_img") + i, 'M')
              << field(S("img_h") + i, 'M', 0, 0, true) << field(S("img_h_src") + i, 'M')
              << field(S("img_h_box") + i, 'M') << field(S("img") + i, 'M', 0, 0, true)
              << field(S("img_src") + i, 'M') << field(S("img_box") + i, 'M') << field(S("result") + i, 'C', 1)
              << field(S("remark") + i, 'M');
            continue;
        }
        f << field(S("v") + i, 'M');
        if (kind == kTableE)
            continue;
        f << field(S("vr") + i, 'M') << field(S("vs") + i, 'M') << field(S("vt") + i, 'M');
        if (kind == kTableD)
            f << field(S("vn") + i, 'M') << field(S("t_flag") + i, 'I') << field(S("remark") + i, 'M');
    }
    return f;
}

// One printed row: its place, its slot values (names without the slot number) and, for the
// first row of a page, the page's own fields.
struct Row
{
    QString place;
    Values slot;
    Values page;
    bool lower = false;   // a breaker's lower-section row: no sequence number of its own
};

// Lays rows into the page records of PrintWork; a page is written whole once it is complete
// (finish() writes the last one).
class Pager
{
public:
    Pager(db::Table &work, int rowsPerPage, bool restartPerPlace)
        : m_work(work), m_slots(rowsPerPage), m_restart(restartPerPlace) {}

    [[nodiscard]] base::Status add(const Row &row)
    {
        if (row.lower) {
            if (m_used == m_slots) {
                if (base::Status st = startPage({{S("olplace"), m_place}, {S("ct1"), 0}}); !st.ok())
                    return st;
            }
            put(row.slot, 0);
            return base::ok();
        }
        const bool newPlace = m_first || row.place != m_place;
        m_first = false;
        if (newPlace && m_restart)
            m_seq = 0;
        ++m_seq;
        if (newPlace || m_used == m_slots) {
            m_place = row.place;
            Values page{{S("olplace"), row.place}, {S("ct1"), m_seq}};
            page.append(row.page);
            if (base::Status st = startPage(page); !st.ok())
                return st;
        }
        put(row.slot, m_seq);
        return base::ok();
    }
    [[nodiscard]] base::Status finish()
    {
        if (m_open && !m_work.appendValues(m_values))
            return fail();
        m_open = false;
        return base::ok();
    }
    int lastCt() const { return m_seq; }

private:
    base::Status startPage(const Values &page)
    {
        if (base::Status st = finish(); !st.ok())
            return st;
        m_values = page;
        m_open = true;
        m_used = 0;
        return base::ok();
    }
    void put(const Values &slot, int seq)
    {
        ++m_used;
        const QString n = QString::number(m_used);
        if (m_used > 1)   // the first slot's number came with the page
            m_values.append({S("ct") + n, seq});
        for (const auto &[name, v] : slot)
            m_values.append({name + n, v});
    }
    base::Status fail() const { return base::fail(QStringLiteral("無法寫入列印資料：") + m_work.lastError()); }

    db::Table &m_work;
    int m_slots;
    bool m_restart;
    bool m_first = true;
    bool m_open = false;
    int m_seq = 0;
    int m_used = 0;
    QString m_place;
    Values m_values;
};

// ---- the cells of each table ------------------------------------------------------------------

struct Context
{
    db::DataSession &s;
    Settings set;
    bool good = false;
    Reader m, tr, bk, bk2, dco, df;
};

// The leakage reading of phase p at time ("10s", "30s", "60s") in voltage group g.
QString leakField(const char *time, const QString &p, const QString &g)
{
    return S("ua_") + S(time) + u'_' + p + g;
}

Values tableA(Context &c)
{
    using namespace cells;
    const Reader &m = c.m, &tr = c.tr;
    const bool oil = tr.num(S("oil_temp")) != 0;
    const double dckv = tr.num(S("dckv"));
    const QString dc2 = z(d(tr.num(S("r_dc2kv")), 2));
    const QList<QString> main{
        m.text(S("eq_no")),
        tr.text(S("eqs")) + u' ' + tr.text(S("test_item")),
        m.text(S("mf")),
        m.text(S("type")),
        z(tr.text(S("tr_kva"))),
        rating(tr.num(S("st_av")), S("V")),
        z(tr.trimmed(S("st_a"))),
        z(d(tr.num(S("oil_temp")), 1)),
        oil ? d(tr.num(S("temp_adj1")), 3) : QString(),
        oil ? d(tr.num(S("r_20")), 3) : QString(),
        z(d(tr.num(S("t_v3_r")), 3)),
        common::GetTestTimes(c.s, int(m.num(S("t_type")))),
        S("G"),
        dckv <= 5.0 ? dc2 : QString(),
        common::GetT_TRRemark(c.s, true),
        dckv > 5.0 ? dc2 : QString(),
    };
    Values out{{S("v"), join(main)}};
    for (const QString &p : {S("r"), S("s"), S("t")}) {
        const QList<QString> cellsOf{
            tr.stored(S("nm_") + p),
            z(d(tr.num(S("t_v3_") + p), 3)),
            z(w(tr.num(leakField("10s", p, S("3"))), 10, c.set.uaDec)),
            z(w(tr.num(leakField("30s", p, S("3"))), 10, c.set.uaDec)),
            z(w(tr.num(leakField("60s", p, S("3"))), 10, c.set.uaDec)),
            z(w(tr.num(p + S("_cal")), 10, c.set.rDec)),
            z(l(tr.num(p + S("_t_r")), 2)),
            grade(tr.stored(p + S("_result")), c.good),
        };
        out.append({S("v") + p, join(cellsOf)});
    }
    return out;
}

// The breaker's rows: the upper (or closed-switch) row and, when due, the lower-section row.
QList<Values> tableB(Context &c)
{
    using namespace cells;
    const Reader &m = c.m, &bk = c.bk, &bk2 = c.bk2;
    const QString g = c.set.calcRcGp == 1 ? S("1") : S("2");
    bool open = false;
    for (const char p : {'r', 's', 't', 'u', 'v', 'w'})
        open = open || bk2.num(S("t_v") + g + u'_' + QLatin1Char(p)) != 0;
    QList<QString> main{
        m.text(S("eq_no")), bk.text(S("bk_type")), m.text(S("mf")), m.text(S("type")), bk.text(S("ic")),
        rating(bk.num(S("st_v")), S("V")), rating(bk.num(S("st_a")), S("A")), m.trimmed(S("mk_ym")),
        m.trimmed(S("mk_no")), m.trimmed(S("remark")),
    };
    const auto phases = [&](const QString &letters) {
        Values out;
        const QString names[] = {S("vr"), S("vs"), S("vt")};
        for (int k = 1; k <= 3; ++k) {
            const QString P = letters.at(k - 1).toLower();
            const QString K = QString::number(k);
            const QString r = S("r_") + K;
            const QList<QString> cellsOf{
                z(d(bk2.num(S("t_v") + g + u'_' + P), 2)),
                z(w(bk2.num(leakField("10s", P, g)), 10, c.set.uaDec)),
                z(w(bk2.num(leakField("30s", P, g)), 10, c.set.uaDec)),
                z(w(bk2.num(leakField("60s", P, g)), 10, c.set.uaDec)),
                z(l(bk2.num(P + S("_cal")), c.set.rDec)),
                z(d(bk.num(r + S("_r")), 3)),
                z(w(avg({bk.num(r + S("_o1")), bk.num(r + S("_o2"))}), 8, 2)),
                z(w(avg({bk.num(r + S("_c1")), bk.num(r + S("_c2"))}), 8, 2)),
                editor::total_result(c.s, k, letters),
                bk.stored(r + S("_rmk")),
            };
            out.append({names[k - 1], join(cellsOf)});
        }
        return out;
    };
    QList<Values> rows;
    Values first{{S("v"), join(main)}};
    first.append(phases(open ? S("RST") : S("ABC")));
    rows.append(first);
    if (open && c.set.prtBkSt != 2) {
        main[0].clear();
        main[1].clear();
        Values lower{{S("v"), join(main)}};
        lower.append(phases(S("UVW")));
        rows.append(lower);
    }
    return rows;
}

Values tableC(Context &c)
{
    using namespace cells;
    const Reader &m = c.m, &tr = c.tr;
    const bool oil = tr.num(S("oil_temp")) != 0;
    const int type = int(m.num(S("t_type")));
    QString item = tr.text(S("test_item"));
    if (item.isEmpty())
        item = rtrim(frame::globals().arr_t_item.value(type - 1));
    const QList<QString> main{
        m.text(S("eq_no")), item, m.text(S("mf")), m.text(S("type")), tr.text(S("tr_kva")), m.text(S("mk_ym")),
        m.text(S("mk_no")), tr.trimmed(S("va1")), tr.trimmed(S("va2")), z(d(tr.num(S("oil_temp")), 1)),
        oil ? d(tr.num(S("temp_adj1")), 3) : QString(), oil ? d(tr.num(S("r_20")), 3) : QString(),
        z(d(tr.num(S("oil_kv")), 2)), z(d(tr.num(S("oil_mg")), 2)), common::GetT_TRRemark(c.s, true),
    };
    Values out{{S("v"), join(main)}};
    for (const QString &p : {S("r"), S("s"), S("t")}) {
        const double u10 = tr.num(leakField("10s", p, S("3"))), u30 = tr.num(leakField("30s", p, S("3"))),
                     u60 = tr.num(leakField("60s", p, S("3")));
        const QList<QString> cellsOf{
            tr.text(S("nm_") + p),
            u10 + u30 + u60 != 0 ? z(d(tr.num(S("t_v3_") + p), 2)) : QString(),
            z(w(u10, 10, c.set.uaDec)),
            z(w(u30, 10, c.set.uaDec)),
            z(w(u60, 10, c.set.uaDec)),
            z(w(tr.num(p + S("_cal")), 8, c.set.rDec)),
            grade(tr.stored(p + S("_result")), c.good),
        };
        out.append({S("v") + p, join(cellsOf)});
    }
    return out;
}

// a, then "," and b unless the two stored texts are equal; trailing commas and blanks removed.
QString unlessEqual(const Reader &r, const QString &a, const QString &b)
{
    const bool same = r.stored(a) == r.stored(b);
    return common::trimlast(same ? r.text(a) : r.text(a) + u',' + r.text(b), u',');
}

// a, "," when both are not empty, b; trailing commas and blanks removed.
QString bothJoined(const QString &a, const QString &b)
{
    const bool both = !a.trimmed().isEmpty() && !b.trimmed().isEmpty();
    return common::trimlast(both ? a + u',' + b : a + b, u',');
}

Values tableD(Context &c)
{
    using namespace cells;
    const Reader &m = c.m, &dco = c.dco, &df = c.df;
    const int type = int(m.num(S("t_type")));
    const bool differential = type == 6;
    const Reader &ry = differential ? df : dco;
    QString makers, models, ct, pt;
    if (type == 3) {
        makers = unlessEqual(dco, S("mf_rst"), S("mf_n"));
        models = unlessEqual(dco, S("type_rst"), S("type_n"));
        const QString ratio = dco.stored(S("mk_rm_rst"));
        ct = ratio.contains(u'A') ? rtrim(ratio) : QString();
        pt = ratio.contains(u'V') ? rtrim(ratio) : QString();
    } else if (type == 5) {
        makers = bothJoined(dco.text(S("mf_b")), dco.text(S("mf_p")));
        models = bothJoined(dco.text(S("type_rst")), dco.text(S("type_n")));
        ct = dco.text(S("jb"));
        pt = dco.text(S("jp"));
    } else {
        makers = common::trimlast(m.text(S("mf")), u',');
        models = common::trimlast(m.text(S("type")), u',');
        const QString ratio = df.stored(S("rate_r"));
        ct = ratio.contains(u'A') ? rtrim(ratio) : QString();
        pt = ratio.contains(u'V') ? rtrim(ratio) : QString();
    }
    const auto mean = [&](const char *pattern) {
        const QString f = QString::fromLatin1(pattern);
        return avg({df.val(f.arg(S("r"))), df.val(f.arg(S("s"))), df.val(f.arg(S("t")))});
    };
    QList<QString> main{
        ry.text(S("ry_type")), m.text(S("eq_no")), makers, models, ct, pt,
        z(d(mean("t_tap_p_%1"), 3)), z(d(mean("t_tap_s_%1"), 3)),
        z(d(df.num(S("df_s_p")), 3)), z(d(df.num(S("df_s_s")), 3)),
        z(d(mean("t_av_v_%1"), 1)), z(d(mean("t_av_a_%1"), 1)),
        QString(), z(dco.stored(S("dt_i"))), z(dco.stored(S("dt_idiv"))),
        QString(), z(dco.stored(S("dt_v"))), z(dco.stored(S("dt_vdiv"))),
    };
    main.append(ratioFigures(dco.stored(S("mk_rm_rst"))));
    Values out{{S("v"), join(main)}};
    for (const QString &p : {S("r"), S("s"), S("t"), S("n")}) {
        const QString q = p == S("n") ? S("n1") : p;
        const bool neutral = p == S("n");
        const double at = dco.num(p + S("_a_t")), al = dco.num(p + S("_a_l")), vs = dco.num(p + S("_v_start"));
        QString pickup;
        if (!differential)
            pickup = z(l(vs, 2));
        else if (!neutral)
            pickup = z(l(df.num(S("is_a_") + p), 2));
        QString status;
        if (!differential)
            status = at == 0 && al == 0 && vs == 0 ? QString() : dco.text(p + S("_t_status"));
        else if (!neutral && !pickup.isEmpty())
            status = df.text(S("t3_s_") + p);
        const QList<QString> cellsOf{
            z(w(at, 10, 2)),
            z(w(al, 10, 2)),
            pickup,
            z(w(dco.num(p + S("_s1_1")), 10, 3)),
            z(w(dco.num(p + S("_s1_2")), 10, 3)),
            z(w(dco.num(p + S("_s1_3")), 10, 3)),
            relay(dco.num(p + S("_iit")), 3),
            relay(dco.num(p + S("_iit_s")), 3),
            relay(dco.num(p + S("_iit_a")), 3),
            dco.text(p + S("_nm")),
            !differential ? dco.text(S("t4") + p + S("_m")) : neutral ? QString() : df.text(S("t4") + p + S("_m")),
            relayTimes(differential ? QString() : dco.stored(S("dt_b_") + p), differential),
            !differential ? dco.stored(S("it_i_") + q) : neutral ? QString() : d(df.num(S("t3_a1_") + p), 2),
            !differential ? dco.stored(S("it_v_") + q) : neutral ? QString() : d(df.num(S("t3_a2_") + p), 2),
            type == 3 ? z(d(dco.num(S("it_an_") + q), 3)) : QString(),
            status,
            type == 5 ? z(d(dco.num(S("it_an_") + q), 3)) : QString(),
        };
        out.append({S("v") + p, join(cellsOf)});
    }
    out.append({S("t_flag"), ry.num(S("t_flag"))});
    out.append({S("remark"), m.text(S("remark"))});
    return out;
}

Values tableE(const Reader &x, const Settings &set, bool good)
{
    using namespace cells;
    const QString stored = x.text(S("result"));
    QString insulation;
    if (x.stored(S("remark")).startsWith(S("SP")))
        insulation = stored.trimmed().isEmpty() && set.prtLvSp == 1 ? S("G") : stored;
    else if (x.num(S("r_r")) == 0 && x.num(S("r_s")) == 0 && x.num(S("r_t")) == 0)
        insulation = stored == S("G") ? QString() : stored;
    else
        insulation = stored;
    QString earth;
    if (x.num(S("r")) != 0) {
        earth = x.text(S("w_result"));
        if (earth.trimmed().isEmpty())
            earth = S("G");
    }
    QList<QString> main{x.text(S("no")), z(d(x.num(S("bk_p")), 0)), z(w(x.num(S("bk_at")), 4, 0))};
    for (const char *f : {"r_r", "r_s", "r_t", "r_rs", "r_rt", "r_st"})
        main.append(neg0(z(d(x.num(S(f)), 2))));
    main << grade(insulation, good) << z(d(x.num(S("r")), 2)) << grade(earth, good) << x.stored(S("remark"));
    return {{S("v"), join(main)}};
}

Values tableF(const Reader &h, const Reader &m, const Settings &set, bool good)
{
    Values out{{S("eq_id"), m.stored(S("eq_id"))}, {S("eqs"), h.text(S("eqs"))},
               {S("time"), cells::minutesSeconds(h.num(S("time_min")), h.num(S("time_sec")))},
               {S("result"), cells::grade(h.stored(S("result")), good)}};
    for (const char *f : {"desc_img", "img_h", "img_h_src", "img_h_box", "img", "img_src", "img_box"})
        out.append({S(f), h.value(S(f))});
    if (set.selRepHi == 2) {
        const double hottest = std::max({h.num(S("temp_a")), h.num(S("temp_b")), h.num(S("temp_c")), h.num(S("temp_n"))});
        const bool bad = h.text(S("result")) == S("B");
        out << std::pair{S("eq_no"), db::Value(m.text(S("location")))}
            << std::pair{S("temp"), db::Value(bad ? 0.0 : hottest)}
            << std::pair{S("temp_x"), db::Value(bad ? hottest : 0.0)}
            << std::pair{S("area"), db::Value(QString())} << std::pair{S("loc_x"), db::Value(QString())}
            << std::pair{S("remark"), db::Value(QString())};
    } else {
        out << std::pair{S("eq_no"), db::Value(m.text(S("eq_no")))}
            << std::pair{S("temp"), db::Value(h.num(S("temp")))}
            << std::pair{S("temp_x"), db::Value(h.num(S("temp_x")))}
            << std::pair{S("area"), db::Value(h.text(S("area")))}
            << std::pair{S("loc_x"), db::Value(h.text(S("location_x")))}
            << std::pair{S("remark"), db::Value(h.text(S("remark")))};
    }
    return out;
}

// ---- the scans ---------------------------------------------------------------------------------

// The detail cursors let go of T_MAIN while the builder scans (so that a move of T_MAIN does not
// move them all) and are related to it again by restore().
class DetachedDetails
{
public:
    explicit DetachedDetails(db::DataSession &s) : m_s(s)
    {
        for (const QString &name : cases::detailCursorNames())
            if (db::Table *t = s.table(name); t && t->relationParent()) {
                t->clearRelation();
                m_detached = true;
            }
    }
    ~DetachedDetails()
    {
        if (m_detached)
            (void)cases::relateDetails(m_s);   // only after a failure already being reported
    }
    [[nodiscard]] base::Status restore()
    {
        if (!m_detached)
            return base::ok();
        m_detached = false;
        QString err;
        if (!cases::relateDetails(m_s, &err))
            return base::fail(err);
        return base::ok();
    }

private:
    db::DataSession &m_s;
    bool m_detached = false;
};

// Stands t on the first row of the item eqId (past the end when it has none).
void standOnItem(db::Table *t, const QByteArray &eqId)
{
    if (!t)
        return;
    if (!t->seek(eqId, false))
        t->goTo(0);
}

QString placeOf(const Reader &m, int sortType, const QString &casePlace)
{
    return sortType == 2 ? m.text(S("order2")) : casePlace;
}

bool takes(int kind, int type)
{
    switch (kind) {
    case kTableA: return type == 11 || type == 21;
    case kTableB: return type == 1;
    case kTableC: return type == 7 || type == 8 || type == 9 || type == 10 || type == 15 || type == 16;
    case kTableD: return type == 3 || type == 5 || type == 6;
    default: return false;
    }
}

// The T_MAIN tables: items of the table's types in order1 order.
base::Status scanItems(Context &c, int kind, int sortType, const QString &casePlace, Pager &pager)
{
    db::Table *m = c.s.table(S("T_MAIN"));
    const QString previous = m->order();
    m->setFilter({});
    if (!m->setOrder(S("order1")))
        return base::fail(QStringLiteral("無法排序 T_MAIN：") + m->lastError());
    base::Status result = base::ok();
    QList<db::Table *> details;
    for (const Reader *r : {&c.tr, &c.bk, &c.bk2, &c.dco, &c.df})
        details << const_cast<db::Table *>(r->t);
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip()) {
        const int type = int(c.m.num(S("t_type")));
        if (!takes(kind, type))
            continue;
        const QByteArray key = m->rawField(m->fieldIndex(S("eq_id")));
        for (db::Table *d : details)
            standOnItem(d, key);
        const QString place = placeOf(c.m, sortType, casePlace);
        QList<Values> rows;
        Values page;
        switch (kind) {
        case kTableA: rows << tableA(c); break;
        case kTableB: rows = tableB(c); break;
        case kTableC:
            rows << tableC(c);
            page = {{S("r_sys"), c.m.stored(S("r_sys"))}, {S("r_la"), c.m.stored(S("r_la"))},
                    {S("r_gnd"), c.m.stored(S("r_gnd"))}};
            break;
        default: rows << tableD(c); break;
        }
        for (int i = 0; i < rows.size() && result.ok(); ++i)
            result = pager.add(Row{place, rows.at(i), page, i > 0});
        if (!result.ok())
            break;
    }
    if (!m->setOrder(previous) && result.ok())
        return base::fail(QStringLiteral("無法排序 T_MAIN：") + m->lastError());
    return result;
}

// The detail-row tables E and F: rows of the detail cursor joined to their item, sorted.
base::Status scanDetails(Context &c, int kind, int sortType, const QString &casePlace, Pager &pager)
{
    db::Table *m = c.s.table(S("T_MAIN"));
    db::Table *detail = c.s.table(kind == kTableE ? S("T_RX") : S("T_HI"));
    struct Item
    {
        int recno = 0;
        double order1 = 0, page = 0;
        QString place;
    };
    QHash<QByteArray, Item> items;
    m->setFilter({});
    const int eqField = m->fieldIndex(S("eq_id"));
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
        items.insert(m->rawField(eqField), {m->recno(), c.m.num(S("order1")), c.m.num(S("page")),
                                            placeOf(c.m, sortType, casePlace)});
    struct Entry
    {
        std::array<double, 4> key;
        QString place;
        Values slot;
    };
    std::vector<Entry> entries;
    const Reader x{detail};
    const int detailEq = detail->fieldIndex(S("eq_id"));
    for (bool d = detail->goTop(); d && !detail->eof(); d = detail->skip()) {
        const auto it = items.constFind(detail->rawField(detailEq));
        if (it == items.constEnd())
            continue;
        Entry e;
        const double recno = detail->recno();
        if (kind == kTableE) {
            const double ckt = x.num(S("ckt_no"));
            e.key = sortType == 2 ? std::array<double, 4>{it->order1, it->page, ckt, recno}
                                  : std::array<double, 4>{it->page, ckt, recno, 0};
            e.slot = tableE(x, c.set, c.good);
        } else {
            m->goTo(it->recno);
            e.key = sortType == 2 ? std::array<double, 4>{it->order1, it->page, recno, 0}
                                  : std::array<double, 4>{it->page, recno, 0, 0};
            e.slot = tableF(x, c.m, c.set, c.good);
        }
        e.place = it->place;
        entries.push_back(std::move(e));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    for (const Entry &e : entries) {
        base::Status st = pager.add(Row{e.place, e.slot, {}, false});
        if (!st.ok())
            return st;
    }
    return base::ok();
}

base::Status buildSummary(db::DataSession &s, const QString &custId)
{
    db::Table *customer = s.table(S("customer"));
    if (!customer)
        return base::fail(QStringLiteral("找不到客戶資料表 customer"));
    db::RecordGuard keep(customer);
    QString err;
    db::Table *work = s.createCursorLike(kWork, *customer, false, &err);
    if (!work)
        return base::fail(err);
    const Reader r{customer};
    for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
        if (r.trimmed(S("cust_id")) == custId.trimmed()) {
            if (!db::appendRow(*work, *customer, &err))
                return base::fail(err);
            break;
        }
    return base::ok();
}

QString needed(db::DataSession &s, int kind)
{
    QStringList names{S("system"), S("projects")};
    if (kind == kSummaryTable)
        names << S("customer") << S("T_MAIN") << S("T_TR");
    else if (kind != kCoverTable)
        names << S("T_MAIN") << S("T_TR") << S("T_BK") << S("T_BK2") << S("T_DCO_RY") << S("T_DF_RY") << S("T_RX")
              << S("T_HI");
    for (const QString &n : names)
        if (!s.table(n))
            return n;
    return QString();
}

} // namespace

const AuthorityTable &authorityTable(int kind)
{
    return kTables[kind >= 1 && kind <= 8 ? kind : 0];
}

int errorListNumber(int kind)
{
    return kind >= kTableA && kind <= kTableF ? kind - 1 : 0;
}

base::Status numberItems(db::DataSession &s)
{
    DetachedDetails detached(s);
    const bool numbered = common::SetOrder1(s);
    const base::Status related = detached.restore();
    if (!numbered)
        return base::fail(QStringLiteral("無法排列檢測項目的順序"));
    return related;
}

QString testDateTerm(db::DataSession &s, int sortType)
{
    if (sortType != 2) {
        const Reader p{s.table(S("projects"))};
        QDate d = p.value(S("fchk_date")).toDate();
        if (!d.isValid())
            d = p.value(S("fill_date")).toDate();
        return d.isValid() ? d.toString(S("yyyy/MM/dd")) : QString();
    }
    db::Table *m = s.table(S("T_MAIN"));
    if (!m)
        return QString();
    db::RecordGuard keep(m);
    QDate first, last;
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip()) {
        const QDate d = m->value(S("t_date")).toDate();
        if (!d.isValid())
            continue;
        if (!first.isValid() || d < first)
            first = d;
        if (!last.isValid() || d > last)
            last = d;
    }
    if (!first.isValid())
        return QString();
    const QString a = first.toString(S("yyyy/MM/dd"));
    return first == last ? a : a + QStringLiteral(" ～ ") + last.toString(S("yyyy/MM/dd"));
}

QString transformerRemark(db::DataSession &s)
{
    db::Table *m = s.table(S("T_MAIN"));
    const Reader tr{s.table(S("T_TR"))};
    if (!m || !tr.t)
        return QString();
    db::RecordGuard keep(m);
    struct Group
    {
        QString rating;
        QString mark;
        int count = 0;
    };
    std::vector<Group> groups;
    const Reader mr{m};
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip()) {
        if (int(mr.num(S("t_type"))) != 7)
            continue;
        standOnItem(const_cast<db::Table *>(tr.t), m->rawField(m->fieldIndex(S("eq_id"))));
        const QString rating = tr.trimmed(S("tr_kva"));
        if (rating.isEmpty())
            continue;
        const bool single = tr.num(S("r_cal")) == 0 || tr.num(S("s_cal")) == 0 || tr.num(S("t_cal")) == 0;
        const QString mark = single ? QStringLiteral("1ψ ") : QStringLiteral("3ψ ");
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group &g) { return g.rating == rating && g.mark == mark; });
        if (it == groups.end())
            groups.push_back({rating, mark, 1});
        else
            ++it->count;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.rating < b.rating; });
    QStringList parts;
    for (const Group &g : groups)
        parts << g.mark + g.rating + QStringLiteral(" x ") + QString::number(g.count);
    return parts.join(QStringLiteral(", "));
}

base::Result<AuthorityBuild> buildAuthorityTable(db::DataSession &s, const AuthorityOptions &options)
{
    const AuthorityTable &table = authorityTable(options.kind);
    if (table.kind == 0)
        return base::fail(QStringLiteral("沒有這種報表：%1").arg(options.kind));
    if (s.table(kWork))
        return base::fail(QStringLiteral("列印資料 PrintWork 已開啟"));
    const QString missing = needed(s, options.kind);
    if (!missing.isEmpty())
        return base::fail(QStringLiteral("找不到資料表 ") + missing);

    db::SelectGuard keepSelected(s);
    DetachedDetails detached(s);
    AuthorityBuild out;
    out.layout = table.layout;
    out.pdfName = table.pdfName;
    const int sortType = options.sortType == 2 ? 2 : 1;
    out.testDateTerm = testDateTerm(s, sortType);

    base::Status built = base::ok();
    if (options.kind == kSummaryTable) {
        out.trRemark = options.showTransformers ? transformerRemark(s) : QString();
        built = buildSummary(s, options.custId);
    } else if (options.kind == kCoverTable) {
        QString err;
        db::Table *work = s.createCursor(kWork, db::Structure({field(S("id"), 'C', 10)}), {}, &err);
        if (!work)
            built = base::fail(err);
        else if (!work->appendValues({{S("id"), common::newId()}}))
            built = base::fail(work->lastError());
    } else {
        QString err;
        db::Table *work = s.createCursor(kWork, db::Structure(workFields(options.kind, table.rowsPerPage)), {}, &err);
        if (!work) {
            built = base::fail(err);
        } else {
            Context c{s, readSettings(s), options.resultIsGood, {s.table(S("T_MAIN"))}, {s.table(S("T_TR"))},
                      {s.table(S("T_BK"))}, {s.table(S("T_BK2"))}, {s.table(S("T_DCO_RY"))}, {s.table(S("T_DF_RY"))}};
            const QString casePlace = Reader{s.table(S("projects"))}.text(S("t_place"));
            Pager pager(*work, table.rowsPerPage, options.kind == kTableE && sortType == 2);
            built = options.kind <= kTableD ? scanItems(c, options.kind, sortType, casePlace, pager)
                                            : scanDetails(c, options.kind, sortType, casePlace, pager);
            if (built.ok())
                built = pager.finish();
            out.lastCt = pager.lastCt();
        }
    }
    const base::Status related = detached.restore();
    if (built.ok() && !related.ok())
        built = related;
    if (!built.ok()) {
        s.close(kWork);
        return built.failure();
    }
    db::Table *work = s.table(kWork);
    out.pages = work->recordCount();
    work->goTop();
    return out;
}

} // namespace reports
