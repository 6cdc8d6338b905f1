/*
 * Tests the print3 screen against a data folder built for each test. The fixture fills the company
 * and customer tables, points the global frame properties at them and at the source tree's
 * layouts, and open() then builds the screen for a customer id. From there a test drives controls
 * found by page path, such as Page2.type_take, and reads values back the same way or looks for
 * them in the texts of a previewed or printed document. The selected customer is a fixture string
 * that the screen reads through a callback, so a test can change it while the screen is open.
 * Closing tests load the layouts into the report designer without any customer data.
 */
#include "cases/screens/print3.h"

#include "screenfolder.h"

#include "cases/applicationforms.h"
#include "common/commonfunctions.h"
#include "common/cycles.h"
#include "common/images.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "db/big5.h"
#include "db/copy.h"
#include "designer/designdocument.h"
#include "designer/designerwindow.h"
#include "frame/globals.h"
#include "platform/ghostscript.h"
#include "report/layout.h"
#include "report/datasource.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "reportview/previewwidget.h"
#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"
#include "ui/tcombo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using hubTest::DataFolder;

// Takes the bytes of the literal as UTF-8, so the Chinese constants below depend on being compiled
// to UTF-8 literals.
QString u(const char *s) { return QString::fromUtf8(s); }

// The macro has to expand to a string literal, because it is joined to the path at compile time.
// The tests therefore use the layouts of the source tree, and an edit to one of them can change
// their results.
QString layoutsDir()
{
    return QStringLiteral(RE50_SOURCE_DIR "/layouts/reports");
}

// Walks pages and their items in order and keeps one entry per non-empty text primitive. Lines,
// boxes and other kinds are passed over, and neighbouring texts are not joined, so a phrase drawn
// as two primitives gives two entries.
QStringList documentTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty())
                out.append(q.text);
    return out;
}

// Looks inside one entry at a time. A phrase split over two primitives is not found, so expected
// parts must be short enough to lie within a single text.
bool containsPart(const QStringList &texts, const QString &part)
{
    for (const QString &t : texts)
        if (t.contains(part))
            return true;
    return false;
}

// Two companies with licence P1 (甲 first), one named like C1's technician with blanks around
// it; C1 of P1 with its supply data, C2 of P2 (no such company).
class Print3Test : public ::testing::Test
{
protected:
    // The folder has to be prepared before rows are added, and the session that wrote them is
    // closed last, because the screen opens the same folder by its path.
    void SetUp() override
    {
        hubTest::prepareScreenFolder(folder);
        common::registerCommonFunctions(expr::Registry::global());
        frame::properties().TablesDir = folder.path();
        frame::properties().ReportsDir = layoutsDir();
        // The order of the two P1 rows matters: the preset tests expect the first one. Its sex is
        // 2 so that page 7 can tell a value taken from the company from the default choice 1.
        company("甲維護公司", "P1", "王甲", "台北市一路1號", 2);
        company("乙維護公司", "P1", "李乙", "台北市二路2號", 1);
        // This row has to come before the P6 company that a later test adds under the same name,
        // since that test expects P5 to be printed.
        company("  陳技師  ", "P5", "陳丙", "新竹市三路3號", 1);
        // The loads c_pwr 5 and c_hot 5 give the installed capacity of 10 expected on page 11;
        // c_kw 300 is not part of that sum.
        folder.add(QStringLiteral("customer"),
                   {{QStringLiteral("cust_id"), u("C1")}, {QStringLiteral("customer"), u("甲客戶")},
                    {QStringLiteral("place"), u("甲廠")}, {QStringLiteral("p_no2"), u("P1")},
                    {QStringLiteral("u_address"), u("新竹市光復路2號")}, {QStringLiteral("master"), u("張三")},
                    {QStringLiteral("master_idn"), u("A123456789")}, {QStringLiteral("tel_3"), u("03-5555")},
                    {QStringLiteral("m_birthday"), QDate(1960, 5, 4)}, {QStringLiteral("unit_mgr"), u("經濟部")},
                    {QStringLiteral("t_tm"), u("陳技師")}, {QStringLiteral("t_tm_addr"), u("技師地址")},
                    {QStringLiteral("c_kw"), 300}, {QStringLiteral("c_pwr"), 5}, {QStringLiteral("c_hot"), 5},
                    {QStringLiteral("usage"), u("工廠")}});
        folder.add(QStringLiteral("customer"),
                   {{QStringLiteral("cust_id"), u("C2")}, {QStringLiteral("customer"), u("乙客戶")},
                    {QStringLiteral("place"), u("乙廠")}, {QStringLiteral("p_no2"), u("P2")},
                    {QStringLiteral("master"), u("李四")}});
        folder.session.closeAll();
    }
    // The directories set in SetUp are global, so they are put back here to keep one test's folder
    // from reaching the next.
    void TearDown() override { frame::resetProperties(); }

    // Number, telephone and birthday are the same for each company, so a check on 12345678 shows
    // that some company was read but not which one. Name, contact and address tell them apart.
    void company(const char *name, const char *pno2, const char *contact, const char *address, int sex)
    {
        folder.add(QStringLiteral("tb_co"), {{QStringLiteral("name"), u(name)}, {QStringLiteral("p_no2"), u(pno2)},
                                             {QStringLiteral("contact"), u(contact)},
                                             {QStringLiteral("address"), u(address)}, {QStringLiteral("sex"), sex},
                                             {QStringLiteral("no"), u("12345678")}, {QStringLiteral("tel_1"), u("02-1")},
                                             {QStringLiteral("birthday"), QDate(1970, 1, 2)}});
    }

