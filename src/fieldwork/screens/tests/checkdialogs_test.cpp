/*
 * Tests the visit dialogs and two of the functions behind them. The staff dialog works on real DBF
 * files in a temporary folder, and the tests read the files back to see what it wrote. The station
 * and equipment dialogs need no files: one gets its input through properties, the other through a
 * calling form built here. The date rule and the time texts are checked as tables of cases without
 * a dialog.
 */
#include "fieldwork/screens/checkdialogs.h"
#include "fieldwork/visitstaff.h"

#include "catalog/catalog.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace fieldwork {
namespace {

using Values = QList<std::pair<QString, db::Value>>;

// One row of the date rule, judged for 10 May 2024. A date given as {} is invalid and stands for
// "not recorded", which sets no limit on that side.
struct ActiveCase
{
    const char *name;
    QDate joined, left;
    bool active;
};

class StaffActiveOn : public ::testing::TestWithParam<ActiveCase>
{
};

// Both limits are strict: an employee counts as active only after the joining day and before the
// leaving day. Joining on 9 May passes and on 10 May fails; leaving on 11 May passes and on 10 May
// fails.
TEST_P(StaffActiveOn, Edges)
{
    const ActiveCase &c = GetParam();
    EXPECT_EQ(activeOn(c.joined, c.left, QDate(2024, 5, 10)), c.active);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaffActiveOn,
                         ::testing::Values(ActiveCase{"NoDates", {}, {}, true},
                                           ActiveCase{"JoinedBefore", QDate(2024, 5, 9), {}, true},
                                           ActiveCase{"JoinsThatDay", QDate(2024, 5, 10), {}, false},
                                           ActiveCase{"JoinsLater", QDate(2024, 6, 1), {}, false},
                                           ActiveCase{"LeavesThatDay", {}, QDate(2024, 5, 10), false},
                                           ActiveCase{"LeavesNextDay", {}, QDate(2024, 5, 11), true},
                                           ActiveCase{"LeftBefore", QDate(2020, 1, 1), QDate(2024, 1, 1), false}),
                         [](const ::testing::TestParamInfo<ActiveCase> &info) { return std::string(info.param.name); });

// Gives each test its own folder with an empty c_person table and five employees, so no test sees
// records of another.
class StaffFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The files are created from the catalog's structures, so the tests use the same fields as
        // the program.
        for (const char *name : {"c_person", "employee"}) {
            QString err;
            ASSERT_TRUE(db::DbfFile::create(path(name), catalog::Catalog::instance().table(QLatin1String(name))->structure(),
                                            false, &err))
                << err.toStdString();
        }
        // Of the five, E1, E2 and E5 have no dates and can be offered for the visit on 10 May
        // 2024. E3 and E4 sit exactly on the two limits of the date rule and must not be offered.
        employee("E1", "001", "王一", {}, {});
        employee("E2", "002", "李二", {}, {});
        employee("E3", "003", "張三", QDate(2024, 5, 10), {});   // joins on the visit date
        employee("E4", "004", "陳四", {}, QDate(2024, 5, 10));   // leaves on it
        employee("E5", "005", "林五", {}, {});
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name) + QStringLiteral(".dbf")); }
    // The session lives only for this call, so the file is no longer held by it when the dialog
    // opens the folder. ASSERT macros return from the function they stand in, which is why the
    // helper returns void.
    void append(const char *name, const Values &values)
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(name), QLatin1String(name), &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        ASSERT_TRUE(t->appendValues(values));
    }
    void employee(const char *id, const char *no, const char *name, const QDate &joined, const QDate &left)
    {
        append("employee", {{QStringLiteral("emp_id"), QString::fromLatin1(id)}, {QStringLiteral("emp_no"), QString::fromLatin1(no)},
                            {QStringLiteral("emp_name"), QString::fromUtf8(name)}, {QStringLiteral("arriv_date"), joined},
                            {QStringLiteral("leave_date"), left}});
    }
    void person(const char *visit, const char *emp)
    {
        append("c_person", {{QStringLiteral("id"), QString::fromLatin1(visit)}, {QStringLiteral("emp_id"), QString::fromLatin1(emp)}});
    }
    // Lists the pairs as "visit:employee" in table order, read through a session of its own, so
    // the result shows what is in the file and not what the dialog holds in memory.
    QStringList rows() const
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path("c_person"), QStringLiteral("c_person"), &err);
        QStringList out;
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            out.append(t->value(QStringLiteral("id")).toString().trimmed() + QLatin1Char(':')
                       + t->value(QStringLiteral("emp_id")).toString().trimmed());
        return out;
    }
    // Opens the dialog for visit V1 on the day that E3 joins and E4 leaves. EXPECT is used because
    // a function that returns a value cannot contain ASSERT.
    std::unique_ptr<co_person> open()
    {
        auto dialog = std::make_unique<co_person>(dir.path());
        dialog->setProperty("co_id", QStringLiteral("V1"));
        dialog->setProperty("date", QDate(2024, 5, 10));
        const base::Status s = dialog->openVisit();
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
        return dialog;
    }
    // Joins the number and the name of a row with a blank; a row without a number therefore starts
    // with that blank.
    static QStringList names(const QTreeWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.append(list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1));
        return out;
    }
    // Picks rows by the employee number in column 0 and deselects the others.
    static void select(QTreeWidget *list, const QStringList &numbers)
    {
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setSelected(numbers.contains(list->topLevelItem(i)->text(0)));
    }
    QTemporaryDir dir;
};

