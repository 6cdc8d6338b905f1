#include "cases/applicationforms.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "db/big5.h"
#include "db/fielddef.h"
#include "db/storedtext.h"
#include "db/table.h"

#include <QSet>

namespace cases {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

struct FormRow { const char *caption; bool prefix; char cursor; };

const FormRow kForms[kApplicationFormCount] = {
    {"電氣技術人員資料表", false, 0},
    {"登記申請書", true, 'A'},
    {"變更登記申請書", true, 'A'},
    {"解雇登記申請書", true, 'A'},
    {"註銷／廢止登記申請書", true, 'A'},
    {"登記表", true, 'B'},
    {"變更登記事項表", true, 'C'},
    {"用電場所電氣設備明細表", false, 'D'},
    {"委託書", false, 'E'},
    {"切結書", false, 'E'},
    {"用電場所專任電氣技術人員設備明細表", false, 'F'},
    {"遺失切結證明書", true, 'A'},
    {"申請書", false, 'E'},
    {"解聘書", true, 'A'},
    {"登記申請書(新版)", true, 'A'},
};

// Stands t on the first row whose field (trimmed at both ends) equals key; past the end when
// none. Returns the rows that carry key.
int standOnFirst(db::Table &t, const QString &field, const QString &key, int *recno)
{
    int count = 0;
    *recno = 0;
    for (bool ok = t.goTop(); ok && !t.eof(); ok = t.skip())
        if (fieldText(t, field).trimmed() == key) {
            if (++count == 1)
                *recno = t.recno();
        }
    return count;
}

void standPastEnd(db::Table &t)
{
    t.goBottom();
    if (!t.eof())
        (void)t.skip();
}

// A PrintWork column: the source table's field under the cursor's name.
struct Column
{
    const db::Table *from;
    QString field;
    QString name;
};

QList<Column> everyField(const db::Table &t)
{
    QList<Column> columns;
    for (const db::FieldDef &f : t.structure().userFields())
        columns.append({&t, f.name.toLower(), f.name.toLower()});
    return columns;
}

QList<Column> named(const db::Table &t, std::initializer_list<std::pair<const char *, const char *>> fields)
{
    QList<Column> columns;
    for (const auto &[field, name] : fields)
        columns.append({&t, QLatin1String(field), QLatin1String(name)});
    return columns;
}

// Makes PrintWork with the columns (a name given twice keeps its first source; a field the
// source lacks is left out).
base::Result<db::Table *> makeCursor(db::DataSession &s, const QList<Column> &columns, QList<Column> *kept)
{
    QList<db::FieldDef> defs;
    QSet<QString> names;
    for (const Column &c : columns) {
        const int i = c.from->fieldIndex(c.field);
        if (i < 0 || names.contains(c.name.toUpper()))
            continue;
        db::FieldDef f = c.from->structure().field(i);
        f.name = c.name.toUpper();
        f.autoIncrement = false;
        names.insert(f.name);
        defs.append(f);
        kept->append(c);
    }
    QString err;
    db::Table *work = s.createCursor(QStringLiteral("PrintWork"), db::Structure(defs), {}, &err);
    if (!work)
        return base::fail(err);
    return work;
}

base::Status appendFromSources(db::Table &work, const QList<Column> &columns)
{
    QList<std::pair<QString, db::Value>> values;
    for (const Column &c : columns)
        values.append({c.name, c.from->eof() ? db::Value() : c.from->value(c.field)});
    if (!work.appendValues(values))
        return base::fail(work.lastError());
    return base::ok();
}

} // namespace

ApplicationForm applicationForm(int entry)
{
    if (entry < 1 || entry > kApplicationFormCount)
        return {};
    const FormRow &r = kForms[entry - 1];
    return {entry, u(r.caption), r.prefix, r.cursor, r.cursor == 'A' || r.cursor == 'F'};
}

QString applicationLayoutName(int entry)
{
    const ApplicationForm f = applicationForm(entry);
    return f.technicianPrefix ? u("技術人員") + f.caption : f.caption;
}

