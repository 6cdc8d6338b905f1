#include "cases/customerlabels.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "db/big5.h"
#include "db/fielddef.h"
#include "db/session.h"
#include "db/table.h"

#include <algorithm>

namespace cases {

namespace {

const char *const kHeaders[] = {"customer", "place"};
const char *const kAddresses[] = {"address", "c_address", "u_address"};
const char *const kTitles[] = {"c_contact", "person2"};
const char *const kSettingFields[] = {"cust_lb_f1", "cust_lb_f2", "cust_lb_f3", "cust_lb_t1", "cust_lb_t2"};

template <size_t N>
QString choose(const char *const (&fields)[N], int choice)
{
    return QLatin1String(fields[choice >= 1 && choice <= int(N) ? choice - 1 : 0]);
}

int choiceOf(const db::Table &t, const char *field, int count)
{
    const int v = int(fieldInt(t, QLatin1String(field)));
    return v >= 1 && v <= count ? v : 1;
}

db::OpenOptions readOnly()
{
    db::OpenOptions ro;
    ro.readOnly = true;
    return ro;
}

} // namespace

QString labelHeaderField(int choice) { return choose(kHeaders, choice); }
QString labelAddressField(int choice) { return choose(kAddresses, choice); }
QString labelTitleField(int choice) { return choose(kTitles, choice); }

QString labelTelField(const LabelSettings &s)
{
    if (s.tel1)
        return QStringLiteral("tel_1");
    if (s.tel2)
        return QStringLiteral("tel_3");
    return QString();
}

base::Result<LabelSettings> readLabelSettings(const QString &dataFolder)
{
    db::DataSession session;
    QString err;
    db::Table *t = openDataTable(session, dataFolder, QStringLiteral("system"), QString(), readOnly(), &err);
    if (!t)
        return base::fail(err);
    LabelSettings s;
    if (!t->goTop())
        return s;
    s.header = choiceOf(*t, "cust_lb_f1", 2);
    s.address = choiceOf(*t, "cust_lb_f2", 3);
    s.title = choiceOf(*t, "cust_lb_f3", 2);
    s.tel1 = fieldInt(*t, QStringLiteral("cust_lb_t1")) == 1;
    s.tel2 = !s.tel1 && fieldInt(*t, QStringLiteral("cust_lb_t2")) == 1;
    return s;
}

base::Status storeLabelSettings(const QString &dataFolder, const LabelSettings &s)
{
    db::DataSession session;
    QString err;
    db::Table *t = openDataTable(session, dataFolder, QStringLiteral("system"), QString(), {}, &err);
    if (!t)
        return base::fail(err);
    if (!t->goTop())
        return base::fail(QStringLiteral("設定資料表 system 沒有資料列，無法記住標籤內容。"));
    const int values[] = {s.header, s.address, s.title, s.tel1 ? 1 : 0, s.tel2 && !s.tel1 ? 1 : 0};
    QList<std::pair<QString, db::Value>> row;
    for (int i = 0; i < 5; ++i)
        row.append({QLatin1String(kSettingFields[i]), values[i]});
    if (!t->setValues(row))
        return base::fail(t->lastError());
    return base::ok();
}

base::Result<LabelSearchResult> searchLabelCustomers(const QString &dataFolder, const LabelSearch &search,
                                                     const LabelSettings &settings, const QSet<QString> &chosen)
{
    db::DataSession session;
    session.settings().deletedHidden = true;
    QString err;
    db::Table *t = openDataTable(session, dataFolder, QStringLiteral("customer"), QString(), readOnly(), &err);
    if (!t)
        return base::fail(err);
    const QString number = search.number.trimmed();
    const QString name = search.name.trimmed();
    const QString header = labelHeaderField(settings.header);
    const QString address = labelAddressField(settings.address);
    const QString title = labelTitleField(settings.title);
    const QString tel = labelTelField(settings);
    LabelSearchResult result;
    const int contact = t->fieldIndex(title);
    result.contactWidth = contact >= 0 ? t->structure().field(contact).width : 0;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
        if (!number.isEmpty() && !t->value(QStringLiteral("cust_no")).toString().startsWith(number))
            continue;
        if (!name.isEmpty() && !t->value(QStringLiteral("customer")).toString().contains(name)
            && !t->value(QStringLiteral("c_alias")).toString().contains(name))
            continue;
        if (search.state != LabelState::All
            && fieldInt(*t, QStringLiteral("cancel")) != (search.state == LabelState::Cancelled ? 1 : 0))
            continue;
        const QString id = fieldText(*t, QStringLiteral("cust_id"));
        if (chosen.contains(id))
            continue;
        result.rows.append({id, fieldText(*t, header), fieldText(*t, address), fieldText(*t, title),
                            tel.isEmpty() ? QString() : fieldText(*t, tel)});
    }
    return result;
}

base::Result<db::Table *> makeLabelWork(db::DataSession &session, const QList<LabelRow> &labels, int start)
{
    const auto text = [](const char *name, int width) {
        db::FieldDef f;
        f.name = QLatin1String(name).toString().toUpper();
        f.type = 'C';
        f.width = width;
        return f;
    };
    constexpr int kHeader = 60, kAddress = 80, kTitle = 80;
    const db::Structure structure({text("header", kHeader), text("address", kAddress), text("title", kTitle)});
    QString err;
    db::Table *work = session.createCursor(QStringLiteral("PrintWork"), structure, {}, &err);
    if (!work)
        return base::fail(err);
    const int empty = std::clamp(start, 1, kLabelPositions) - 1;
    for (int i = 0; i < empty; ++i)
        if (!work->appendBlank())
            return base::fail(work->lastError());
    for (const LabelRow &l : labels) {
        const QString title = l.tel.isEmpty() ? l.contact : l.contact + QStringLiteral("\r\n") + l.tel;
        if (!work->appendValues({{QStringLiteral("header"), db::big5Left(l.header, kHeader)},
                                 {QStringLiteral("address"), db::big5Left(l.address, kAddress)},
                                 {QStringLiteral("title"), db::big5Left(title, kTitle)}}))
            return base::fail(work->lastError());
    }
    if (!work->goTop() && work->recordCount() > 0)
        return base::fail(work->lastError());
    return work;
}

} // namespace cases
