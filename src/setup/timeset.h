#pragma once

#include "db/session.h"
#include "ui/mirelform.h"

#include <QString>
#include <QWidget>

class QLineEdit;

namespace setup {

class FieldBinder;

// The stored form of a clock time typed as HH:MM: its digits ("08:00" -> "0800").
QString storedClockTime(const QString &shown);

// The working-hour screen "上班時間設定": the start and end of the working hours and of the
// lunch break (ntime_b, ntime_e, btime_b, btime_e), four digits each shown as HH:MM, written
// into the settings row as soon as a box is left. The boxes are read-only unless the user holds
// right 14. No buttons; nothing asked at closing.
class TimeSet final : public ui::Mirelform
{
    Q_OBJECT
public:
    // Edits the row of the caller's open settings table (not owned).
    explicit TimeSet(db::Table *system, QWidget *parent = nullptr);
    // Opens the settings table of tablesDir in a set of its own.
    explicit TimeSet(const QString &tablesDir, QWidget *parent = nullptr);
    ~TimeSet() override;

    bool editable() const { return m_editable; }
    QLineEdit *box(const QString &field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build(db::Table *system);

    FieldBinder *m_binder = nullptr;
    bool m_editable = false;
};

// Runs the working-hour screen modally over the caller's settings table.
void time_set(db::Table &system, QWidget *parent = nullptr);

} // namespace setup