    // The callback is installed before openForm() because the presets are taken while the form
    // opens. It captures the fixture, not the id, so opening a second screen also changes the
    // selection seen by the first.
    std::unique_ptr<cases::print3> open(const QString &custId)
    {
        selected = custId;
        auto screen = std::make_unique<cases::print3>(folder.path());
        screen->selectedCustomer = [this] { return selected; };
        screen->openForm();
        return screen;
    }

    // A wrong path or a control of another class is reported with its path, but the test goes on
    // with a null pointer. Callers that use the result straight away rely on the path and the
    // class being right.
    template <class W>
    static W *at(const cases::print3 &s, const QString &path)
    {
        auto *w = qobject_cast<W *>(s.control(path));
        EXPECT_NE(w, nullptr) << path.toStdString();
        return w;
    }
    static QString value(const cases::print3 &s, const QString &path)
    {
        const std::optional<db::Value> v = s.formValue(path);
        return v ? v->toString() : QStringLiteral("<none>");
    }

    DataFolder folder;
    // Read afresh at each call of the screen's callback; an empty string means that no customer is
    // selected.
    QString selected;
};

TEST_F(Print3Test, OpensOnTheNewApplicationWithTodayAndTheFormList)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    EXPECT_EQ(s->windowTitle(), u("用電場所申請表格 列印"));
    EXPECT_EQ(s->toolbarcontrolstring, QStringLiteral("|PRTS"));
    // Entries count from 1 and stack pages from 0, so entry 15 is index 14, the page named Page15.
    EXPECT_EQ(s->entry(), 15);
    auto *pf = at<QStackedWidget>(*s, QStringLiteral("pf"));
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->count(), 15);
    EXPECT_EQ(pf->currentWidget()->objectName(), QStringLiteral("Page15"));
    EXPECT_EQ(at<ui::Mireldatex>(*s, QStringLiteral("date"))->value(), common::programToday());
    auto *type = at<ui::Mireloptiongroup>(*s, QStringLiteral("rpt_type"));
    // Entry 1 keeps its button in the group, hidden and disabled, so that button i still stands
    // for entry i + 1.
    EXPECT_TRUE(type->button(0)->isHidden());
    EXPECT_FALSE(type->button(0)->isEnabled());
    for (int i = 1; i < 15; ++i)
        EXPECT_TRUE(type->button(i)->isEnabled()) << i;
    EXPECT_TRUE(s->writesThrough());
    // The manager loses its selection: entries 2 to 5 go off at the next refresh.
    selected.clear();
    s->refresh();
    // Button i is entry i + 1, so i = 1 to 4 are entries 2 to 5, which need a customer, and i > 4
    // are entries 6 to 15, which stay on.
    for (int i = 1; i < 15; ++i)
        EXPECT_EQ(type->button(i)->isEnabled(), i > 4) << i;
}

// The caption is compared just for cases where the date is shown, so hidden cases pass an empty
// one.
struct DateCase { int entry; bool shown; const char *caption; };

class Print3Date : public Print3Test, public ::testing::WithParamInterface<DateCase> {};

TEST_P(Print3Date, TheTopDateAndItsLabelFollowTheEntry)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    // isVisible() is true only when the parents are visible too. Without show() the cases that
    // expect a visible date would fail.
    s->show();
    s->setEntry(GetParam().entry);
    EXPECT_EQ(at<QStackedWidget>(*s, QStringLiteral("pf"))->currentIndex(), GetParam().entry - 1);
    EXPECT_EQ(at<ui::Mireldatex>(*s, QStringLiteral("date"))->isVisible(), GetParam().shown);
    auto *label = at<QLabel>(*s, QStringLiteral("B_label_date"));
    EXPECT_EQ(label->isVisible(), GetParam().shown);
    if (GetParam().shown) {
        EXPECT_EQ(label->text(), u(GetParam().caption));
    }
}

// The entry number forms the test name, so an entry can appear once in this list.
INSTANTIATE_TEST_SUITE_P(Entries, Print3Date,
                         ::testing::Values(DateCase{2, true, "申請日期"}, DateCase{6, false, ""},
                                           DateCase{7, false, ""}, DateCase{8, true, "申請日期"},
                                           DateCase{9, true, "日期"}, DateCase{10, true, "日期"},
                                           DateCase{11, true, "申請日期"}, DateCase{15, true, "申請日期"}),
                         [](const ::testing::TestParamInfo<DateCase> &i) { return "Entry" + std::to_string(i.param.entry); });

