/*
 * Drives the technician register, editor, picker, capacity query and registration-form dialog
 * against real tables in a test data folder and checks what they show, ask, print and store. The
 * fixture resets the process-wide settings around a test, points them at the folder and writes two
 * companies. Tests then write technicians, open a register over the folder and, for the forms,
 * open a dialog that reads the register's selection. Sub-dialogs, the current date and the printer
 * are swapped through hooks, and message boxes are answered from a queue. Those answers,
 * properties and selections have to be in place before the call that consumes them.
 */
#include "personnel/screens/staffsprint.h"
#include "personnel/screens/technicianscreens.h"

#include "cases/tests/hubfixtures.h"
#include "catalog/templatewriter.h"
#include "common/commonfunctions.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "platform/ghostscript.h"
#include "common/recordid.h"
#include "designer/designerwindow.h"
#include "expr/expression.h"
#include "frame/globals.h"
#include "report/document.h"
#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using common::Answer;

// Fixed current date handed to the register and the print dialog, so dismissal dates can be
// written as offsets from it: addDays(1) is still in the future and kToday itself already counts
// as dismissed.
const QDate kToday(2026, 5, 20);
// Taken from the source tree through a compile-time path, so the previews render the layouts kept
// there and not copies in the data folder.
const QString kReports = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports");
const QString kH = QStringLiteral("高級技術員");
const QString kM = QStringLiteral("中級技術員");
const QString kL = QStringLiteral("初級技術員");
// The two trailing spaces belong to the value: the editor's class list shows the text with them,
// while reading the stored field back gives it trimmed. Trimming the constant would break the
// comparison with the list.
const QString kEE = QStringLiteral("電機技師  ");

// Collects column 0 of the top-level rows in display order, so comparing against a list checks
// sorting and filtering in one go.
QStringList names(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(0));
    return out;
}

// Flattens a rendered document into its non-empty text primitives, page by page. Callers join the
// result with '|', which keeps a search from matching across two neighbouring primitives.
QStringList documentTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty())
                out.append(q.text);
    return out;
}

// gtest builds a new fixture object for each test, so the data folder and the prompter start over,
// whereas the frame settings and the expression registry are shared by the process and need the
// care taken in SetUp and TearDown.
class TechnicianScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no screen is opened over a
        // folder that could not be prepared.
        ASSERT_TRUE(data.ok);
        // The registry outlives the fixture, so the functions are registered by the initializer of
        // a function-local static, which runs once per process however many tests follow.
        static const bool once = [] {
            common::registerCommonFunctions(expr::Registry::global());
            return true;
        }();
        (void)once;
        // The reset has to precede the assignments below, or it would wipe the folder settings
        // again; it also drops whatever an earlier test left behind.
        frame::resetGlobals();
        frame::resetProperties();
        frame::properties().TablesDir = data.path();
        frame::properties().TempDir = data.temp();
        frame::properties().ReportsDir = kReports;
        QString err;
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("system")), data.path(), &err));
        // The order of the two companies matters: the tests expect A1 to be preselected in the
        // company lists and reach B1 as index 1.
        ASSERT_TRUE(data.table(QStringLiteral("tb_co")).setValues({{QStringLiteral("p_no2"), QStringLiteral("A1")},
                                                                  {QStringLiteral("name"), QStringLiteral("大明公司")}}));
        data.add(QStringLiteral("tb_co"), {{QStringLiteral("p_no2"), QStringLiteral("B1")}, {QStringLiteral("name"), QStringLiteral("小明公司")}});
    }
    void TearDown() override
    {
        frame::resetGlobals();
        frame::resetProperties();
    }
    // Writes one technician record and returns its new key, which tests use to find the record
    // again. Leaving out x passes an invalid date, meaning not dismissed; sex is fixed at 1, so a
    // stored 2 must come from a screen.
    QString tech(const QString &p_no2, const QString &name, const QString &cls, const QDate &x = {})
    {
        const QString id = common::newId();
        data.add(QStringLiteral("staffs"), {{QStringLiteral("staffs_id"), id}, {QStringLiteral("p_no2"), p_no2},
                                            {QStringLiteral("name"), name}, {QStringLiteral("class"), cls},
                                            {QStringLiteral("sex"), db::Value(1)}, {QStringLiteral("x_date"), x}});
        return id;
    }
    // Reads one field straight from the table through its own read-only session, so the answer is
    // what a screen really wrote and not what it still holds in memory. A table that does not
    // open, an unknown id and a blank field all give an empty string, so an emptiness check should
    // be paired with a count or another field of the same record.
    QString stored(const QString &table, const QString &key, const QString &id, const QString &field)
    {
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, data.path(), table, QString(), ro);
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            if (cases::fieldText(*t, key) == id)
                return cases::fieldText(*t, field);
        return QString();
    }
    // Opens the register with the date pinned before set_lv, because the list filled there is
    // filtered by dismissal date. The rows have to be written beforehand to appear.
    std::unique_ptr<personnel::staffs> openRegister()
    {
        auto s = std::make_unique<personnel::staffs>(data.path());
        s->today = [] { return kToday; };
        s->set_lv();
        return s;
    }
    // Builds the form dialog on top of a register. The date and mainform must be set before
    // openDialog, which takes over the rows selected in the register at that moment. Only a raw
    // pointer to the opener is kept, so the register has to outlive the dialog; tests declare it
    // first for that reason.
    std::unique_ptr<personnel::staffs_print> openPrint(personnel::staffs &opener)
    {
        auto d = std::make_unique<personnel::staffs_print>(data.path());
        d->today = [] { return kToday; };
        d->mainform = &opener;
        d->openDialog();
        return d;
    }
    void selectAll(QTreeWidget *list)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setSelected(true);
    }

    hubTest::DataFolder data;
    // Answers are used up in the order they were added, one per question. prompts() keeps growing
    // during a test, so the expected sizes are running totals and not counts since the last check.
    common::ScriptedPrompter prompter;
};

