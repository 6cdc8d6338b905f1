#pragma once

#include "base/result.h"
#include "common/doclist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The patrol visits: the kinds of inspection sheet and their codes, the grades, the approval
// bits, the suggestion memo of a kind, the document folder and the signature picture file of a
// visit. Plain functions; no widgets, no open tables.
namespace fieldwork {

// --- kinds of inspection sheet -----------------------------------------------------------

// The kind letters in the order of the screens' buttons: A, L, H, E.
QStringList kindLetters();
// The button caption of a kind ("高低壓", "低壓", "高壓", "發電機"); "" for another letter.
QString kindCaption(const QString &letter);
// The note beside a kind's button: "(高低壓)" for H, "(消防,自訂)" for L, "" otherwise.
QString kindNote(const QString &letter);
// The name the visit's sheet kind (0 read as 1) gives the letter, "" when it names none.
QString kindName(int sheetCt, const QString &letter);
// The order digit of that name, "" when the sheet kind names none.
QString kindOrderDigit(int sheetCt, const QString &letter);
// The visit fields of a kind: "suggest_a", "use_crpt_a", "crpt_no_a" for A.
QString suggestField(const QString &letter);
QString useCustomField(const QString &letter);
QString customNumberField(const QString &letter);

// --- grades ------------------------------------------------------------------------------

// The grade word of a result: 0 "良", 1 "劣化", 2 "不良", 3 a full-width blank; "" otherwise
// (result 4 marks a line without a grade).
QString gradeWord(int result);
constexpr int kNoGrade = 4;
// An item beginning with "*" makes the row a note line.
bool isNoteItem(const QString &item);

// --- approval bits -----------------------------------------------------------------------

enum ApprovalBit { Reviewed = 1, Signed = 2, Completed = 4 };
// Bit 0 (reviewed) or bit 1 (signed by the manager) set: the visit can no longer be deleted.
bool isApproved(int approved);
// The completed bit can be ticked or cleared only while bits 0 and 1 are clear.
bool canToggleCompleted(int approved);
// While the completed bit is set, grades, notes, suggestions, staff, weather, temperature and
// work text stay as they are.
bool contentLocked(int approved);
// The message that refuses deleting an approved visit.
QString approvedDeleteRefusal();

// --- suggestions ---------------------------------------------------------------------------

// The kind's suggestion text for a station (blank: the whole memo), "" without its section.
QString stationSuggestion(const QString &memo, const QString &station);
// The memo with the station's text replaced (blank station: the whole memo).
QString withStationSuggestion(const QString &memo, const QString &station, const QString &text);

// --- files of a visit ----------------------------------------------------------------------

// The visit's document folder: <dataFolder>/Check/<visitId>/ (a trailing separator).
QString visitDocumentFolder(const QString &dataFolder, const QString &visitId);
// The visit's document list: copies kept in its document folder, made when the first is added.
common::DocumentList visitDocuments(const QString &dataFolder, const QString &visitId);

// The signature picture file of a visit: <tempFolder>/<visitId>.jpg, written from jpg when it
// does not exist yet (under a temporary name renamed into place); an existing file is used
// unchanged. An empty path for a visit without a signature. Fails when the file cannot be
// written.
[[nodiscard]] base::Result<QString> signatureFile(const QString &tempFolder, const QString &visitId,
                                                  const QByteArray &jpg);

} // namespace fieldwork