TEST_F(Print3Test, PresetsFromTheCustomerAndTheFirstCompanyOfItsLicence)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    // Paths with the text expected right after opening. P1 belongs to two companies, so 甲維護公司 and
    // its contact 王甲 prove that the first was taken. Numbers are compared as text, as in 300 for
    // c_kw.
    const std::pair<const char *, const char *> expected[] = {
        {"Page2.unit_mgr", "經濟部"}, {"Page15.unit_mgr", "經濟部"}, {"Page4.p_no2", "P1"},
        {"Page4.Label_co_name", "甲維護公司"}, {"Page6.Label_co_name", "甲維護公司"},
        {"Page9.Label_co_name", "甲維護公司"}, {"Page9.Label_Master", "張三"}, {"Page9.place", "甲廠"},
        {"Page10.Label_co_name", "甲維護公司"}, {"Page10.Label_co_contact", "王甲"},
        {"Page10.Mirellabel_master", "張三"}, {"Page13.Label_co_addr", "台北市一路1號"},
        {"Page13.Label_co_contact", "王甲"}, {"Page7.Label_co_name_o", "甲維護公司"},
        {"Page11.pf2.Page1.usage", "工廠"}, {"Page11.pf2.Page2.c_kw", "300"}};
    for (const auto &[path, text] : expected)
        EXPECT_EQ(value(*s, u(path)), u(text)) << path;
    // Site lists keep the customer id in their hidden second column on pages 10 and 13.
    for (const char *path : {"Page10.place", "Page13.place"}) {
        auto *list = at<QComboBox>(*s, u(path));
        EXPECT_EQ(list->model()->index(0, 1).data().toString(), u("C1")) << path;
    }
    EXPECT_EQ(at<QComboBox>(*s, u("Page13.p_no2"))->model()->columnCount(), 4);
    EXPECT_EQ(at<ui::Mireldatex>(*s, u("Page12.date_leave"))->value(), common::programToday());
    EXPECT_EQ(at<ui::Mireldatex>(*s, u("Page13.date"))->value(), common::programToday());
}

// C2 has licence P2, which matches no company. Page4.p_no2 stays empty although the customer row
// holds P2, and Page9.place and Page7.place_n stay empty although it has a place, so these presets
// depend on the company being found.
TEST_F(Print3Test, NoCompanyLeavesThePresetsEmpty)
{
    std::unique_ptr<cases::print3> s = open(u("C2"));
    for (const char *path : {"Page2.unit_mgr", "Page4.p_no2", "Page4.Label_co_name", "Page9.place",
                             "Page10.Label_co_contact", "Page7.place_n", "Page11.pf2.Page1.c_sum"})
        EXPECT_EQ(value(*s, u(path)), QString()) << path;
    EXPECT_EQ(at<QComboBox>(*s, u("Page8.place"))->count(), 1);
    // Option groups are not left blank: they still stand at their first choice, which reads as 1.
    EXPECT_EQ(value(*s, u("Page7.sex_o")), QStringLiteral("1"));
    EXPECT_EQ(value(*s, u("Page15.type_take")), QStringLiteral("1"));
}

// An action on a control of the screen before the check: an option group's choice or a tick.
struct Step { const char *path; int value; };
// One case runs its steps in order on a newly opened screen for C1 and then looks at a single
// control. For an option group the step value is the choice counted from 1; for a check box 1
// ticks it and another value clears it.
struct EnableCase
{
    // Becomes the gtest name, so it has to be unique in the table and made of letters and digits.
    const char *name;
    // An empty list checks the state the screen opens in.
    QList<Step> steps;
    const char *control;
    bool enabled;
};

class Print3Enabling : public Print3Test, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(Print3Enabling, DependentControlsFollowTheirChoices)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    for (const Step &step : GetParam().steps) {
        // A control that is not an option group is cast to a check box without a further test, so
        // the table may name no other kind. Choice 3 clicks button(2). Qt ignores click() on a
        // disabled button, so a step must come after the one that enables its group:
        // Page2.type_take 3 before Page2.type_address 2.
        QWidget *w = s->control(u(step.path));
        ASSERT_NE(w, nullptr) << step.path;
        if (auto *g = qobject_cast<ui::Mireloptiongroup *>(w))
            g->button(step.value - 1)->click();
        else
            static_cast<QCheckBox *>(w)->setChecked(step.value == 1);
    }
    QWidget *c = s->control(u(GetParam().control));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->isEnabled(), GetParam().enabled);
}