// ---- the register ------------------------------------------------------------------------------

TEST_F(TechnicianScreens, RegisterHidesPastDismissalsUntilTheBoxIsTicked)
{
    // Covers the boundary of the filter: no dismissal, dismissed today, dismissed tomorrow, and a
    // technician of the other company. Today's dismissal is already hidden, tomorrow's is still
    // listed.
    tech(QStringLiteral("A1"), QStringLiteral("甲"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("乙"), kM, kToday);
    tech(QStringLiteral("A1"), QStringLiteral("丙"), kL, kToday.addDays(1));
    tech(QStringLiteral("B1"), QStringLiteral("丁"), kL);
    auto s = openRegister();
    EXPECT_EQ(s->companyList()->currentText(), QStringLiteral("大明公司"));
    EXPECT_EQ(names(s->list()), (QStringList{"甲", "丙"}));
    // Column 8 shows the dismissal date in the Republic of China calendar, whose year is the
    // Gregorian one minus 1911: 2026-05-21 becomes 115/05/21.
    EXPECT_EQ(s->list()->topLevelItem(1)->text(8), QStringLiteral("115/05/21"));
    EXPECT_EQ(s->list()->columnCount(), 9);
    s->showDismissed()->setChecked(true);
    EXPECT_EQ(names(s->list()), (QStringList{"甲", "乙", "丙"}));
    // The box stays ticked while the company changes, so the single row left shows that the
    // company filter works independently of it.
    s->companyList()->setCurrentIndex(1);
    EXPECT_EQ(names(s->list()), (QStringList{"丁"}));
    EXPECT_EQ(s->list()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_DOUBLE_EQ(s->list()->font().pointSizeF(), frame::properties().OleFontSize);
}

// The rows are written as b, a, c, so neither sorted order can come from the order of writing. A
// first click sorts ascending, a second on the same column reverses, and moving to another column
// starts ascending again.
TEST_F(TechnicianScreens, HeaderClicksSortAndReverse)
{
    tech(QStringLiteral("A1"), QStringLiteral("b"), kM);
    tech(QStringLiteral("A1"), QStringLiteral("a"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("c"), kL);
    auto s = openRegister();
    // The signal is emitted directly because no window is shown that could receive a real mouse
    // click.
    emit s->list()->header()->sectionClicked(0);
    EXPECT_EQ(names(s->list()), (QStringList{"a", "b", "c"}));
    emit s->list()->header()->sectionClicked(0);
    EXPECT_EQ(names(s->list()), (QStringList{"c", "b", "a"}));
    emit s->list()->header()->sectionClicked(1);
    EXPECT_EQ(s->list()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(TechnicianScreens, AddAndEditGoThroughTheEditorWithoutRefilling)
{
    const QString a = tech(QStringLiteral("A1"), QStringLiteral("甲"), kH);
    auto s = openRegister();
    QStringList opened;
    QString answer;
    // Stands in for the modal editor: it logs the screen name and arguments and returns a key. An
    // empty answer means cancelled. Adding passes no staffs_id, which leaves the middle part
    // blank, as in "staffs_edit::A1".
    s->screenOpener = [&](const QString &name, const QVariantMap &args, bool) -> std::optional<QString> {
        opened.append(name + QLatin1Char(':') + args.value(QStringLiteral("staffs_id")).toString() + QLatin1Char(':')
                      + args.value(QStringLiteral("p_no2")).toString());
        return answer;
    };
    s->addButton()->click();   // cancelled
    EXPECT_EQ(names(s->list()), (QStringList{"甲"}));
    // This technician belongs to the other company and was dismissed yesterday, so a refill would
    // filter the row out. Seeing it in the list proves that the register appended just the
    // returned record.
    answer = tech(QStringLiteral("B1"), QStringLiteral("新"), kL, kToday.addDays(-1));
    s->addButton()->click();
    EXPECT_EQ(names(s->list()), (QStringList{"甲", "新"})) << "shown as written, also of another company";
    EXPECT_FALSE(s->editButton()->isEnabled());
    s->list()->setCurrentItem(s->list()->topLevelItem(0));
    EXPECT_TRUE(s->editButton()->isEnabled());
    // Changes the first record behind the register's back, as a real editor would. The new name
    // can then appear only if the register rereads that record after the opener returns its key.
    ASSERT_TRUE(data.table(QStringLiteral("staffs")).goTop());
    ASSERT_TRUE(data.table(QStringLiteral("staffs")).setValues({{QStringLiteral("name"), QStringLiteral("甲二")}}));
    answer = a;
    s->editButton()->click();
    EXPECT_EQ(names(s->list()), (QStringList{"甲二", "新"}));
    EXPECT_EQ(opened, (QStringList{"staffs_edit::A1", "staffs_edit::A1", "staffs_edit:" + a + ":A1"}));
}

// Rows 0, 2 and 3 are selected, leaving a gap, so deleting by shifting positions would remove the
// wrong record; only b may survive. Two calls give two prompts, one per call and not one per row.
TEST_F(TechnicianScreens, DeleteAsksOnceForAllSelectedRows)
{
    for (const char *n : {"a", "b", "c", "d"})
        tech(QStringLiteral("A1"), QLatin1String(n), kH);
    auto s = openRegister();
    for (int i : {0, 2, 3})
        s->list()->topLevelItem(i)->setSelected(true);
    prompter.addAnswer(Answer::Cancel);
    s->DeleteData();
    EXPECT_EQ(data.count(QStringLiteral("staffs")), 4);
    prompter.addAnswer(Answer::Ok);
    s->DeleteData();
    ASSERT_EQ(prompter.prompts().size(), 2);
    EXPECT_EQ(prompter.prompts().last().text, QStringLiteral("確定要刪除已選取的技術人員資料嗎?"));
    EXPECT_EQ(names(s->list()), (QStringList{"b"}));
    EXPECT_EQ(data.count(QStringLiteral("staffs")), 1);
}

// The refusal is a message that needs no queued answer, and the opener must not be reached while
// dismissed technicians are shown.
TEST_F(TechnicianScreens, PrintIsRefusedWhileDismissedAreShownElseOpensTheDialogAndRefills)
{
    tech(QStringLiteral("A1"), QStringLiteral("a"), kH);
    auto s = openRegister();
    QStringList opened;
    s->screenOpener = [&](const QString &name, const QVariantMap &, bool modal) -> std::optional<QString> {
        opened.append(name);
        EXPECT_TRUE(modal);
        // Adding a record inside the opener makes the refill visible: b can be in the list only if
        // the register reads the table again after the dialog returns.
        tech(QStringLiteral("A1"), QStringLiteral("b"), kH);   // written while the dialog was open
        return QString();
    };
    s->showDismissed()->setChecked(true);
    s->Report();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().first().text, QStringLiteral("請先關閉【顯示解雇人員】選項，才能進行列印"));
    s->showDismissed()->setChecked(false);
    s->Report();
    EXPECT_EQ(opened, (QStringList{"staffs_print"}));
    EXPECT_EQ(names(s->list()), (QStringList{"a", "b"}));
}

// ---- the editor and the picker -------------------------------------------------------------------

TEST_F(TechnicianScreens, EditorDefaultsOkWritesAllFieldsCancelWritesNothing)
{
    {
        personnel::staffs_edit e(data.path());
        // The properties are the editor's input and have to be set before openEditor reads them.
        // With no staffs_id the editor starts a new record, and p_no2 preselects the company.
        e.setProperty("p_no2", QStringLiteral("B1"));
        e.openEditor();
        EXPECT_EQ(e.technicianId().size(), 10);
        EXPECT_EQ(e.classList()->currentText(), kEE);
        EXPECT_EQ(e.sexGroup()->value(), 1);
        EXPECT_FALSE(e.birthdayBox()->value().isValid());
        EXPECT_EQ(e.companyList()->currentText(), QStringLiteral("小明公司"));
        // The key already exists at this point, but cancelling leaves Tag empty and the table
        // without a record, so callers can take an empty Tag as nothing done.
        e.cancelButton()->click();
        EXPECT_TRUE(e.Tag().isEmpty());
        EXPECT_EQ(data.count(QStringLiteral("staffs")), 0);
    }
    personnel::staffs_edit e(data.path());
    e.setProperty("p_no2", QStringLiteral("A1"));
    e.openEditor();
    // Confirming an untouched editor is accepted: it stores the defaults with a blank name and
    // hands back the key through Tag.
    e.okButton()->click();
    EXPECT_EQ(e.Tag(), e.technicianId());
    EXPECT_EQ(data.count(QStringLiteral("staffs")), 1);
    EXPECT_EQ(stored(QStringLiteral("staffs"), QStringLiteral("staffs_id"), e.Tag(), QStringLiteral("class")), kEE.trimmed());
    EXPECT_TRUE(stored(QStringLiteral("staffs"), QStringLiteral("staffs_id"), e.Tag(), QStringLiteral("name")).isEmpty());

    // Passing the key of the record just written switches the editor to changing it. The count of
    // 1 at the end shows that it was updated in place and not appended again.
    personnel::staffs_edit again(data.path());
    again.setProperty("staffs_id", e.Tag());
    again.setProperty("p_no2", QStringLiteral("A1"));
    again.openEditor();
    QLineEdit *name = again.text(QStringLiteral("name"));
    name->setText(QStringLiteral("王小明大華"));
    // setText does not send textEdited, which Qt reserves for typing, so it is emitted by hand to
    // trigger the cut. Five characters at two bytes each need 10 bytes; the field holds 8, so four
    // remain.
    emit name->textEdited(name->text());
    EXPECT_EQ(name->text(), QStringLiteral("王小明大")) << "cut to the 8 bytes of the field";
    name->setText(QStringLiteral("王"));
    again.classList()->setCurrentIndex(3);
    again.sexGroup()->setValue(2);
    again.birthdayBox()->setValue(QDate(1980, 1, 2));
    again.text(QStringLiteral("address"))->setText(QStringLiteral("台北"));
    again.dismissalBox()->setValue(kToday);
    // Changing the company moves the technician: the record keeps its key and its p_no2 turns from
    // A1 into B1.
    again.companyList()->setCurrentIndex(1);
    again.okButton()->click();
    const auto get = [&](const char *f) { return stored(QStringLiteral("staffs"), QStringLiteral("staffs_id"), e.Tag(), QLatin1String(f)); };
    EXPECT_EQ(get("name"), QStringLiteral("王"));
    EXPECT_EQ(get("class"), kL);
    EXPECT_EQ(get("sex"), QStringLiteral("2"));
    EXPECT_EQ(get("birthday"), QStringLiteral("1980/01/02"));
    EXPECT_EQ(get("address"), QStringLiteral("台北"));
    EXPECT_EQ(get("x_date"), QStringLiteral("2026/05/20"));
    EXPECT_EQ(get("p_no2"), QStringLiteral("B1"));
    EXPECT_EQ(data.count(QStringLiteral("staffs")), 1);
}

// Unlike the register, the picker also lists a technician dismissed five days ago, with the date
// in column 8. Choosing needs a current row, and the key comes back through Tag.
TEST_F(TechnicianScreens, PickerListsEveryTechnicianOfTheCompanyAndReturnsTheChosenKey)
{
    tech(QStringLiteral("A1"), QStringLiteral("a"), kH);
    const QString x = tech(QStringLiteral("A1"), QStringLiteral("x"), kH, kToday.addDays(-5));
    tech(QStringLiteral("B1"), QStringLiteral("b"), kH);
    personnel::staffs_sel p(data.path());
    p.setProperty("p_no2", QStringLiteral("A1"));
    p.openPicker();
    EXPECT_EQ(names(p.list()), (QStringList{"a", "x"}));
    EXPECT_FALSE(p.list()->topLevelItem(1)->text(8).isEmpty());
    EXPECT_FALSE(p.chooseButton()->isEnabled());
    p.list()->setCurrentItem(p.list()->topLevelItem(1));
    ASSERT_TRUE(p.chooseButton()->isEnabled());
    p.chooseButton()->click();
    EXPECT_EQ(p.Tag(), x);
}

// ---- the capacity query ----------------------------------------------------------------------------

TEST_F(TechnicianScreens, QueryComputesPerCompanyReadsCustomersOnceAndWritesAChangedQuota)
{
    tech(QStringLiteral("A1"), QStringLiteral("h1"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("h2"), kH);
    tech(QStringLiteral("A1"), QStringLiteral("m1"), kM);
    tech(QStringLiteral("A1"), QStringLiteral("e1"), kEE);
    // Customers are tied to a company by its name in t_tm, not by p_no2. The text in p_no decides
    // the class they count for: 12, 3 and 4 here, which make up the total of 19.
    for (int i = 0; i < 12; ++i)
        data.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("H%1").arg(i)},
                                              {QStringLiteral("t_tm"), QStringLiteral("大明公司")}, {QStringLiteral("p_no"), QStringLiteral("高字")}});
    for (int i = 0; i < 3; ++i)
        data.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("M%1").arg(i)},
                                              {QStringLiteral("t_tm"), QStringLiteral("大明公司")}, {QStringLiteral("p_no"), QStringLiteral("中技字")}});
    for (int i = 0; i < 4; ++i)
        data.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("L%1").arg(i)},
                                              {QStringLiteral("t_tm"), QStringLiteral("大明公司")}, {QStringLiteral("p_no"), QStringLiteral("初字")}});
    personnel::staffs_query q(data.path());
    q.setProperty("p_no2", QStringLiteral("A1"));
    q.openQuery();
    // Joins the eleven boxes in a fixed order: technicians per class, customers in total and per
    // class, then what remains per class. One comparison thus covers the whole screen.
    const auto shown = [&] {
        QStringList out;
        for (const char *b : {"psns_ee", "psns_h", "psns_m", "psns_l", "mt_total", "mt_h", "mt_m", "mt_l", "rm_h", "rm_m", "rm_l"})
            out.append(q.box(QLatin1String(b))->text());
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(shown(), QStringLiteral("1 2 1 0 19 12 3 4 -2 3 0"));
    q.companyList()->setCurrentIndex(1);
    EXPECT_EQ(shown(), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0"));
    q.companyList()->setCurrentIndex(0);
    // Still one read after switching to the other company and back, so the customer figures are
    // kept from opening and not read again per company.
    EXPECT_EQ(q.snapshotReads(), 1);
    // Setting the value alone does not send editingFinished, which is what commits the quota. With
    // 0 for this class nothing is left to cover its 3 customers, giving -3; the lowest class falls
    // from 0 to -4 as well, so its remainder depends on this quota too.
    q.quota(QStringLiteral("qp_m"))->setValue(0);
    emit q.quota(QStringLiteral("qp_m"))->editingFinished();
    EXPECT_EQ(shown(), QStringLiteral("1 2 1 0 19 12 3 4 -2 -3 -4"));
    // Reads the quota back from the data folder, which shows it was stored and not just used for
    // the recalculation.
    EXPECT_EQ(personnel::readQuotas(data.path())->m, 0);
}

// ---- the registration-form dialog -----------------------------------------------------------------

TEST_F(TechnicianScreens, PrintDialogTakesTheSelectionAndCountsAtOpening)
{
    // Eight technicians, of whom six count for the form: two h, one m and three l. The one leaving
    // tomorrow is left out although the register still lists him, and the ee one appears under
    // c1_names instead.
    for (int i = 0; i < 2; ++i)
        tech(QStringLiteral("A1"), QStringLiteral("h%1").arg(i), kH);
    tech(QStringLiteral("A1"), QStringLiteral("h9"), kH, kToday.addDays(1));
    tech(QStringLiteral("A1"), QStringLiteral("m0"), kM);
    for (int i = 0; i < 3; ++i)
        tech(QStringLiteral("A1"), QStringLiteral("l%1").arg(i), kL);
    tech(QStringLiteral("A1"), QStringLiteral("ee"), kEE);
    auto s = openRegister();
    // Rows follow the order of writing here, so index 3 is m0, after h0, h1 and h9. The selection
    // has to be made before the dialog opens.
    s->list()->topLevelItem(0)->setSelected(true);
    s->list()->topLevelItem(3)->setSelected(true);
    auto d = openPrint(*s);
    ASSERT_EQ(d->selStaffs().size(), 2);
    EXPECT_EQ(d->selStaffs()[1].name, QStringLiteral("m0"));
    EXPECT_EQ(d->selStaffs()[1].cls, kM);
    // An unknown path gives no value and so turns into an empty string, which fails the comparison
    // instead of dereferencing an empty optional.
    const auto value = [&](const QString &path) { return d->formValue(path).value_or(db::Value()).toString(); };
    // Paths are accepted with and without the leading "pf.", as the lines below show.
    EXPECT_EQ(value(QStringLiteral("pf.page3.psn_all")), QStringLiteral("6"));
    EXPECT_EQ(value(QStringLiteral("page3.places")), QStringLiteral("50"));
    EXPECT_EQ(value(QStringLiteral("page3.c1_names")), QStringLiteral("ee"));
    EXPECT_EQ(value(QStringLiteral("page6.places_n")), QStringLiteral("50"));
    EXPECT_EQ(value(QStringLiteral("page9.L_staffs_name")), QStringLiteral("h0, m0"));
    EXPECT_EQ(d->formValue(QStringLiteral("page2.type_take"))->toDouble(), 1);
    EXPECT_EQ(d->formValue(QStringLiteral("page2.date"))->toDate(), kToday);
    EXPECT_EQ(d->formValue(QStringLiteral("page11.date_renew"))->toDate(), kToday);
    EXPECT_EQ(d->formValue(QStringLiteral("page5.chk_reason3"))->toDouble(), 0);
    EXPECT_EQ(d->changeGrid()->rowCount(), 2);
    d->chooseForm(7);
    EXPECT_EQ(d->pages()->currentWidget(), d->page(7));
}

TEST_F(TechnicianScreens, PageControlsEnableByTheirChoices)
{
    auto s = openRegister();
    auto d = openPrint(*s);
    auto *other = qobject_cast<QCheckBox *>(d->control(5, QStringLiteral("chk_reason8")));
    auto *staffBox = qobject_cast<QCheckBox *>(d->control(5, QStringLiteral("chk_reason6")));
    QWidget *reason = d->control(5, QStringLiteral("other_reason"));
    // click() is used because it toggles the box and sends clicked as a user would. Ticking reason
    // 6 must leave the free-text field disabled; only reason 8 governs it, in both directions.
    staffBox->click();
    EXPECT_FALSE(reason->isEnabled());
    other->click();
    EXPECT_TRUE(reason->isEnabled());
    other->click();
    EXPECT_FALSE(reason->isEnabled());

    auto *where2 = qobject_cast<ui::Mireloptiongroup *>(d->control(9, QStringLiteral("type_address2")));
    where2->button(1)->click();
    EXPECT_TRUE(d->control(9, QStringLiteral("address2"))->isEnabled());
    EXPECT_FALSE(d->control(9, QStringLiteral("address"))->isEnabled());
    // The date control is a composite, so the check looks at the line edit inside it.
    EXPECT_FALSE(d->control(11, QStringLiteral("date_renew"))->findChild<QLineEdit *>()->isEnabled());

    auto *c2 = qobject_cast<QLineEdit *>(d->control(6, QStringLiteral("psn_c2_n")));
    auto *c3 = qobject_cast<QLineEdit *>(d->control(6, QStringLiteral("psn_c3_n")));
    auto *c4 = qobject_cast<QLineEdit *>(d->control(6, QStringLiteral("psn_c4_n")));
    // The other two counts are filled in first because the recalculation runs on the signal of the
    // last box and takes in all three: 3, 1 and 3 give 55 places. The head count stays at 0, and
    // page 6 is not marked as changed.
    c3->setText(QStringLiteral("1"));
    c4->setText(QStringLiteral("3"));
    c2->setText(QStringLiteral("3"));
    emit c2->editingFinished();
    EXPECT_EQ(qobject_cast<QLineEdit *>(d->control(6, QStringLiteral("places_n")))->text(), QStringLiteral("55"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(d->control(6, QStringLiteral("psn_all_n")))->text(), QStringLiteral("0"));
    EXPECT_FALSE(d->p6Updated()) << "the count boxes set nothing";
}

// The register lists company A1 only, so the selection holds a single technician. Finding the one
// from B1 on form 1 as well shows that this form does not go by the selection.
TEST_F(TechnicianScreens, PreviewAndPrintRunTheChosenFormWithTheTablesOpen)
{
    tech(QStringLiteral("A1"), QStringLiteral("王大明"), kH);
    tech(QStringLiteral("B1"), QStringLiteral("李小華"), kM);
    auto s = openRegister();
    selectAll(s->list());
    auto d = openPrint(*s);
    d->chooseForm(1);
    d->previewButton()->click();
    ASSERT_NE(d->lastCommands(), nullptr);
    // The streamed message calls first() on the prompts; gtest evaluates it only when the check
    // fails, that is, when there is at least one prompt.
    EXPECT_TRUE(prompter.prompts().isEmpty()) << prompter.prompts().first().text.toStdString();
    const QStringList texts = documentTexts(d->lastCommands()->previewed());
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("王大明")));
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("李小華"))) << "every company";
    // Records which tables were open while the layout ran, and in what order; the layouts find
    // their data under these names.
    EXPECT_EQ(d->openDuringRun(), (QStringList{"tb_co", "tmp_staffs", "tmp_customer", "PrintWork"}));

    const QString printed = data.temp() + QStringLiteral("printed.pdf");
    // Replaces the printer selection with a printer that writes a PDF into the temporary folder,
    // so printing takes its normal path without a device or a dialog.
    d->setPrinterChoice([&](QWidget *) -> std::unique_ptr<QPrinter> {
        auto p = std::make_unique<QPrinter>();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(printed);
        return p;
    });
    d->chooseForm(4);
    d->printButton()->click();
    EXPECT_TRUE(QFile::exists(printed));
    EXPECT_TRUE(documentTexts(d->lastCommands()->printed()).join(QLatin1Char('|')).contains(QStringLiteral("王大明")));
}

