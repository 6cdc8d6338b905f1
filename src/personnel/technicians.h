#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class DataSession;
class Table;
}

// The technician register's rules without widgets: the table `staffs` of the data folder, the
// companies of `tb_co`, the maintained-site capacity, the print cursors of the registration
// forms and what the registration pages write back. Every function opens its tables shared for
// the length of the call and writes at once.
namespace personnel {

// The four stored class values in their fixed order ("電機技師  " keeps its two blanks).
QStringList technicianClasses();
// The class order: 1, 11, 21, 31 for the four classes, 0 for any other text.
int classOrder(const QString &storedClass);
// The roster's class number: classOrder / 10 taken upwards (1 to 4), 0 for another text.
int classNumber(const QString &storedClass);

// Listed by the register: the box ticked, no dismissal date, or one later than today.
bool listedOnRegister(const QDate &dismissal, const QDate &today, bool showDismissed);

struct Technician
{
    QString id;
    QString p_no2;
    QString name;
    QString cls;   // stored text, blanks kept
    int sex = 1;
    QDate birthday;
    QString id_no;
    QString cert_no;
    QString tel;
    QString address;
    QDate x_date;
    bool operator==(const Technician &) const = default;
};

// The eight list columns of a technician after the name: class, sex, birthday (ROC), identity
// number, certificate, telephone, address, dismissal date (ROC, blank when empty).
QStringList technicianColumns(const Technician &t);

struct Company
{
    QString p_no2;
    QString name;
};
// Every tb_co row in table order.
[[nodiscard]] base::Result<QList<Company>> companies(const QString &dataFolder);

// The technicians of company p_no2 (compared without trailing blanks) in table order.
[[nodiscard]] base::Result<QList<Technician>> companyTechnicians(const QString &dataFolder, const QString &p_no2);
// The register's list: companyTechnicians filtered by listedOnRegister.
[[nodiscard]] base::Result<QList<Technician>> registerTechnicians(const QString &dataFolder, const QString &p_no2,
                                                                 bool showDismissed, const QDate &today);
// The technician of id; nullopt when there is none.
[[nodiscard]] base::Result<std::optional<Technician>> findTechnician(const QString &dataFolder, const QString &id);
// A new technician's defaults: the first class, 男, the company given.
Technician newTechnician(const QString &id, const QString &p_no2);
// Writes all ten fields of t into the row of t.id, inserting that row when there is none.
[[nodiscard]] base::Status storeTechnician(const QString &dataFolder, const Technician &t);
// Marks the rows of ids deleted.
[[nodiscard]] base::Status deleteTechnicians(const QString &dataFolder, const QStringList &ids);
// How many customers name one of ids in staffs_id.
[[nodiscard]] base::Result<int> customersNaming(const QString &dataFolder, const QStringList &ids);
// The delete question, preceded by the number of customers still naming them when any.
QString deleteQuestion(int namingCustomers);

// ---- capacity -------------------------------------------------------------------------------

struct ClassCounts
{
    int ee = 0, h = 0, m = 0, l = 0;
    bool operator==(const ClassCounts &) const = default;
};
// Technicians of p_no2 with an empty dismissal date, per class.
[[nodiscard]] base::Result<ClassCounts> activeCounts(const QString &dataFolder, const QString &p_no2);

struct Remaining
{
    int h = 0, m = 0, l = 0;
    bool operator==(const Remaining &) const = default;
};
// The three covering steps: intermediate, then senior surplus to the junior shortfall, then
// senior surplus to the intermediate shortfall.
Remaining coverShortfalls(Remaining r);

struct Maintained
{
    int h = 0, m = 0, l = 0;
    int total() const { return h + m + l; }
    bool operator==(const Maintained &) const = default;
};
// The licence classes a p_no text names: 高字/高技字, 中字/中技字, 初字/初技字, independently.
Maintained licenceClasses(const QString &p_no);

// The customers' t_tm, cust_id and p_no read once, indexed on t_tm.
class CustomerSnapshot
{
public:
    [[nodiscard]] base::Status build(const QString &dataFolder);
    bool built() const { return m_built; }
    // The distinct (cust_id, p_no) pairs whose t_tm equals companyName cut or filled to the
    // width of t_tm, counted per licence class.
    Maintained maintained(const QString &companyName) const;

private:
    QByteArray key(const QString &text) const;
    bool m_built = false;
    int m_width = 60;
    QMultiHash<QByteArray, std::pair<QString, QString>> m_rows;
};

struct Quotas
{
    int h = 5, m = 10, l = 10;
};
[[nodiscard]] base::Result<Quotas> readQuotas(const QString &dataFolder);
// Writes value into field (qp_h, qp_m or qp_l) of the single system row.
[[nodiscard]] base::Status writeQuota(const QString &dataFolder, const QString &field, int value);
// Counts × quotas − maintained, then covered.
Remaining remainingCapacity(const ClassCounts &c, const Quotas &q, const Maintained &mt);

// ---- registration forms ---------------------------------------------------------------------

// senior × 5 + intermediate × 10 + junior × 10.
int maximumPlaces(int h, int m, int l);

struct OpeningCounts
{
    QString eeNames;   // distinct trimmed names of the 電機技師, in name order, joined by ", "
    int h = 0, m = 0, l = 0;
    int total() const { return h + m + l; }
    int places() const { return maximumPlaces(h, m, l); }
};
[[nodiscard]] base::Result<OpeningCounts> openingCounts(const QString &dataFolder, const QString &p_no2);

// One row of SelStaffs: the selected technician as listed and the new one of the change grid.
struct SelStaff
{
    QString staffs_id, name, cls;
    QString n_s_id, n_name, n_class;
    int n_sex = 0;
    QDate n_birthday;
    QString n_id_no, n_cert_no, n_tel, n_address;
    bool hasNew() const { return !n_s_id.trimmed().isEmpty(); }
    // Fills the new fields from t (a pick) or empties them (t null: a removal).
    void setNew(const std::optional<Technician> &t);
};

// The layout stems of the twelve forms, value 1 first.
QStringList registrationLayouts();
QStringList registrationCaptions();

// Builds PrintWork in session for form (1 to 12): form 1 every technician without dismissal
// date ordered by p_no2 and class order (odr added); forms 4 and 7 the rosters of five and
// four a record from sel; the others the company's tb_co row. It becomes current, on its first
// row.
[[nodiscard]] base::Result<db::Table *> buildRegistrationWork(db::DataSession &session, const QString &dataFolder,
                                                             int form, const QString &p_no2,
                                                             const QList<SelStaff> &sel);

// The page-6 values written back into tb_co.
struct CompanyChanges
{
    QHash<QString, QString> texts;   // name, address, amount, contact, birthday, master_id, master_add, work_area
    int type = 0;
    int sex = 0;
};
// The values of the company row that the registration pages start from.
struct CompanyRow
{
    QString name;
    int type = 0;
    int sex = 0;
    QDate birthday;
};
// The company row of p_no2; nullopt when it is not found.
[[nodiscard]] base::Result<std::optional<CompanyRow>> findCompany(const QString &dataFolder, const QString &p_no2);
// How many customers carry oldName in t_tm (compared over the width of t_tm).
[[nodiscard]] base::Result<int> customersOfName(const QString &dataFolder, const QString &oldName);
// The question whether to carry a new company name over to the customers.
QString renameQuestion(const QString &oldName, const QString &newName);
// Writes type and sex always and each non-empty text; amount takes digits only, birthday a
// ROC date. Nothing when the row is missing. With carryName, the customers' t_tm holding the
// old name get the new one.
[[nodiscard]] base::Status saveCompanyChanges(const QString &dataFolder, const QString &p_no2,
                                              const CompanyChanges &c, bool carryName);
// The refusal of a page-6 text that cannot be stored; empty when it can.
QString companyChangeRefusal(const QString &field, const QString &text);

// The rows to dismiss (no new technician or another one) and to update (the same one).
QList<SelStaff> dismissalRows(const QList<SelStaff> &sel);
QList<SelStaff> updateRows(const QList<SelStaff> &sel);
// "是否將下列技術員設為解雇 ?" / "是否更新下列技術員資料 ?" with two CR LF and the names.
QString dismissalQuestion(const QList<SelStaff> &rows);
QString updateQuestion(const QList<SelStaff> &rows);
[[nodiscard]] base::Status dismissTechnicians(const QString &dataFolder, const QList<SelStaff> &rows, const QDate &day);
// Writes the eight new values of each row into its technician (p_no2 and x_date stay).
[[nodiscard]] base::Status updateTechnicians(const QString &dataFolder, const QList<SelStaff> &rows);

} // namespace personnel