// The choice numbers differ by page. Mailing is choice 3 of type_take on pages 2, 3 and 5 but
// choice 2 on pages 4 and 15, and another address is choice 2 on pages 2, 4 and 5 but choice 3 on
// page 15. The cases with three steps show that both conditions must hold: going back to type_take
// 1 disables Page2.address again, and a ticked other reason is not enough once ex_type leaves 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Print3Enabling,
    ::testing::Values(
        EnableCase{"P2MailingOffAtFirst", {}, "Page2.type_address", false},
        EnableCase{"P2MailedEnablesTheChoice", {{"Page2.type_take", 3}}, "Page2.type_address", true},
        EnableCase{"P2AgentLeavesItOff", {{"Page2.type_take", 2}}, "Page2.type_address", false},
        EnableCase{"P2ElsewhereEnablesTheAddress", {{"Page2.type_take", 3}, {"Page2.type_address", 2}}, "Page2.address", true},
        EnableCase{"P2BackToSelfDisablesIt", {{"Page2.type_take", 3}, {"Page2.type_address", 2}, {"Page2.type_take", 1}}, "Page2.address", false},
        EnableCase{"P3Mailed", {{"Page3.type_take", 3}}, "Page3.type_address", true},
        EnableCase{"P5Elsewhere", {{"Page5.type_take", 3}, {"Page5.type_address", 2}}, "Page5.address", true},
        EnableCase{"P4FirstBlockMailed", {{"Page4.type_take", 2}}, "Page4.type_address", true},
        EnableCase{"P4SecondBlockStaysOff", {{"Page4.type_take", 2}}, "Page4.type_address2", false},
        EnableCase{"P4SecondBlockOwnAddress", {{"Page4.type_take2", 2}, {"Page4.type_address2", 2}}, "Page4.address2", true},
        EnableCase{"P15Mailed", {{"Page15.type_take", 2}}, "Page15.type_address", true},
        EnableCase{"P15SiteIsNotElsewhere", {{"Page15.type_take", 2}, {"Page15.type_address", 2}}, "Page15.address", false},
        EnableCase{"P15Elsewhere", {{"Page15.type_take", 2}, {"Page15.type_address", 3}}, "Page15.address", true},
        EnableCase{"P3OtherTicked", {{"Page3.chk_reason6", 1}}, "Page3.other_reason", true},
        EnableCase{"P3OtherCleared", {{"Page3.chk_reason6", 1}, {"Page3.chk_reason6", 0}}, "Page3.other_reason", false},
        EnableCase{"P5Other", {{"Page5.chk_reason4", 1}}, "Page5.other_reason", true},
        EnableCase{"P15ChangeReasonsOff", {}, "Page15.ex4_addr", false},
        EnableCase{"P15ChangeReasonsOn", {{"Page15.ex_type", 4}}, "Page15.ex4_voltage", true},
        EnableCase{"P15ChangeOtherNeedsTick", {{"Page15.ex_type", 4}}, "Page15.other_reason4", false},
        EnableCase{"P15ChangeOtherTicked", {{"Page15.ex_type", 4}, {"Page15.ex4_other_reason", 1}}, "Page15.other_reason4", true},
        EnableCase{"P15CancelReasonsOff", {{"Page15.ex_type", 4}}, "Page15.ex5_stop", false},
        EnableCase{"P15CancelReasonsOn", {{"Page15.ex_type", 5}}, "Page15.ex5_lt_50kw", true},
        EnableCase{"P15CancelOtherTicked", {{"Page15.ex_type", 5}, {"Page15.ex5_other_reason", 1}}, "Page15.other_reason5", true},
        EnableCase{"P15CancelOtherAfterKindChange", {{"Page15.ex_type", 5}, {"Page15.ex5_other_reason", 1}, {"Page15.ex_type", 1}}, "Page15.other_reason5", false}),
    [](const ::testing::TestParamInfo<EnableCase> &i) { return std::string(i.param.name); });

// Layouts read the controls themselves, so disabling one must not clear it. The values are set
// while the controls are enabled, the governing choice is taken back, and the old values must
// still be readable.
TEST_F(Print3Test, ADisabledControlKeepsItsValueForTheLayout)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    at<ui::Mireloptiongroup>(*s, u("Page2.type_take"))->button(2)->click();
    at<ui::Mireloptiongroup>(*s, u("Page2.type_address"))->button(1)->click();
    at<QLineEdit>(*s, u("Page2.address"))->setText(u("另一地址"));
    // Back to choice 1, which disables the address while type_address still reads 2.
    at<ui::Mireloptiongroup>(*s, u("Page2.type_take"))->button(0)->click();
    EXPECT_FALSE(s->control(u("Page2.address"))->isEnabled());
    EXPECT_EQ(value(*s, u("Page2.address")), u("另一地址"));
    EXPECT_EQ(value(*s, u("Page2.type_address")), QStringLiteral("2"));
    at<QCheckBox>(*s, u("Page3.chk_reason6"))->setChecked(true);
    at<QLineEdit>(*s, u("Page3.other_reason"))->setText(u("其它原因"));
    at<QCheckBox>(*s, u("Page3.chk_reason6"))->setChecked(false);
    EXPECT_EQ(value(*s, u("Page3.other_reason")), u("其它原因"));
}

// Page 7 holds each item twice, with the suffix _o for the side that can be edited and _n for the
// one that follows the tables. Both start with the same text, apart from the exceptions checked
// further down.
TEST_F(Print3Test, PageSevenPairsStartAlikeAndOnlyTheOldSideIsEditable)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    const std::pair<const char *, const char *> pairs[] = {
        {"place", "甲廠"}, {"u_address", "新竹市光復路2號"}, {"u_tel", "03-5555"}, {"master", "張三"},
        {"master_idn", "A123456789"}, {"name", "甲維護公司"}, {"no", "12345678"}, {"p_no2", "P1"},
        {"address", "台北市一路1號"}, {"tel", "02-1"}};
    // Each stem is expanded to two paths, for example master to Page7.master_o and Page7.master_n.
    for (const auto &[stem, text] : pairs) {
        EXPECT_EQ(value(*s, u("Page7.") + u(stem) + u("_o")), u(text)) << stem;
        EXPECT_EQ(value(*s, u("Page7.") + u(stem) + u("_n")), u(text)) << stem;
        EXPECT_FALSE(at<QLineEdit>(*s, u("Page7.") + u(stem) + u("_o"))->isReadOnly()) << stem;
        EXPECT_TRUE(at<QLineEdit>(*s, u("Page7.") + u(stem) + u("_n"))->isReadOnly()) << stem;
    }
    EXPECT_EQ(at<ui::Mireldatex>(*s, u("Page7.m_birthday_n"))->value(), QDate(1960, 5, 4));
    EXPECT_EQ(at<ui::Mireldatex>(*s, u("Page7.birthday_o"))->value(), QDate(1970, 1, 2));
    // A date can be changed by typing or through its selection button, so a locked date needs both
    // closed. One half is checked on each of the two birthdays.
    EXPECT_TRUE(at<ui::Mireldatex>(*s, u("Page7.m_birthday_n"))->dateBox()->isReadOnly());
    EXPECT_FALSE(at<ui::Mireldatex>(*s, u("Page7.birthday_n"))->selDate()->isEnabled());
    // The take date is the exception to the locked side: its _n control can be edited, and its _o
    // control starts without a date.
    EXPECT_FALSE(at<ui::Mireldatex>(*s, u("Page7.take_date_n"))->dateBox()->isReadOnly());
    EXPECT_FALSE(at<ui::Mireldatex>(*s, u("Page7.take_date_o"))->value().isValid());
    // The company is a woman; the old side starts at 男 all the same, the new one is locked.
    EXPECT_EQ(value(*s, u("Page7.sex_n")), QStringLiteral("2"));
    EXPECT_EQ(value(*s, u("Page7.sex_o")), QStringLiteral("1"));
    EXPECT_FALSE(s->control(u("Page7.sex_n"))->isEnabled());

    // The old boxes take as many bytes as their field holds; the site's name has no limit.
    db::Table &customer = folder.table(QStringLiteral("customer"));
    // The width is read from the table, so the test follows the structure instead of repeating a
    // number. It is copied out before the session is closed again.
    const int masterWidth = customer.structure().field(customer.fieldIndex(QStringLiteral("master"))).width;
    folder.session.closeAll();
    auto *master = at<QLineEdit>(*s, u("Page7.master_o"));
    master->clear();
    master->setFocus();
    // Each x is one byte, so a field of width w is filled by w letters and the four y after them
    // must be refused. Key clicks are used so that the text takes the same way as a user's typing.
    QTest::keyClicks(master, QString(masterWidth, QLatin1Char('x')) + QStringLiteral("yyyy"));
    EXPECT_EQ(master->text(), QString(masterWidth, QLatin1Char('x')));
    auto *place = at<QLineEdit>(*s, u("Page7.place_o"));
    place->clear();
    // 120 letters all have to stay, which shows that this box does not cut its text the way
    // master_o does.
    QTest::keyClicks(place, QString(120, QLatin1Char('p')));
    EXPECT_EQ(place->text().size(), 120);
}