// Values are put into the page controls and looked up in the rendered text, which proves that the
// layouts read the live controls when run. A filled square marks a chosen option and an empty one
// an option left out.
TEST_F(TechnicianScreens, LayoutsReadThePagesThroughFrm)
{
    auto s = openRegister();
    auto d = openPrint(*s);
    const auto previewed = [&](int f) {
        d->chooseForm(f);
        d->previewButton()->click();
        return documentTexts(d->lastCommands()->previewed()).join(QLatin1Char('|'));
    };
    qobject_cast<QCheckBox *>(d->control(5, QStringLiteral("chk_reason1")))->setChecked(true);
    qobject_cast<QCheckBox *>(d->control(5, QStringLiteral("chk_reason8")))->setChecked(true);
    qobject_cast<QLineEdit *>(d->control(5, QStringLiteral("other_reason")))->setText(QStringLiteral("搬遷"));
    qobject_cast<ui::Mireloptiongroup *>(d->control(5, QStringLiteral("type_take")))->setValue(2);
    const QString five = previewed(5);
    EXPECT_TRUE(five.contains(QStringLiteral("■營業地址"))) << five.toStdString();
    EXPECT_TRUE(five.contains(QStringLiteral("□資本額")));
    EXPECT_TRUE(five.contains(QStringLiteral("搬遷")));
    EXPECT_TRUE(five.contains(QStringLiteral("郵寄")));
    EXPECT_TRUE(five.contains(QStringLiteral("大明公司"))) << "the company row";
    qobject_cast<ui::Mireloptiongroup *>(d->control(12, QStringLiteral("ActionType")))->setValue(2);
    EXPECT_TRUE(previewed(12).contains(QStringLiteral("□換發　■補發")));
    // No editingFinished is emitted, so nothing is recalculated and the form has to print the 77
    // exactly as it stands in the box.
    qobject_cast<QLineEdit *>(d->control(6, QStringLiteral("places_n")))->setText(QStringLiteral("77"));
    EXPECT_TRUE(previewed(6).contains(QStringLiteral("77")));
}

