/*
 * Drives the patrol screen of one customer against DBF tables that lie in a temporary folder.
 * Folder creates the tables, seeds them and reads them back through short sessions of its own, so
 * a check on a column sees what the screen has stored and not what it holds in its widgets. Rows
 * that the screen should show at once are appended before Folder::open, which fixes today's date,
 * passes the customer in and answers for the screens that would be opened from this one. The date
 * source and the lookup folder are shared by the whole process, so they are reset when a test
 * ends.
 */
#include "fieldwork/screens/checklist.h"

#include "catalog/catalog.h"
#include "common/cycles.h"
#include "common/lookups.h"
#include "common/prompt.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/mireldatex.h"
#include "ui/tcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace fieldwork {
namespace {

using Values = QList<std::pair<QString, db::Value>>;

// A data folder with the patrol list's tables, read and written through sessions of its own.
class Folder
{
public:
    // Each table takes its structure from the catalog, so the fields named in the tests must exist
    // there. The seed is one customer, C1, with cycle 5 and a contractor, and two employees for
    // the participant names.
    Folder()
    {
        EXPECT_TRUE(dir.isValid());
        for (const char *name : {"customer", "check", "c_person", "employee", "quo_emps", "contract", "tb_dic", "c_test"}) {
            QString err;
            EXPECT_TRUE(db::DbfFile::create(path(name), catalog::Catalog::instance().table(QLatin1String(name))->structure(),
                                            false, &err))
                << err.toStdString();
        }
        // Lookups read from a folder set for the whole process, so it has to point here before a
        // screen is built.
        common::setLookupDataFolder(dir.path());
        append("customer", {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("cust_no"), QStringLiteral("N1")},
                            {QStringLiteral("chk_cycle"), 5}, {QStringLiteral("chk_co"), QStringLiteral("水電行")},
                            {QStringLiteral("customer"), QStringLiteral("甲公司")}});
        append("employee", {{QStringLiteral("emp_id"), QStringLiteral("E1")}, {QStringLiteral("emp_name"), QStringLiteral("王一")}});
        append("employee", {{QStringLiteral("emp_id"), QStringLiteral("E2")}, {QStringLiteral("emp_name"), QStringLiteral("李二")}});
    }
    // The body runs before dir is destroyed, so the lookups let go of the path before the
    // temporary folder is removed.
    ~Folder() { common::setLookupDataFolder(QString()); }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name) + QStringLiteral(".dbf")); }

    // ASSERT macros need a function that returns void, and a failure leaves append without ending
    // the test that called it. The session lives for this call alone, so no table stays open here
    // while the screen works.
    void append(const char *name, const Values &values)
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(name), QLatin1String(name), &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        ASSERT_TRUE(t->appendValues(values));
    }
    // Visits belong to the seeded customer C1. An invalid next date leaves the visit without one,
    // and contents is read as UTF-8 so that Chinese text can be passed.
    void visit(const char *id, const QDate &date, const QDate &next, int approved = 0, const char *contents = "")
    {
        append("check", {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                         {QStringLiteral("chk_date"), date}, {QStringLiteral("next_date"), next},
                         {QStringLiteral("approved"), approved}, {QStringLiteral("contents"), QString::fromUtf8(contents)}});
    }
    // The visit's id is not looked up, so a test can add a participant of a visit that has no row
    // of its own, as with V9 in the delete test.
    void person(const char *visit, const char *emp)
    {
        append("c_person", {{QStringLiteral("id"), QString::fromLatin1(visit)}, {QStringLiteral("emp_id"), QString::fromLatin1(emp)}});
    }
    // Field of every row of a table, one text per row.
    QStringList column(const char *name, const char *field) const
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(name), QLatin1String(name), &err);
        QStringList out;
        // A null table or a failed goTop gives an empty list. The texts are trimmed because
        // character fields of a DBF file are padded to their width.
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            out.append(t->value(QLatin1String(field)).toString().trimmed());
        return out;
    }
    // Reads the first row, which is enough as the constructor seeds a single customer. The value
    // comes back untrimmed, so callers trim the padded character fields themselves.
    db::Value customer(const char *field) const
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path("customer"), QStringLiteral("customer"), &err);
        return t && t->goTop() ? t->value(QLatin1String(field)) : db::Value();
    }

    // The order matters: today's date is set before the screen is built, and the properties and
    // the opener before openCustomer. The opener captures this Folder, so the Folder has to
    // outlive the screen; the tests get that by creating the screen last.
    std::unique_ptr<check> open(const QDate &today)
    {
        // The date is captured by value because the source is still called after this function has
        // returned.
        common::setTodaySource([today] { return today; });
        auto screen = std::make_unique<check>(dir.path());
        screen->setProperty("cust_id", QStringLiteral("C1"));
        screen->setProperty("cust_name", QStringLiteral("甲公司"));
        // Takes the place of the real opener: it records the call and returns editorAnswer at
        // once, so no dialog waits for input.
        screen->screenOpener = [this](const QString &name, const QVariantMap &args, bool) -> std::optional<QString> {
            opened.append(name);
            lastArgs = args;
            return editorAnswer;
        };
        const base::Status s = screen->openCustomer(today);
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
        return screen;
    }

    QTemporaryDir dir;
    // Names in the order of opening; lastArgs keeps the arguments of the latest call alone.
    QStringList opened;
    QVariantMap lastArgs;
    // A test sets this to a visit's id before it starts the editor, and the screen receives it as
    // the editor's answer.
    std::optional<QString> editorAnswer = QString();
};

