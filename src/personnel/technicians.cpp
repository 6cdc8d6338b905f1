/*
 * Reads and edits technician, company, customer and quota rows in the data-folder tables, and
 * derives maintenance capacity and print cursors from them. The functions that touch tables open a
 * session of their own for the call and hand back copies; the print builders instead create their
 * result in the caller's session. Rows are found by a linear walk that leaves the table standing
 * on the match, ready for the read, update or deletion that follows. Class texts are compared with
 * their stored blanks, and customers are tied to a company by its name, compared as blank-filled
 * Big5 bytes.
 */
#include "personnel/technicians.h"
#include "personnel/tablerows.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/rocdate.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace personnel {

namespace {

const QString kStaffs = QStringLiteral("staffs");

using Values = QList<std::pair<QString, db::Value>>;

base::Result<db::Table *> openTable(db::DataSession &s, const QString &folder, const QString &name, bool readOnly)
{
    return openFolderTable(s, folder, name, readOnly);
}

// Stands on the first row whose field holds value (trailing blanks ignored); false when none.
base::Result<bool> seek(db::Table &t, const QString &field, const QString &value)
{
    bool found = false;
    // Returning false ends eachRow before its next skip, which is what keeps the table on the
    // matching row. Each call starts again from the top, so successive seeks may ask for values in
    // any order.
    const base::Status walked = eachRow(t, [&] {
        found = cases::fieldText(t, field) == value.trimmed();
        return !found;
    });
    if (!walked.ok())
        return walked.failure();
    return found;
}

QString text(const db::Table &t, const char *field)
{
    return cases::fieldText(t, QLatin1String(field));
}

// Copies the current row of t, so the caller must already have placed t on a real row, by seek or
// inside eachRow.
Technician readTechnician(const db::Table &t)
{
    Technician r;
    r.id = text(t, "staffs_id");
    r.p_no2 = text(t, "p_no2");
    r.name = text(t, "name");
    // Read raw instead of through text(), because trailing blanks count here: technicianClasses()
    // holds the stored form, and 電機技師 without its two blanks would not be recognised.
    r.cls = t.value(QStringLiteral("class")).toString();
    r.sex = int(cases::fieldInt(t, QStringLiteral("sex")));
    r.birthday = t.value(QStringLiteral("birthday")).toDate();
    r.id_no = text(t, "id_no");
    r.cert_no = text(t, "cert_no");
    r.tel = text(t, "tel");
    r.address = text(t, "address");
    r.x_date = t.value(QStringLiteral("x_date")).toDate();
    return r;
}

// An invalid QDate stands for "no date" and is written as an explicit empty date, so storing a
// technician without x_date leaves that field blank.
db::Value dateValue(const QDate &d)
{
    return d.isValid() ? db::Value(d) : db::Value::emptyDate();
}

// The field's width in t; fallback when absent.
int widthOf(const db::Table &t, const QString &field, int fallback)
{
    const int at = t.fieldIndex(field.toUpper());
    return at >= 0 ? t.structure().field(at).width : fallback;
}

// text cut or filled with blanks to width Big5 bytes.
QByteArray padded(const QString &text, int width)
{
    // left() counts bytes and may split a two-byte character. That is acceptable because the
    // result is only compared byte for byte and never turned back into text; cut() is the one to
    // use for text. With width 6, a name of two Chinese characters (4 bytes) gets two blanks.
    QByteArray b = db::toBig5(text).left(width);
    if (b.size() < width)
        b.append(QByteArray(width - b.size(), ' '));
    return b;
}

QString joinedNames(const QList<SelStaff> &rows)
{
    QStringList names;
    for (const SelStaff &r : rows)
        names.append(r.name.trimmed());
    return names.join(QStringLiteral(", "));
}

} // namespace

// The position in this list carries meaning: classOrder computes from it, and activeCounts and
// openingCounts switch on it, so reordering or inserting an entry changes all three. Each text is
// ten Big5 bytes long, the first one filled up with two blanks.
QStringList technicianClasses()
{
    return {QStringLiteral("電機技師  "), QStringLiteral("高級技術員"), QStringLiteral("中級技術員"),
            QStringLiteral("初級技術員")};
}

// Sort key from the list position: 1, 11, 21 and 31 for the four classes. A text that is not in
// the list gives 0 and so sorts ahead of them.
int classOrder(const QString &storedClass)
{
    const int at = technicianClasses().indexOf(storedClass);
    return at < 0 ? 0 : at * 10 + 1;
}

// Turns the sort key into 1 to 4 by integer division: 11 gives 20 / 10 = 2 and 31 gives 40 / 10 =
// 4. An unknown class stays 0, as 9 / 10 is 0.
int classNumber(const QString &storedClass)
{
    return (classOrder(storedClass) + 9) / 10;
}

// A dismissal dated after today still lists the technician, while one dated today or earlier hides
// them unless showDismissed is set. The counts and form 1 are stricter: there any valid x_date
// drops the technician, even a future one.
bool listedOnRegister(const QDate &dismissal, const QDate &today, bool showDismissed)
{
    return showDismissed || !dismissal.isValid() || dismissal > today;
}

