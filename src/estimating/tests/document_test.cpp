/*
 * Covers the parts around an estimate document: file names derived from the item file,
 * descriptions joined into one field and split again, text cut to Big5 widths, subtrees copied
 * through a clipboard table, and work cursors made from template tables. The clipboard tests start
 * from the same tree of eight rows; SE_CopyToClipboard fills the clipboard table first, and
 * SE_AppendFromClipboard then adds its rows under a target with new ids.
 */
#include "estimating/estimate.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "db/big5.h"
#include "estimating/tests/estimatefixture.h"
#include "frame/globals.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace estimating {
namespace {

using testing::EstimateFixture;

// The whole path is put in upper case, folders included, and a bom extension in either case
// becomes PRJ; the dbf extension gives an empty name.
TEST(WorkBaseName, UpperCasesAndSwapsTheExtension)
{
    EXPECT_EQ(GetWorkBaseName(QStringLiteral("d:\\x\\Q1.bom")), QStringLiteral("D:\\X\\Q1.PRJ"));
    EXPECT_EQ(GetWorkBaseName(QStringLiteral("d:\\x\\q1.dbf")), QString());
    EXPECT_EQ(GetWorkBaseName(QStringLiteral("/data/Boms/q2.BOM")), QStringLiteral("/DATA/BOMS/Q2.PRJ"));
}

TEST(WorkBaseName, DerivedFilesAreFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data/Boms")));
    const QString bom = dir.path() + QStringLiteral("/Data/Boms/q1.bom");
    QFile(bom).open(QIODevice::WriteOnly);
    // No header yet: a new one takes the item file's real folder and stem.
    EXPECT_EQ(workBaseFile(bom), dir.path() + QStringLiteral("/Data/Boms/q1.prj"));
    // Once a header exists, its own spelling wins over the one derived from the item file.
    QFile(dir.path() + QStringLiteral("/Data/Boms/Q1.Prj")).open(QIODevice::WriteOnly);
    EXPECT_EQ(workBaseFile(bom), dir.path() + QStringLiteral("/Data/Boms/Q1.Prj"));
    EXPECT_EQ(findPathIgnoringCase(dir.path() + QStringLiteral("/DATA/boms/Q1.BOM")), bom);
    // Without a match the path comes back as given, so callers still have to test whether it
    // exists.
    EXPECT_EQ(findPathIgnoringCase(dir.path() + QStringLiteral("/data/none.bom")),
              dir.path() + QStringLiteral("/data/none.bom"));
}

struct DescCase
{
    const char *name;
    const char *d1, *d2, *s1, *s2;
    const char *joined;
};

// A semicolon parts description from specification, and a dollar sign parts the first from the
// second half of each. An empty part in the middle keeps its place: A with only a second
// specification is A;$D, so splitting puts D back into spec2 and not spec1.
class OneFieldDescription : public ::testing::TestWithParam<DescCase> {};

TEST_P(OneFieldDescription, JoinsAndSplitsBack)
{
    frame::resetGlobals();
    const DescCase &c = GetParam();
    const QString joined = GetDesc(QString::fromUtf8(c.d1), QString::fromUtf8(c.d2), QString::fromUtf8(c.s1),
                                   QString::fromUtf8(c.s2));
    EXPECT_EQ(joined, QString::fromUtf8(c.joined));
    const DescParts p = DvdDescX(joined);
    EXPECT_EQ(p.desc1, QString::fromUtf8(c.d1).trimmed());
    EXPECT_EQ(p.desc2, QString::fromUtf8(c.d2).trimmed());
    EXPECT_EQ(p.spec1, QString::fromUtf8(c.s1).trimmed());
    EXPECT_EQ(p.spec2, QString::fromUtf8(c.s2).trimmed());
}

INSTANTIATE_TEST_SUITE_P(Cases, OneFieldDescription,
                         ::testing::Values(DescCase{"desc_only", "A  ", "", "", "", "A"},
                                           DescCase{"three", "A", "B", "C", "", "A$B;C"},
                                           DescCase{"desc_and_spec2", "A", "", "", "D", "A;$D"},
                                           DescCase{"all", "電纜", " 2.0mm ", "PVC", "100M", "電纜$2.0mm;PVC$100M"}),
                         [](const ::testing::TestParamInfo<DescCase> &i) { return std::string(i.param.name); });

// An empty description before the semicolon still leaves S as the specification, and a dollar sign
// counts for the side of the semicolon on which it stands.
TEST(OneFieldDescription, SplitsTextsNotMadeByJoining)
{
    frame::resetGlobals();
    DescParts p = DvdDescX(QStringLiteral(";S"));
    EXPECT_TRUE(p.desc1.isEmpty());
    EXPECT_EQ(p.spec1, QStringLiteral("S"));
    p = DvdDescX(QStringLiteral("A;B$C"));
    EXPECT_EQ(p.desc1, QStringLiteral("A"));
    EXPECT_EQ(p.spec1, QStringLiteral("B"));
    EXPECT_EQ(p.spec2, QStringLiteral("C"));
    p = DvdDescX(QStringLiteral("A$B"));
    EXPECT_EQ(p.desc2, QStringLiteral("B"));
}

struct CutCase
{
    const char *name;
    const char *text;
    std::vector<int> widths;
    std::vector<const char *> pieces;
};

// Widths count Big5 bytes, two for a Chinese character and one for a Latin letter or digit.
class Big5Cuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(Big5Cuts, NeverSplitACharacter)
{
    const CutCase &c = GetParam();
    const QStringList got = cutAtWidths(QString::fromUtf8(c.text), QList<int>(c.widths.begin(), c.widths.end()));
    // One piece per width, even an empty one; the size is asserted so the indexed access below
    // stays in range.
    ASSERT_EQ(got.size(), qsizetype(c.pieces.size()));
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got.at(i), QString::fromUtf8(c.pieces.at(std::size_t(i)))) << i;
        EXPECT_LE(db::big5Len(got.at(i)), c.widths.at(std::size_t(i)));
    }
}