// GONE has no employee record but stays listed as a participant with a placeholder for the name.
// E2 is missing from the others because it already takes part, E3 and E4 because of their dates.
// E1 is still offered, since its pair belongs to visit V2.
TEST_F(StaffFolder, ListsParticipantsAndActiveOthers)
{
    person("V1", "E2");
    person("V1", "GONE");
    person("V2", "E1");
    auto dialog = open();
    EXPECT_EQ(names(dialog->participants()), QStringList({QStringLiteral("002 李二"), QStringLiteral(" (資料遺失)")}));
    EXPECT_EQ(names(dialog->others()), QStringList({QStringLiteral("001 王一"), QStringLiteral("005 林五")}));
    EXPECT_FALSE(dialog->updated());
    EXPECT_EQ(dialog->width(), 478);
}

// Both directions reach the file at once, which is why the dialog never counts as changed. The
// expected order is part of the test: the rows selected as 001 and 005 are found in the file as
// E5, then E1. After the removal, 001, 002 and 005 are on offer again.
TEST_F(StaffFolder, AddsAndRemovesSeveralAtOnce)
{
    auto dialog = open();
    select(dialog->others(), {QStringLiteral("001"), QStringLiteral("005")});
    dialog->addSelected();
    EXPECT_EQ(rows(), QStringList({QStringLiteral("V1:E5"), QStringLiteral("V1:E1")}));
    EXPECT_EQ(dialog->participants()->topLevelItemCount(), 2);
    EXPECT_EQ(names(dialog->others()), QStringList({QStringLiteral("002 李二")}));

    select(dialog->participants(), {QStringLiteral("001"), QStringLiteral("005")});
    dialog->removeSelected();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(dialog->participants()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog->others()->topLevelItemCount(), 3);
    EXPECT_FALSE(dialog->updated());
}

// Two equal records of V1 enclose one of V2. The list shows the employee once, and removing that
// row has to delete both records of V1 without touching the one between them.
TEST_F(StaffFolder, DuplicatePairShowsOnceAndGoesTogether)
{
    person("V1", "E1");
    person("V2", "E1");
    person("V1", "E1");
    auto dialog = open();
    EXPECT_EQ(names(dialog->participants()), QStringList({QStringLiteral("001 王一")}));
    select(dialog->participants(), {QStringLiteral("001")});
    dialog->removeSelected();
    EXPECT_EQ(rows(), QStringList({QStringLiteral("V2:E1")}));
}