// Cell texts in fixed column order. A sex code other than 1, including 0, is shown as 女.
QStringList technicianColumns(const Technician &t)
{
    return {t.cls.trimmed(),
            t.sex == 1 ? QStringLiteral("男") : QStringLiteral("女"),
            common::dtoc9(t.birthday),
            t.id_no,
            t.cert_no.trimmed(),
            t.tel.trimmed(),
            t.address.trimmed(),
            common::dtoc9(t.x_date)};
}

base::Result<QList<Company>> companies(const QString &dataFolder)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("tb_co"), true);
    if (!t.ok())
        return t.failure();
    QList<Company> out;
    const base::Status walked = eachRow(**t, [&] {
        out.append({text(**t, "p_no2"), text(**t, "name")});
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    return out;
}

// Returns the company's technicians in table order, dismissed ones included, so callers apply
// their own test on x_date. Blanks around p_no2 are dropped before comparing.
base::Result<QList<Technician>> companyTechnicians(const QString &dataFolder, const QString &p_no2)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, kStaffs, true);
    if (!t.ok())
        return t.failure();
    QList<Technician> out;
    const base::Status walked = eachRow(**t, [&] {
        if (text(**t, "p_no2") == p_no2.trimmed())
            out.append(readTechnician(**t));
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    return out;
}

// The reference day comes from the caller instead of the clock, so a dismissal is judged against
// the same day throughout one listing.
base::Result<QList<Technician>> registerTechnicians(const QString &dataFolder, const QString &p_no2,
                                                   bool showDismissed, const QDate &today)
{
    base::Result<QList<Technician>> all = companyTechnicians(dataFolder, p_no2);
    if (!all.ok())
        return all;
    QList<Technician> out;
    for (const Technician &t : *all)
        if (listedOnRegister(t.x_date, today, showDismissed))
            out.append(t);
    return out;
}

base::Result<std::optional<Technician>> findTechnician(const QString &dataFolder, const QString &id)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, kStaffs, true);
    if (!t.ok())
        return t.failure();
    const base::Result<bool> found = seek(**t, QStringLiteral("staffs_id"), id);
    if (!found.ok())
        return found.failure();
    // A blank id could match a row whose staffs_id is blank, so it is reported as not found
    // whatever the walk returned. An empty optional means "no such technician"; a failure means
    // the table could not be opened or read.
    if (!*found || id.trimmed().isEmpty())
        return std::optional<Technician>();
    return std::optional<Technician>(readTechnician(**t));
}

// Prepares a record in memory only; nothing reaches the table until storeTechnician. The class is
// taken from technicianClasses() so that it carries the exact stored blanks.
Technician newTechnician(const QString &id, const QString &p_no2)
{
    Technician t;
    t.id = id;
    t.p_no2 = p_no2;
    t.cls = technicianClasses().first();
    t.sex = 1;
    return t;
}

// Saves the whole record keyed by staffs_id: a match is overwritten in place, a miss is appended.
// Since every field in the list is written, r must be complete; a member left blank replaces what
// was stored.
base::Status storeTechnician(const QString &dataFolder, const Technician &r)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, kStaffs, false);
    if (!t.ok())
        return t.failure();
    const base::Result<bool> found = seek(**t, QStringLiteral("staffs_id"), r.id);
    if (!found.ok())
        return found.failure();
    const Values values{{QStringLiteral("staffs_id"), r.id},
                        {QStringLiteral("p_no2"), r.p_no2},
                        {QStringLiteral("name"), r.name},
                        {QStringLiteral("class"), r.cls},
                        {QStringLiteral("sex"), db::Value(r.sex)},
                        {QStringLiteral("birthday"), dateValue(r.birthday)},
                        {QStringLiteral("id_no"), r.id_no},
                        {QStringLiteral("cert_no"), r.cert_no},
                        {QStringLiteral("tel"), r.tel},
                        {QStringLiteral("address"), r.address},
                        {QStringLiteral("x_date"), dateValue(r.x_date)}};
    // setValues acts on the row seek stopped at, so nothing may move the table between the two.
    const bool written = *found ? (*t)->setValues(values) : (*t)->appendValues(values);
    if (!written)
        return base::fail((*t)->lastError());
    return base::ok();
}

// Works through ids one at a time. An id that is not found is passed over, and the first failure
// ends the run without undoing the deletions before it.
base::Status deleteTechnicians(const QString &dataFolder, const QStringList &ids)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, kStaffs, false);
    if (!t.ok())
        return t.failure();
    for (const QString &id : ids) {
        const base::Result<bool> found = seek(**t, QStringLiteral("staffs_id"), id);
        if (!found.ok())
            return found.failure();
        if (*found && !(*t)->deleteRecord())
            return base::fail((*t)->lastError());
    }
    return base::ok();
}