QString applicationPdfName(int entry)
{
    return applicationForm(entry).caption + QStringLiteral(".PDF");
}

QString ApplicationPresets::text(const QString &name) const
{
    const db::Value v = values.value(name.toLower());
    return v.isText() ? db::rightTrimmed(v.toString()) : QString();
}

double ApplicationPresets::number(const QString &name) const
{
    const db::Value v = values.value(name.toLower());
    return v.isNumber() ? v.toDouble() : 0.0;
}

QDate ApplicationPresets::date(const QString &name) const
{
    const db::Value v = values.value(name.toLower());
    return v.isDate() ? v.toDate() : QDate();
}

base::Result<ApplicationPresets> readApplicationPresets(const QString &dataFolder, const QString &custId)
{
    db::DataSession s;
    s.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *customer = openDataTable(s, dataFolder, QStringLiteral("customer"), QStringLiteral("tmp_customer"), ro, &err);
    if (!customer)
        return base::fail(err);
    db::Table *company = openDataTable(s, dataFolder, QStringLiteral("tb_co"), QStringLiteral("tmp_tb_co"), ro, &err);
    if (!company)
        return base::fail(err);
    ApplicationPresets p;
    for (const db::Table *t : {customer, company})
        for (const db::FieldDef &f : t->structure().userFields())
            if (!p.widths.contains(f.name.toLower()))
                p.widths.insert(f.name.toLower(), f.width);
    p.widths.insert(QStringLiteral("co_address"), company->fieldIndex(QStringLiteral("address")) >= 0
                        ? company->structure().field(company->fieldIndex(QStringLiteral("address"))).width : 0);
    int recno = 0;
    if (standOnFirst(*customer, QStringLiteral("cust_id"), custId.trimmed(), &recno) == 0 || custId.trimmed().isEmpty())
        return p;
    (void)customer->goTo(recno);
    const QString pno2 = fieldText(*customer, QStringLiteral("p_no2")).trimmed();
    if (standOnFirst(*company, QStringLiteral("p_no2"), pno2, &recno) == 0)
        return p;
    (void)company->goTo(recno);
    p.found = true;
    for (const db::FieldDef &f : customer->structure().userFields())
        p.values.insert(f.name.toLower(), customer->value(f.name));
    for (const auto &[field, name] : {std::pair{"name", "name"}, {"no", "no"}, {"contact", "contact"},
                                      {"birthday", "birthday"}, {"sex", "sex"}, {"address", "co_address"},
                                      {"tel_1", "co_tel"}})
        if (company->fieldIndex(QLatin1String(field)) >= 0)
            p.values.insert(QLatin1String(name), company->value(QLatin1String(field)));
    return p;
}

base::Result<QString> readAffidavit(const QString &dataFolder)
{
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *system = openDataTable(s, dataFolder, QStringLiteral("system"), QStringLiteral("tmp_system"), ro, &err);
    if (!system)
        return base::fail(err);
    if (!system->goTop() || system->eof())
        return QString();
    return fieldText(*system, QStringLiteral("affidavit")).trimmed();
}

base::Status writeAffidavit(const QString &dataFolder, const QString &text)
{
    db::DataSession s;
    QString err;
    db::Table *system = openDataTable(s, dataFolder, QStringLiteral("system"), QStringLiteral("tmp_system"), {}, &err);
    if (!system)
        return base::fail(err);
    if (!system->goTop() || system->eof())
        return base::fail(QStringLiteral("系統設定資料表沒有資料"));
    if (!system->setValue(QStringLiteral("affidavit"), db::Value(db::big5Left(text, kAffidavitBytes))))
        return base::fail(system->lastError());
    if (system->hasPendingChanges() && !system->commit())
        return base::fail(system->lastError());
    return base::ok();
}