struct StationCase
{
    const char *name;
    const char *typed;
    bool ok;
    const char *tag;
};

class StationName : public ::testing::TestWithParam<StationCase>
{
};

// The old name is given with a trailing blank and must appear without it. The typed text becomes
// the Tag on OK, while Escape has to leave the Tag empty although a new name was typed.
TEST_P(StationName, TagOnOkAndEmptyOnCancel)
{
    input_station dialog;
    dialog.setProperty("station_no", QStringLiteral("02"));
    dialog.setProperty("s_name", QStringLiteral("舊站 "));
    dialog.show();
    EXPECT_EQ(dialog.numberBox()->text(), QStringLiteral("02"));
    EXPECT_TRUE(dialog.numberBox()->isReadOnly());
    EXPECT_EQ(dialog.nameBox()->text(), QStringLiteral("舊站"));
    // insert puts text in as typing does and keeps to the length limit of the box, which the
    // overlong case depends on.
    dialog.nameBox()->clear();
    dialog.nameBox()->insert(QString::fromUtf8(GetParam().typed));
    if (GetParam().ok)
        dialog.findChild<QPushButton *>(QStringLiteral("Command_ok"))->click();
    else {
        // Sent to the name box, where the focus of a typing user would be; a key the box does not
        // use passes on to its parents. sendEvent returns after the handling, so the Tag can be
        // checked right away.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog.nameBox(), &esc);
    }
    EXPECT_EQ(dialog.Tag(), QString::fromUtf8(GetParam().tag));
}

// Kept at namespace scope because StationCase stores only the pointer from c_str(), and the string
// must still exist when the test runs.
const std::string kLong(80, 'x');

INSTANTIATE_TEST_SUITE_P(Cases, StationName,
                         ::testing::Values(StationCase{"Typed", "新站", true, "新站"},
                                           StationCase{"AtMostSeventy", kLong.c_str(), true,
                                                       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
                                           StationCase{"Cancelled", "新站", false, ""}),
                         [](const ::testing::TestParamInfo<StationCase> &info) { return std::string(info.param.name); });

struct EquipCase
{
    const char *name;
    QDateTime begin, end;
    const char *start;
    const char *finish;
};

class EquipmentTimes : public ::testing::TestWithParam<EquipCase>
{
};

// The number is given with padding, as a table field would deliver it, and has to come out
// trimmed.
TEST_P(EquipmentTimes, Shown)
{
    const EquipCase &c = GetParam();
    const EquipmentCheck e = equipmentCheck(QStringLiteral("TR-1   "), c.begin, c.end);
    EXPECT_EQ(e.number, QStringLiteral("TR-1"));
    EXPECT_EQ(e.start, QString::fromUtf8(c.start));
    EXPECT_EQ(e.end, QString::fromUtf8(c.finish));
}

// Years are counted from 1911, so 2024 shows as 113. The end repeats the date only if it falls on
// another day: 09:40 on the same day stands alone, 00:20 after midnight gets "113/05/11" in front.
// A missing end gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquipmentTimes,
    ::testing::Values(EquipCase{"SameDay", QDateTime(QDate(2024, 5, 10), QTime(9, 5)), QDateTime(QDate(2024, 5, 10), QTime(9, 40)),
                                "113/05/10 09:05", "09:40"},
                      EquipCase{"AcrossMidnight", QDateTime(QDate(2024, 5, 10), QTime(23, 50)),
                                QDateTime(QDate(2024, 5, 11), QTime(0, 20)), "113/05/10 23:50", "113/05/11 00:20"},
                      EquipCase{"NoEnd", QDateTime(QDate(2024, 5, 10), QTime(8, 0)), QDateTime(), "113/05/10 08:00", ""}),
    [](const ::testing::TestParamInfo<EquipCase> &info) { return std::string(info.param.name); });