base::Result<int> customersNaming(const QString &dataFolder, const QStringList &ids)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("customer"), true);
    if (!t.ok())
        return t.failure();
    // Collecting the ids in a set makes a repeated id harmless and each customer row count at most
    // once. Blank ids are left out, because they would match the customers that have no technician
    // assigned.
    QSet<QString> wanted;
    for (const QString &id : ids)
        if (!id.trimmed().isEmpty())
            wanted.insert(id.trimmed());
    int n = 0;
    const base::Status walked = eachRow(**t, [&] {
        n += wanted.contains(text(**t, "staffs_id")) ? 1 : 0;
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    return n;
}

QString deleteQuestion(int namingCustomers)
{
    const QString ask = QStringLiteral("確定要刪除已選取的技術人員資料嗎?");
    // With no customers affected the plain question is enough. Otherwise the warning goes in front
    // of it, because deleteTechnicians changes only the staffs table and the customer rows keep
    // their staffs_id.
    if (namingCustomers <= 0)
        return ask;
    return QStringLiteral("有 %1 筆客戶資料指定了這些技術人員，刪除後這些客戶仍保留其連結。\r\n\r\n").arg(namingCustomers)
           + ask;
}

// ---- capacity ---------------------------------------------------------------------------------

base::Result<ClassCounts> activeCounts(const QString &dataFolder, const QString &p_no2)
{
    base::Result<QList<Technician>> all = companyTechnicians(dataFolder, p_no2);
    if (!all.ok())
        return all.failure();
    const QStringList classes = technicianClasses();
    ClassCounts c;
    for (const Technician &t : *all) {
        // Any valid x_date takes the technician out of the count, whether or not that day has
        // come.
        if (t.x_date.isValid())
            continue;
        // The case numbers are positions in technicianClasses(). indexOf gives -1 for a class text
        // that differs even in its blanks, and such a technician is not counted.
        switch (classes.indexOf(t.cls)) {
        case 0: ++c.ee; break;
        case 1: ++c.h; break;
        case 2: ++c.m; break;
        case 3: ++c.l; break;
        default: break;
        }
    }
    return c;
}

namespace {

// A lower class's shortfall taken from a higher class's surplus; a sum of exactly 0 leaves
// both at 0 whichever branch runs.
void cover(int &surplus, int &shortfall)
{
    // The shortfall comes in as a negative number. Surplus 5 with shortfall -3 gives sum 2,
    // leaving 2 and 0; surplus 2 with shortfall -5 gives -3, leaving 0 and -3. Either way the
    // total is unchanged.
    const int sum = surplus + shortfall;
    if (sum >= 0) {
        surplus = sum;
        shortfall = 0;
    } else {
        shortfall = sum;
        surplus = 0;
    }
}

} // namespace

// The order of the steps sets the priority: l draws on m first, then on h, and m is helped last
// with what h still has. With h 4, m -2 and l -3, m has nothing to give, h covers l and drops to
// 1, then h covers part of m, ending at h 0, m -1, l 0. A shortfall in h itself is never covered.
Remaining coverShortfalls(Remaining r)
{
    if (r.l < 0 && r.m > 0)
        cover(r.m, r.l);
    if (r.l < 0 && r.h > 0)
        cover(r.h, r.l);
    if (r.m < 0 && r.h > 0)
        cover(r.h, r.m);
    return r;
}

// Each part is 1 or 0, depending on whether one of its two marks occurs anywhere in p_no. Both
// spellings must be tested, as 高技字 does not contain 高字. A number with marks of several classes
// scores in each of them, one with no mark in none.
Maintained licenceClasses(const QString &p_no)
{
    const auto has = [&](const char *a, const char *b) {
        return p_no.contains(QString::fromUtf8(a)) || p_no.contains(QString::fromUtf8(b)) ? 1 : 0;
    };
    return {has("高字", "高技字"), has("中字", "中技字"), has("初字", "初技字")};
}

// Brings a name into the form used for comparing with t_tm. Cutting matters as much as filling:
// with a 60-byte field, a 70-byte company name still matches customer rows that hold only its
// first 60 bytes.
QByteArray CustomerSnapshot::key(const QString &text) const
{
    return padded(text, m_width);
}

// Reads the customer table once, so that maintained() can then answer for many companies from
// memory. It must have succeeded before maintained() is asked.
base::Status CustomerSnapshot::build(const QString &dataFolder)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("customer"), true);
    if (!t.ok())
        return t.failure();
    m_rows.clear();
    // Must be set before the walk, because key() pads to m_width. Entries and later lookups have
    // to use the same width, or equal names would give different keys.
    m_width = widthOf(**t, QStringLiteral("t_tm"), 60);
    const base::Status walked = eachRow(**t, [&] {
        m_rows.insert(key((*t)->value(QStringLiteral("t_tm")).toString()),
                      {text(**t, "cust_id"), text(**t, "p_no")});
        return true;
    });
    if (!walked.ok())
        return walked;
    // Set only after a complete walk, so a read error part of the way through does not mark the
    // snapshot as built.
    m_built = true;
    return base::ok();
}

