#include "designer/designdocument.h"
#include "designer/layoutedit.h"
#include "designtest.h"
#include "report/datasource.h"
#include "report/renderer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>

namespace designer {
namespace {

using report::ObjectType;
using namespace designer::test;

const ObjectRef kLabel{detailBand(), 0};
const ObjectRef kField{detailBand(), 1};
const ObjectRef kLine{detailBand(), 2};

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("設計測試.layout"));
        QString error;
        ASSERT_TRUE(sampleLayout().save(path, &error)) << error.toStdString();
        ASSERT_TRUE(doc.open(path, &error)) << error.toStdString();
    }
    QTemporaryDir dir;
    QString path;
    DesignDocument doc;
};

TEST_F(DocumentTest, EveryEditIsOneStepThatUndoAndRedoTakeBackAndForth)
{
    struct Edit { const char *name; std::function<bool(DesignDocument &)> run; std::function<bool(const report::Layout &)> done; };
    auto rectOf = [](const report::Layout &l, ObjectRef r) { return objectAt(l, r)->rect; };
    const Edit edits[] = {
        {"move", [](DesignDocument &d) { d.setSelection({kLabel}); return d.moveSelection({4.7, 1.2}, kLabel); },
         [&](const report::Layout &l) { return rectOf(l, kLabel) == QRectF(15, 3, 30, 5); }},
        {"nudge", [](DesignDocument &d) { d.setSelection({kLabel, kField}); return d.nudge(1, 0, false); },
         [&](const report::Layout &l) { return rectOf(l, kLabel).x() == 11 && rectOf(l, kField).x() == 51; }},
        {"nudge resize", [](DesignDocument &d) { d.setSelection({kField}); return d.nudge(0, 1, true); },
         [&](const report::Layout &l) { return rectOf(l, kField) == QRectF(50, 2, 40, 6); }},
        {"resize", [](DesignDocument &d) { return d.resizeObject(kField, Handle::Left, {-5.2, 0}); },
         [&](const report::Layout &l) { return rectOf(l, kField) == QRectF(45, 2, 45, 5); }},
        {"add", [](DesignDocument &d) {
             return d.addObject(headerBand(), newObject(ObjectType::Rectangle, {5, 1, 10, 5})).index == 1; },
         [](const report::Layout &l) { return l.bands[2].objects.size() == 2; }},
        {"delete", [](DesignDocument &d) { d.setSelection({kLabel, kLine}); return d.deleteSelection(); },
         [](const report::Layout &l) { return l.bands[1].objects.size() == 1 && l.bands[1].objects[0].expression == "desc"; }},
        {"cut", [](DesignDocument &d) { d.setSelection({kField}); return d.cutSelection(); },
         [](const report::Layout &l) { return l.bands[1].objects.size() == 2; }},
        {"paste", [](DesignDocument &d) { d.setSelection({kField}); d.copySelection(); return d.paste(); },
         [&](const report::Layout &l) { return l.bands[1].objects.size() == 4 && l.bands[1].objects[3].rect == QRectF(52, 4, 40, 5); }},
        {"align", [](DesignDocument &d) { d.setSelection({kField, kLabel}); return d.alignSelection(Align::Left); },
         [&](const report::Layout &l) { return rectOf(l, kField).x() == 10; }},
        {"property", [](DesignDocument &d) {
             report::ReportObject o = *objectAt(d.layout(), kField);
             o.format = "999,999"; o.font.bold = true;
             return d.setObject(kField, o); },
         [&](const report::Layout &l) { return objectAt(l, kField)->format == "999,999" && objectAt(l, kField)->font.bold; }},
        {"band height", [](DesignDocument &d) { return d.setBandHeight(detailBand(), 14); },
         [](const report::Layout &l) { return l.bands[1].height == 14; }},
        {"band print-when", [](DesignDocument &d) { return d.setBandPrintWhen(detailBand(), "amount > 0"); },
         [](const report::Layout &l) { return l.bands[1].printWhen == "amount > 0"; }},
        {"group", [](DesignDocument &d) { return d.setGroup(0, "left(node, 2)", true, true); },
         [](const report::Layout &l) { return l.groups[0].expression == "left(node, 2)" && l.groups[0].newPage && l.groups[0].reprintHeader; }},
        {"add variable", [](DesignDocument &d) { return d.addVariable({"rows", "", report::Calculation::Count, report::ResetAt::Page, {}, {}}); },
         [](const report::Layout &l) { return l.variables.size() == 2 && l.variables[1].name == "rows"; }},
        {"edit variable", [](DesignDocument &d) {
             report::Variable v = d.layout().variables[0]; v.expression = "amount * 2"; return d.setVariable(0, v); },
         [](const report::Layout &l) { return l.variables[0].expression == "amount * 2"; }},
        {"remove variable", [](DesignDocument &d) { return d.removeVariable(0); },
         [](const report::Layout &l) { return l.variables.isEmpty(); }},
        {"page setup", [](DesignDocument &d) {
             report::PageSetup p; p.paper = report::Paper::A3; p.orientation = report::Orientation::Landscape;
             return d.setPageSetup(p); },
         [](const report::Layout &l) { return l.page.paper == report::Paper::A3 && l.page.orientation == report::Orientation::Landscape; }},
        {"label sheet", [](DesignDocument &d) {
             return d.setPageSetup(report::PageSetup{}, report::LabelSheet{2, 7, QSizeF(95, 38), 0, 0}); },
         [](const report::Layout &l) { return l.labels == report::LabelSheet{2, 7, QSizeF(95, 38), 0, 0}; }},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        doc.undoStack()->clear();
        doc.setLayout(sampleLayout());
        const report::Layout before = doc.layout();
        ASSERT_TRUE(e.run(doc));
        EXPECT_TRUE(e.done(doc.layout()));
        const report::Layout after = doc.layout();
        EXPECT_EQ(doc.undoStack()->count(), 1);
        doc.undoStack()->undo();
        EXPECT_EQ(doc.layout(), before);
        doc.undoStack()->redo();
        EXPECT_EQ(doc.layout(), after);
    }
}