// In odd_width_before_chinese one byte is left after A, too few for a Chinese character, so the
// piece ends short. In mixed the width 3 holds one Chinese character, the second moves on to the
// last piece, which then fills its four bytes, and the final 0 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Big5Cuts,
    ::testing::Values(CutCase{"ascii", "ABCDEFG", {3, 3, 3}, {"ABC", "DEF", "G"}},
                      CutCase{"odd_width_before_chinese", "A電纜線", {2, 4, 4}, {"A", "電纜", "線"}},
                      CutCase{"exact", "電纜", {4, 4}, {"電纜", ""}},
                      CutCase{"mixed", "PVC電線2.0", {4, 3, 4}, {"PVC", "電", "線2."}}),
    [](const ::testing::TestParamInfo<CutCase> &i) { return std::string(i.param.name); });

TEST(ProductCuts, UseTheProductFieldWidths)
{
    // The widths come from the open products cursor, so it has to exist; the session without one
    // at the end fails.
    db::DataSession s;
    ASSERT_NE(s.createCursor(QStringLiteral("products"),
                             catalog::Catalog::instance().table(QStringLiteral("products"))->structure()),
              nullptr);
    // 45 letters and a Chinese character: 40 letters fill the first description, the other five
    // and the character go to the second.
    const QString longText = QString(45, QLatin1Char('a')) + QStringLiteral("電");
    const base::Result<DescParts> p = DvdDesc(s, longText);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value().desc1, QString(40, QLatin1Char('a')));
    EXPECT_EQ(p.value().desc2, QStringLiteral("aaaaa電"));
    const base::Result<KindParts> k = DvdKind(s, QString(25, QLatin1Char('k')));
    ASSERT_TRUE(k.ok());
    EXPECT_EQ(k.value().subKind, QStringLiteral("kkkkk"));
    db::DataSession none;
    EXPECT_FALSE(DvdDesc(none, longText).ok());
}

