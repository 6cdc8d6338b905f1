#pragma once

#include "base/result.h"

#include <QList>
#include <QSet>
#include <QString>

namespace db {
class DataSession;
class Table;
}

// Customer address labels: which customer fields make a label (settings of the settings row),
// the search for customers to label, and the print cursor PrintWork the label layouts print.
namespace cases {

// The label content settings, cust_lb_f1 .. cust_lb_t2 of the settings row; the defaults are
// those of a new settings row.
struct LabelSettings
{
    int header = 1;     // 1 customer, 2 place
    int address = 2;    // 1 address, 2 c_address, 3 u_address
    int title = 2;      // 1 c_contact, 2 person2
    bool tel1 = false;  // print tel_1
    bool tel2 = false;  // print tel_3; never together with tel1
    bool operator==(const LabelSettings &) const = default;
};

// The customer field that each setting chooses (an unknown choice counts as 1).
QString labelHeaderField(int choice);
QString labelAddressField(int choice);
QString labelTitleField(int choice);
// The telephone field of the settings; empty when no telephone is printed.
QString labelTelField(const LabelSettings &s);

// The settings of the settings row; a stored 0 or another value out of range gives choice 1.
// The defaults above when the row is missing.
[[nodiscard]] base::Result<LabelSettings> readLabelSettings(const QString &dataFolder);
// Writes the five fields of the settings row.
[[nodiscard]] base::Status storeLabelSettings(const QString &dataFolder, const LabelSettings &s);

// One label row as the lists show it: texts without trailing blanks.
struct LabelRow
{
    QString custId;
    QString header;
    QString address;
    QString contact;
    QString tel;
    bool operator==(const LabelRow &) const = default;
};

enum class LabelState { Active, Cancelled, All };  // the manager's state list, in its order

struct LabelSearch
{
    QString number;  // cust_no begins with it (trimmed; empty: any)
    QString name;    // customer or c_alias contains it (trimmed, case counts; empty: any)
    LabelState state = LabelState::Active;
};

struct LabelSearchResult
{
    QList<LabelRow> rows;
    int contactWidth = 0;  // bytes of the contact field the settings chose
};

// The customers of dataFolder (not marked deleted) that meet the search, in table order,
// without those whose cust_id is in chosen, with the texts the settings choose. The typed
// texts are compared as data. Fails when the customer table cannot be read.
[[nodiscard]] base::Result<LabelSearchResult> searchLabelCustomers(const QString &dataFolder,
                                                                   const LabelSearch &search,
                                                                   const LabelSettings &settings,
                                                                   const QSet<QString> &chosen);

// Positions of a label sheet.
constexpr int kLabelPositions = 14;

// The print cursor PrintWork (header C60, address C80, title C80) in session, current: one
// empty row for each position before start (1 to 14), then one row per label in order, title
// the contact line followed by CR LF and the telephone when there is one; texts cut to their
// field's bytes without splitting a character.
[[nodiscard]] base::Result<db::Table *> makeLabelWork(db::DataSession &session, const QList<LabelRow> &labels,
                                                      int start);

} // namespace cases