TEST_F(DocumentTest, RefusedExpressionsAreNotStoredAndLeaveNoStep)
{
    struct Refusal { const char *name; std::function<bool(DesignDocument &, Problem *)> run; const char *what; };
    const Refusal refusals[] = {
        {"field", [](DesignDocument &d, Problem *p) {
             report::ReportObject o = *objectAt(d.layout(), kField); o.expression = "desc +"; return d.setObject(kField, o, p); }, "運算式"},
        {"print-when", [](DesignDocument &d, Problem *p) {
             report::ReportObject o = *objectAt(d.layout(), kLabel); o.printWhen = "(a"; return d.setObject(kLabel, o, p); }, "列印條件"},
        {"band", [](DesignDocument &d, Problem *p) { return d.setBandPrintWhen(detailBand(), "a ==", p); }, "列印條件"},
        {"group", [](DesignDocument &d, Problem *p) { return d.setGroup(0, "node +", false, false, p); }, "群組運算式"},
        {"variable", [](DesignDocument &d, Problem *p) {
             return d.addVariable({"v", "1 +", report::Calculation::Sum, report::ResetAt::Report, {}, {}}, p); }, "運算式"},
        {"new field", [](DesignDocument &d, Problem *p) {
             report::ReportObject o = newObject(ObjectType::Field, {0, 0, 5, 5}); o.expression = "f(";
             if (d.addObject(detailBand(), o).index >= 0) return true;
             EXPECT_FALSE(checkObject(o, p)); return false; }, "運算式"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        const report::Layout before = doc.layout();
        Problem p;
        EXPECT_FALSE(r.run(doc, &p));
        EXPECT_EQ(p.what, QString::fromUtf8(r.what));
        EXPECT_FALSE(p.error.message.isEmpty());
        EXPECT_GE(p.error.position, 0);
        EXPECT_EQ(doc.layout(), before);
        EXPECT_EQ(doc.undoStack()->count(), 0);
    }
}

TEST_F(DocumentTest, SavedLayoutReloadsEqualWritesTheSameBytesAndPrintsTheSame)
{
    doc.setSelection({kLabel});
    doc.moveSelection({10, 0}, kLabel);
    report::ReportObject o = *objectAt(doc.layout(), kField);
    o.format = "@!";
    doc.setSelection({kField});
    EXPECT_TRUE(doc.setObject(kField, o));
    EXPECT_TRUE(doc.isModified());
    QString error;
    ASSERT_TRUE(doc.save(&error)) << error.toStdString();
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.savedOnce());

    report::Layout back;
    ASSERT_TRUE(report::Layout::load(path, &back, &error));
    EXPECT_EQ(back, doc.layout());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    ASSERT_TRUE(doc.save(&error));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);

    auto primitives = [](const report::Layout &l) {
        report::MemoryDataSource data(QStringLiteral("PrintWork"), {"node", "desc", "amount"});
        data.append({db::Value(QStringLiteral("P1")), db::Value(QStringLiteral("斷路器")), db::Value(3.0)});
        data.append({db::Value(QStringLiteral("P2")), db::Value(QStringLiteral("變壓器")), db::Value(4.0)});
        const report::RenderResult r = report::render(l, data);
        QStringList out;
        for (const report::Page &p : r.document.pages)
            for (const report::Primitive &q : p.items)
                out << QStringLiteral("%1 %2,%3,%4,%5 %6").arg(int(q.kind)).arg(q.rect.x()).arg(q.rect.y())
                           .arg(q.rect.width()).arg(q.rect.height()).arg(q.text);
        return out;
    };
    const QStringList printed = primitives(doc.layout());
    EXPECT_TRUE(printed.contains(QStringLiteral("0 %1,%2,30,5 名稱").arg(10 + 20).arg(10 + 12 + 8 + 6 + 2)))
        << printed.join('\n').toStdString();
    EXPECT_EQ(primitives(back), printed);
}