TEST_F(Print3Test, TheInstalledCapacityFollowsTheLoadsOfTheEditablePageOnly)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    // Read as a number so that the format of the shown text does not matter: 5 for c_pwr and 5 for
    // c_hot give 10.
    EXPECT_EQ(value(*s, u("Page11.pf2.Page1.c_sum")).toDouble(), 10.0);
    auto *power = at<QLineEdit>(*s, u("Page11.pf2.Page1.c_pwr"));
    power->clear();
    // With c_pwr typed as 10 the sum on Page1 becomes 10 + 5 = 15, while Page2 keeps its own 10
    // because its loads are not touched.
    QTest::keyClicks(power, QStringLiteral("10"));
    EXPECT_EQ(value(*s, u("Page11.pf2.Page1.c_sum")).toDouble(), 15.0);
    EXPECT_EQ(value(*s, u("Page11.pf2.Page2.c_sum")).toDouble(), 10.0);
    EXPECT_FALSE(s->control(u("Page11.pf2.Page1.c_sum"))->isEnabled());
    EXPECT_TRUE(at<QLineEdit>(*s, u("Page11.pf2.Page2.c_pwr"))->isReadOnly());
}

// The text belongs to the data folder, not to a customer. It is changed on a screen for C1, read
// back from the folder, and then expected on a new screen for C2.
TEST_F(Print3Test, TheAffidavitIsReadWrittenWhenLeftLimitedAndSharedByEveryCustomer)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    s->show();
    s->setEntry(10);
    auto *contents = at<QPlainTextEdit>(*s, u("Page10.contents"));
    EXPECT_EQ(contents->toPlainText(), u("，如有違造事實，願受吊銷電氣技術顧問團體登記執照之處分，絕無異議"));
    contents->setFocus();
    contents->setPlainText(u("新結語"));
    at<QLineEdit>(*s, u("Page11.pf2.Page1.c_kw"))->setFocus();
    QApplication::processEvents();
    // The text is written when the editor loses the focus. The box given the focus above lies on a
    // page that is not current, and focus changes also depend on window activation, so the event
    // is sent to the editor directly.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(contents, &out);
    EXPECT_EQ(*cases::readAffidavit(folder.path()), u("新結語"));
    std::unique_ptr<cases::print3> other = open(u("C2"));
    EXPECT_EQ(at<QPlainTextEdit>(*other, u("Page10.contents"))->toPlainText(), u("新結語"));
    // Typing stops at 200 bytes.
    contents->setPlainText(QString(99, QChar(0x4E00)));
    // setPlainText() leaves the cursor at the start. It is moved so that the typed letters land at
    // the end, where the last check looks for them.
    contents->moveCursor(QTextCursor::End);
    QTest::keyClicks(contents, QStringLiteral("abcd"));
    // The limit counts Big5 bytes, not characters: 99 ideographs take 198 bytes, a and b bring it
    // to 200, and c and d are refused.
    EXPECT_EQ(db::big5Len(contents->toPlainText()), cases::kAffidavitBytes);
    EXPECT_TRUE(contents->toPlainText().endsWith(QStringLiteral("ab")));
}

