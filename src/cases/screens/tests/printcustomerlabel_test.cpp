/*
 * Drives the label screen through its widgets and compares what the lists, the system table, the
 * printed page and the PDF then hold. The fixture fills a data folder with five customers, points
 * process-wide settings at it and undoes that afterwards. A typical test sets the boxes, calls
 * set_lv_cust() to fill the found list, moves rows to the chosen list and passes report() a word
 * for preview or PDF. Questions and messages are caught by a ScriptedPrompter created before the
 * step that raises them.
 */
#include "cases/screens/printcustomerlabel.h"

#include "hubfixtures.h"
#include "screenfolder.h"

#include "cases/screens/prjmgr.h"

#include "common/pdffolders.h"
#include "common/prompt.h"
#include "common/screens/printdialog.h"
#include "common/tablehelpers.h"
#include "frame/globals.h"
#include "platform/ghostscript.h"
#include "report/layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The literals hold Chinese text in UTF-8; a Latin-1 conversion would make one character of each
// byte and the comparisons would fail.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// The path ends in a slash because the file name is appended to it directly.
QString reportsDir()
{
    return QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
}

QStringList column(const QTreeWidget *list, int c = 0)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Clears first, so exactly the given rows end up selected. Each index must exist, since
// topLevelItem() returns null outside the list.
void selectRows(QTreeWidget *list, const QList<int> &rows)
{
    list->clearSelection();
    for (int r : rows)
        list->topLevelItem(r)->setSelected(true);
}

// Each open() builds a new screen over the same folder, so a test can open a second one to see
// which settings were stored.
class LabelScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        QString err;
        // The screen keeps its settings in the system table, so the table is written before a
        // screen is opened.
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table("system"), folder.path(), &err))
            << err.toStdString();
        frame::properties().ReportsDir = reportsDir();
        common::setHelperFolders(folder.temp(), folder.temp());
        common::setPdfRoot(folder.outside() + QStringLiteral("pdf/"));
        // The numbers tell a match at the start from a match anywhere: 12 finds 12, 123 and 1200
        // but not 012. Customer 99 is cancelled and stays out while the state is Active.
        const struct { const char *no, *name, *contact, *person, *tel1, *tel3; int cancel; } rows[] = {
            {"12", "甲公司", "陳一", "林先生", "02-1", "02-3", 0},   {"123", "乙公司", "陳二", "林二", "", "", 0},
            {"1200", "丙公司", "", "林三", "03-1", "03-3", 0},     {"012", "丁公司", "陳四", "", "", "", 0},
            {"99", "戊公司", "陳五", "", "05-1", "", 1},
        };
        for (const auto &r : rows) {
            folder.addCustomer(S(r.no), S(r.name), r.cancel);
            db::Table &t = folder.table(S("customer"));
            // setValues() writes to the current record, so the table is first moved to the row
            // just added.
            ASSERT_TRUE(t.goBottom());
            ASSERT_TRUE(t.setValues({{S("c_contact"), S(r.contact)}, {S("person2"), S(r.person)},
                                     {S("tel_1"), S(r.tel1)}, {S("tel_3"), S(r.tel3)},
                                     {S("c_address"), S(r.name) + S("路")}}));
        }
    }
    // These settings are process-wide and point into this fixture's folder, so they must not reach
    // the next test.
    void TearDown() override
    {
        frame::resetGlobals();
        common::setHelperFolders(QString(), QString());
        common::setPdfRoot(QString());
    }
    std::unique_ptr<cases::print_customer_label> open()
    {
        auto d = std::make_unique<cases::print_customer_label>(folder.path());
        d->setState(cases::LabelState::Active);
        return d;
    }
    // Reads through a session of its own, so the value comes from the folder and not from what the
    // screen holds. Gives -1 when the table cannot be opened.
    int stored(const char *field)
    {
        db::DataSession s;
        db::Table *t = cases::openDataTable(s, folder.path(), S("system"));
        EXPECT_TRUE(t && t->goTop());
        return t ? int(t->value(QLatin1String(field)).toDouble()) : -1;
    }
    hubTest::DataFolder folder;
};