// The formula after the text is cut off, the dollar sign starts a new line and the semicolon turns
// into a blank. The six Chinese characters of the first line take 12 bytes of the width 14.
TEST(SplitLine, DropsTheFormulaAndWrapsAtBlanks)
{
    frame::resetGlobals();
    const SplitLines s = SplitLine(QStringLiteral("管理及運雜費$含吊裝;一式 <[1~3]*0.1>"), 14);
    EXPECT_EQ(s.lines.at(0), QStringLiteral("管理及運雜費"));
    EXPECT_EQ(s.lines.at(1), QStringLiteral("含吊裝 一式"));
    EXPECT_EQ(s.count, 2);
    // Two words and their blank make exactly 9, so each line holds a pair; the list keeps four
    // entries, and count tells how many are filled.
    const SplitLines w = SplitLine(QStringLiteral("aaaa bbbb cccc dddd eeee ffff"), 9);
    EXPECT_EQ(w.lines, (QStringList{QStringLiteral("aaaa bbbb"), QStringLiteral("cccc dddd"),
                                    QStringLiteral("eeee ffff"), QString()}));
    EXPECT_EQ(w.count, 3);
}

class Clipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        ASSERT_TRUE(fx.build(QStringLiteral(R"(
F "target" #target
  I "t1" #t1
  I "t2" #t2
F "source" #source
  F "sub" #sub
    I "grand" #grand
    R "note"
  I "s2" #s2
)")).ok());
        clip = fx.session.createCursorLike(QStringLiteral("ClipBoard"), *fx.bom, false);
        ASSERT_NE(clip, nullptr);
    }
    // Gathers the ids of the item rows; duplicates collapse in the set, so its size equals the row
    // count only when every id is distinct. It moves the item table's cursor and leaves it on the
    // last row.
    QSet<QString> ids()
    {
        QSet<QString> out;
        for (int r = 1; r <= fx.bom->recordCount(); ++r) {
            fx.bom->goTo(r);
            out.insert(fx.bom->value(QStringLiteral("id")).toString());
        }
        return out;
    }
    EstimateFixture fx;
    db::Table *clip = nullptr;
};

// The copied top row keeps its original parent id, here source, which is not among the copied
// rows.
TEST_F(Clipboard, CopyTakesTheWholeSubtreeParentFirst)
{
    Estimate e = fx.estimate().value();
    ASSERT_TRUE(SE_CopyToClipboard(e, *clip, fx.id("sub")).ok());
    ASSERT_EQ(clip->recordCount(), 3);
    clip->goTo(1);
    EXPECT_EQ(clip->value(QStringLiteral("desc")).toString().trimmed(), QStringLiteral("sub"));
    EXPECT_EQ(clip->value(QStringLiteral("id_priv")).toString().trimmed(), fx.id("source"));
    clip->goTo(3);
    EXPECT_EQ(clip->value(QStringLiteral("desc")).toString().trimmed(), QStringLiteral("note"));
}

TEST_F(Clipboard, PastingTwiceGivesTwoIndependentSubtrees)
{
    Estimate e = fx.estimate().value();
    ASSERT_TRUE(SE_CopyToClipboard(e, *clip, fx.id("sub")).ok());
    const QString target = fx.id("target");
    for (int paste = 0; paste < 2; ++paste) {
        // Appending after the last child: position 2 for the first paste, 3 for the second.
        const int last = int(e.children(target).size());
        ASSERT_TRUE(SE_AppendFromClipboard(e, *clip, target, last).ok());
    }
    EXPECT_EQ(fx.bom->recordCount(), 8 + 6);
    EXPECT_EQ(ids().size(), 14); // every id distinct
    const QList<int> kids = e.children(target);
    ASSERT_EQ(kids.size(), 4);
    EXPECT_EQ(e.itemno(kids.at(2)), 3);
    EXPECT_EQ(e.itemno(kids.at(3)), 4);
    // Each pasted folder has its own grandchild and remark.
    for (int k : {kids.at(2), kids.at(3)}) {
        const QList<int> inner = e.children(e.id(k));
        ASSERT_EQ(inner.size(), 2);
        EXPECT_EQ(e.text(inner.at(0), QStringLiteral("desc")).trimmed(), QStringLiteral("grand"));
    }
    EXPECT_NE(e.id(kids.at(2)), e.id(kids.at(3)));
    // The source stays where it was.
    EXPECT_EQ(e.children(fx.id("sub")).size(), 2);
}