Maintained CustomerSnapshot::maintained(const QString &companyName) const
{
    // Gathers the distinct pairs of cust_id and p_no, so a customer row repeated with the same
    // licence counts once. Two rows with customer A and a 高字 licence plus one with A and a 中字
    // licence give h 1 and m 1.
    QSet<std::pair<QString, QString>> pairs;
    // Relies on entries with equal keys lying next to each other, starting at the one constFind
    // returns. For an unknown name constFind gives cend and the loop does not run.
    for (auto it = m_rows.constFind(key(companyName)); it != m_rows.cend() && it.key() == key(companyName); ++it)
        pairs.insert(it.value());
    Maintained m;
    for (const auto &p : pairs) {
        const Maintained one = licenceClasses(p.second);
        m.h += one.h;
        m.m += one.m;
        m.l += one.l;
    }
    return m;
}

base::Result<Quotas> readQuotas(const QString &dataFolder)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("system"), true);
    if (!t.ok())
        return t.failure();
    Quotas q;
    // Only the first row of the system table counts. If the table is empty, q keeps its default
    // values and the call still succeeds.
    if ((*t)->goTop() && !(*t)->eof()) {
        q.h = int(cases::fieldInt(**t, QStringLiteral("qp_h")));
        q.m = int(cases::fieldInt(**t, QStringLiteral("qp_m")));
        q.l = int(cases::fieldInt(**t, QStringLiteral("qp_l")));
    }
    return q;
}

base::Status writeQuota(const QString &dataFolder, const QString &field, int value)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("system"), false);
    if (!t.ok())
        return t.failure();
    // The value goes into the first row, the one readQuotas reads. An empty table is an error
    // here, since no row is appended to hold the quota.
    if (!(*t)->goTop() || (*t)->eof())
        return base::fail(QStringLiteral("系統設定資料表沒有資料，無法存入每人可維護家數"));
    if (!(*t)->setValues({{field, db::Value(value)}}))
        return base::fail((*t)->lastError());
    return base::ok();
}

// For each class the capacity is head count times quota, less the licences already maintained.
// With h 1 * 10 - 4 = 6 and m 2 * 10 - 23 = -3, coverShortfalls leaves h 3 and m 0. The ee count
// takes no part.
Remaining remainingCapacity(const ClassCounts &c, const Quotas &q, const Maintained &mt)
{
    return coverShortfalls({c.h * q.h - mt.h, c.m * q.m - mt.m, c.l * q.l - mt.l});
}

// ---- registration forms -------------------------------------------------------------------------

int maximumPlaces(int h, int m, int l)
{
    // The factors are fixed and do not follow the quotas in the system table: 2, 1 and 3
    // technicians give 10 + 10 + 30 = 50.
    return h * 5 + m * 10 + l * 10;
}

base::Result<OpeningCounts> openingCounts(const QString &dataFolder, const QString &p_no2)
{
    base::Result<QList<Technician>> all = companyTechnicians(dataFolder, p_no2);
    if (!all.ok())
        return all.failure();
    const QStringList classes = technicianClasses();
    OpeningCounts c;
    QStringList ee;
    for (const Technician &t : *all) {
        if (t.x_date.isValid())
            continue;
        switch (classes.indexOf(t.cls)) {
        case 0:
            // The first class is reported by name, so two rows with the same trimmed name appear
            // once, while the other classes are counted row by row.
            if (!ee.contains(t.name.trimmed()))
                ee.append(t.name.trimmed());
            break;
        case 1: ++c.h; break;
        case 2: ++c.m; break;
        case 3: ++c.l; break;
        default: break;
        }
    }
    // Compares Big5 bytes because QString's own order follows Unicode values, which puts Chinese
    // names in a different sequence.
    std::sort(ee.begin(), ee.end(), [](const QString &a, const QString &b) { return db::toBig5(a) < db::toBig5(b); });
    c.eeNames = ee.join(QStringLiteral(", "));
    return c;
}

// Fills the replacement side of the selection from t. Passing no technician resets each of these
// fields, so nothing from an earlier choice remains.
void SelStaff::setNew(const std::optional<Technician> &t)
{
    n_s_id = t ? t->id : QString();
    n_name = t ? t->name : QString();
    n_class = t ? t->cls : QString();
    n_sex = t ? t->sex : 0;
    n_birthday = t ? t->birthday : QDate();
    n_id_no = t ? t->id_no : QString();
    n_cert_no = t ? t->cert_no : QString();
    n_tel = t ? t->tel : QString();
    n_address = t ? t->address : QString();
}

