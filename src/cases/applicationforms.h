#pragma once

#include "base/result.h"
#include "db/session.h"
#include "db/value.h"

#include <QHash>
#include <QString>

#include <memory>

// The site's application forms to the authorities: the form table, the preset row of the forms
// screen, the affidavit text and the print data of each form. No widgets.
namespace cases {

inline constexpr int kApplicationFormCount = 15;
inline constexpr int kAffidavitBytes = 200;

// One entry of the form list (1 to kApplicationFormCount). Entry 1 is never offered.
struct ApplicationForm
{
    int entry = 0;
    QString caption;
    bool technicianPrefix = false; // the layout name starts with "技術人員"
    char cursor = 0;               // the PrintWork kind 'A' to 'F'; 0 for entry 1
    bool placesCompany = false;    // tb_co stands on the technician's company (kinds A and F)
};

// The entry's form; an entry out of range gives an empty form (entry 0).
ApplicationForm applicationForm(int entry);
// The layout's file stem in the reports folder: the caption, "技術人員" before it where marked.
QString applicationLayoutName(int entry);
// The PDF file name: the caption followed by ".PDF".
QString applicationPdfName(int entry);

// The customer's row joined with its company (tb_co by p_no2), as the forms screen presets its
// controls. found is false when the customer or its company is missing: every value is then
// empty (text(), number() and date() give the empty value of their kind).
struct ApplicationPresets
{
    bool found = false;
    QHash<QString, db::Value> values;   // lower-case field names; the company's address as
                                        // co_address, its tel_1 as co_tel
    QHash<QString, int> widths;         // the customer's and the company's field widths in bytes
    QString text(const QString &name) const;
    double number(const QString &name) const;
    QDate date(const QString &name) const;
    int width(const QString &name) const { return widths.value(name.toLower()); }
};

// Reads the preset row through read-only handles of its own, closed before it returns. Fails
// with the table's message when customer or tb_co cannot be opened.
[[nodiscard]] base::Result<ApplicationPresets> readApplicationPresets(const QString &dataFolder,
                                                                     const QString &custId);

// The affidavit text of the settings row, without blanks at either end.
[[nodiscard]] base::Result<QString> readAffidavit(const QString &dataFolder);
// Stores text (cut to kAffidavitBytes Big5 bytes) as the affidavit through a writable handle
// of its own, closed again before it returns.
[[nodiscard]] base::Status writeAffidavit(const QString &dataFolder, const QString &text);

// The data one form prints: its own session with PrintWork (current), tb_co read-only under its
// own name, tmp_customer (a read-only second handle on customer) and system. Everything closes
// with the object, so a caller's tables and current alias are untouched.
class ApplicationPrint
{
public:
    // Builds PrintWork of the entry's kind for custId; for kinds A and F stands tb_co on the
    // first company whose trimmed name equals the trimmed t_tm (past its end when none). Fails
    // with the table's message when a table cannot be opened, or for an entry without a form.
    [[nodiscard]] static base::Result<std::unique_ptr<ApplicationPrint>> open(const QString &dataFolder,
                                                                             const QString &custId, int entry);

    db::DataSession &session() { return m_session; }
    db::Table *printWork() const { return m_session.table(QStringLiteral("PrintWork")); }
    // How many companies carry the technician's name (kinds A and F; 0 for the others).
    int companiesNamed() const { return m_companiesNamed; }
    // The technician's name the company was looked up by (trimmed).
    const QString &technician() const { return m_technician; }
    // Stands PrintWork on its first row and tb_co on the company found at opening again.
    void reposition();

private:
    ApplicationPrint() = default;
    db::DataSession m_session;
    int m_companiesNamed = 0;
    bool m_places = false;    // tb_co is placed by the technician's name
    int m_companyRecno = 0;   // 0: past the end
    QString m_technician;
};

} // namespace cases