TEST_F(Print3Test, ChoosingTheSiteAgainRestoresItsMasterAuthorityAndCompany)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    // Both pages use the same control names, so one body serves them with a different prefix.
    for (int page : {10, 13}) {
        const QString base = QStringLiteral("Page%1.").arg(page);
        // Master, authority and company name are spoiled first, so their return proves that the
        // choice refills them. The licence and the contact are left alone and are just checked to
        // be right afterwards.
        at<QLabel>(*s, base + u("Mirellabel_master"))->setText(u("別人"));
        at<ui::t_combo>(*s, base + u("unit_mgr"))->setShownText(u("別的機關"));
        at<QLabel>(*s, base + u("Label_co_name"))->setText(QString());
        auto *site = at<QComboBox>(*s, base + u("place"));
        // Qt sends activated() for a user's choice even if the index stays the same, while setting
        // the current index from code would not send it. Emitting it here plays the user picking
        // the site that is already shown.
        emit site->activated(0);
        EXPECT_EQ(value(*s, base + u("Mirellabel_master")), u("張三")) << page;
        EXPECT_EQ(value(*s, base + u("unit_mgr")), u("經濟部")) << page;
        EXPECT_EQ(value(*s, base + u("p_no2")), u("P1")) << page;
        EXPECT_EQ(value(*s, base + u("Label_co_name")), u("甲維護公司")) << page;
        EXPECT_EQ(value(*s, base + u("Label_co_contact")), u("王甲")) << page;
    }
}

// Every value kind read through frm in a layout expression.
TEST_F(Print3Test, LayoutExpressionsReadEveryKindOfControlByItsPagePath)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    at<ui::Mireloptiongroup>(*s, u("Page2.type_take"))->button(2)->click();
    at<QCheckBox>(*s, u("Page3.chk_reason2"))->setChecked(true);
    at<ui::Mireldatex>(*s, u("date"))->setValue(QDate(2026, 3, 1));
    // Each expression starts with its own word, so its output can be recognised among the texts.
    // The tick expression joins a set and a clear box and gives tick10.
    const QStringList expressions{
        u("'take' + str(frm.Page2.type_take, 1)"), u("'tick' + str(frm.Page3.chk_reason2, 1) + str(frm.Page3.chk_reason1, 1)"),
        u("'text' + alltrim(frm.Page2.unit_mgr)"), u("'date' + dtoc9(frm.date)"),
        u("'label' + frm.Page9.Label_co_name"), u("'deep' + alltrim(frm.Page11.pf2.Page2.c_kw)"),
        u("'list' + frm.Page10.p_no2.value")};
    report::Layout l;
    report::Band band;
    band.type = report::BandType::Title;
    band.height = 80;
    for (int i = 0; i < expressions.size(); ++i) {
        report::ReportObject f;
        f.type = report::ObjectType::Field;
        // Rows are 8 apart and 7 high, so the seventh ends at 6 * 8 + 7 = 55, inside the band's
        // height of 80, and the texts do not overlap.
        f.rect = QRectF(0, i * 8, 150, 7);
        f.expression = expressions.at(i);
        band.objects.append(f);
    }
    l.bands.append(band);
    // The source gets a column but no rows. The fields sit in a title band, which prints all the
    // same, so the values can come from nowhere but the screen.
    report::MemoryDataSource none(QStringLiteral("PrintWork"), {QStringLiteral("x")});
    report::RenderOptions o;
    // A plain pointer to the screen, which therefore has to stay alive until render() returns.
    o.frm = s.get();
    const report::RenderResult r = report::render(l, none, o);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    const QStringList t = documentTexts(r.document);
    // The whole entry has to match here, not a part of it, so stray blanks would fail. Choice 3
    // gives take3, and 1 March 2026 appears as 115/03/01 because the year is counted from 1911.
    for (const char *e : {"take3", "tick10", "text經濟部", "date115/03/01", "label甲維護公司", "deep300", "listP1"})
        EXPECT_TRUE(t.contains(u(e))) << e << " in " << t.join(QLatin1Char('|')).toStdString();
}

// Every form previews from the source tree's layouts with the customer's data and the screen's
// controls, without a failing expression and without a message.
class Print3Forms : public Print3Test, public ::testing::WithParamInterface<std::pair<int, const char *>> {};

// Checks a form in two ways: first through the screen's own preview, then by rendering its layout
// directly so that the warnings can be inspected.
TEST_P(Print3Forms, PreviewsWithTheCustomersData)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    s->setEntry(GetParam().first);
    // Messages are collected as long as this object is alive, without handing it to the screen, so
    // it has to be created before the report runs.
    common::ScriptedPrompter prompter;
    s->report(QStringLiteral("Preview"));
    ASSERT_NE(s->lastCommands(), nullptr);
    const report::Document &doc = s->lastCommands()->previewed();
    EXPECT_GE(doc.pages.size(), 1);
    const QStringList t = documentTexts(doc);
    EXPECT_TRUE(containsPart(t, u(GetParam().second))) << GetParam().second << " in " << t.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(QLatin1Char('\n')).toStdString();
    // The data is open only while a report is being made. The last commands stay available for
    // inspection but must not keep a pointer to data that has been released.
    EXPECT_EQ(s->printData(), nullptr);
    EXPECT_EQ(s->lastCommands()->job().data, nullptr);

    // No expression fails, neither over this customer nor over one without a company (an
    // empty cursor, or the technician's company past its end).
    report::Layout layout;
    QString error;
    ASSERT_TRUE(report::Layout::load(QDir(layoutsDir()).filePath(cases::applicationLayoutName(GetParam().first) + u(".layout")),
                                     &layout, &error)) << error.toStdString();
    // The screen remains the one opened for C1 in both rounds. For C2 just the table data changes,
    // while values read through frm are still those of C1.
    for (const char *id : {"C1", "C2"}) {
        base::Result<std::unique_ptr<cases::ApplicationPrint>> print =
            cases::ApplicationPrint::open(folder.path(), u(id), GetParam().first);
        ASSERT_TRUE(print.ok()) << print.error().toStdString();
        // Works on the session owned by the print object, which is declared first and so outlives
        // it.
        report::TableDataSource data((*print)->session(), QStringLiteral("PrintWork"));
        report::RenderOptions o;
        o.frm = s.get();
        o.globals = &common::programGlobals();
        const report::RenderResult r = report::render(layout, data, o);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_TRUE(r.warnings.isEmpty()) << id << ": " << r.warnings.join(QLatin1Char('\n')).toStdString();
    }
}