// The order matches the form numbers of buildRegistrationWork, counted from 1: 技術員名冊 is fourth and
// form 4 builds a roster. Keep the two in step when adding a form.
QStringList registrationCaptions()
{
    return {QStringLiteral("電氣技術人員資料表"),   QStringLiteral("設立登記申請書"),
            QStringLiteral("登記事項表"),           QStringLiteral("技術員名冊"),
            QStringLiteral("變更登記申請書"),       QStringLiteral("變更登記事項表"),
            QStringLiteral("技術員變更登記名冊"),   QStringLiteral("廢止登記申請書"),
            QStringLiteral("技術員解僱登記申請書"), QStringLiteral("展延登記申請書"),
            QStringLiteral("停業／復業登記申請書"), QStringLiteral("換發／補發申請書")};
}

QStringList registrationLayouts()
{
    QStringList out;
    const QStringList captions = registrationCaptions();
    // The result keeps the order and length of the captions, so one index serves both lists. The
    // first entry stays as it is and the others get the prefix.
    for (int i = 0; i < captions.size(); ++i)
        out.append(i == 0 ? captions[i] : QStringLiteral("用電設備檢驗維護業") + captions[i]);
    return out;
}

namespace {

db::FieldDef field(const QString &name, char type, int width, int decimals = 0)
{
    db::FieldDef f;
    f.name = name.toUpper();
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// Limits s to the given number of Big5 bytes for a fixed-width field; text that already fits comes
// back unchanged. Three Chinese characters take 6 bytes, so a limit of 5 splits the third. When
// the decoded piece encodes to more than the limit again, its last character is dropped.
QString cut(const QString &s, int bytes)
{
    const QByteArray b = db::toBig5(s);
    if (b.size() <= bytes)
        return s;
    QString out = db::fromBig5(b.left(bytes));
    if (db::toBig5(out).size() > bytes)   // a lead byte cut in two
        out.chop(1);
    return out;
}

// Builds the staff list for printing. It covers all companies, without a filter on p_no2, and
// leaves out technicians with a valid x_date. The source is opened in src, while PrintWork is
// created in session, where the caller can go on using it.
base::Result<db::Table *> formOne(db::DataSession &session, const QString &folder)
{
    db::DataSession src;
    const base::Result<db::Table *> t = openTable(src, folder, kStaffs, true);
    if (!t.ok())
        return t;
    QList<db::FieldDef> fields = (*t)->structure().userFields();
    fields.append(field(QStringLiteral("odr"), 'N', 2));
    struct Row
    {
        QByteArray p_no2;
        int odr;
        Values values;
    };
    QList<Row> rows;
    const base::Status walked = eachRow(**t, [&] {
        // Returning true here skips this row but lets the walk continue; false would end it.
        if ((*t)->value(QStringLiteral("x_date")).toDate().isValid())
            return true;
        Row r{db::toBig5(text(**t, "p_no2")), classOrder((*t)->value(QStringLiteral("class")).toString()), {}};
        // The values are copied row by row because sorting happens after the walk, when the source
        // table no longer stands on these rows.
        for (const db::FieldDef &f : (*t)->structure().userFields())
            r.values.append({f.name, (*t)->value(f.name)});
        r.values.append({QStringLiteral("ODR"), db::Value(r.odr)});
        rows.append(r);
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    // Orders by company number in Big5 bytes, then by class key. Within one company, keys 21, 0
    // and 1 come out as 0, 1, 21, so unknown classes lead. The stable sort keeps table order among
    // equals.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.p_no2 != b.p_no2 ? a.p_no2 < b.p_no2 : a.odr < b.odr; });
    QString err;
    db::Table *work = session.createCursor(QStringLiteral("PrintWork"), db::Structure(fields), {}, &err);
    if (!work)
        return base::fail(err);
    for (const Row &r : rows)
        if (!work->appendValues(r.values))
            return base::fail(work->lastError());
    return work;
}

base::Result<db::Table *> companyRow(db::DataSession &session, const QString &folder, const QString &p_no2)
{
    db::DataSession src;
    const base::Result<db::Table *> t = openTable(src, folder, QStringLiteral("tb_co"), true);
    if (!t.ok())
        return t;
    QString err;
    // Created before the company is looked up, so an unknown p_no2 yields an empty PrintWork with
    // the right fields instead of an error.
    db::Table *work =
        session.createCursor(QStringLiteral("PrintWork"), db::Structure((*t)->structure().userFields()), {}, &err);
    if (!work)
        return base::fail(err);
    const base::Result<bool> found = seek(**t, QStringLiteral("p_no2"), p_no2);
    if (!found.ok())
        return found.failure();
    if (*found) {
        Values values;
        for (const db::FieldDef &f : (*t)->structure().userFields())
            values.append({f.name, (*t)->value(f.name)});
        if (!work->appendValues(values))
            return base::fail(work->lastError());
    }
    return work;
}

// PrintWork of fields with count entries, perRecord a record: entry k goes into the slot
// k mod perRecord + 1 (the suffix n of its field names) with the values valuesOf gives.
base::Result<db::Table *> slottedWork(db::DataSession &session, const QList<db::FieldDef> &fields, int count,
                                      int perRecord, const std::function<Values(int k, const QString &n)> &valuesOf)
{
    QString err;
    db::Table *work = session.createCursor(QStringLiteral("PrintWork"), db::Structure(fields), {}, &err);
    if (!work)
        return base::fail(err);
    for (int k = 0; k < count; ++k) {
        // A new blank record is appended at the first slot of each group, and setValues then fills
        // slots in that current record. With 7 entries and 5 a record, k = 5 starts the second
        // record and k = 6 goes into its slot 2; slots 3 to 5 get no values. A count of 0 leaves
        // the cursor empty.
        if (k % perRecord == 0 && !work->appendValues({}))
            return base::fail(work->lastError());
        if (!work->setValues(valuesOf(k, QString::number(k % perRecord + 1))))
            return base::fail(work->lastError());
    }
    return work;
}

base::Result<db::Table *> rosterOfFive(db::DataSession &session, const QString &folder, const QList<SelStaff> &sel)
{
    QList<Technician> staff;
    for (const SelStaff &s : sel) {
        // Takes the data stored in staffs, not what the selection carries. A selected technician
        // who is no longer found is left out, so the roster may be shorter than sel.
        const base::Result<std::optional<Technician>> t = findTechnician(folder, s.staffs_id);
        if (!t.ok())
            return t.failure();
        if (*t)
            staff.append(**t);
    }
    // Sorting comes before the slots are dealt out, so class order runs across the records.
    // Technicians of one class keep the order of the selection.
    std::stable_sort(staff.begin(), staff.end(),
                     [](const Technician &a, const Technician &b) { return classOrder(a.cls) < classOrder(b.cls); });
    QList<db::FieldDef> fields{field(QStringLiteral("staffs_id"), 'C', 10)};
    // The character widths here belong with the cut() limits in the lambda below; change both
    // together. class is numeric in this roster and takes classNumber's 0 to 4.
    for (int slot = 1; slot <= 5; ++slot) {
        const QString n = QString::number(slot);
        fields << field(QStringLiteral("name") + n, 'C', 20) << field(QStringLiteral("class") + n, 'N', 1)
               << field(QStringLiteral("birthday") + n, 'D', 8) << field(QStringLiteral("id_no") + n, 'C', 10)
               << field(QStringLiteral("cert_no") + n, 'C', 40) << field(QStringLiteral("address") + n, 'C', 60);
    }
    return slottedWork(session, fields, int(staff.size()), 5, [&](int k, const QString &n) {
        const Technician &t = staff[k];
        return Values{{QStringLiteral("name") + n, cut(t.name, 20)},
                      {QStringLiteral("class") + n, db::Value(classNumber(t.cls))},
                      {QStringLiteral("birthday") + n, dateValue(t.birthday)},
                      {QStringLiteral("id_no") + n, cut(t.id_no, 10)},
                      {QStringLiteral("cert_no") + n, cut(t.cert_no, 40)},
                      {QStringLiteral("address") + n, cut(t.address, 60)}};
    });
}

// Sets the old name and class of each selected technician beside the replacement's details, four
// to a record in selection order. It works from sel alone and reads no table, so the n_ fields
// must be filled beforehand. As in rosterOfFive, the field widths and the cut() limits go
// together.
base::Result<db::Table *> changeRoster(db::DataSession &session, const QList<SelStaff> &sel)
{
    QList<db::FieldDef> fields;
    for (int slot = 1; slot <= 4; ++slot) {
        const QString n = QString::number(slot);
        fields << field(QStringLiteral("staffs_id") + n, 'C', 10) << field(QStringLiteral("o_name") + n, 'C', 8)
               << field(QStringLiteral("o_class") + n, 'C', 10) << field(QStringLiteral("name") + n, 'C', 8)
               << field(QStringLiteral("class") + n, 'C', 10) << field(QStringLiteral("sex") + n, 'N', 1)
               << field(QStringLiteral("birthday") + n, 'D', 8) << field(QStringLiteral("id_no") + n, 'C', 10)
               << field(QStringLiteral("cert_no") + n, 'C', 32) << field(QStringLiteral("tel") + n, 'C', 18)
               << field(QStringLiteral("address") + n, 'C', 70);
    }
    return slottedWork(session, fields, int(sel.size()), 4, [&](int k, const QString &n) {
        const SelStaff &s = sel[k];
        return Values{{QStringLiteral("staffs_id") + n, s.staffs_id},
                      {QStringLiteral("o_name") + n, cut(s.name, 8)},
                      {QStringLiteral("o_class") + n, cut(s.cls, 10)},
                      {QStringLiteral("name") + n, cut(s.n_name, 8)},
                      {QStringLiteral("class") + n, cut(s.n_class, 10)},
                      {QStringLiteral("sex") + n, db::Value(s.n_sex)},
                      {QStringLiteral("birthday") + n, dateValue(s.n_birthday)},
                      {QStringLiteral("id_no") + n, cut(s.n_id_no, 10)},
                      {QStringLiteral("cert_no") + n, cut(s.n_cert_no, 32)},
                      {QStringLiteral("tel") + n, cut(s.n_tel, 18)},
                      {QStringLiteral("address") + n, cut(s.n_address, 70)}};
    });
}

} // namespace

// A form number other than 1, 4 or 7 gets the single company row. Only that branch uses p_no2, and
// only forms 4 and 7 use sel.
base::Result<db::Table *> buildRegistrationWork(db::DataSession &session, const QString &dataFolder, int form,
                                               const QString &p_no2, const QList<SelStaff> &sel)
{
    base::Result<db::Table *> work = form == 1   ? formOne(session, dataFolder)
                                     : form == 4 ? rosterOfFive(session, dataFolder, sel)
                                     : form == 7 ? changeRoster(session, sel)
                                                 : companyRow(session, dataFolder, p_no2);
    // Filling the cursor moves it along, so it is put back on the first record for whoever prints
    // from it.
    if (work.ok())
        (*work)->goTop();
    return work;
}

// ---- write-back ----------------------------------------------------------------------------------

base::Result<std::optional<CompanyRow>> findCompany(const QString &dataFolder, const QString &p_no2)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("tb_co"), true);
    if (!t.ok())
        return t.failure();
    const base::Result<bool> found = seek(**t, QStringLiteral("p_no2"), p_no2);
    if (!found.ok())
        return found.failure();
    // An unknown company is an ordinary answer, given as an empty optional; failures are kept for
    // tables that cannot be opened or read.
    if (!*found)
        return std::optional<CompanyRow>();
    return std::optional<CompanyRow>(CompanyRow{text(**t, "name"), int(cases::fieldInt(**t, QStringLiteral("type"))),
                                                int(cases::fieldInt(**t, QStringLiteral("sex"))),
                                                (*t)->value(QStringLiteral("birthday")).toDate()});
}

base::Result<int> customersOfName(const QString &dataFolder, const QString &oldName)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("customer"), true);
    if (!t.ok())
        return t.failure();
    // Uses the same width and padded comparison as the rename in saveCompanyChanges, so for the
    // company's stored name the count agrees with the rows that rename would touch.
    const int width = widthOf(**t, QStringLiteral("t_tm"), 60);
    int n = 0;
    const base::Status walked = eachRow(**t, [&] {
        n += padded((*t)->value(QStringLiteral("t_tm")).toString(), width) == padded(oldName, width) ? 1 : 0;
        return true;
    });
    if (!walked.ok())
        return walked.failure();
    return n;
}

