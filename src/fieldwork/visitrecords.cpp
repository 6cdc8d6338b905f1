/*
 * Turns the codes stored with a visit into words, field names and yes/no answers, and gives the
 * places of its files. The functions share no state and work on their arguments alone, so they can
 * be called in any order. Kind letters are trimmed and brought to one case first, so " a" and "A"
 * mean the same kind. The approval tests read single bits of one number, which may be set in any
 * combination.
 */
#include "fieldwork/visitrecords.h"

#include "common/lookups.h"
#include "common/suggesttags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fieldwork {

QStringList kindLetters()
{
    return {QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("H"), QStringLiteral("E")};
}

QString kindCaption(const QString &letter)
{
    const QString l = letter.trimmed().toUpper();
    if (l == QLatin1String("A"))
        return QStringLiteral("高低壓");
    if (l == QLatin1String("L"))
        return QStringLiteral("低壓");
    if (l == QLatin1String("H"))
        return QStringLiteral("高壓");
    if (l == QLatin1String("E"))
        return QStringLiteral("發電機");
    return QString();
}

QString kindNote(const QString &letter)
{
    const QString l = letter.trimmed().toUpper();
    if (l == QLatin1String("H"))
        return QStringLiteral("(高低壓)");
    if (l == QLatin1String("L"))
        return QStringLiteral("(消防,自訂)");
    return QString();
}

QString kindName(int sheetCt, const QString &letter)
{
    // The last argument chooses between the two answers for the same letter: true asks for the
    // name, false for the order digit.
    return common::GetCheckTypeNo(sheetCt, letter.trimmed().toUpper(), true);
}

QString kindOrderDigit(int sheetCt, const QString &letter)
{
    return common::GetCheckTypeNo(sheetCt, letter.trimmed().toUpper(), false);
}

QString suggestField(const QString &letter)
{
    // The letter isn't checked against kindLetters, so another letter gives a field name as well.
    return QStringLiteral("suggest_") + letter.trimmed().toLower();
}

QString useCustomField(const QString &letter)
{
    return QStringLiteral("use_crpt_") + letter.trimmed().toLower();
}

QString customNumberField(const QString &letter)
{
    return QStringLiteral("crpt_no_") + letter.trimmed().toLower();
}

QString gradeWord(int result)
{
    switch (result) {
    case 0: return QStringLiteral("良");
    case 1: return QStringLiteral("劣化");
    case 2: return QStringLiteral("不良");
    // A full-width blank is a grade that prints as empty space, unlike the empty string that
    // kNoGrade (4) gets from the default case.
    case 3: return QStringLiteral("　");
    default: return QString();
    }
}

bool isNoteItem(const QString &item)
{
    return item.trimmed().startsWith(QLatin1Char('*'));
}

bool isApproved(int approved)
{
    // The mask is 1 | 2 = 3: approved 5 gives 5 & 3 = 1 and counts as approved, approved 4 gives 0
    // and doesn't.
    return (approved & (Reviewed | Signed)) != 0;
}

bool canToggleCompleted(int approved)
{
    return !isApproved(approved);
}

bool contentLocked(int approved)
{
    // Independent of isApproved: approved 1 leaves the content open, approved 4 locks it although
    // the visit can still be deleted.
    return (approved & Completed) != 0;
}

QString approvedDeleteRefusal()
{
    return QStringLiteral("此項目已審核完成，不允許刪除!");
}

QString stationSuggestion(const QString &memo, const QString &station)
{
    return common::SuggestGet(memo, station);
}

QString withStationSuggestion(const QString &memo, const QString &station, const QString &text)
{
    return common::SuggestAdd(memo, station, text);
}

QString visitDocumentFolder(const QString &dataFolder, const QString &visitId)
{
    return QDir(dataFolder).filePath(QStringLiteral("Check/") + visitId.trimmed()) + QLatin1Char('/');
}

common::DocumentList visitDocuments(const QString &dataFolder, const QString &visitId)
{
    return common::DocumentList(common::DocMode::Copy, visitDocumentFolder(dataFolder, visitId), QString());
}

base::Result<QString> signatureFile(const QString &tempFolder, const QString &visitId, const QByteArray &jpg)
{
    // A missing signature is no failure: the result is ok with an empty path, which callers must
    // expect.
    if (jpg.isEmpty() || visitId.trimmed().isEmpty())
        return QString();
    const QString path = QDir(tempFolder).filePath(visitId.trimmed() + QStringLiteral(".jpg"));
    if (QFileInfo::exists(path))
        return path;
    QSaveFile file(path);
    // QSaveFile puts the file at its path only on commit, so a write that fails halfway leaves
    // nothing there that the existence test above would accept on the next call.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpg) != jpg.size() || !file.commit())
        return base::fail(QStringLiteral("無法寫入簽名檔 ") + QDir::toNativeSeparators(path) + QStringLiteral("：")
                          + file.errorString());
    return path;
}

} // namespace fieldwork