TEST_F(LabelScreenTest, OpensEmptyWithTheStoredSettingsAndTheVerticalDirection)
{
    auto d = open();
    EXPECT_EQ(d->lv_cust->topLevelItemCount(), 0);
    EXPECT_EQ(d->opts_header->checkedId(), 1);
    EXPECT_EQ(d->opts_address->checkedId(), 2);
    EXPECT_EQ(d->opts_title->checkedId(), 2);
    EXPECT_FALSE(d->check_tel1->isChecked() || d->check_tel2->isChecked());
    EXPECT_EQ(d->print_dir->checkedId(), 1);
    EXPECT_EQ(d->begin_label->value(), 1);
    // Fourteen is the number of labels on a sheet, which the preview test reads from the layout as
    // perSheet().
    EXPECT_EQ(d->begin_label->maximum(), 14);
    EXPECT_TRUE(d->Command_Preview->isDefault());
    EXPECT_FALSE(d->Command_Add->isEnabled());
    EXPECT_FALSE(d->Command_Remove->isEnabled());
    EXPECT_FALSE(d->contact->isEnabled());
    EXPECT_EQ(d->windowTitle(), S("列印 客戶標籤 (未解約)"));
    d->setState(cases::LabelState::All);
    EXPECT_EQ(d->windowTitle(), S("列印 客戶標籤"));
    d->print_dir->button(2)->setChecked(true);
    EXPECT_EQ(d->layoutName(), S("客戶標籤(橫)"));
    auto again = open();
    EXPECT_EQ(again->print_dir->checkedId(), 1) << "the direction is not stored";
}

// A search passes over customers already chosen, which keeps a customer from standing in both
// lists.
TEST_F(LabelScreenTest, MovesRowsBothWaysAndChosenRowsStayOutOfLaterSearches)
{
    auto d = open();
    d->cust_no->setText(S("12"));
    d->set_lv_cust();
    EXPECT_EQ(column(d->lv_cust), (QStringList{S("甲公司"), S("乙公司"), S("丙公司")}));
    EXPECT_TRUE(d->Command_Add->isEnabled());
    selectRows(d->lv_cust, {0, 1, 2});
    d->Command_Add->click();
    // Rows moved in one step arrive in reverse: 12, 123, 1200 become 1200, 123, 12.
    EXPECT_EQ(column(d->lv), (QStringList{S("丙公司"), S("乙公司"), S("甲公司")})) << "the last first";
    EXPECT_EQ(d->lv_cust->topLevelItemCount(), 0);
    EXPECT_FALSE(d->Command_Add->isEnabled());
    EXPECT_TRUE(d->Command_Remove->isEnabled());
    // An empty number box finds everyone except the three chosen rows and the cancelled 99, which
    // leaves 012.
    d->cust_no->clear();
    d->set_lv_cust();
    EXPECT_EQ(column(d->lv_cust), (QStringList{S("丁公司")}));
    selectRows(d->lv, {1});
    d->Command_Remove->click();
    // A removed row goes to the end of the found list, behind 012, although the table holds 123
    // first.
    EXPECT_EQ(column(d->lv_cust), (QStringList{S("丁公司"), S("乙公司")}));
    EXPECT_EQ(column(d->lv), (QStringList{S("丙公司"), S("甲公司")}));
    // A double click moves the selection and not the clicked row, so without a selection the
    // chosen list keeps its two rows.
    emit d->lv_cust->itemDoubleClicked(d->lv_cust->topLevelItem(0), 0);  // nothing selected
    EXPECT_EQ(d->lv->topLevelItemCount(), 2);
    selectRows(d->lv_cust, {0});
    emit d->lv_cust->itemDoubleClicked(d->lv_cust->topLevelItem(0), 0);
    EXPECT_EQ(column(d->lv), (QStringList{S("丙公司"), S("甲公司"), S("丁公司")}));
}

