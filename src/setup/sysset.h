#pragma once

#include "db/session.h"
#include "ui/mirelform.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace setup {

class FieldBinder;

// One control of the settings screen as data: what it is, its caption, its field, its buttons
// (option number or bit, caption) and its notes.
struct SettingControl
{
    enum class Kind { Spin, Check, Checks, Bits, Options, Text, Note };
    Kind kind = Kind::Check;
    QString caption;
    QString field;                                  // lower case; empty for a note
    QList<std::pair<int, QString>> choices;         // Bits: bit and caption; Options: number and caption
    QStringList fields;                             // Checks: one field per choice
    QStringList notes;
    QString toolTip;
    int minimum = 0;
    int maximum = 0;                                // Spin: range; Text: length in characters
    bool zeroAsFirst = false;                       // Options: a stored 0 shows and is stored as the first
    int column = 0;                                 // the screen's column (0..2)
};

// The controls of the settings screen in screen order.
const QList<SettingControl> &sysSetControls();

// The object name of the widget of a control: the field, or the field, "_" and the number of
// the choice (a bit or an option button).
QString controlName(const QString &field, int choice = -1);

// The quotation-number format check: a day serial (d) without the day (D).
bool dayWithoutDay(const QString &format);
// The warning the format check gives.
QString dayWithoutDayWarning();

// The settings screen "系統設定": every control bound to one field of the settings row of the
// data folder tablesDir, written as soon as it is left; no buttons, nothing asked at closing.
// The row is opened shared in the screen's own set of open tables.
class SysSet final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit SysSet(const QString &tablesDir, QWidget *parent = nullptr);
    ~SysSet() override;

    // False when the settings table could not be opened (told through Alert; every control is
    // then disabled).
    bool isOpen() const { return m_table != nullptr; }
    db::Table *table() const { return m_table; }
    FieldBinder *binder() const { return m_binder; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    db::Table *m_table = nullptr;
    FieldBinder *m_binder = nullptr;
};

// The File menu's "系統設定": asks for right 15 (telling the user when it is missing) and runs
// the settings screen of the data folder modally. False when the right is missing.
bool sys_set(QWidget *parent = nullptr);

// Runs screen as a modal screen and deletes it when it has closed.
void runModal(ui::Mirelform *screen);

} // namespace setup