TEST_F(TechnicianScreens, PdfGoesIntoThePdfFolderUnderTheLayoutsName)
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    // The converter is an external library, so the test is skipped, not failed, on machines
    // without it.
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    frame::properties().GhostScriptExe = gs.libraryPath();
    const QString pdfRoot = data.dir.path() + QStringLiteral("/pdf/");
    QDir().mkpath(pdfRoot);
    // The PDF root is shared by the process. The guard saves the old value when constructed, so it
    // must come before setPdfRoot, and its destructor restores it even if an ASSERT leaves the
    // test early.
    struct RootGuard
    {
        QString old = common::pdfRoot();
        ~RootGuard() { common::setPdfRoot(old); }
    } rootGuard;
    common::setPdfRoot(pdfRoot);
    tech(QStringLiteral("A1"), QStringLiteral("甲"), kH);
    auto s = openRegister();
    auto d = openPrint(*s);
    d->refresh();
    ASSERT_TRUE(d->pdfButton()->isEnabled());
    d->chooseForm(11);
    d->pdfButton()->click();
    // The file takes the name of the form's layout. The slash in it is the full-width character,
    // not a path separator, so it does not create a subfolder.
    const QString pdf = pdfRoot + QStringLiteral("用電設備檢驗維護業停業／復業登記申請書.PDF");
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().last().text, QDir::toNativeSeparators(pdf) + QStringLiteral(" 產生完成!"));
}

