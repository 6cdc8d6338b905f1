#pragma once

#include "base/result.h"
#include "tariff/bill.h"
#include "tariff/billsource.h"
#include "tariff/worklist.h"
#include "ui/mirelform.h"

#include <QList>
#include <QModelIndex>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace ui {
class Mirelgrid;
}

namespace tariff {

// The monthly bill of one calculation record: the working list `_list` of its months and
// components priced with the tariff row, a demand, energy and power factor typed per row,
// the column totals, and saving into `price`. Its arguments come as properties set by the
// opener: "cust_id", "list_id", "calc_name", "yms" (the period text), "e_type", "calc_type".
// It counts as changed from the start, so closing always asks "是否存檔"; No discards the list.
class cont_d : public ui::Mirelform, public BillSource
{
    Q_OBJECT
public:
    explicit cont_d(const QString &dataFolder, QWidget *parent = nullptr);

    // Opens the tables and the list (at the first show, or earlier by a host or a test).
    [[nodiscard]] base::Status openRecord();

    db::Table *list() const override;
    const Bill &bill() const override { return m_bill; }
    db::Table *customerRow() const override;
    int lastRange() const override { return m_lastRange; }
    void setLastRange(int step) override { m_lastRange = step; }
    Period period() const override { return m_record.period; }
    QString voltageCaption() const override { return voltageClassCaption(m_bill.voltageClass); }
    [[nodiscard]] base::Result<Totals> presentTotals() const override;
    ui::Mirelgrid *grid() const { return m_grid; }
    QCheckBox *pfTick() const { return m_pfTick; }
    // The totals panel's box of this name: base, over, energy, total, pf, withPf.
    QLineEdit *totalBox(const QString &name) const;

    // Typing into the grid's editable cells of list row recno, as the grid does.
    [[nodiscard]] base::Status typeDemand(int recno, const Decimal &amt);
    [[nodiscard]] base::Status typeEnergy(int recno, const Decimal &chAmt);
    [[nodiscard]] base::Status typePowerFactor(int recno, const Decimal &pf);
    // Where Enter (tab false) or Tab leaves the grid cell from: the next entry cell of the
    // method's route; for another cell Tab goes to the next shown column except "每 KW / 元"
    // and Enter gives an invalid index (the table view's own move).
    QModelIndex nextIndex(const QModelIndex &from, bool tab) const;
    // Shows and hides the columns and totals by method and tick.
    void set_grd();

    // Opens the formula sheet of the method (calc_rule1, calc_rule2, calc_rule), modeless.
    void openFormulas();
    // Opens the capacity search on this screen and comes back to the same row afterwards.
    void Report() override;
    bool FileSave() override;
    void FileRevert() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void calc_total();
    void afterEntry(const base::Status &s);
    void tickChanged();

    QString m_dataFolder;
    bool m_opened = false;
    RecordRef m_record;
    Bill m_bill;
    int m_lastRange = 3;
    ui::Mirelgrid *m_grid = nullptr;
    QCheckBox *m_pfTick = nullptr;
    QLabel *m_header = nullptr;
    QLabel *m_gAddNote = nullptr;
    QList<std::pair<QString, QLineEdit *>> m_totals;
};

} // namespace tariff