// Gives each test a fresh Folder. The parameterised suites below have another base class, so they
// create their Folder and reset the date source in the test body.
class CheckList : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, so the fixed date does not reach the next test.
    void TearDown() override { common::setTodaySource({}); }
    Folder folder;
};

// The visit's id is kept as user data in column 0. The result follows the order on display, so it
// checks sorting and filtering at once.
QStringList ids(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->data(0, Qt::UserRole).toString());
    return out;
}

// Opening on 10 June 2024 lists both visits, selects the newest and fills the panel from the
// customer row.
TEST_F(CheckList, CaptionPanelAndListNewestFirst)
{
    folder.visit("V1", QDate(2024, 3, 1), QDate(2024, 6, 1));
    folder.visit("V2", QDate(2024, 5, 1), QDate(2024, 8, 1));
    folder.person("V2", "E1");
    folder.person("V2", "E2");
    auto screen = folder.open(QDate(2024, 6, 10));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("巡檢管理 [甲公司]"));
    EXPECT_EQ(screen->toolbarcontrolstring, QStringLiteral("DP"));
    // The stored cycle counts from one and the list from zero, so cycle 5 is index 4. The ninth
    // entry is a full-width space and stands for no cycle.
    EXPECT_EQ(screen->cycleBox()->currentIndex(), 4);
    EXPECT_EQ(screen->cycleBox()->count(), 9);
    EXPECT_EQ(screen->cycleBox()->itemText(8), QStringLiteral("　"));
    EXPECT_EQ(screen->contractorBox()->currentText(), QStringLiteral("水電行"));
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V2"), QStringLiteral("V1")}));
    QTreeWidgetItem *first = screen->visits()->topLevelItem(0);
    // Dates are shown in the Republic of China calendar, where the year is the western one less
    // 1911: 2024 becomes 113.
    EXPECT_EQ(first->text(0), QStringLiteral("113/05/01"));
    EXPECT_EQ(first->text(3), QStringLiteral("113/08/01"));
    EXPECT_EQ(first->text(5), QStringLiteral("王一、李二"));
    // Both boxes follow V2, the newest visit in the list.
    EXPECT_EQ(screen->lastVisitBox()->text(), QStringLiteral("113/05/01"));
    EXPECT_EQ(screen->nextVisitBox()->text(), QStringLiteral("113/08/01"));
    EXPECT_TRUE(first->isSelected());
    // Filling the panel from the table must not count as an edit.
    EXPECT_FALSE(screen->updated());

    QHeaderView *header = screen->visits()->header();
    // The list opens sorted by column 0 in descending order, so the first click on that header
    // turns it to ascending.
    emit header->sectionClicked(0);   // the sorted column again: reversed
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V1"), QStringLiteral("V2")}));
    emit header->sectionClicked(5);   // a new column starts ascending
    // V1 has no participants, and its empty text sorts before V2's names.
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V1"), QStringLiteral("V2")}));
    emit header->sectionClicked(5);
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V2"), QStringLiteral("V1")}));
}