TEST_F(TechnicianScreens, ARightClickOnPreviewOpensTheFormsLayoutInTheDesigner)
{
    auto s = openRegister();
    auto d = openPrint(*s);
    d->chooseForm(9);
    QString title;
    // Queued before the click because sendEvent does not return while the designer is open. The
    // timer fires in the designer's event loop, notes the title and closes the window, which lets
    // the test go on. Without a visible designer the title stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *win = qobject_cast<designer::DesignerWindow *>(w); win && win->isVisible()) {
                title = win->windowTitle();
                win->close();
            }
    });
    // sendEvent delivers synchronously and does not take ownership, so the event may live on the
    // stack.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(d->previewButton(), &right);
    EXPECT_TRUE(title.contains(QStringLiteral("用電設備檢驗維護業技術員解僱登記申請書"))) << title.toStdString();
    ASSERT_NE(d->lastCommands(), nullptr);
    EXPECT_EQ(d->lastCommands()->job().data, nullptr) << "the cursor is released after the run";
}

// Runs the twelve forms with no technicians at all, so the layouts have to cope with blank fields.
// A prompt raised on the way is reported as a failure with its text.
TEST_F(TechnicianScreens, EveryFormLayoutRendersBlankSafe)
{
    auto s = openRegister();
    auto d = openPrint(*s);
    for (int f = 1; f <= 12; ++f) {
        d->chooseForm(f);
        d->previewButton()->click();
        ASSERT_NE(d->lastCommands(), nullptr);
        EXPECT_FALSE(d->lastCommands()->previewed().pages.isEmpty()) << f;
    }
    for (const common::Prompt &p : prompter.prompts())
        ADD_FAILURE() << p.text.toStdString();
}