TEST_F(DocumentTest, RevertReadsTheFileBackAsOneUndoableStep)
{
    doc.setBandHeight(detailBand(), 30);
    const report::Layout edited = doc.layout();
    QString error;
    ASSERT_TRUE(doc.revert(&error));
    EXPECT_EQ(doc.layout(), sampleLayout());
    EXPECT_FALSE(doc.isModified());
    doc.undoStack()->undo();
    EXPECT_EQ(doc.layout(), edited);
    EXPECT_TRUE(doc.isModified());
}

TEST_F(DocumentTest, AFailedSaveIsReportedAndTheDocumentStaysModified)
{
    doc.setBandHeight(detailBand(), 30);
    QString error;
    EXPECT_FALSE(doc.saveAs(dir.filePath(QStringLiteral("nosuchdir/x.layout")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(doc.path(), path);
    EXPECT_TRUE(doc.isModified());
    EXPECT_FALSE(doc.savedOnce());
    // A text the file format cannot carry is refused before anything is written.
    report::ReportObject o = *objectAt(doc.layout(), kLabel);
    o.text = QStringLiteral("a\x01" "b");
    ASSERT_TRUE(doc.setObject(kLabel, o));
    const QString other = dir.filePath(QStringLiteral("other.layout"));
    error.clear();
    EXPECT_FALSE(doc.saveAs(other, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(DocumentTest, ArrowKeysMergeIntoOneStepAndTheTitleFlagMoves)
{
    doc.setSelection({kLabel});
    for (int i = 0; i < 3; ++i) doc.nudge(1, 0, false);
    EXPECT_EQ(objectAt(doc.layout(), kLabel)->rect.x(), 13);
    EXPECT_EQ(doc.undoStack()->count(), 1);
    doc.undoStack()->undo();
    EXPECT_EQ(objectAt(doc.layout(), kLabel)->rect.x(), 10);

    report::ReportObject o = *objectAt(doc.layout(), kField);
    o.title = true;
    ASSERT_TRUE(doc.setObject(kField, o));
    EXPECT_FALSE(doc.layout().bands[0].objects[0].title);
    EXPECT_EQ(doc.layout().titleObject(), objectAt(doc.layout(), kField));
    QString error;
    ASSERT_TRUE(doc.save(&error)) << error.toStdString();  // one title: the file loads again
    report::Layout back;
    EXPECT_TRUE(report::Layout::load(path, &back, &error)) << error.toStdString();
}

TEST_F(DocumentTest, PasteGoesToTheCurrentBandShiftedOffItsOriginalAndIsSelected)
{
    doc.setSelection({ObjectRef{titleBand(), 0}});
    ASSERT_TRUE(doc.copySelection());
    doc.setSelection({});
    doc.setCurrentBand(headerBand());
    ASSERT_TRUE(doc.paste());
    ASSERT_EQ(doc.layout().bands[2].objects.size(), 2);
    const report::ReportObject &pasted = doc.layout().bands[2].objects[1];
    EXPECT_EQ(pasted.rect, QRectF(0, 0, 20, 8));   // nothing to cover in this band: unshifted
    EXPECT_FALSE(pasted.title);
    EXPECT_EQ(doc.selection(), (Selection{{headerBand(), 1}}));
    ASSERT_TRUE(doc.paste());                      // over the first copy: shifted
    EXPECT_EQ(doc.layout().bands[2].objects[2].rect, QRectF(2, 2, 20, 8));
    EXPECT_EQ(doc.layout().titleObject(), &doc.layout().bands[0].objects[0]);
}

} // namespace
} // namespace designer

namespace designer {
namespace {

// The report engine's own sample layout (groups, variables, a picture, a title object)
// goes through the designer unchanged: an edit and its undo, then save as.
TEST(DesignDocumentSample, ASampleLayoutSavedByTheDesignerLoadsBackIdenticalAndPrintsTheSame)
{
    const QString source = QStringLiteral(RE50_SOURCE_DIR "/src/report/tests/data/sample.layout");
    if (!QFile::exists(source)) GTEST_SKIP() << "no sample layout";
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("sample.layout"));
    ASSERT_TRUE(QFile::copy(source, copy));
    QFile::copy(QStringLiteral(RE50_SOURCE_DIR "/src/report/tests/data/logo.png"), dir.filePath(QStringLiteral("logo.png")));
    DesignDocument doc;
    QString error;
    ASSERT_TRUE(doc.open(copy, &error)) << error.toStdString();
    const report::Layout original = doc.layout();
    doc.selectAll();
    ASSERT_TRUE(doc.nudge(1, 1, false));
    ASSERT_TRUE(doc.alignSelection(Align::Left));
    doc.undoStack()->undo();
    doc.undoStack()->undo();
    EXPECT_EQ(doc.layout(), original);
    const QString saved = dir.filePath(QStringLiteral("saved.layout"));
    ASSERT_TRUE(doc.saveAs(saved, &error)) << error.toStdString();
    report::Layout back;
    ASSERT_TRUE(report::Layout::load(saved, &back, &error)) << error.toStdString();
    EXPECT_EQ(back, original);

    auto run = [&](const report::Layout &l) {
        report::MemoryDataSource data(QStringLiteral("PrintWork"), {"node", "desc", "amount"});
        for (int i = 0; i < 30; ++i)
            data.append({db::Value(QStringLiteral("P%1").arg(i / 10)), db::Value(QStringLiteral("設備 %1").arg(i)),
                         db::Value(double(i))});
        report::RenderOptions o;
        o.baseDir = dir.path();
        return report::render(l, data, o);
    };
    const report::RenderResult a = run(original), b = run(back);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a.document.pages.size(), b.document.pages.size());
    for (int p = 0; p < a.document.pages.size(); ++p) {
        const QList<report::Primitive> &x = a.document.pages[p].items, &y = b.document.pages[p].items;
        ASSERT_EQ(x.size(), y.size());
        for (int i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].kind, y[i].kind);
            EXPECT_EQ(x[i].rect, y[i].rect);
            EXPECT_EQ(x[i].text, y[i].text);
        }
    }
}

} // namespace
} // namespace designer