// One date to open the screen on and the filter start expected for it; the name becomes the suffix
// of the test's name.
struct StartCase
{
    const char *name;
    QDate today;
    QDate start;
};

class CheckListStart : public ::testing::TestWithParam<StartCase>
{
};

// The end of the range stays empty, so visits planned for later are not cut off.
TEST_P(CheckListStart, FilterStartsByToday)
{
    Folder folder;
    auto screen = folder.open(GetParam().today);
    EXPECT_EQ(screen->fromBox()->value(), GetParam().start);
    EXPECT_FALSE(screen->toBox()->value().isValid());
    common::setTodaySource({});
}

// January and February still reach back to 1 January of the year before, while 1 March is already
// expected to start at 1 January of its own year.
INSTANTIATE_TEST_SUITE_P(Cases, CheckListStart,
                         ::testing::Values(StartCase{"February", QDate(2024, 2, 15), QDate(2023, 1, 1)},
                                           StartCase{"January", QDate(2024, 1, 1), QDate(2023, 1, 1)},
                                           StartCase{"March", QDate(2024, 3, 1), QDate(2024, 1, 1)}),
                         [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

// One screen is taken through a chain of filters, so each step starts from the range that the step
// before it left behind.
TEST_F(CheckList, FiltersByDateKindPeriodAndSearch)
{
    folder.visit("V1", QDate(2023, 12, 20), QDate(2024, 3, 20), 0, "更換保險絲");
    folder.visit("V2", QDate(2024, 4, 1), QDate(2024, 7, 1), 0, "清潔");
    folder.visit("V3", QDate(2024, 8, 1), QDate(2024, 11, 1));
    folder.person("V3", "E2");
    auto screen = folder.open(QDate(2024, 9, 1));
    // Opened in September, the range starts at 2024-01-01 and compares visit dates, which hides V1
    // of 2023-12-20.
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V3"), QStringLiteral("V2")}));

    screen->dateKindBox()->setCurrentIndex(1);   // next visit dates from 2024-01-01
    // V1 comes back because its next date, 2024-03-20, lies within the range.
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V3"), QStringLiteral("V2"), QStringLiteral("V1")}));

    // The text is set on the inner box, and validateDate then takes it over as if the user had
    // left the field.
    screen->toBox()->dateBox()->setText(QStringLiteral("2024/07/01"));
    ASSERT_TRUE(screen->toBox()->validateDate());
    // The end is inclusive: V2's next date is exactly 2024-07-01 and stays, while V3's 2024-11-01
    // drops out.
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V2"), QStringLiteral("V1")}));

    // A start after the end empties the end.
    screen->fromBox()->dateBox()->setText(QStringLiteral("2024/08/01"));
    ASSERT_TRUE(screen->fromBox()->validateDate());
    EXPECT_FALSE(screen->toBox()->value().isValid());
    // The next dates are still compared: 2024-11-01 is past the new start, 2024-07-01 is not.
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V3")}));
    // An end before the start empties the start.
    screen->toBox()->dateBox()->setText(QStringLiteral("2024/04/01"));
    ASSERT_TRUE(screen->toBox()->validateDate());
    EXPECT_FALSE(screen->fromBox()->value().isValid());
    // With the start gone, V1 is found by its 2024-03-20; V2's 2024-07-01 is past the end.
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V1")}));

    // With both ends empty the dates exclude nothing, so the searches below run over all three
    // visits.
    screen->toBox()->dateBox()->clear();
    ASSERT_TRUE(screen->toBox()->validateDate());
    // The blanks around the word are ignored, and the word is found inside V1's contents.
    screen->searchBox()->setText(QStringLiteral(" 保險絲 "));
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V1")}));
    screen->searchBox()->setText(QStringLiteral("李二"));   // a participant's name
    EXPECT_EQ(ids(screen->visits()), QStringList({QStringLiteral("V3")}));
    screen->searchBox()->setText(QStringLiteral("水電行"));   // the customer's contractor is not searched
    EXPECT_TRUE(ids(screen->visits()).isEmpty());
    // The box follows the list on display, so it empties when no visit matches.
    EXPECT_TRUE(screen->lastVisitBox()->text().isEmpty());
}

struct NewVisitCase
{
    const char *name;
    int cycle;   // list position + 1
    // An invalid date means that the new visit gets no next date.
    QDate next;
};

class CheckListNew : public ::testing::TestWithParam<NewVisitCase>
{
};

// The opener writes nothing, so the row found in the table was inserted by the screen itself and
// not by the editor.
TEST_P(CheckListNew, InsertedAtOnceWithTheNextDateOfTheCycle)
{
    Folder folder;
    auto screen = folder.open(QDate(2024, 1, 31));
    // The choice is not saved, and the customer's stored cycle is 5, so the next date has to come
    // from the box.
    screen->cycleBox()->setCurrentIndex(GetParam().cycle - 1);
    screen->findChild<QPushButton *>(QStringLiteral("Command_add"))->click();
    ASSERT_EQ(folder.column("check", "id").size(), 1);
    EXPECT_EQ(folder.column("check", "cust_id"), QStringList({QStringLiteral("C1")}));
    EXPECT_EQ(folder.column("check", "chk_date"), QStringList({QStringLiteral("2024/01/31")}));
    // A missing date reads back as an empty text, which is what the case without a cycle expects.
    EXPECT_EQ(folder.column("check", "next_date"),
              QStringList({GetParam().next.isValid() ? GetParam().next.toString(QStringLiteral("yyyy/MM/dd")) : QString()}));
    EXPECT_EQ(folder.opened, QStringList({QStringLiteral("check_edit_1")}));
    // The editor is told which visit to load by the id just stored, and gets the cycle counted
    // from one.
    EXPECT_EQ(folder.lastArgs.value(QStringLiteral("co_id")).toString(), folder.column("check", "id").first());
    EXPECT_EQ(folder.lastArgs.value(QStringLiteral("chk_cycle")).toInt(), GetParam().cycle);
    ASSERT_EQ(screen->visits()->topLevelItemCount(), 1);
    EXPECT_TRUE(screen->visits()->topLevelItem(0)->isSelected());
    common::setTodaySource({});
}

// 31 January shows how month ends are handled: one month on is 29 February in a leap year, three
// months on is 30 April. Cycle 2 adds 15 days and gives 15 February.
INSTANTIATE_TEST_SUITE_P(Cases, CheckListNew,
                         ::testing::Values(NewVisitCase{"Monthly", 1, QDate(2024, 2, 29)},
                                           NewVisitCase{"Twice", 2, QDate(2024, 2, 15)},
                                           NewVisitCase{"Quarterly", 5, QDate(2024, 4, 30)},
                                           NewVisitCase{"Yearly", 8, QDate(2025, 1, 31)},
                                           NewVisitCase{"NoCycle", 9, QDate()}),
                         [](const ::testing::TestParamInfo<NewVisitCase> &info) { return std::string(info.param.name); });

// The approval value is a set of bits. Bits 1 and 2 each block deletion, while bit 4 alone does
// not.
struct DeleteCase
{
    const char *name;
    int approved;
    bool deleted;
};

class CheckListDelete : public ::testing::TestWithParam<DeleteCase>
{
};

// Deleting a visit takes its participants along. A blocked visit leaves both tables as they were
// and shows a message in place of the question.
TEST_P(CheckListDelete, OnlyVisitsNotApproved)
{
    Folder folder;
    folder.visit("V1", QDate(2024, 5, 1), QDate(), GetParam().approved);
    folder.person("V1", "E1");
    folder.person("V1", "E2");
    // A participant of another visit, there to show that the deletion goes by the visit's id.
    folder.person("V9", "E1");
    folder.append("c_test", {{QStringLiteral("co_id"), QStringLiteral("V1")}});
    auto screen = folder.open(QDate(2024, 6, 1));
    common::ScriptedPrompter prompter({common::Answer::Ok});
    // No row is picked first, because opening the screen has already selected the one visit.
    screen->DeleteData();
    if (GetParam().deleted) {
        EXPECT_EQ(prompter.texts(), QStringList({QStringLiteral("確定要刪除此巡檢報告嗎 ?")}));
        EXPECT_TRUE(folder.column("check", "id").isEmpty());
        EXPECT_EQ(folder.column("c_person", "id"), QStringList({QStringLiteral("V9")}));
        EXPECT_EQ(screen->visits()->topLevelItemCount(), 0);
        EXPECT_EQ(folder.column("c_test", "co_id"), QStringList({QStringLiteral("V1")}));   // its items stay
    } else {
        EXPECT_EQ(prompter.texts(), QStringList({QStringLiteral("此項目已審核完成，不允許刪除!")}));
        EXPECT_EQ(folder.column("check", "id"), QStringList({QStringLiteral("V1")}));
        // V1's two participants and the one of V9.
        EXPECT_EQ(folder.column("c_person", "id").size(), 3);
        EXPECT_EQ(screen->visits()->topLevelItemCount(), 1);
    }
    common::setTodaySource({});
}

// 7 is 1 + 2 + 4, so it is refused for its two low bits, while 4 alone may go.
INSTANTIATE_TEST_SUITE_P(Cases, CheckListDelete,
                         ::testing::Values(DeleteCase{"Open", 0, true}, DeleteCase{"CompletedOnly", 4, true},
                                           DeleteCase{"Reviewed", 1, false}, DeleteCase{"SignedOnly", 2, false},
                                           DeleteCase{"All", 7, false}),
                         [](const ::testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

// A cancelled question leaves the row in place. Without a selection the question is not asked at
// all, and a request to select a visit takes its place.
TEST_F(CheckList, DeleteWithoutSelectionAndCancelled)
{
    folder.visit("V1", QDate(2024, 5, 1), QDate());
    auto screen = folder.open(QDate(2024, 6, 1));
    common::ScriptedPrompter prompter({common::Answer::Cancel});
    screen->DeleteData();
    EXPECT_EQ(folder.column("check", "id").size(), 1);
    screen->visits()->clearSelection();
    screen->DeleteData();
    EXPECT_EQ(prompter.texts(), QStringList({QStringLiteral("確定要刪除此巡檢報告嗎 ?"), QStringLiteral("請先選取要刪除的巡檢報告")}));
}

// Every edit stays in the widgets until FileSave. The customer's number and name are not part of
// the panel and must come through the save unchanged.
TEST_F(CheckList, SaveWritesThePanelAndNothingElse)
{
    auto screen = folder.open(QDate(2024, 6, 1));
    EXPECT_FALSE(screen->updated());
    screen->cycleBox()->setCurrentIndex(1);
    EXPECT_TRUE(screen->updated());
    // This name is typed and not picked, so the box has to accept free text.
    screen->contractorBox()->setEditText(QStringLiteral("新水電"));
    screen->telBox()->setText(QStringLiteral("02-1234"));
    screen->remarkBox()->setPlainText(QStringLiteral("備註"));
    // The first argument picks the row of boxes, 0 for chk_flag1 and 1 for chk_flag2, and the
    // second is the month. Month n sets bit n, so January and December together store 2 + 4096 =
    // 4098.
    screen->monthBox(0, 1)->setChecked(true);
    screen->monthBox(0, 12)->setChecked(true);
    screen->monthBox(1, 6)->setChecked(true);
    screen->inspectionCycleBox()->setCurrentIndex(7);
    screen->inspectionDateBox()->dateBox()->setText(QStringLiteral("2024/03/15"));
    ASSERT_TRUE(screen->inspectionDateBox()->validateDate());
    // Index 7 is cycle 8, one year, so validating 2024-03-15 fills in 2025-03-15.
    EXPECT_EQ(screen->nextInspectionBox()->value(), QDate(2025, 3, 15));
    EXPECT_EQ(folder.customer("chk_cycle").toDouble(), 5);   // held until saved
    ASSERT_TRUE(screen->FileSave());
    EXPECT_FALSE(screen->updated());
    EXPECT_EQ(folder.customer("chk_cycle").toDouble(), 2);
    EXPECT_EQ(folder.customer("chk_co").toString().trimmed(), QStringLiteral("新水電"));
    EXPECT_EQ(folder.customer("chk_tel").toString().trimmed(), QStringLiteral("02-1234"));
    EXPECT_EQ(folder.customer("chk_remark").toString(), QStringLiteral("備註"));
    EXPECT_EQ(folder.customer("chk_flag1").toDouble(), (1 << 1) | (1 << 12));
    EXPECT_EQ(folder.customer("chk_flag2").toDouble(), 1 << 6);
    EXPECT_EQ(folder.customer("fchk_cycle").toDouble(), 8);
    EXPECT_EQ(folder.customer("fchk_date").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(folder.customer("fnext_date").toDate(), QDate(2025, 3, 15));
    EXPECT_EQ(folder.customer("cust_no").toString().trimmed(), QStringLiteral("N1"));
    EXPECT_EQ(folder.customer("customer").toString().trimmed(), QStringLiteral("甲公司"));
}

// FileSave is not called here, so the number can reach the table only through Report, which has to
// store it before the print screen opens.
TEST_F(CheckList, ReportSavesFirst)
{
    auto screen = folder.open(QDate(2024, 6, 1));
    screen->telBox()->setText(QStringLiteral("123"));
    screen->Report();
    EXPECT_EQ(folder.customer("chk_tel").toString().trimmed(), QStringLiteral("123"));
    EXPECT_EQ(folder.opened, QStringList({QStringLiteral("check_print_1")}));
    EXPECT_EQ(folder.lastArgs.value(QStringLiteral("cust_id")).toString(), QStringLiteral("C1"));
}

// The participants of an edited visit are taken over as the customer's staff when none is set. The
// second edit finds one already there and leaves it alone.
TEST_F(CheckList, EditorsParticipantsBecomeStaffOnlyWhileThereIsNone)
{
    folder.visit("V1", QDate(2024, 5, 1), QDate());
    folder.visit("V2", QDate(2024, 5, 2), QDate());
    folder.person("V1", "E1");
    folder.person("V2", "E2");
    auto screen = folder.open(QDate(2024, 6, 1));
    EXPECT_TRUE(screen->staffBox()->text().isEmpty());
    folder.editorAnswer = QStringLiteral("V1");
    // The newest visit comes first, so index 1 is V1 of 1 May and index 0 is V2 of 2 May.
    screen->visits()->setCurrentItem(screen->visits()->topLevelItem(1));
    screen->editButton()->click();
    EXPECT_EQ(screen->staffBox()->text(), QStringLiteral("王一"));
    folder.editorAnswer = QStringLiteral("V2");
    screen->visits()->setCurrentItem(screen->visits()->topLevelItem(0));
    screen->editButton()->click();
    EXPECT_EQ(screen->staffBox()->text(), QStringLiteral("王一"));
    // The table has the one row from the first edit, stored without a FileSave, and its type is K.
    EXPECT_EQ(folder.column("quo_emps", "emp_id"), QStringList({QStringLiteral("E1")}));
    EXPECT_EQ(folder.column("quo_emps", "type"), QStringList({QStringLiteral("K")}));
}

TEST_F(CheckList, EditorsChangesRefillTheRow)
{
    folder.visit("V1", QDate(2024, 5, 1), QDate());
    auto screen = folder.open(QDate(2024, 6, 1));
    folder.editorAnswer = QStringLiteral("V1");
    // Added after the list was filled, so the name can appear only if the row is read again when
    // the editor returns.
    folder.person("V1", "E2");
    screen->editVisit();
    EXPECT_EQ(screen->visits()->topLevelItem(0)->text(5), QStringLiteral("李二"));
    screen->update_lv_item(QStringLiteral("NONE"));   // no row: passed over
}

TEST_F(CheckList, StaffLabelOpensThePickerOfTypeK)
{
    auto screen = folder.open(QDate(2024, 6, 1));
    // Stands for what the picker would store. The screen is already open, so its box shows the
    // name only after reading the table again. The customer's id goes into quo_id.
    folder.append("quo_emps", {{QStringLiteral("quo_id"), QStringLiteral("C1")}, {QStringLiteral("emp_id"), QStringLiteral("E2")},
                               {QStringLiteral("type"), QStringLiteral("K")}});
    screen->chooseStaff();
    EXPECT_EQ(folder.opened, QStringList({QStringLiteral("sel_emps")}));
    EXPECT_EQ(folder.lastArgs.value(QStringLiteral("caption")).toString(), QStringLiteral("選取業務"));
    EXPECT_EQ(folder.lastArgs.value(QStringLiteral("type")).toString(), QStringLiteral("K"));
    EXPECT_EQ(folder.lastArgs.value(QStringLiteral("owner_id")).toString(), QStringLiteral("C1"));
    EXPECT_EQ(screen->staffBox()->text(), QStringLiteral("李二"));
}

} // namespace
} // namespace fieldwork
