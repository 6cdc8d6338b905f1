/*
 * Pins the small rules of inspection visits: the letters, names and field names of the sheet
 * kinds, the grade words, the approval bits, the per-station sections of a suggestion text, and
 * the files kept for a visit. The rule tests compare return values, some from tables of cases with
 * a trace that names the failing one. The file tests each work in a temporary folder of their own.
 */
#include "fieldwork/visitrecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fieldwork {
namespace {

TEST(VisitKinds, ButtonOrderCaptionsAndNotes)
{
    EXPECT_EQ(kindLetters(), QStringList({QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("H"), QStringLiteral("E")}));
    // Runs parallel to kindLetters(), so its order is A, L, H, E.
    const char *captions[] = {"高低壓", "低壓", "高壓", "發電機"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(kindCaption(kindLetters().at(i)), QString::fromUtf8(captions[i]));
    EXPECT_EQ(kindNote(QStringLiteral("H")), QStringLiteral("(高低壓)"));
    EXPECT_EQ(kindNote(QStringLiteral("L")), QStringLiteral("(消防,自訂)"));
    EXPECT_EQ(kindNote(QStringLiteral("A")), QString());
    // The field names end in the kind's letter in lower case.
    EXPECT_EQ(suggestField(QStringLiteral("H")), QStringLiteral("suggest_h"));
    EXPECT_EQ(useCustomField(QStringLiteral("E")), QStringLiteral("use_crpt_e"));
    EXPECT_EQ(customNumberField(QStringLiteral("L")), QStringLiteral("crpt_no_l"));
}

// One pair of sheetCt and letter with the expected results; an empty name and digit mean that the
// pair has no sheet.
struct KindCase
{
    int sheetCt;
    const char *letter;
    const char *name;
    const char *digit;
};

TEST(VisitKinds, NamesAndOrderDigitsPerSheetKind)
{
    // The name depends on both values: H is 高壓 under 2 but 高低壓 under 3, and L is 低壓, 消防 or 自訂
    // under 2, 3 and 4. Where a pair has a sheet, the digit follows the letter alone: A 5, H 1, L
    // 2, E 3.
    const KindCase cases[] = {
        {0, "A", "高低壓", "5"}, {1, "A", "高低壓", "5"}, {1, "H", "", ""},      {2, "A", "", ""},
        {2, "H", "高壓", "1"},   {2, "L", "低壓", "2"},   {3, "H", "高低壓", "1"}, {3, "L", "消防", "2"},
        {4, "L", "自訂", "2"},   {4, "E", "發電機", "3"}, {1, "E", "發電機", "3"}, {1, "l", "", ""},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.sheetCt) + c.letter);
        EXPECT_EQ(kindName(c.sheetCt, QString::fromUtf8(c.letter)), QString::fromUtf8(c.name));
        EXPECT_EQ(kindOrderDigit(c.sheetCt, QString::fromUtf8(c.letter)), QString::fromUtf8(c.digit));
    }
}

TEST(VisitGrades, WordsAndNoteLines)
{
    EXPECT_EQ(gradeWord(0), QStringLiteral("良"));
    EXPECT_EQ(gradeWord(1), QStringLiteral("劣化"));
    EXPECT_EQ(gradeWord(2), QStringLiteral("不良"));
    // Result 3 gives a wide space, not an empty text; only 4 gives an empty one here.
    EXPECT_EQ(gradeWord(3), QStringLiteral("　"));
    EXPECT_EQ(gradeWord(4), QString());
    // Leading spaces are skipped, but the star has to come first.
    EXPECT_TRUE(isNoteItem(QStringLiteral(" *1")));
    EXPECT_FALSE(isNoteItem(QStringLiteral("1*")));
}

struct BitsCase
{
    int approved;
    bool approvedFlag;
    bool toggleCompleted;
    bool locked;
};