TEST_F(LabelScreenTest, SettingsAreWrittenAtOnceAndOnlyLaterSearchesUseThem)
{
    auto d = open();
    d->cust_no->setText(S("12"));
    d->set_lv_cust();
    EXPECT_EQ(column(d->lv_cust, 2), (QStringList{S("林先生"), S("林二"), S("林三")}));
    d->check_tel1->setChecked(true);
    EXPECT_EQ(stored("cust_lb_t1"), 1);
    // The telephone boxes exclude each other, though both may be off: ticking the second clears
    // the first, and both values are stored.
    d->check_tel2->setChecked(true);
    EXPECT_FALSE(d->check_tel1->isChecked());
    EXPECT_EQ(stored("cust_lb_t1"), 0);
    EXPECT_EQ(stored("cust_lb_t2"), 1);
    EXPECT_FALSE(d->updated()) << "the telephone boxes mark nothing changed";
    d->opts_title->button(1)->setChecked(true);
    EXPECT_EQ(stored("cust_lb_f3"), 1);
    EXPECT_TRUE(d->updated());
    EXPECT_EQ(column(d->lv_cust, 2), (QStringList{S("林先生"), S("林二"), S("林三")})) << "rows found before keep theirs";
    // Title choice 2 takes person2 and choice 1 takes c_contact, so a new search turns 林先生 into
    // 陳一. Customer 1200 has no contact and shows an empty text.
    d->set_lv_cust();
    EXPECT_EQ(column(d->lv_cust, 2), (QStringList{S("陳一"), S("陳二"), QString()}));
    selectRows(d->lv_cust, {0});
    d->addSelected();
    selectRows(d->lv, {0});
    d->lv->setCurrentItem(d->lv->topLevelItem(0));
    EXPECT_EQ(d->tel->text(), S("02-3")) << "the second telephone";
    auto again = open();
    EXPECT_EQ(again->opts_title->checkedId(), 1);
    EXPECT_TRUE(again->check_tel2->isChecked());
}

TEST_F(LabelScreenTest, ContactAndTelephoneEditsBelongToTheChosenRow)
{
    auto d = open();
    d->setState(cases::LabelState::All);
    d->set_lv_cust();
    selectRows(d->lv_cust, {0, 1});
    d->addSelected();
    // The two rows were moved together and stand reversed, so row 1 is customer 12 and row 0 is
    // customer 123.
    d->lv->setCurrentItem(d->lv->topLevelItem(1));
    EXPECT_TRUE(d->contact->isEnabled());
    EXPECT_EQ(d->contact->text(), S("林先生"));
    d->contact->setText(S("王經理  "));
    d->tel->setText(S("0912 "));
    // setText() does not emit editingFinished(), so the signal a user causes by leaving the box is
    // sent by hand.
    emit d->contact->editingFinished();
    d->lv->setCurrentItem(d->lv->topLevelItem(0));
    EXPECT_EQ(d->contact->text(), S("林二"));
    EXPECT_EQ(d->lv->topLevelItem(1)->text(2), S("王經理"));
    // Typing past the contact field's 20 bytes is cut without splitting a character.
    d->contact->clear();
    // Key presses take the path of real typing, which setText() does not. Eleven two-byte
    // characters would need 22 bytes, so ten are kept.
    for (int i = 0; i < 11; ++i) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x738B)));
        QApplication::sendEvent(d->contact, &key);
    }
    EXPECT_EQ(d->contact->text(), QString(10, QChar(0x738B)));
    // Losing the selection empties the box, but that empty text must not be written to the row,
    // which still holds its ten characters.
    d->lv->clearSelection();
    EXPECT_FALSE(d->contact->isEnabled());
    EXPECT_TRUE(d->contact->text().isEmpty());
    EXPECT_EQ(d->lv->topLevelItem(0)->text(2), QString(10, QChar(0x738B)));
    common::ScriptedPrompter prompter;
    ASSERT_TRUE(d->report(QString::fromLatin1(common::kPreviewWord)).ok());
    QStringList printed;
    // Contact and telephone are printed as one text item of two lines, so they are looked up as a
    // single string, without the trailing blanks typed above.
    for (const report::Primitive &q : d->lastCommands()->previewed().pages.at(0).items)
        if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty())
            printed << q.text;
    EXPECT_TRUE(printed.contains(S("王經理\n0912"))) << printed.join(u'|').toStdString();
}

