#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSession;
class Table;
}

// The firm's companies (table tb_co, one row per company, key p_no2) and the change of a
// company's group licence number, which customers, technicians and submission letters hold.
namespace setup {

// The seven image kinds of a company, in screen order: field name and caption.
struct CompanyImageKind
{
    const char *field;
    const char *caption;
};
const QList<CompanyImageKind> &companyImageKinds();

// The tables that hold a company's group licence number, in the order they are rewritten.
QStringList coNumberHolders();   // customer, upmain, staffs

// A change of the licence number asks and cascades only when the new value is not blank and
// differs from the old one (trailing blanks aside).
bool isCoNumberChange(const QString &oldValue, const QString &newValue);
// The question asked before the cascade, naming the old value trimmed.
QString coNumberQuestion(const QString &oldValue);

// The record numbers of the visible rows of t whose p_no2 holds exactly value (compared at
// the field's width; a blank value finds the rows without a number).
QList<int> rowsHoldingCoNumber(db::Table &t, const QString &value);
// Writes newValue into p_no2 of every visible row of t holding oldValue. Returns the rows
// changed, -1 with *err at the first refusal (rows before it stay changed).
[[nodiscard]] int replaceCoNumber(db::Table &t, const QString &oldValue, const QString &newValue, QString *err = nullptr);

struct CoNumberCascade
{
    bool asked = false;          // a customer held the old number, so the question was put
    bool applied = false;        // the holders were rewritten
    QList<int> changed;          // rows changed per holder table, in coNumberHolders() order
    QString error;               // why a table could not be read or written; empty when none
};

// The cascade of a changed licence number over the tables of the data folder tablesDir,
// opened in session under free aliases (a holder already open under its name is used) and
// closed again; the session's current table is kept. When a customer holds oldValue, confirm
// is asked coNumberQuestion(oldValue); on true every holder row with oldValue takes newValue.
// Nothing happens unless isCoNumberChange(oldValue, newValue). The company row is the
// caller's to write.
CoNumberCascade cascadeCoNumber(db::DataSession &session, const QString &tablesDir, const QString &oldValue,
                                const QString &newValue, const std::function<bool(const QString &)> &confirm);

// Appends a new company ("未命名", sex 1) and stands on it; false with *err when refused.
[[nodiscard]] bool appendCompany(db::Table &tbco, QString *err = nullptr);

} // namespace setup