TEST(VisitApproval, BitRules)
{
    // The value is a set of bits. Bit 1 or 2 makes a visit approved and stops the completed mark
    // from being toggled; bit 4 locks the content and by itself still allows toggling. So 5 = 4 +
    // 1 is approved and locked, and 4 is locked but not approved.
    const BitsCase cases[] = {
        {0, false, true, false}, {1, true, false, false}, {2, true, false, false},
        {4, false, true, true},  {5, true, false, true},  {6, true, false, true},
    };
    for (const BitsCase &c : cases) {
        SCOPED_TRACE(c.approved);
        EXPECT_EQ(isApproved(c.approved), c.approvedFlag);
        EXPECT_EQ(canToggleCompleted(c.approved), c.toggleCompleted);
        EXPECT_EQ(contentLocked(c.approved), c.locked);
    }
}

TEST(VisitSuggestions, StationSectionsAndPlainMemo)
{
    // The second section has lower-case tags and must be found all the same.
    const QString memo = QStringLiteral("<S01>one</S01><s02>two</s02>");
    EXPECT_EQ(stationSuggestion(memo, QStringLiteral("02")), QStringLiteral("two"));
    EXPECT_EQ(stationSuggestion(memo, QStringLiteral("03")), QString());
    // Without a station the whole text comes back, tags included.
    EXPECT_EQ(stationSuggestion(memo, QString()), memo);
    // A station that has no section yet gets one at the end; the others stay as they were.
    EXPECT_EQ(withStationSuggestion(memo, QStringLiteral("03"), QStringLiteral("three")),
              memo + QStringLiteral("<S03>three</S03>"));
    // A blank station replaces the whole text, sections included.
    EXPECT_EQ(withStationSuggestion(memo, QStringLiteral("  "), QStringLiteral("all")), QStringLiteral("all"));
}

TEST(VisitFiles, DocumentFolderIsNamedByTheVisit)
{
    // The padding of the visit number is trimmed, and the path ends in a slash.
    EXPECT_EQ(visitDocumentFolder(QStringLiteral("/data"), QStringLiteral("V1   ")), QStringLiteral("/data/Check/V1/"));
}

TEST(VisitFiles, DocumentsAreCopiedIntoTheVisitsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picked = dir.filePath(QStringLiteral("報告.doc"));
    QFile f(picked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("doc");
    // Closed first so that the bytes are on disk before the file is copied.
    f.close();
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    common::DocumentList docs = visitDocuments(data, QStringLiteral("V1"));
    EXPECT_EQ(docs.mode(), common::DocMode::Copy);
    EXPECT_FALSE(QDir(data + QStringLiteral("/Check/V1")).exists());   // made with the first document
    ASSERT_TRUE(docs.add(picked, dir.filePath(QStringLiteral("doc_dir.ini"))).ok());
    // Adding the same file again must not overwrite the first copy; the second gets a number
    // before its extension.
    ASSERT_TRUE(docs.add(picked, dir.filePath(QStringLiteral("doc_dir.ini"))).ok());
    EXPECT_EQ(QDir(data + QStringLiteral("/Check/V1")).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("報告.doc"), QStringLiteral("報告1.doc")}));
}

TEST(VisitFiles, SignatureWrittenOnceAndEmptyWithoutPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No picture is a success with an empty path, not an error, and no file is made.
    base::Result<QString> none = signatureFile(dir.path(), QStringLiteral("V1"), QByteArray());
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("V1.jpg"))));

    base::Result<QString> first = signatureFile(dir.path(), QStringLiteral("V1"), QByteArray("jpg-1"));
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first.value(), dir.filePath(QStringLiteral("V1.jpg")));
    // The file exists by now, so its path is returned and the new bytes are ignored, as the
    // content check below shows.
    base::Result<QString> again = signatureFile(dir.path(), QStringLiteral("V1"), QByteArray("jpg-2"));
    ASSERT_TRUE(again.ok());
    QFile f(again.value());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("jpg-1"));

    // The folder does not exist, so the file cannot be written and the result carries the failure.
    base::Result<QString> failed = signatureFile(dir.filePath(QStringLiteral("missing")), QStringLiteral("V2"), "x");
    EXPECT_FALSE(failed.ok());
}

} // namespace
} // namespace fieldwork