// The start counts from 1 like the spin box and firstPosition from 0 like origin(), so start 14
// goes with position 13.
struct PreviewCase
{
    const char *name;
    int start;
    int chosen;        // rows moved in, the first found first
    int direction;
    int pages;
    int firstPosition; // 0-based position of the first label
};

class LabelPreview : public LabelScreenTest, public ::testing::WithParamInterface<PreviewCase>
{
};

// The labels land on the sheet from the start position on, in the grid of the chosen layout.
TEST_P(LabelPreview, LabelsStartAtTheChosenPosition)
{
    const PreviewCase &c = GetParam();
    auto d = open();
    d->setState(cases::LabelState::All);
    d->set_lv_cust();
    // Moving one row at a time keeps the order found. A joint move would reverse it, and customer
    // 12 would no longer be the first label.
    for (int i = 0; i < c.chosen; ++i) {
        selectRows(d->lv_cust, {0});
        d->addSelected();
    }
    d->begin_label->setValue(c.start);
    d->print_dir->button(c.direction)->setChecked(true);
    common::ScriptedPrompter prompter;
    ASSERT_TRUE(d->report(QString::fromLatin1(common::kPreviewWord)).ok()) << prompter.texts().join(u'|').toStdString();
    const report::Document &doc = d->lastCommands()->previewed();
    // From start 14, three labels put one on the last place of the first page and two on a second
    // page. An empty list still gives one page.
    ASSERT_EQ(doc.pages.size(), c.pages);
    report::Layout layout;
    QString error;
    ASSERT_TRUE(report::Layout::load(reportsDir() + d->layoutName() + S(".layout"), &layout, &error));
    ASSERT_EQ(layout.labels.perSheet(), 14);
    QStringList headers;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty() && q.font.bold)
                headers << q.text;
    // The header is the bold text of a label, so counting bold texts over all pages counts the
    // labels.
    EXPECT_EQ(headers.size(), c.chosen);
    if (c.chosen == 0)
        return;
    const report::Primitive *first = nullptr;
    for (const report::Primitive &q : doc.pages.at(0).items)
        if (q.kind == report::Primitive::Kind::Text && q.text == S("甲公司"))
            first = &q;
    ASSERT_NE(first, nullptr);
    // The expected place adds up three offsets: the page margin, the label's origin on the sheet
    // and the header's place within the label.
    const QPointF at = layout.labels.origin(c.firstPosition);
    const report::ReportObject &header = layout.band(report::BandType::Detail)->objects.at(0);
    EXPECT_NEAR(first->rect.x(), layout.page.margins.left() + at.x() + header.rect.x(), 1e-6);
    EXPECT_NEAR(first->rect.y(), layout.page.margins.top() + at.y() + header.rect.y(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelPreview,
    ::testing::Values(PreviewCase{"VerticalFromOne", 1, 3, 1, 1, 0},
                      PreviewCase{"VerticalFromFourteen", 14, 3, 1, 2, 13},
                      PreviewCase{"HorizontalFromEight", 8, 2, 2, 1, 7},
                      PreviewCase{"EmptyListPrintsAnEmptySheet", 5, 0, 1, 1, 0}),
    [](const ::testing::TestParamInfo<PreviewCase> &info) { return std::string(info.param.name); });

// A changed setting raises a question on closing although it is already stored, so the answer No
// does not undo it: cust_lb_f1 stays 2. A changed print direction raises none.
TEST_F(LabelScreenTest, CloseBoxAsksAfterAChangeAndCancelKeepsItOpen)
{
    auto d = open();
    d->show();
    d->opts_header->button(2)->setChecked(true);
    {
        common::ScriptedPrompter prompter({common::Answer::Cancel});
        d->close();
        EXPECT_EQ(prompter.prompts().size(), 1);
        EXPECT_FALSE(d->isUnloaded());
    }
    {
        common::ScriptedPrompter prompter({common::Answer::No});
        d->close();
        EXPECT_TRUE(d->isUnloaded());
    }
    EXPECT_EQ(stored("cust_lb_f1"), 2);
    auto other = open();
    other->show();
    other->print_dir->button(2)->setChecked(true);
    common::ScriptedPrompter prompter;
    other->Command_Cancel->click();
    EXPECT_TRUE(other->isUnloaded());
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

// With mainform set before show(), the screen takes number, name and state from the manager.
TEST(LabelScreenManager, TakesTheBoxesAndTheStateOfTheManager)
{
    hubTest::DataFolder folder;
    ASSERT_NO_FATAL_FAILURE(hubTest::prepareScreenFolder(folder));
    folder.addCustomer(S("A1"), S("甲"));
    folder.addCustomer(S("A2"), S("乙"), 1);
    folder.addCustomer(S("B1"), S("丙"), 1);
    cases::prjmgr manager(folder.path());
    manager.cust_no->setText(S("A"));
    manager.cust_name->setText(S("乙"));
    manager.c_type->setCurrentIndex(1);
    cases::print_customer_label d(folder.path());
    d.mainform = &manager;
    d.show();
    EXPECT_EQ(d.cust_no->text(), S("A"));
    EXPECT_EQ(d.cust_name->text(), S("乙"));
    EXPECT_EQ(d.windowTitle(), S("列印 客戶標籤 (已解約)"));
    d.set_lv_cust();
    // A2 meets all three conditions. B1 is cancelled too, but its number does not start with A.
    EXPECT_EQ(column(d.lv_cust), QStringList{S("乙")});
    // A later search reads the manager's state again but leaves the name box alone: the cleared
    // name stays clear, so A1 and A2 are both found.
    manager.c_type->setCurrentIndex(2);
    d.cust_name->clear();
    d.set_lv_cust();
    EXPECT_EQ(d.windowTitle(), S("列印 客戶標籤"));
    EXPECT_EQ(column(d.lv_cust), (QStringList{S("甲"), S("乙")}));
    common::ScriptedPrompter prompter({common::Answer::No});
    d.Command_Cancel->click();
}

TEST_F(LabelScreenTest, PdfIsNamedAfterTheLayoutAndHoldsTheLabels)
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Set before open(), so the screen starts with a converter and its PDF button is enabled.
    frame::properties().GhostScriptExe = gs.libraryPath();
    auto d = open();
    EXPECT_TRUE(d->Command_Pdf->isEnabled());
    d->check_tel1->setChecked(true);
    d->cust_no->setText(S("12"));
    d->set_lv_cust();
    selectRows(d->lv_cust, {0});
    d->addSelected();
    common::ScriptedPrompter prompter;
    ASSERT_TRUE(d->report(QString::fromLatin1(common::kPdfWord)).ok());
    const QString pdf = common::pdfRoot() + S("客戶標籤(直).PDF");
    ASSERT_TRUE(QFile::exists(pdf)) << QDir(common::pdfRoot()).entryList().join(u' ').toStdString();
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().at(0), QDir::toNativeSeparators(pdf) + S(" 產生完成!"));
    QProcess p;
    // The final dash sends the text to standard output, where it is read without a file in
    // between.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *e : {"甲公司", "甲公司路", "林先生", "02-1"})
        EXPECT_TRUE(text.contains(S(e))) << e << "\n" << text.toStdString();
}

} // namespace