// A calling screen with the visit panel and the times open.
class Caller : public ui::Mirelform
{
public:
    // The dialog gets no more than a pointer to this form, so the object names and the cursor name
    // are its way to the panel, the visit id and the times. The label holds V1, which makes V1 the
    // visit to be shown.
    Caller() : ui::Mirelform(QStringLiteral("CALLER"))
    {
        auto *panel = new QWidget(body());
        panel->setObjectName(QStringLiteral("ctn"));
        auto *layout = new QVBoxLayout(panel);
        for (const char *name : {"cust_no", "customer"}) {
            auto *box = new QLineEdit(panel);
            box->setObjectName(QLatin1String(name));
            layout->addWidget(box);
        }
        auto *label = new QLabel(QStringLiteral("V1"), panel);
        label->setObjectName(QStringLiteral("label_co_id"));
        layout->addWidget(label);
        panel->findChild<QLineEdit *>(QStringLiteral("cust_no"))->setText(QStringLiteral("N01"));
        panel->findChild<QLineEdit *>(QStringLiteral("customer"))->setText(QStringLiteral("甲場所"));
        QString err;
        // An empty cursor in the form's own session; the tests append to it what they need. It is
        // null if it could not be created.
        times = session().createCursor(QStringLiteral("c_datetime"),
                                       catalog::Catalog::instance().table(QStringLiteral("c_datetime"))->structure(), {}, &err);
    }
    db::Table *times = nullptr;
};

TEST(EquipmentDialog, ReadsTheCallersPanelAndTimes)
{
    Caller caller;
    ASSERT_NE(caller.times, nullptr);
    auto add = [&](const char *visit, const char *eq, const QDateTime &b, const QDateTime &e) {
        ASSERT_TRUE(caller.times->appendValues({{QStringLiteral("co_id"), QString::fromLatin1(visit)},
                                                {QStringLiteral("eq_no"), QString::fromLatin1(eq)},
                                                {QStringLiteral("b_datetime"), b},
                                                {QStringLiteral("e_datetime"), e}}));
    };
    // The record of V2 lies between the two of V1 to show that other visits are left out. B2 comes
    // before A1 here and must do so in the list, so table order counts and not the equipment
    // number. B2 ends after midnight and shows its end with the date; A1 ends on the same day and
    // shows "09:00" alone.
    add("V1", "B2", QDateTime(QDate(2024, 5, 10), QTime(23, 50)), QDateTime(QDate(2024, 5, 11), QTime(0, 20)));
    add("V2", "X", QDateTime(QDate(2024, 5, 10), QTime(8, 0)), QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    add("V1", "A1", QDateTime(QDate(2024, 5, 10), QTime(8, 0)), QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    co_show_equip_check dialog;
    dialog.mainform = &caller;
    const base::Status s = dialog.openCaller();
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    EXPECT_EQ(dialog.custNoBox()->text(), QStringLiteral("N01"));
    EXPECT_EQ(dialog.nameBox()->text(), QStringLiteral("甲場所"));
    ASSERT_EQ(dialog.times()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.times()->topLevelItem(0)->text(0), QStringLiteral("B2"));
    EXPECT_EQ(dialog.times()->topLevelItem(0)->text(2), QStringLiteral("113/05/11 00:20"));
    EXPECT_EQ(dialog.times()->topLevelItem(1)->text(2), QStringLiteral("09:00"));
}

// A visit without times is a normal case and opens with an empty list, while a dialog that was
// given no calling form has to report a failure.
TEST(EquipmentDialog, VisitWithoutTimesShowsAnEmptyList)
{
    Caller caller;
    co_show_equip_check dialog;
    dialog.mainform = &caller;
    ASSERT_TRUE(dialog.openCaller().ok());
    EXPECT_EQ(dialog.times()->topLevelItemCount(), 0);
    co_show_equip_check orphan;
    EXPECT_FALSE(orphan.openCaller().ok());
}

} // namespace
} // namespace fieldwork