QString renameQuestion(const QString &oldName, const QString &newName)
{
    return QStringLiteral("是否將客戶資料庫中的 電氣技術人員為【") + oldName.trimmed() + QStringLiteral("】的客戶一併修改為【")
           + newName.trimmed() + QStringLiteral("】!");
}

// An empty return means the value is accepted. Blank values pass for every field, because
// saveCompanyChanges leaves the stored value alone for them.
QString companyChangeRefusal(const QString &field, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return QString();
    if (field == QLatin1String("amount")) {
        // isDigit also accepts digits of other scripts and full-width ones, so the second test
        // narrows it to plain 0 to 9.
        for (const QChar c : v)
            if (!c.isDigit() || c.unicode() > 127)
                return QStringLiteral("資本額只能輸入數字");
    }
    if (field == QLatin1String("birthday") && !common::ctod9(v).isValid())
        return QStringLiteral("生日的日期無法辨識，請以 yyy/mm/dd 輸入民國日期");
    return QString();
}

base::Status saveCompanyChanges(const QString &dataFolder, const QString &p_no2, const CompanyChanges &c,
                                bool carryName)
{
    static const char *const kTexts[] = {"name", "address", "amount", "contact", "birthday", "master_id",
                                         "master_add", "work_area"};
    // All texts are checked before any table is opened, so a refusal leaves both the company and
    // its customers unchanged.
    for (const char *f : kTexts)
        if (const QString refusal = companyChangeRefusal(QLatin1String(f), c.texts.value(QLatin1String(f)));
            !refusal.isEmpty())
            return base::fail(refusal);
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, QStringLiteral("tb_co"), false);
    if (!t.ok())
        return t.failure();
    const base::Result<bool> found = seek(**t, QStringLiteral("p_no2"), p_no2);
    if (!found.ok())
        return found.failure();
    // A company that is not found ends the call as a success, with nothing written.
    if (!*found)
        return base::ok();
    // Read before anything is written, because the customer rows are still tied to the company by
    // this name.
    const QString oldName = text(**t, "name");
    // type and sex are written on every save. The texts join the list only when they are not
    // blank, so this function cannot be used to clear one.
    Values values{{QStringLiteral("type"), db::Value(c.type)}, {QStringLiteral("sex"), db::Value(c.sex)}};
    for (const char *f : kTexts) {
        const QString name = QLatin1String(f);
        const QString v = c.texts.value(name).trimmed();
        if (v.isEmpty())
            continue;
        // amount and birthday are converted to a number and a date; the check at the top has
        // already ruled out texts that would not convert to a date or contain anything but digits.
        if (name == QLatin1String("amount"))
            values.append({name, db::Value(v.toLongLong())});
        else if (name == QLatin1String("birthday"))
            values.append({name, db::Value(common::ctod9(v))});
        else
            values.append({name, c.texts.value(name)});
    }
    const QString newName = c.texts.value(QStringLiteral("name")).trimmed();
    if (carryName && !newName.isEmpty()) {
        // The customer table gets a session of its own, and t stays on the company row found above
        // until its write at the end.
        db::DataSession cs;
        const base::Result<db::Table *> cust = openTable(cs, dataFolder, QStringLiteral("customer"), false);
        if (!cust.ok())
            return cust.failure();
        const int width = widthOf(**cust, QStringLiteral("t_tm"), 60);
        // The callback can only tell eachRow to stop, not why, so the text of a failed write is
        // carried out through this variable and looked at before the walk's own status.
        QString failed;
        const base::Status walked = eachRow(**cust, [&] {
            if (padded((*cust)->value(QStringLiteral("t_tm")).toString(), width) == padded(oldName, width)
                && !(*cust)->setValues({{QStringLiteral("t_tm"), newName}})) {
                failed = (*cust)->lastError();
                return false;
            }
            return true;
        });
        if (!failed.isEmpty())
            return base::fail(failed);
        if (!walked.ok())
            return walked;
    }
    // The company row is written last on purpose of order: if renaming customers fails halfway,
    // tb_co still holds the old name, and a second attempt finds the remaining customers by it.
    if (!(*t)->setValues(values))
        return base::fail((*t)->lastError());
    return base::ok();
}