// Entry 1 is missing because the screen hides its button. Each text is a part that must occur in
// the form: 300 is the customer's c_kw, and 乙維護公司 on entry 9 shows that the second company of the
// licence is printed too.
INSTANTIATE_TEST_SUITE_P(
    Entries, Print3Forms,
    ::testing::Values(std::pair{2, "甲廠"}, std::pair{3, "負責人變更"}, std::pair{4, "甲維護公司"},
                      std::pair{5, "停歇業"}, std::pair{6, "甲維護公司"}, std::pair{7, "原登記事項"},
                      std::pair{8, "300"}, std::pair{9, "乙維護公司"}, std::pair{10, "願受吊銷"},
                      std::pair{11, "陳技師"}, std::pair{12, "遺失切結證明書"}, std::pair{13, "王甲"},
                      std::pair{14, "解聘書"}, std::pair{15, "■設立"}),
    [](const ::testing::TestParamInfo<std::pair<int, const char *>> &i) { return "Entry" + std::to_string(i.param.first); });

// Two companies share licence P1, so entry 9 makes two pages. Entry 8 is previewed on the same
// screen and must give one page, which also shows that lastCommands() refers to the latest report.
TEST_F(Print3Test, TiedCompaniesPrintOneFormEach)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    s->setEntry(9);
    common::ScriptedPrompter prompter;
    s->report(QStringLiteral("Preview"));
    ASSERT_NE(s->lastCommands(), nullptr);
    EXPECT_EQ(s->lastCommands()->previewed().pages.size(), 2);
    s->setEntry(8);
    s->report(QStringLiteral("Preview"));
    EXPECT_EQ(s->lastCommands()->previewed().pages.size(), 1);
}

TEST_F(Print3Test, WithoutASelectedCustomerOrALayoutNothingPrints)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    common::ScriptedPrompter prompter;
    selected.clear();
    s->report(QStringLiteral("Preview"));
    // Still null because no report has got as far as creating commands, so both refusals have to
    // be tested before a successful one on this screen.
    EXPECT_EQ(s->lastCommands(), nullptr);
    EXPECT_EQ(prompter.texts(), QStringList{u("請先選取要列印的客戶")});
    // Giving the id back is enough, without opening the screen again. The directory is also
    // changed after opening, since it is looked up when the report runs.
    selected = u("C1");
    QTemporaryDir empty;
    frame::properties().ReportsDir = empty.path();
    s->report(QStringLiteral("Preview"));
    EXPECT_EQ(s->lastCommands(), nullptr);
    ASSERT_EQ(prompter.texts().size(), 2);
    // The screen still stands at entry 15, where it opened, so the message has to name that
    // entry's layout.
    EXPECT_TRUE(prompter.texts().at(1).contains(u("技術人員登記申請書(新版).layout"))) << prompter.texts().at(1).toStdString();
    s->report(QString());   // the toolbar's print without a kind
    s->Report();
    EXPECT_EQ(prompter.texts().size(), 2);
}

// The added name equals the one with blanks around it once those are trimmed, so two companies
// match the technician. One message is expected, and the form must show licence P5 of the earlier
// row, not P6.
TEST_F(Print3Test, SeveralCompaniesOfTheTechniciansNameAreAnnouncedBeforeTheFirstPrints)
{
    company("陳技師", "P6", "陳丁", "台中市", 1);
    // Adding the company used the folder's session again after SetUp had closed it, so it is
    // closed once more before the screen opens.
    folder.session.closeAll();
    std::unique_ptr<cases::print3> s = open(u("C1"));
    s->setEntry(2);
    common::ScriptedPrompter prompter;
    s->report(QStringLiteral("Preview"));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().at(0).contains(u("陳技師"))) << prompter.texts().at(0).toStdString();
    EXPECT_TRUE(containsPart(documentTexts(s->lastCommands()->previewed()), u("P5")));
}