// ---- write-back on closing ---------------------------------------------------------------------------

TEST_F(TechnicianScreens, PageSevenPickClearCalendarAndTheClosingQuestions)
{
    const QString a = tech(QStringLiteral("A1"), QStringLiteral("甲"), kM);
    const QString b = tech(QStringLiteral("A1"), QStringLiteral("乙"), kM);
    const QString other = tech(QStringLiteral("A1"), QStringLiteral("丙"), kL);
    auto s = openRegister();
    s->list()->topLevelItem(0)->setSelected(true);
    s->list()->topLevelItem(1)->setSelected(true);
    auto d = openPrint(*s);
    QString pickAnswer;
    // Captures pickAnswer by reference, so assigning it before a pickRow call decides who is
    // picked.
    d->pickTechnician = [&](const QString &) { return pickAnswer; };
    d->pickDate = [](const QDate &) { return QDate(1990, 3, 4); };
    d->chooseForm(7);
    QTableWidget *grid = d->changeGrid();
    EXPECT_FALSE(grid->item(0, 4)->flags() & Qt::ItemIsEditable) << "no new technician: not editable";
    // Without a new technician in the row the chosen date is ignored, so the birthday stays
    // invalid.
    d->birthdayRow(0);
    EXPECT_FALSE(d->selStaffs()[0].n_birthday.isValid());

    pickAnswer = b;   // the selected technician himself on row 2
    d->pickRow(1);
    EXPECT_EQ(d->selStaffs()[1].n_s_id, b);
    EXPECT_TRUE(grid->item(1, 4)->flags() & Qt::ItemIsEditable);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand to carry the class into the row. Index 1 is the highest class, as the stored
    // value confirms below.
    qobject_cast<QComboBox *>(grid->cellWidget(1, 3))->setCurrentIndex(1);
    emit qobject_cast<QComboBox *>(grid->cellWidget(1, 3))->activated(1);
    d->birthdayRow(1);
    EXPECT_EQ(d->selStaffs()[1].n_birthday, QDate(1990, 3, 4));
    grid->item(1, 10)->setText(QStringLiteral("0912"));

    // pickRow acts by the state of the row: an empty one is filled from the picker, a filled one
    // asks whether to remove the entry. So the four calls fill it, keep it after Cancel, clear it
    // after Ok and fill it again.
    pickAnswer = other;
    d->pickRow(0);
    prompter.addAnswer(Answer::Cancel);   // the removal declined
    d->pickRow(0);
    EXPECT_EQ(d->selStaffs()[0].n_s_id, other);
    prompter.addAnswer(Answer::Ok);
    d->pickRow(0);
    EXPECT_FALSE(d->selStaffs()[0].hasNew());
    EXPECT_EQ(d->selStaffs()[0].n_sex, 0);
    d->pickRow(0);
    EXPECT_TRUE(d->p7Updated());

    // Two prompts were used for the removals, and closing adds two more in this order. Row 0 names
    // someone else, so its old technician gets today as dismissal date; row 1 names the same
    // person, so his own record is updated. The replacement in row 0 had no details changed and
    // stays untouched.
    prompter.addAnswer(Answer::Ok);   // dismiss 甲
    prompter.addAnswer(Answer::Ok);   // update 乙
    EXPECT_TRUE(d->queryClose());
    ASSERT_EQ(prompter.prompts().size(), 4);
    EXPECT_EQ(prompter.prompts()[2].text, QStringLiteral("是否將下列技術員設為解雇 ?\r\n\r\n甲"));
    EXPECT_EQ(prompter.prompts()[3].text, QStringLiteral("是否更新下列技術員資料 ?\r\n\r\n乙"));
    const auto get = [&](const QString &id, const char *f) { return stored(QStringLiteral("staffs"), QStringLiteral("staffs_id"), id, QLatin1String(f)); };
    EXPECT_EQ(get(a, "x_date"), QStringLiteral("2026/05/20"));
    EXPECT_EQ(get(b, "class"), kH);
    EXPECT_EQ(get(b, "tel"), QStringLiteral("0912"));
    EXPECT_EQ(get(b, "birthday"), QStringLiteral("1990/03/04"));
    EXPECT_TRUE(get(b, "x_date").isEmpty());
    EXPECT_TRUE(get(other, "x_date").isEmpty());
    EXPECT_EQ(get(other, "class"), kL);
}