// Picks the technicians who leave: those without a replacement and those replaced by someone else.
// The test is the exact opposite of the one in updateRows, so each selected row lands in one of
// the two lists. T1 replaced by T2 is a dismissal; T1 paired with T1 is an update.
QList<SelStaff> dismissalRows(const QList<SelStaff> &sel)
{
    QList<SelStaff> out;
    for (const SelStaff &s : sel)
        if (!s.hasNew() || s.n_s_id.trimmed() != s.staffs_id.trimmed())
            out.append(s);
    return out;
}

QList<SelStaff> updateRows(const QList<SelStaff> &sel)
{
    QList<SelStaff> out;
    for (const SelStaff &s : sel)
        if (s.hasNew() && s.n_s_id.trimmed() == s.staffs_id.trimmed())
            out.append(s);
    return out;
}

QString dismissalQuestion(const QList<SelStaff> &rows)
{
    return QStringLiteral("是否將下列技術員設為解雇 ?\r\n\r\n") + joinedNames(rows);
}

QString updateQuestion(const QList<SelStaff> &rows)
{
    return QStringLiteral("是否更新下列技術員資料 ?\r\n\r\n") + joinedNames(rows);
}

namespace {

// Runs write on the staffs row of each of rows' selected technicians (rows not found are skipped).
base::Status writeEachSelected(const QString &dataFolder, const QList<SelStaff> &rows,
                               const std::function<Values(const SelStaff &)> &values)
{
    db::DataSession s;
    const base::Result<db::Table *> t = openTable(s, dataFolder, kStaffs, false);
    if (!t.ok())
        return t.failure();
    // Rows are written one after another, and the first failure ends the run with the earlier ones
    // already changed. values is called only for a technician that was found.
    for (const SelStaff &r : rows) {
        const base::Result<bool> found = seek(**t, QStringLiteral("staffs_id"), r.staffs_id);
        if (!found.ok())
            return found.failure();
        if (*found && !(*t)->setValues(values(r)))
            return base::fail((*t)->lastError());
    }
    return base::ok();
}

} // namespace