TEST_F(Print3Test, PrintsOnTheChosenPrinterMakesThePdfAndStaysOpen)
{
    std::unique_ptr<cases::print3> s = open(u("C1"));
    s->show();
    s->setEntry(6);
    const QString printed = folder.temp() + QStringLiteral("printed.pdf");
    // Stands in for the printer dialog. Qt writes this PDF itself, so the first half of the test
    // needs neither Ghostscript nor a real printer.
    s->setPrinterChoice([&](QWidget *) {
        auto p = std::make_unique<QPrinter>();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(printed);
        return p;
    });
    common::ScriptedPrompter prompter;
    at<QPushButton>(*s, u("Command_Print"))->click();
    ASSERT_TRUE(QFile::exists(printed));
    EXPECT_TRUE(containsPart(documentTexts(s->lastCommands()->printed()), u("甲維護公司")));
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(QLatin1Char('\n')).toStdString();

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    // The check comes after the printing part on purpose: a machine without these tools still runs
    // that part and skips just the PDF button.
    if (pdftotext.isEmpty() || !gs.isAvailable())
        GTEST_SKIP() << "no PDF converter or pdftotext";
    frame::properties().GhostScriptExe = gs.libraryPath();
    const QString pdfRoot = folder.dir.path() + QStringLiteral("/pdf/");
    QDir().mkpath(pdfRoot);
    // The PDF root is global and TearDown resets only the frame properties. The destructor puts
    // the old root back even when an ASSERT leaves the test early. The old value is read when the
    // object is created, so that has to happen before setPdfRoot().
    struct RootGuard
    {
        QString old = common::pdfRoot();
        ~RootGuard() { common::setPdfRoot(old); }
    } rootGuard;
    common::setPdfRoot(pdfRoot);
    // The state of the PDF button is worked out in refresh(), so the converter and the root must
    // be set before this call.
    s->refresh();
    ASSERT_TRUE(at<QPushButton>(*s, u("Command_PDF"))->isEnabled());
    at<QPushButton>(*s, u("Command_PDF"))->click();
    const QString pdf = pdfRoot + u("登記表.PDF");
    ASSERT_TRUE(QFile::exists(pdf));
    // The prompter was empty after printing, so this single message comes from making the PDF.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().last(), QDir::toNativeSeparators(pdf) + u(" 產生完成!"));
    QProcess p;
    // The final dash makes pdftotext write to its standard output, which is read below; -layout
    // keeps the arrangement of the page.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *e : {"甲廠", "甲維護公司", "12345678"})
        EXPECT_TRUE(text.contains(u(e))) << e << "\n" << text.toStdString();
}

TEST_F(Print3Test, ARightClickOnPreviewOpensTheLayoutInTheDesignerWithTheData)
{
    QTemporaryDir reports;
    ASSERT_TRUE(reports.isValid());
    // The designer gets a copy in a temporary directory, so the layout in the source tree is not
    // the file being opened. The reports directory is pointed there before the screen is created.
    const QString name = cases::applicationLayoutName(9) + u(".layout");
    ASSERT_TRUE(QFile::copy(QDir(layoutsDir()).filePath(name), reports.filePath(name)));
    frame::properties().ReportsDir = reports.path();
    std::unique_ptr<cases::print3> s = open(u("C1"));
    s->setEntry(9);
    bool dataMeanwhile = false;
    QString opened;
    QStringList designed;
    // Sending the click does not return while the designer is open, so the work is queued
    // beforehand and runs in the event loop that turns meanwhile. Closing the window at its end
    // lets the click return. The results are kept in locals and checked afterwards.
    QTimer::singleShot(0, [&] {
        // The form's data has to be there as long as the designer is open, so that its preview can
        // show the company; after closing, printData() must be null again.
        dataMeanwhile = s->printData() != nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *win = qobject_cast<designer::DesignerWindow *>(w); win && win->isVisible()) {
                opened = win->document()->path();
                win->action(QStringLiteral("preview"))->trigger();
                if (win->previewWidget())
                    designed = documentTexts(win->previewWidget()->document());
                win->close();
            }
    });
    common::ScriptedPrompter prompter;
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(at<QPushButton>(*s, u("Command_Preview")), &right);
    EXPECT_TRUE(dataMeanwhile);
    EXPECT_EQ(QFileInfo(opened).fileName(), name);
    EXPECT_TRUE(containsPart(designed, u("甲維護公司"))) << designed.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(s->printData(), nullptr);
    EXPECT_EQ(s->lastCommands()->job().data, nullptr);
}

} // namespace

namespace {

// Every form opens and saves in the report designer unchanged, on A4 portrait.
class Print3FormDesign : public ::testing::TestWithParam<int> {};

// Needs no tables and so does not use the screen's fixture. A copy is opened and saved under
// another name, and the result is compared with the source as loaded layouts, so a difference in
// the file's formatting alone would not count.
TEST_P(Print3FormDesign, OpensAndSavesInTheDesigner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = QDir(layoutsDir()).filePath(cases::applicationLayoutName(GetParam()) + u(".layout"));
    const QString copy = dir.filePath(QStringLiteral("form.layout"));
    ASSERT_TRUE(QFile::copy(source, copy));
    const QString saved = dir.filePath(QStringLiteral("saved.layout"));
    {
        designer::DesignerWindow window;
        designer::DesignerWindow::Prompts prompts;
        QStringList alerts;
        prompts.alert = [&](const QString &m) { alerts.append(m); };
        // Answers the question for a file name, so no dialog opens during the save. Alerts are
        // collected in the same way and must stay empty.
        prompts.saveAsPath = [&] { return saved; };
        window.setPrompts(prompts);
        ASSERT_TRUE(window.open(copy, nullptr).ok());
        ASSERT_TRUE(window.saveFileAs());
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    }
    report::Layout original, again;
    QString error;
    ASSERT_TRUE(report::Layout::load(source, &original, &error)) << error.toStdString();
    ASSERT_TRUE(report::Layout::load(saved, &again, &error)) << error.toStdString();
    EXPECT_TRUE(original == again);
    EXPECT_EQ(original.page.paper, report::Paper::A4);
    EXPECT_EQ(original.page.orientation, report::Orientation::Portrait);
}

// Range leaves out its end value, so this covers entries 2 to 15, the same ones as the preview
// test.
INSTANTIATE_TEST_SUITE_P(Entries, Print3FormDesign, ::testing::Range(2, 16),
                         [](const ::testing::TestParamInfo<int> &i) { return "Entry" + std::to_string(i.param); });

} // namespace