namespace designer {
namespace {

TEST(DesignDocumentBands, BandsAndGroupsAreAddedAndRemovedAsUndoableSteps)
{
    DesignDocument doc;
    doc.setLayout(test::sampleLayout());
    EXPECT_FALSE(doc.addBand(report::BandType::Detail));          // already there
    EXPECT_FALSE(doc.addBand(report::BandType::GroupHeader));     // groups hold those
    ASSERT_TRUE(doc.addBand(report::BandType::Summary, 12));
    EXPECT_EQ(doc.currentBand(), BandKey::plain(3));
    EXPECT_EQ(bandOrder(doc.layout()).last(), BandKey::plain(3));

    Problem p;
    EXPECT_FALSE(doc.addGroup(QStringLiteral("NODE"), QStringLiteral("x"), &p));   // name taken
    EXPECT_FALSE(doc.addGroup(QStringLiteral("g2"), QStringLiteral("left(x"), &p));
    EXPECT_EQ(p.what, QStringLiteral("群組運算式"));
    EXPECT_GE(p.error.position, 0);
    ASSERT_TRUE(doc.addGroup(QStringLiteral("g2"), QStringLiteral("desc")));
    // The new group is the innermost: its header follows the outer one, its footer precedes it.
    const QList<BandKey> order = bandOrder(doc.layout());
    EXPECT_EQ(order.indexOf(BandKey::groupHeader(1)), order.indexOf(BandKey::groupHeader(0)) + 1);
    EXPECT_EQ(order.indexOf(BandKey::groupFooter(1)) + 1, order.indexOf(BandKey::groupFooter(0)));

    QString error;
    EXPECT_FALSE(doc.removeBand(BandKey::groupFooter(0), &error)); // `total` resets on it
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(doc.removeBand(BandKey::groupHeader(1)));
    EXPECT_EQ(doc.layout().groups.size(), 1);
    EXPECT_TRUE(doc.removeBand(BandKey::plain(3)));
    EXPECT_EQ(doc.undoStack()->count(), 4);
    for (int i = 0; i < 4; ++i) doc.undoStack()->undo();
    EXPECT_EQ(doc.layout(), test::sampleLayout());
}

} // namespace
} // namespace designer

