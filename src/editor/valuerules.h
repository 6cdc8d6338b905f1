#pragma once

#include "base/result.h"

#include <QString>

#include <random>

namespace db {
class DataSession;
class Table;
}

// The value rules of the current test item: insulation resistance and its 20 ℃ correction,
// the leakage-current fill, the reverse fill from a typed insulation value and the dielectric
// power factor. They act on the current rows of T_MAIN and its related detail cursors (T_BK and
// T_BK2 for a breaker, T_TR for the transformer family) of a data session, reading the settings
// from the current rows of `system` and `projects` and the correction factors from an open
// `tb_adj` (missing tables and fields read as 0). Leakage readings are stored with the decimals
// of the cursor's leakage fields, insulation values with those of its resistance fields.
// Nothing here shows a message or marks anything changed; a failed write is the failure.
namespace editor {

// The random generator of the fill operations: only an operation the user starts draws from
// one, so that opening, saving or recomputing a case never changes a reading.
using Scatter = std::mt19937;

// A number drawn uniformly from [0, 1).
double draw(Scatter &scatter);
// The 10 min fall-off factor 1 − 0.1 r, between 0.9 and 1, from a fresh draw.
double fallOff(Scatter &scatter);

struct InsulationFamily;

class ValueRules
{
public:
    // Reads the settings of s once; the cursors are looked up by name at each call.
    explicit ValueRules(db::DataSession &s);

    // The voltage group a breaker's insulation is computed from: 1 when system.calc_rc_gp is
    // 1, else 2.
    int calcGroup() const { return m_calcGroup; }
    // The case's fill type (projects.fill_type), 0 until set.
    int fillType() const { return m_fillType; }

    // The leakage current in μA a breaker phase (one of "rstuvwabc") is computed from: the
    // 10 min, 5 min, 60 s, 30 s or 10 s reading of the calculation group by the switches.
    double get_bk_ua(QChar phase) const;
    // The same for a transformer-family phase ("rst") of test type tType, from group 3.
    double get_tr_ua(QChar phase, int tType) const;

    // The breaker's correction factor T_BK.temp_adj.
    [[nodiscard]] base::Status calc_bk_temp_adj();
    // The transformer family's factors T_TR.temp_adj1 (insulation) and temp_adj2 (power factor).
    [[nodiscard]] base::Status calc_tr_temp_adj();
    // Insulation resistance, 20 ℃ value and grade of each breaker phase letter, in order.
    [[nodiscard]] base::Status calc_bk_n(const QString &phases);
    // The same for transformer-family phases; graded on the 20 ℃ value when it is not 0.
    [[nodiscard]] base::Status calc_tr_n(const QString &phases);

    // The fill after the breaker reading box (a field name such as "ua_60s_r2") was entered,
    // by the case's fill type; other readings of the phase derived with scatter. A name that is
    // not a breaker reading does nothing.
    [[nodiscard]] base::Status fill_ua_bk_1(const QString &box, Scatter &scatter);
    // The same for a group 3 reading box of the transformer family ("ua_10s_r3").
    [[nodiscard]] base::Status fill_ua_tr_1(const QString &box, Scatter &scatter);
    // In fill type 6, the 10 s reading of a transformer box's phase and group copied to its
    // 30 s, 60 s and 10 min readings; nothing in other fill types.
    [[nodiscard]] base::Status fill_from_s10(const QString &box);
    // The readings of each breaker phase derived back from its typed insulation value, for each
    // group with a test voltage, with the 20 ℃ value and the grade.
    [[nodiscard]] base::Status calc_bk_n_x(const QString &phases, Scatter &scatter);
    // The same for transformer-family phases, all three groups.
    [[nodiscard]] base::Status calc_tr_n_x(const QString &phases, Scatter &scatter);

    // Current and loss values, power factor, grade and 20 ℃ value of each breaker configuration:
    // letters for the open-switch bushings (po_), digits 1 to 3 for the closed phases (pc_).
    [[nodiscard]] base::Status calc_bk_pf(const QString &configs);
    // The same for transformer-family connections ("1234"); the grade only when the 20 ℃ value
    // is computed and the case includes the power-factor test for the item's type.
    [[nodiscard]] base::Status calc_pf_n(const QString &connections);
    // The grade of the CHL value of connections 1 and 2 (t12_result) or 3 and 4 (t22_result);
    // blank when one of the pair's readings or multipliers is 0.
    [[nodiscard]] base::Status calc_pf_t12_result();
    [[nodiscard]] base::Status calc_pf_t22_result();

private:
    // The phases' cursor and what their insulation is computed with; rows is null when the item
    // has no detail row.
    struct Insulation
    {
        db::Table *rows = nullptr;
        bool corrected = false;
        double factor = 0;
        double rated = 0;
        int rDec = 2;
        bool gradeCorrected = false;
    };
    Insulation insulation(const InsulationFamily &family) const;
    // Writes the 20 ℃ value and the grade of phase p at test voltage v.
    [[nodiscard]] base::Status judge(const Insulation &in, QChar p, double v, double r, double r20);
    // The readings of one group of phase p derived back from its insulation value.
    [[nodiscard]] base::Status reverseReadings(const Insulation &in, QChar p, int group, double tenMinutes,
                                               bool fiveMinutes, Scatter &scatter);
    [[nodiscard]] base::Status chlResult(int first, const char *gradeField);
    [[nodiscard]] base::Status fillTrGroup(db::Table &tr, QChar phase, int group, double scale, int type, double x,
                                           double f, Scatter &scatter);
    int itemType() const;
    bool calc20(double &temp) const;
    double tempAdj(double temp, const QString &type) const;

    db::DataSession &m_s;
    int m_calcGroup = 2;
    bool m_classByTestVoltage = false;
    bool m_prt5m = true, m_prt30s = true, m_prt10s = true;
    bool m_prt10mBc = false, m_prt10mA = false;
    int m_fillType = 0;
    qint64 m_pfFlag = 0;
};

} // namespace editor
