#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace frame {

// The picked date as the picker returns it: the western year in four digits, then month and
// day each right-aligned in two characters ("2024 5 3", "20241225").
QString calendarResult(int rocYear, int month, int day);
// The date a result text names (year from characters 1-4, month 5-6, day 7-8); the empty date
// for an empty or malformed text.
QDate calendarResultDate(const QString &result);

// One button of the 42-button day grid.
struct CalendarDay
{
    QString caption;          // the day right-aligned in two characters, or empty
    bool enabled = false;
    bool highlighted = false; // the button of the picker's default date
};
// The grid of the shown month, buttons read row by row, Sunday first: empty disabled buttons
// before the first day and after the last one.
QList<CalendarDay> calendarDays(int rocYear, int month, const QDate &defaultDate);

// The modal date picker "選取日期": ROC year spinner (50 to 999), month list, 42 day buttons.
// A click on a day sets the result and closes; Esc closes with an empty result.
class Calendar final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int minYear = 50;
    static constexpr int maxYear = 999;
    static constexpr int dayCount = 42;

    // Shows the month of date, or of today for an empty date.
    explicit Calendar(const QDate &date = QDate(), QWidget *parent = nullptr);

    // Opens the picker modally on date and returns its result ("" when closed without a pick).
    static QString pick(const QDate &date, QWidget *parent = nullptr);

    QDate defaultDate() const { return m_default; }
    // The screen's result: the picked date's text, empty until a day is picked.
    QString tag() const { return m_tag; }
    // Fills the day grid for the year and month shown.
    void setdays();

    QSpinBox *yearBox() const { return m_year; }
    QComboBox *monthBox() const { return m_month; }
    QPushButton *dayButton(int i) const { return m_days.at(i); } // 0 to 41

private:
    void dayClicked(int i);

    QDate m_default;
    QString m_tag;
    QSpinBox *m_year = nullptr;
    QComboBox *m_month = nullptr;
    QList<QPushButton *> m_days;
};

} // namespace frame