namespace {

// The label layouts the program ships: a sheet of 14 positions that fits the page, and a
// designer round trip that keeps them whole.
class ShippedLabelLayouts : public testing::TestWithParam<const char *> {};

TEST_P(ShippedLabelLayouts, FitTheirPageAndSurviveTheDesigner)
{
    const QString path = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + QString::fromUtf8(GetParam());
    report::Layout layout;
    QString error;
    ASSERT_TRUE(report::Layout::load(path, &layout, &error)) << error.toStdString();
    EXPECT_EQ(layout.labels.perSheet(), 14);
    EXPECT_TRUE(designer::checkPageSetup(layout.page, &error)) << error.toStdString();
    EXPECT_TRUE(designer::checkLabelSheet(layout.page, layout.labels, &error)) << error.toStdString();
    for (const report::ReportObject &o : layout.band(report::BandType::Detail)->objects) {
        EXPECT_EQ(o.type, report::ObjectType::Field) << "an empty row prints nothing";
        EXPECT_LE(o.rect.right(), layout.labels.size.width()) << o.name.toStdString();
        EXPECT_LE(o.rect.bottom(), layout.labels.size.height()) << o.name.toStdString();
    }
    designer::DesignDocument doc;
    report::Layout plain = layout;
    plain.labels = {};
    doc.setLayout(plain);
    ASSERT_TRUE(doc.setPageSetup(layout.page, layout.labels, &error)) << error.toStdString();
    report::Layout back;
    ASSERT_TRUE(report::Layout::fromXml(doc.layout().toXml(), &back, &error)) << error.toStdString();
    EXPECT_EQ(back, layout);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLabelLayouts, testing::Values("客戶標籤(直).layout", "客戶標籤(橫).layout"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             return std::string(i.index == 0 ? "Vertical" : "Horizontal");
                         });

} // namespace