// Only x_date is set; the staffs row itself stays. From then on activeCounts, openingCounts and
// form 1 leave the technician out. day is passed on without dateValue's check, so it should be a
// valid date.
base::Status dismissTechnicians(const QString &dataFolder, const QList<SelStaff> &rows, const QDate &day)
{
    return writeEachSelected(dataFolder, rows,
                             [&](const SelStaff &) { return Values{{QStringLiteral("x_date"), db::Value(day)}}; });
}

// Overwrites the stored details with the n_ fields, and is meant for the rows updateRows picks: a
// row without a replacement would have its details blanked. staffs_id, p_no2 and x_date are not
// touched.
base::Status updateTechnicians(const QString &dataFolder, const QList<SelStaff> &rows)
{
    return writeEachSelected(dataFolder, rows, [](const SelStaff &r) {
        return Values{{QStringLiteral("name"), r.n_name},
                      {QStringLiteral("class"), r.n_class},
                      {QStringLiteral("sex"), db::Value(r.n_sex)},
                      {QStringLiteral("birthday"), dateValue(r.n_birthday)},
                      {QStringLiteral("id_no"), r.n_id_no},
                      {QStringLiteral("cert_no"), r.n_cert_no},
                      {QStringLiteral("tel"), r.n_tel},
                      {QStringLiteral("address"), r.n_address}};
    });
}

} // namespace personnel
