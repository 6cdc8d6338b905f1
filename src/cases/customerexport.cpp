#include "cases/customerexport.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "db/codec.h"
#include "db/fielddef.h"
#include "db/session.h"
#include "db/table.h"
#include "platform/xlswriter.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace cases {

namespace {

constexpr int kStaffChars = 40;
constexpr int kRemarkChars = 250;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

ExportColumn F(const char *caption, const char *field)
{
    return {S(caption), QString::fromLatin1(field), ExportSource::Field};
}

ExportColumn C(const char *caption, ExportSource source)
{
    return {S(caption), QString(), source};
}

db::OpenOptions readOnly()
{
    db::OpenOptions ro;
    ro.readOnly = true;
    return ro;
}

base::Result<db::Table *> open(db::DataSession &s, const QString &folder, const QString &name,
                               const db::OpenOptions &options)
{
    QString err;
    db::Table *t = openDataTable(s, folder, name, QString(), options, &err);
    if (!t)
        return base::fail(err);
    return t;
}

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

// The sales staff of every customer at once, as GetStaffNames gives them for one: the trimmed
// names of the employees linked with type "C", in link order, joined by "、"; links to missing
// employees are skipped. Keyed by the customer id without trailing blanks.
QHash<QString, QString> salesStaff(db::Table &links, db::Table &employees)
{
    const auto key = [](const db::Table &t, const char *field) {
        QString v = t.value(QLatin1String(field)).toString();
        qsizetype n = v.size();
        while (n > 0 && v.at(n - 1).isSpace())
            --n;
        v.truncate(n);
        return v;
    };
    QHash<QString, QString> names;
    for (bool more = employees.goTop(); more && !employees.eof(); more = employees.skip()) {
        const QString id = key(employees, "emp_id");
        if (!names.contains(id))
            names.insert(id, employees.value(QStringLiteral("emp_name")).toString().trimmed());
    }
    QHash<QString, QStringList> byOwner;
    for (bool more = links.goTop(); more && !links.eof(); more = links.skip()) {
        if (!links.value(QStringLiteral("type")).toString().startsWith(QLatin1Char('C')))
            continue;
        const auto it = names.constFind(key(links, "emp_id"));
        if (it != names.constEnd())
            byOwner[key(links, "quo_id")].append(*it);
    }
    QHash<QString, QString> out;
    for (auto it = byOwner.cbegin(); it != byOwner.cend(); ++it)
        out.insert(it.key(), it.value().join(QStringLiteral("、")));
    return out;
}

// The fields of one stored customer record, decoded when asked.
class StoredRow
{
public:
    StoredRow(db::Table &t) : m_table(t) {}
    void setRaw(const QByteArray &raw) { m_raw = &raw; }
    db::Value value(const QString &field)
    {
        auto it = m_index.constFind(field);
        if (it == m_index.constEnd())
            it = m_index.insert(field, m_table.fieldIndex(field));
        db::Value out;
        if (*it < 0 || !db::decodeField(m_table.structure(), *it, *m_raw, &m_table.store(), out, nullptr))
            return db::Value();
        return out;
    }

private:
    db::Table &m_table;
    const QByteArray *m_raw = nullptr;
    QHash<QString, int> m_index;
};

// The cell of column for the customer of row; id is its cust_id without trailing blanks.
db::Value cellValue(const QHash<QString, QString> &staff, StoredRow &row, const QString &id,
                    const ExportColumn &column)
{
    switch (column.source) {
    case ExportSource::Field:
        break;
    case ExportSource::SalesStaff:
        return id.trimmed().isEmpty() ? QString() : staff.value(id).left(kStaffChars);
    case ExportSource::InstalledCapacity: {
        double sum = 0;
        for (const char *f : {"c_pwr", "c_hot", "c_ltg", "c_eq_kw"})
            sum += row.value(QLatin1String(f)).toDouble();
        return sum;
    }
    case ExportSource::Remark:
        return row.value(QStringLiteral("remark"))
            .toString()
            .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .left(kRemarkChars);
    }
    const db::Value v = row.value(column.field);
    return v.isText() ? db::Value(withoutTrailingBlanks(v.toString())) : v;
}

} // namespace

const std::array<ExportColumn, kExportColumnCount> &exportColumns()
{
    static const std::array<ExportColumn, kExportColumnCount> columns = {
        F("客戶編號", "cust_no"),      F("客戶簡稱", "c_alias"),       F("客戶名稱", "customer"),
        F("公司地址", "address"),      F("通訊地址", "c_address"),     F("電話（一）", "tel_1"),
        F("傳真（一）", "fax"),        F("負責人", "c_master"),        F("連絡人", "c_contact"),
        F("用電場所", "place"),        F("用電地址", "u_address"),     F("電話（二）", "tel_3"),
        F("傳真（二）", "fax2"),       F("Email", "u_email"),          F("統一編號", "id_no"),
        F("團體執照號碼", "p_no2"),    F("電氣技術人員", "t_tm"),      F("用電場所負責人", "master"),
        F("身分證字號", "master_idn"), F("分類", "kind"),              F("承辦人", "person2"),
        C("業務", ExportSource::SalesStaff),                            F("電號", "t_no"),
        F("執照號碼", "p_no"),         F("核准日期", "sign_date"),     F("責任分界點", "t_duty_pt"),
        F("台電營業處", "unit_tpc"),   F("主管機關", "unit_mgr"),      F("主要用途", "usage"),
        F("供電電壓", "voltage"),      F("功率因數", "pf"),            F("契約容量", "c_kw"),
        F("動力", "c_pwr"),            F("電熱", "c_hot"),             F("照明", "c_ltg"),
        F("其他", "c_eq_kw"),          C("裝置容量", ExportSource::InstalledCapacity),
        C("備註", ExportSource::Remark),
    };
    return columns;
}

