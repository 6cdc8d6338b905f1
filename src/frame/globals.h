#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QObject>

namespace frame {

// The program-wide state: one instance per run, visible to every part of the program.
// Login fills the user fields once; they do not change while the program runs.
struct Globals
{
    QPointer<QObject> main;              // the main toolbar (a widget); null while none is open
    bool checkuser = false;              // rights are enforced
    qint64 userflag = 0;                 // right bits 1..24 of the logged-in user (0 when not enforced)
    qint64 userflagpro = 0;              // add-on right bits 1..15
    QString username;                    // login name as typed, or the system user name
    QString loginuserid = QString(10, QLatin1Char(' ')); // u_id of the logged-in account
    int emp_user = 0;                    // non-zero when user accounts are employees
    QString base_id = QStringLiteral("_000000000");       // root of every one-line and estimate tree
    QString bomdir;                      // TablesDir + "Boms/"
    QString workbom;                     // the estimate file being edited
    QString g_prj_id;                    // the quotation id while the estimate editor runs, else empty
    QString fm_left = QStringLiteral("<");
    QString fm_right = QStringLiteral(">");
    QString sym_split = QStringLiteral("$");
    QString sym_middle = QStringLiteral(";");
    QDate version_date;                  // set by the estimating library
    QString main_customer;               // customer of the origin of the test-item clipboard

    // Code tables. Index 0 of arr_t_item, arr_pay_type and arr_dis_type is the code 1.
    QStringList arr_t_item;              // 24 test-type names, each 20 Big5 bytes
    QStringList arr_t_resion;            // 5 test reasons, 8 Big5 bytes each
    QStringList arr_weather;             // 5 weather words
    QStringList t_files;                 // the 14 test tables of a case in save order
    QStringList arr_pay_type;            // 7 payment cadences, 10 Big5 bytes each
    QStringList arr_dis_type;            // 2 apportioning methods; filled by the estimating library
};

// The run's state; created with the initial values on first use.
Globals &globals();
// Puts every field back to its initial value and fills the code tables (start-up and tests).
void resetGlobals();
// Fills the code tables of g (the start-up's step; arr_dis_type stays empty).
void fillCodeTables(Globals &g);
// Sets the estimating values of g: the version date, the root id, the formula brackets and
// separators and the two apportioning captions; workbom is emptied.
void setEstimatingValues(Globals &g);

// The test-type name of code t (1..24), blank-padded to 20 bytes; empty outside the range.
QString testTypeName(int t);

// True when right n is granted: rights are not enforced, or bit n of userflag is set.
bool hasRight(const Globals &g, int n);

// The folders and named values every part reads (the application properties).
struct AppProperties
{
    QString TablesDir, ReportsDir, SeDir, PdfDir, XlsDir, TemplateDir, CollectorDir;
    QString TablesDir2, ReportsDir2;
    QString TempDir;                     // this copy's own temporary folder, ending in a separator
    double OleFontSize = 12.0;
    QString ProductNo = QStringLiteral("RE50");
    QString current_quo_id;
    QString GhostScriptExe;              // path of the PDF converter's library; empty when none
    QPointer<QObject> main_test;         // the test toolbar (a widget) of the test-data screen
};

AppProperties &properties();
void resetProperties();

} // namespace frame
