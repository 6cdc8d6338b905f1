#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace db {
class DataSession;
class Table;
}
namespace expr { class Registry; }

// Grades, the 20 ℃ correction and the test-value helpers of the shared procedure library.
// Grades are the letters G (良好), D (劣化), I (待檢), B (不良) from best to worst; a blank is
// "not judged". The session functions read the current rows of the working cursors and of
// `projects` / `system` by those names; a table or field that is missing reads as empty or 0.
// None of them shows a message.
namespace common {

// The rank of a grade letter: G 1, D 2, I 3, B 4; 0 for any other character.
int gradeRank(QChar c);
// The worst of G, D, I, B among the characters of grades (others take no part); " " when none.
QString GetResult(const QString &grades);
// The worst grade among the first characters of elements[first-1 .. last-1] (1-based, clipped
// to the list), starting from "G": "G" when nothing worse is present.
QString GetXresult(const QStringList &elements, int first, int last);

// ---- 20 ℃ correction -------------------------------------------------------------------

// What the correction decision rests on. Numbers as stored (0 for an empty field).
struct Calc20Input
{
    bool caseRules = false;        // projects.pcalc_by_s non-zero: the case row's settings rule
    int systemCalcByOt = 0;        // system.calc_by_ot
    qint64 systemCal20Flag = 0;    // system.cal20_flag
    int caseCalcByOt = 0;          // projects.calc_by_ot
    qint64 caseCal20Flag = 0;      // projects.cal20_flag
    double oilTemp = 0;            // T_BK.temp_oil for type 1, else T_TR.oil_temp
    double itemTemp = 0;           // T_MAIN.temp
    double caseTemp = 0;           // projects.temp
};

// True when readings of test type tType are corrected to 20 ℃; calcTemp receives the
// temperature to correct from (0 when there is no correction; 0 ℃ counts as none).
bool isPrtCalc20(int tType, const Calc20Input &in, double &calcTemp);
// The same from the current rows of projects, system, T_MAIN and T_BK (type 1) or T_TR of s.
bool isPrtCalc20(db::DataSession &s, int tType, double &calcTemp);

// The factor of the first row of the open tb_adj table, in ascending temp, whose type is
// type and whose temp is not below temp; 0 when there is none. Keeps the table's record.
double GetTempAdj(db::Table &tbAdj, double temp, const QString &type);
// The same from dataFolder's tb_adj (opened read-only for the look-up, closed again);
// 0 when the table is missing or unreadable.
double GetTempAdj(const QString &dataFolder, double temp, const QString &type);
// The folder GetTempAdj of the layouts (and the settings fallback of isPrtCalc20) reads:
// the data folder, set once it is known.
void setGradingDataFolder(const QString &dataFolder);
QString gradingDataFolder();

// The insulation resistance in MΩ: kV × 1000 × factor ÷ µA, at most 9999999.99; 0 when the
// current is 0 (or the result is not a number).
double GetRr(double kV, double uA, double factor);

// ---- fine adjustments -------------------------------------------------------------------

// v × (1 + 0.015 − 0.03 × r): v changed by at most 1.5 % either way. r in [0, 1).
double AdjRate(double v, double r);
double AdjRate(double v);               // with a fresh random r
// The random fine adjustment of a low-voltage insulation resistance with flags f (bit 0: cap
// at 100; bit 1: adjust an exact 100 too) and range n, for the random number r in [0, 1).
double AdjR13(double v, qint64 flags, int n, double r);
double AdjR13(double v, qint64 flags, int n);

// ---- withstand sentences -----------------------------------------------------------------

// The group-3 readings of the current T_TR row: the longest withstand time with a reading,
// as words ("十分鐘" only while tenMinutes, "一分鐘", "三十秒", "十秒", or "").
QString GetTestTimes(const db::Table &tr, bool tenMinutes);
// The same with the case's 10-minute switch (prt_10m_a for types 11 and 21, else prt_10m_bc).
QString GetTestTimes(db::DataSession &s, int tType);

// The parts of a withstand sentence.
struct WithstandSentence
{
    QString kind;     // "DC", "AC" or "" (left out)
    QString voltage;  // the test voltage as printed
    QString time;     // "十分鐘" … "十秒", "" when there is no reading
};
// "*耐壓試驗加壓" + kind + " " + voltage + "KV，" + time + "無異狀。" + CR + remark; only CR +
// remark when noStatus or the time is "".
QString withstandRemark(const WithstandSentence &w, bool noStatus, const QString &remark);

// The remark of the current withstand or transformer-family item (T_MAIN, T_TR) with the
// withstand sentence in front of it while system.prt_rmk is 1 and the item is graded "G".
QString GetT_TRRemark(db::DataSession &s, bool noStatus);
// The same for the current breaker item, from its current T_BK2 row.
QString GetT_BKRemark(db::DataSession &s, bool noStatus);

// ---- layouts ------------------------------------------------------------------------------

// Adds GetResult, GetXresult (array name, first, last), isPrtCalc20 (t_type; the temperature
// goes into the context variable calc_temp and into a second argument passed by reference),
// GetTempAdj, GetRr, AdjRate, AdjR13, GetTestTimes, GetT_TRRemark and GetT_BKRemark. The
// session functions read the session of layoutSession (treehelpers.h).
void registerGradingFunctions(expr::Registry &registry);

} // namespace common