ExportTicks ticksFromChoice(const QString &choice)
{
    ExportTicks ticks{};
    for (int i = 0; i < kExportColumnCount; ++i)
        ticks[size_t(i)] = i < choice.size() && choice.at(i) == QLatin1Char('1');
    return ticks;
}

QString choiceFromTicks(const ExportTicks &ticks)
{
    QString text;
    for (bool on : ticks)
        text += on ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

base::Result<QString> readExportChoice(const QString &dataFolder)
{
    db::DataSession s;
    const auto t = open(s, dataFolder, QStringLiteral("system"), readOnly());
    if (!t.ok())
        return t.failure();
    if (!(*t)->goTop())
        return QString();
    return (*t)->value(QStringLiteral("o_xls_flag")).toString();
}

base::Status storeExportChoice(const QString &dataFolder, const QString &choice)
{
    db::DataSession s;
    const auto t = open(s, dataFolder, QStringLiteral("system"), {});
    if (!t.ok())
        return t.failure();
    if (!(*t)->goTop())
        return base::fail(S("設定資料表 system 沒有資料列，無法記住選取的欄位。"));
    if (!(*t)->setValue(QStringLiteral("o_xls_flag"), choice))
        return base::fail((*t)->lastError());
    return base::ok();
}

base::Status exportCustomers(const QString &dataFolder, const QStringList &custIds,
                             const ExportTicks &ticks, const QString &path)
{
    std::vector<const ExportColumn *> columns;
    for (int i = 0; i < kExportColumnCount; ++i)
        if (ticks[size_t(i)])
            columns.push_back(&exportColumns()[size_t(i)]);
    if (columns.empty())
        return base::fail(S("請先選取要轉出的欄位!"));

    db::DataSession s;
    const auto customer = open(s, dataFolder, QStringLiteral("customer"), readOnly());
    if (!customer.ok())
        return customer.failure();
    const auto links = open(s, dataFolder, QStringLiteral("quo_emps"), readOnly());
    if (!links.ok())
        return links.failure();
    const auto employees = open(s, dataFolder, QStringLiteral("employee"), readOnly());
    if (!employees.ok())
        return employees.failure();
    const QHash<QString, QString> staff = salesStaff(**links, **employees);
    db::Table &t = **customer;
    for (const char *f : {"cust_id", "cust_no"})
        if (t.fieldIndex(QLatin1String(f)) < 0)
            return base::fail(S("客戶資料表缺少欄位 ") + QLatin1String(f) + S("，無法轉出。"));
    for (const ExportColumn *c : columns)
        if (c->source == ExportSource::Field && t.fieldIndex(c->field) < 0)
            return base::fail(S("客戶資料表缺少欄位 ") + c->field + S("，無法轉出。"));

    const QSet<QString> wanted(custIds.cbegin(), custIds.cend());
    struct Row
    {
        QByteArray number; // cust_no as stored: the order compares its bytes
        std::vector<db::Value> cells;
    };
    std::vector<Row> rows;
    StoredRow stored(t);
    const db::FieldDef &number = t.structure().field(t.fieldIndex(QStringLiteral("cust_no")));
    bool tooMany = false;
    QString readError;
    const bool read = forEachStoredRecord(t, [&](const QByteArray &raw) {
        stored.setRaw(raw);
        const QString id = withoutTrailingBlanks(stored.value(QStringLiteral("cust_id")).toString());
        if (!wanted.contains(id))
            return true;
        if (int(rows.size()) >= kMaxExportRows) {
            tooMany = true;
            return false;
        }
        Row row{raw.mid(number.offset, number.width), {}};
        for (const ExportColumn *c : columns)
            row.cells.push_back(cellValue(staff, stored, id, *c));
        rows.push_back(std::move(row));
        return true;
    }, &readError);
    if (tooMany)
        return base::fail(S("要轉出的客戶超過 Excel 工作表可容納的 ") + QString::number(kMaxExportRows)
                          + S(" 筆，請先過濾客戶清單再轉出。"));
    if (!read)
        return base::fail(S("無法讀取客戶資料：") + readError);
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.number < b.number; });

    platform::XlsWriter book;
    const int sheet = book.addSheet(S("客戶資料"));
    bool written = true;
    for (size_t c = 0; c < columns.size(); ++c)
        written = book.setText(sheet, 0, int(c), columns[c]->caption, platform::XlsWriter::Style::Bold) && written;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const db::Value &v = rows[r].cells[c];
            const int row = int(r) + 1;
            if (v.isNumber())
                written = book.setNumber(sheet, row, int(c), v.toDouble()) && written;
            else if (v.isDate() || v.isDateTime())
                written = book.setDate(sheet, row, int(c), v.toDate()) && written;
            else if (!v.isNull() && !v.toString().isEmpty())
                written = book.setText(sheet, row, int(c), v.toString()) && written;
        }
    }
    if (!written)
        return base::fail(S("Excel 檔的儲存格無法寫入。"));
    QString err;
    if (!book.save(path, &err))
        return base::fail(S("無法寫入 Excel 檔 ") + path + S("：") + err);
    return base::ok();
}

} // namespace cases