TEST_F(Clipboard, PastingIntoTheFolderItCameFromWorksAlike)
{
    Estimate e = fx.estimate().value();
    ASSERT_TRUE(SE_CopyToClipboard(e, *clip, fx.id("s2")).ok());
    const QString source = fx.id("source");
    ASSERT_TRUE(SE_AppendFromClipboard(e, *clip, source, 2).ok());
    const QList<int> kids = e.children(source);
    ASSERT_EQ(kids.size(), 3);
    EXPECT_EQ(e.itemno(kids.at(2)), 3);
    EXPECT_NE(e.id(kids.at(2)), fx.id("s2"));
}

// deleteRecord only marks the row, which stays in the table; the paste carries it over with its
// mark as the ninth row.
TEST_F(Clipboard, DeletedClipboardRowsAreCarried)
{
    Estimate e = fx.estimate().value();
    ASSERT_TRUE(SE_CopyToClipboard(e, *clip, fx.id("t1")).ok());
    clip->goTo(1);
    ASSERT_TRUE(clip->deleteRecord());
    ASSERT_TRUE(SE_AppendFromClipboard(e, *clip, fx.id("target"), 2).ok());
    EXPECT_EQ(fx.bom->recordCount(), 9);
    fx.bom->goTo(9);
    EXPECT_TRUE(fx.bom->isDeleted());
}

// The last argument is the starting value: c is three steps below the root and gives 0 + 3, a
// gives 1 + 1, and the root itself adds nothing to its 1.
TEST(LevelOfARow, CountsTheStepsToTheRoot)
{
    frame::resetGlobals();
    EstimateFixture fx;
    ASSERT_TRUE(fx.build(QStringLiteral("F \"a\" #a\n  F \"b\" #b\n    I \"c\" #c")).ok());
    Estimate e = fx.estimate().value();
    EXPECT_EQ(GetLevel(e, fx.id("c"), 0), 3);
    EXPECT_EQ(GetLevel(e, fx.id("a"), 1), 2);
    EXPECT_EQ(GetLevel(e, e.rootId(), 1), 1);
}

TEST(Cursors, TakeTheTemplatesOfTheDataFolderAsResized)
{
    QTemporaryDir dir;
    const catalog::Catalog &cat = catalog::Catalog::instance();
    QString err;
    ASSERT_TRUE(catalog::writeTable(*cat.table(QStringLiteral("bom")), dir.path(), &err)) << err.toStdString();
    ASSERT_TRUE(catalog::writeTable(*cat.table(QStringLiteral("prj")), dir.path(), &err));
    // A template whose file name is in upper case is found as well.
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("prj.dbf")), dir.filePath(QStringLiteral("PRJ.DBF"))));
    db::DataSession s;
    ASSERT_TRUE(CreateCursorBom(s, dir.path()).ok());
    ASSERT_TRUE(CreateCursorBase(s, dir.path()).ok());
    ASSERT_TRUE(CreateCursorBom(s, dir.path(), QStringLiteral("ClipBoard")).ok());
    ASSERT_NE(s.table(QStringLiteral("WorkBom")), nullptr);
    ASSERT_NE(s.table(QStringLiteral("WorkBase")), nullptr);
    EXPECT_EQ(s.table(QStringLiteral("ClipBoard"))->structure().count(),
              s.table(QStringLiteral("WorkBom"))->structure().count());
    EXPECT_EQ(s.table(QStringLiteral("WorkBom"))->recordCount(), 0);
    // A folder without templates is an error, not an empty cursor.
    EXPECT_FALSE(CreateCursorBom(s, dir.filePath(QStringLiteral("missing"))).ok());
}

} // namespace
} // namespace estimating
