#pragma once

#include "base/result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class DataSession;
class Table;
}

// The firm's test instruments (table `equipment`: eq_id, eq_type, eq_name), their report kinds
// A to F, and the instrument choice of a case (`equips` of `projects`: ids of ten characters
// joined without separators, the last ticked first; the empty text means every instrument).
namespace cases {

struct CaseFileFolders;

struct InstrumentKind
{
    QChar letter;
    QString text;   // as the drop-down lists show it: letter, ":" and the report's title
};

// The six kinds, always in the order A to F.
const QList<InstrumentKind> &instrumentKinds();
// The kind of a list text: its first character; a null QChar for an empty text.
QChar kindOfText(const QString &text);

// The most ids `equips` holds, and the widest name `eq_name` takes (characters, Big5 bytes).
inline constexpr int kInstrumentIdWidth = 10;
inline constexpr int kMaxChosenInstruments = 25;
inline constexpr int kInstrumentNameChars = 120;
inline constexpr int kInstrumentNameBytes = 240;

// The kinds offered by the test data of the working cursors open in session (T_MAIN, T_RX,
// T_HI; rows marked deleted do not count), as letters in the order A to F. A cursor that is not
// open offers nothing.
QString offeredKinds(db::DataSession &session);
// The kinds offered by the case file dbz, loaded into working cursors of a session of its own
// that is closed again; a case without a file offers none. Fails when the file exists but cannot
// be read.
base::Result<QString> offeredKindsOfCaseFile(const QString &dbz, const CaseFileFolders &folders);

struct Instrument
{
    QString id;
    QString name;   // trailing blanks removed
};

// The instruments of kind letter, rows marked deleted left out, ascending by name (Big5 bytes).
QList<Instrument> instrumentsOfKind(db::Table &equipment, QChar letter);
// The ids of every instrument in table order.
QStringList allInstrumentIds(db::Table &equipment);
// Refuses a name wider than eq_name holds ("檢驗儀器名稱最多 120 個字"), or one Big5 cannot hold.
base::Status checkInstrumentName(const QString &name);
// Appends an instrument of kind letter with a new id; returns the id.
base::Result<QString> addInstrument(db::Table &equipment, QChar letter, const QString &name);
// Writes name into the row of id; no row of that id (deleted meanwhile) changes nothing.
base::Status renameInstrument(db::Table &equipment, const QString &id, const QString &name);
// Marks the row of id deleted; an id without a row is passed over.
base::Status deleteInstrument(db::Table &equipment, const QString &id);

// The working choice of the instrument dialog: a text of ids as `equips` stores it.
class InstrumentChoice
{
public:
    // The choice a dialog opens with: "*" becomes the ids of allIds in their order, any other
    // text is taken as it is.
    static InstrumentChoice opening(const QString &given, const QStringList &allIds);
    explicit InstrumentChoice(QString text = QString()) : m_text(std::move(text)) {}

    const QString &text() const { return m_text; }
    // True when id occurs anywhere in the text.
    bool isChosen(const QString &id) const;
    // Removes every occurrence of id; when ticked, puts it in front. Refused, and the text left
    // as it was, when the text would hold more than kMaxChosenInstruments ids.
    base::Status setTicked(const QString &id, bool ticked);
    // Ticks ids one after another in this order (each put in front); refused whole when the
    // text would become too long.
    base::Status tickAll(const QStringList &ids);
    // Removes every occurrence of these ids; other ids stay.
    void untickAll(const QStringList &ids);

private:
    QString m_text;
};

// The text of "使用所有儀器" question, asked before the empty choice is returned.
QString useAllInstrumentsQuestion();
// The message of a tick past the width of `equips`.
QString tooManyInstrumentsText();

} // namespace cases