base::Result<std::unique_ptr<ApplicationPrint>> ApplicationPrint::open(const QString &dataFolder,
                                                                       const QString &custId, int entry)
{
    const ApplicationForm form = applicationForm(entry);
    if (form.cursor == 0)
        return base::fail(QStringLiteral("沒有這種申請表格"));
    std::unique_ptr<ApplicationPrint> print(new ApplicationPrint);
    db::DataSession &s = print->m_session;
    s.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *company = openDataTable(s, dataFolder, QStringLiteral("tb_co"), QString(), ro, &err);
    db::Table *customer = company ? openDataTable(s, dataFolder, QStringLiteral("customer"), QStringLiteral("tmp_customer"), ro, &err) : nullptr;
    db::Table *system = customer ? openDataTable(s, dataFolder, QStringLiteral("system"), QString(), ro, &err) : nullptr;
    if (!system)
        return base::fail(err);
    (void)system->goTop();

    int recno = 0;
    const QString id = custId.trimmed();
    if (id.isEmpty() || standOnFirst(*customer, QStringLiteral("cust_id"), id, &recno) == 0)
        standPastEnd(*customer);
    else
        (void)customer->goTo(recno);
    const bool known = !customer->eof();
    const QString pno2 = known ? fieldText(*customer, QStringLiteral("p_no2")).trimmed() : QString();

    QList<Column> columns;
    switch (form.cursor) {
    case 'A':
        columns = named(*customer, {{"place", "place"}, {"master", "master"}, {"master_idn", "master_idn"},
                                    {"u_address", "u_address"}, {"c_address", "c_address"}, {"tel_3", "tel_3"},
                                    {"p_no", "p_no"}, {"t_tm_addr", "address"}, {"t_tm", "t_tm"},
                                    {"t_no", "t_no"}, {"c_contact", "c_contact"}, {"tel_1", "tel_1"}});
        break;
    case 'B':
        columns = everyField(*customer)
            + named(*company, {{"name", "co_name"}, {"sex", "co_sex"}, {"no", "co_no"}, {"birthday", "co_birthday"},
                               {"address", "co_address"}, {"contact", "contact"}, {"tel_1", "co_tel_1"}});
        break;
    case 'C':
        columns = everyField(*company)
            + named(*customer, {{"place", "place"}, {"u_address", "u_address"}, {"p_no", "p_no"}, {"sign_date", "sign_date"}});
        break;
    case 'D':
        columns = everyField(*customer);
        break;
    case 'E':
        columns = everyField(*company) + named(*customer, {{"master", "c_master"}, {"master_idn", "master_idn"}});
        break;
    case 'F':
        columns = named(*customer, {{"place", "place"}, {"customer", "customer"}, {"master", "master"}, {"t_tm", "t_tm"}});
        break;
    default:
        break;
    }
    QList<Column> kept;
    base::Result<db::Table *> made = makeCursor(s, columns, &kept);
    if (!made.ok())
        return made.failure();
    db::Table *work = *made;

    if (form.cursor == 'A' || form.cursor == 'D' || form.cursor == 'F') {
        if (known)
            if (base::Status st = appendFromSources(*work, kept); !st.ok())
                return st.failure();
    } else if (known) {
        // One row per company with the customer's licence number, in table order.
        for (bool ok = company->goTop(); ok && !company->eof(); ok = company->skip())
            if (fieldText(*company, QStringLiteral("p_no2")).trimmed() == pno2)
                if (base::Status st = appendFromSources(*work, kept); !st.ok())
                    return st.failure();
    }
    if (form.placesCompany) {
        print->m_places = true;
        print->m_technician = known ? fieldText(*customer, QStringLiteral("t_tm")).trimmed() : QString();
        print->m_companiesNamed = known ? standOnFirst(*company, QStringLiteral("name"), print->m_technician,
                                                       &print->m_companyRecno) : 0;
    }
    print->reposition();
    return print;
}

void ApplicationPrint::reposition()
{
    if (db::Table *company = m_session.table(QStringLiteral("tb_co"))) {
        if (m_companyRecno > 0)
            (void)company->goTo(m_companyRecno);
        else if (m_places)
            standPastEnd(*company);
    }
    if (db::Table *work = printWork()) {
        m_session.select(work);
        (void)work->goTop();
    }
}

} // namespace cases