TEST_F(TechnicianScreens, ClosingWithoutPageSevenChangesAsksNothingAndTheCloseButtonRunsTheSteps)
{
    tech(QStringLiteral("A1"), QStringLiteral("甲"), kM);
    auto s = openRegister();
    selectAll(s->list());
    {
        // The scope destroys the unchanged dialog before the next one opens, having shown that a
        // selection alone raises no question.
        auto d = openPrint(*s);
        EXPECT_TRUE(d->queryClose());
        EXPECT_TRUE(prompter.prompts().isEmpty());
    }
    auto d = openPrint(*s);
    d->chooseForm(6);
    auto *address = qobject_cast<QLineEdit *>(d->control(6, QStringLiteral("address")));
    address->setText(QStringLiteral("新址"));
    // Emitted by hand, since setText does not count as finishing an edit; this is what marks page
    // 6 as changed and makes closing ask about it.
    emit address->editingFinished();
    EXPECT_TRUE(d->p6Updated());
    // Declining still lets the close button finish, and the company record keeps its blank
    // address.
    prompter.addAnswer(Answer::Cancel);
    d->endButton()->click();
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("變更登記事項，是否存入覆蓋原有資料?"));
    EXPECT_TRUE(stored(QStringLiteral("tb_co"), QStringLiteral("p_no2"), QStringLiteral("A1"), QStringLiteral("address")).isEmpty());

    auto again = openPrint(*s);
    again->chooseForm(6);
    auto *name = qobject_cast<QLineEdit *>(again->control(6, QStringLiteral("co_name")));
    name->setText(QStringLiteral("新名公司"));
    emit name->editingFinished();
    // The customer refers to the company by its old name, so the rename has a record to carry
    // over. It has to exist before queryClose runs.
    data.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("t_tm"), QStringLiteral("大明公司")}});
    // The first answer stores page 6, the second extends the new name to the customers. Together
    // with the declined question from the earlier dialog that makes three prompts, which is why
    // the rename question is at index 2.
    prompter.addAnswer(Answer::Ok);   // write page 6
    prompter.addAnswer(Answer::Ok);   // carry the name over
    EXPECT_TRUE(again->queryClose());
    ASSERT_EQ(prompter.prompts().size(), 3);
    EXPECT_TRUE(prompter.prompts()[2].text.contains(QStringLiteral("新名公司")));
    EXPECT_EQ(stored(QStringLiteral("customer"), QStringLiteral("cust_id"), QStringLiteral("C1"), QStringLiteral("t_tm")),
              QStringLiteral("新名公司"));
    EXPECT_EQ(stored(QStringLiteral("tb_co"), QStringLiteral("p_no2"), QStringLiteral("A1"), QStringLiteral("name")),
              QStringLiteral("新名公司"));
}

} // namespace
