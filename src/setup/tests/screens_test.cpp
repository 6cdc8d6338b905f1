#include "setup/dirset.h"
#include "setup/sysset.h"
#include "setup/timeset.h"
#include "setup/updsystem.h"
#include "setup/tests/setuptest.h"

#include "common/grading.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "db/session.h"
#include "frame/datafolder.h"
#include "frame/globals.h"
#include "frame/screens/mainclass.h"
#include "frame/screens/screenregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = setup::SettingControl::Kind;

// The control loses the focus (the user moved on to another control).
void leave(QWidget *w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// Replaces what the control shows by text, as typed.
void typeInto(QWidget *w, const QString &text)
{
    if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        spin->selectAll();
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->home(false);
    }
    QTest::keyClicks(w, text);
}

// A data folder with a settings table of defaults, read back through a session of its own.
class SettingsScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        QString err;
        ASSERT_TRUE(setup::updsystem(dir.path(), dir.path(), &err)) << err.toStdString();
    }
    void TearDown() override { frame::resetGlobals(); }

    // The stored value of field, read from the file.
    db::Value stored(const QString &field)
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(setup::systemTablePath(dir.path()), QString(), &err);
        EXPECT_TRUE(t) << err.toStdString();
        if (!t)
            return {};
        t->goTop();
        return t->value(field);
    }
    double number(const QString &field) { return stored(field).toDouble(); }
    void store(const QString &field, const db::Value &v)
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(setup::systemTablePath(dir.path()), QString(), &err);
        ASSERT_TRUE(t) << err.toStdString();
        t->goTop();
        ASSERT_TRUE(t->setValue(field, v)) << t->lastError().toStdString();
    }

    QTemporaryDir dir;
    common::ScriptedPrompter messages;
};

TEST_F(SettingsScreenTest, EveryCheckAndOptionIsWrittenWhenClicked)
{
    setup::SysSet screen(dir.path());
    ASSERT_TRUE(screen.isOpen());
    int driven = 0;
    for (const setup::SettingControl &c : setup::sysSetControls()) {
        switch (c.kind) {
        case Kind::Check: {
            auto *box = screen.findChild<QCheckBox *>(setup::controlName(c.field));
            ASSERT_TRUE(box) << c.field.toStdString();
            const double before = number(c.field);
            EXPECT_EQ(box->isChecked(), before == 1) << c.field.toStdString();
            box->click();
            EXPECT_EQ(number(c.field), before == 1 ? 0 : 1) << c.field.toStdString();
            ++driven;
            break;
        }
        case Kind::Checks:
            for (const QString &field : c.fields) {
                auto *box = screen.findChild<QCheckBox *>(setup::controlName(field));
                ASSERT_TRUE(box) << field.toStdString();
                const double before = number(field);
                box->click();
                EXPECT_EQ(number(field), before == 1 ? 0 : 1) << field.toStdString();
                ++driven;
            }
            break;
        case Kind::Bits:
            for (const auto &[bit, caption] : c.choices) {
                auto *box = screen.findChild<QCheckBox *>(setup::controlName(c.field, bit));
                ASSERT_TRUE(box) << c.field.toStdString() << bit;
                EXPECT_EQ(box->text(), caption);
                const qint64 before = qint64(number(c.field));
                box->click();
                EXPECT_EQ(qint64(number(c.field)), before ^ (qint64(1) << bit)) << c.field.toStdString() << bit;
                ++driven;
            }
            break;
        case Kind::Options:
            for (auto it = c.choices.crbegin(); it != c.choices.crend(); ++it) {
                auto *button = screen.findChild<QRadioButton *>(setup::controlName(c.field, it->first));
                ASSERT_TRUE(button) << c.field.toStdString() << it->first;
                button->click();
                EXPECT_EQ(number(c.field), it->first) << c.field.toStdString();
                ++driven;
            }
            break;
        default:
            break;
        }
    }
    // 11 check boxes, the 3 leakage boxes, 11 bits and 24 option buttons.
    EXPECT_EQ(driven, 49);
    EXPECT_TRUE(messages.prompts().isEmpty());
}

TEST_F(SettingsScreenTest, SpinnerIsWrittenWhenLeft)
{
    setup::SysSet screen(dir.path());
    auto *rDec = screen.findChild<QSpinBox *>(QStringLiteral("r_dec"));
    ASSERT_TRUE(rDec);
    EXPECT_EQ(rDec->value(), 2);
    EXPECT_EQ(rDec->maximum(), 2);
    typeInto(rDec, QStringLiteral("1"));
    EXPECT_EQ(number(QStringLiteral("r_dec")), 2) << "nothing is written while the control has the focus";
    leave(rDec);
    EXPECT_EQ(number(QStringLiteral("r_dec")), 1);

    auto *uaDec = screen.findChild<QSpinBox *>(QStringLiteral("ua_dec"));
    ASSERT_TRUE(uaDec);
    EXPECT_EQ(uaDec->maximum(), 4);
    typeInto(uaDec, QStringLiteral("0"));
    leave(uaDec);
    EXPECT_EQ(number(QStringLiteral("ua_dec")), 0) << "0 stays 0 until the next refresh";
}

struct FormatCase
{
    const char *name;
    const char *typed;
    bool warns;
};

// Test lists show the case by its name.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuotationFormatTest : public SettingsScreenTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(QuotationFormatTest, IsStoredWithTheDayWarningWhenDue)
{
    setup::SysSet screen(dir.path());
    auto *edit = screen.findChild<QLineEdit *>(QStringLiteral("quo_no_fmt"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("YYYMMDDmmm"));
    typeInto(edit, QString::fromLatin1(GetParam().typed));
    leave(edit);
    EXPECT_EQ(stored(QStringLiteral("quo_no_fmt")).toString().trimmed(), QString::fromLatin1(GetParam().typed));
    EXPECT_EQ(messages.texts(), GetParam().warns ? QStringList{setup::dayWithoutDayWarning()} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Formats, QuotationFormatTest,
                         ::testing::Values(FormatCase{"dayWithoutDay", "YYYddd", true},
                                           FormatCase{"dayWithDay", "YYYMMDDddd", false},
                                           FormatCase{"noDaySerial", "C-YYYmmm", false},
                                           FormatCase{"westernYear", "BMMd", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsScreenTest, StoredZeroShowsAsTheFirstButtonAndIsStoredAsOne)
{
    for (const char *f : {"sel_rep_dz", "i_cdv_type", "sel_rep_hi", "est_title"})
        store(QString::fromLatin1(f), 0);
    setup::SysSet screen(dir.path());
    for (const char *f : {"sel_rep_dz", "i_cdv_type", "sel_rep_hi"}) {
        auto *first = screen.findChild<QRadioButton *>(setup::controlName(QString::fromLatin1(f), 1));
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isChecked()) << f;
        EXPECT_EQ(number(QString::fromLatin1(f)), 1) << f;
    }
    EXPECT_FALSE(screen.findChild<QRadioButton *>(QStringLiteral("est_title_1"))->isChecked());
    EXPECT_FALSE(screen.findChild<QRadioButton *>(QStringLiteral("est_title_2"))->isChecked());
    EXPECT_EQ(number(QStringLiteral("est_title")), 0) << "no rule on the screen for this one";
}

TEST_F(SettingsScreenTest, ClosingWritesTheControlStillBeingEdited)
{
    auto *screen = new setup::SysSet(dir.path());
    auto *edit = screen->findChild<QLineEdit *>(QStringLiteral("quo_no_fmt"));
    typeInto(edit, QStringLiteral("YYMMmm"));
    screen->close();
    EXPECT_EQ(stored(QStringLiteral("quo_no_fmt")).toString().trimmed(), QStringLiteral("YYMMmm"));
    delete screen;
    EXPECT_TRUE(messages.prompts().isEmpty()) << "closing asks nothing";
}

TEST_F(SettingsScreenTest, BitsChangedElsewhereAreKept)
{
    setup::SysSet screen(dir.path());
    store(QStringLiteral("cal20_flag"), qint64(1) << 9);
    screen.findChild<QCheckBox *>(QStringLiteral("cal20_flag_7"))->click();
    EXPECT_EQ(qint64(number(QStringLiteral("cal20_flag"))), (qint64(1) << 9) | (qint64(1) << 7));
}

TEST_F(SettingsScreenTest, RightFifteenGuardsTheMenuEntry)
{
    frame::globals().checkuser = true;
    frame::globals().userflag = 0;
    EXPECT_FALSE(setup::sys_set());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("沒有權限! 無法使用此功能")});
}

// ---- working hours ------------------------------------------------------------------------

class TimeSetTest : public SettingsScreenTest
{
protected:
    db::Table *callerTable()
    {
        QString err;
        db::Table *t = caller.open(setup::systemTablePath(dir.path()), QStringLiteral("system"), &err);
        EXPECT_TRUE(t) << err.toStdString();
        if (t)
            t->goTop();
        return t;
    }
    db::DataSession caller;
};

TEST_F(TimeSetTest, BoxesShowTheHoursAndWriteTheDigitsWhenLeft)
{
    setup::TimeSet screen(callerTable());
    ASSERT_TRUE(screen.editable());
    const struct
    {
        const char *field, *shown, *typed, *storedText;
    } cases[] = {{"ntime_b", "08:00", "0730", "0730"},
                 {"ntime_e", "17:00", "2599", "2599"},
                 {"btime_b", "12:00", "13ab30", "1330"},
                 {"btime_e", "13:00", "1100", "1100"}};
    for (const auto &c : cases) {
        QLineEdit *box = screen.box(QString::fromLatin1(c.field));
        ASSERT_TRUE(box) << c.field;
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
        typeInto(box, QString::fromLatin1(c.typed));
        leave(box);
        EXPECT_EQ(stored(QString::fromLatin1(c.field)).toString(), QString::fromLatin1(c.storedText)) << c.field;
    }
}

TEST_F(TimeSetTest, EnteringABoxSelectsItsText)
{
    setup::TimeSet screen(callerTable());
    QLineEdit *box = screen.box(QStringLiteral("ntime_b"));
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &in);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->selectedText(), QStringLiteral("08:00"));
}

TEST_F(TimeSetTest, WithoutRightFourteenTheBoxesAreReadOnly)
{
    frame::globals().checkuser = true;
    frame::globals().userflag = qint64(1) << 15;
    setup::TimeSet screen(callerTable());
    EXPECT_FALSE(screen.editable());
    QLineEdit *box = screen.box(QStringLiteral("ntime_b"));
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->text(), QStringLiteral("08:00"));
    typeInto(box, QStringLiteral("0900"));
    leave(box);
    EXPECT_EQ(stored(QStringLiteral("ntime_b")).toString(), QStringLiteral("0800"));
    EXPECT_TRUE(messages.prompts().isEmpty()) << "the quiet test tells nothing";
}

// ---- folder settings ----------------------------------------------------------------------

class DirSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.store = &fake;
        env.programDir = root.filePath(QStringLiteral("prog"));
        env.properties = &props;
        env.checkDbf = [this](const QString &tables, const QDate &) {
            checked << tables;
            return base::ok();
        };
        env.checkDir2 = [this] { ++addOnRuns; };
        for (const setup::FolderValue &v : setup::folderValues())
            props.*v.property = root.filePath(v.name) + QLatin1Char('/');
    }
    QString folder(const char *name) const { return root.filePath(QString::fromLatin1(name)) + QLatin1Char('/'); }

    QTemporaryDir root;
    setup::testing::HomeGuard homeGuard{root.path()};
    setup::testing::FakeStore fake;
    frame::AppProperties props;
    setup::FolderEnvironment env;
    QStringList checked;
    int addOnRuns = 0;
    common::ScriptedPrompter messages;
};

TEST_F(DirSetTest, RowsShowTheFoldersWithTheirCaptions)
{
    setup::DirSet screen(env);
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("檔案存放路徑設定..."));
    ASSERT_EQ(setup::dirSetRows().size(), 9);
    EXPECT_EQ(screen.button(0)->text(), QStringLiteral("資料檔存放路徑 &1..."));
    EXPECT_EQ(screen.button(6)->text(), QStringLiteral("收集器資料存放路徑 &7..."));
    for (int row = 0; row < 9; ++row) {
        const QString name = setup::dirSetRows()[row].folderValue;
        EXPECT_EQ(screen.box(row)->text(), root.filePath(name) + QLatin1Char('/'));
        EXPECT_TRUE(screen.box(row)->isReadOnly());
        EXPECT_EQ(screen.box(row)->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(screen.okButton()->text(), QStringLiteral("&O 確定"));
    EXPECT_TRUE(screen.okButton()->isDefault());
    EXPECT_EQ(screen.cancelButton()->text(), QStringLiteral("&X 取消"));
    EXPECT_FALSE(screen.minMaxButtons());
    EXPECT_EQ(screen.toolbarcontrolstring, QStringLiteral("|DSP"));
}

TEST_F(DirSetTest, ButtonAsksFromTheBoxAndOnlyFillsIt)
{
    setup::DirSet screen(env);
    QString prompt, start;
    screen.setFolderPicker([&](QWidget *, const QString &p, const QString &s) {
        prompt = p;
        start = s;
        return root.filePath(QStringLiteral("chosen"));
    });
    screen.box(1)->setText(QStringLiteral("  /old/reports/ "));
    screen.button(1)->click();
    EXPECT_EQ(prompt, QStringLiteral("請選取 報表格式檔存放路徑 "));
    EXPECT_EQ(start, QStringLiteral("/old/reports/"));
    EXPECT_EQ(screen.box(1)->text(), folder("chosen"));
    EXPECT_TRUE(fake.writes.isEmpty());
    EXPECT_EQ(props.ReportsDir, root.filePath(QStringLiteral("ReportsDir/")));

    screen.setFolderPicker([](QWidget *, const QString &, const QString &) { return QString(); });
    screen.button(1)->click();
    EXPECT_EQ(screen.box(1)->text(), folder("chosen")) << "a cancelled pick changes nothing";

    screen.cancelButton()->click();
    EXPECT_TRUE(fake.writes.isEmpty());
    EXPECT_TRUE(checked.isEmpty());
}

TEST_F(DirSetTest, OkWritesInOrderThenSetsUpTheNewFolders)
{
    setup::DirSet screen(env);
    screen.box(0)->setText(QStringLiteral(" ") + folder("newdata") + QStringLiteral(" "));
    screen.box(7)->setText(QString());
    ASSERT_TRUE(screen.accept());
    const QStringList order = setup::dirSetWriteOrder();
    EXPECT_EQ(fake.writes.mid(0, 9), order);
    EXPECT_EQ(fake.values.value(QStringLiteral("tablesdir")), folder("newdata"));
    EXPECT_EQ(props.TablesDir, folder("newdata"));
    EXPECT_EQ(checked, QStringList{folder("newdata")}) << "the data folder is checked at its new place";
    EXPECT_TRUE(QFileInfo(folder("newdata")).isDir());
    EXPECT_TRUE(QFileInfo(props.CollectorDir).isDir());
    EXPECT_TRUE(props.TablesDir2.isEmpty());
    EXPECT_EQ(addOnRuns, 1);
    EXPECT_TRUE(messages.prompts().isEmpty());
}

// The slot of a record id: its characters 8 and 9 in base 36.
int idSlot(const QString &id)
{
    return QStringView(id).mid(7, 2).toInt(nullptr, 36);
}

// The slots leased in a data folder, from the names of its slot files.
QList<int> leasedSlots(const QString &dataFolder)
{
    QList<int> leased;
    for (const QString &f : QDir(dataFolder + QStringLiteral("idslots")).entryList({QStringLiteral("idslot*.lck")}))
        leased.append(QStringView(f).mid(6, 4).toInt());
    return leased;
}

TEST_F(DirSetTest, IdsFromTheCheckOnComeFromTheGeneratorOfTheDataFolderChosen)
{
    QStringList idFolders;
    QStringList ids;
    env.checkDbf = [&](const QString &tables, const QDate &) -> base::Status {
        checked << tables;
        idFolders << common::recordIdFolder();
        ids << common::newId();
        return base::ok();
    };
    for (const char *name : {"first", "second"}) {
        SCOPED_TRACE(name);
        setup::DirSet screen(env);
        screen.box(0)->setText(folder(name));
        ASSERT_TRUE(screen.accept());
        ASSERT_EQ(idFolders.size(), ids.size());
        EXPECT_EQ(QDir(idFolders.last()), QDir(folder(name) + QStringLiteral("idslots")));
        EXPECT_EQ(leasedSlots(folder(name)), QList<int>{idSlot(ids.last())}) << ids.last().toStdString();
        EXPECT_EQ(idSlot(common::newId()), idSlot(ids.last()));
    }
    EXPECT_TRUE(leasedSlots(folder("first")).isEmpty()) << "the first folder's slot is given back";
}

TEST_F(DirSetTest, SharedProceduresReadTheTablesOfTheDataFolderChosen)
{
    for (const char *name : {"first", "second"}) {
        SCOPED_TRACE(name);
        setup::DirSet screen(env);
        screen.box(0)->setText(folder(name));
        ASSERT_TRUE(screen.accept());
        EXPECT_EQ(QDir(common::gradingDataFolder()), QDir(folder(name)));
        EXPECT_EQ(QDir(common::lookupDataFolder()), QDir(folder(name)));
    }
}

TEST_F(DirSetTest, FailedWriteIsToldAndTheStoredFolderStays)
{
    fake.values[QStringLiteral("tablesdir")] = folder("kept");
    setup::DirSet screen(env);
    fake.refuse = true;
    screen.box(0)->setText(folder("wanted"));
    EXPECT_FALSE(screen.accept());
    ASSERT_FALSE(messages.prompts().isEmpty());
    EXPECT_TRUE(messages.prompts().first().text.startsWith(QStringLiteral("無法儲存目錄設定: SeDir, XlsDir")));
    EXPECT_EQ(props.TablesDir, folder("kept")) << "CheckDir reads the values back";
    EXPECT_EQ(checked, QStringList{folder("kept")});
}

TEST_F(DirSetTest, AddOnFailureIsIgnored)
{
    env.checkDir2 = [] { throw std::runtime_error("add-on"); };
    setup::DirSet screen(env);
    EXPECT_TRUE(screen.accept());
}

TEST(ScreenRegistration, ScreensOpenByName)
{
    frame::ScreenRegistry registry;
    setup::registerScreens(registry);
    for (const char *name : {"sys_set", "time_set", "dir_set"}) {
        EXPECT_FALSE(registry.isPlaceholder(QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(registry.title(QStringLiteral("sys_set")), QStringLiteral("系統設定"));
}

TEST(InstallHooks, FillsTheStartUpAndTheSettingsRefresh)
{
    frame::StartupHooks hooks;
    setup::installHooks(hooks);
    EXPECT_TRUE(hooks.checkDir);
    EXPECT_TRUE(hooks.gsExe);
    EXPECT_FALSE(frame::ScreenRegistry::instance().isPlaceholder(QStringLiteral("dir_set")));

    // The data-folder check now refreshes the settings table with our rules: the mark of an
    // early version is taken away once its defaults are brought up.
    QTemporaryDir dir;
    QString err;
    ASSERT_TRUE(setup::updsystem(dir.path(), dir.path(), &err));
    {
        db::DataSession s;
        db::Table *t = s.open(setup::systemTablePath(dir.path()), QString(), &err);
        ASSERT_TRUE(t);
        t->goTop();
        ASSERT_TRUE(t->setValue(QStringLiteral("cal20_flag"), 1));
    }
    EXPECT_TRUE(frame::updsystem(dir.path()).ok());
    db::DataSession s;
    db::Table *t = s.open(setup::systemTablePath(dir.path()), QString(), &err);
    ASSERT_TRUE(t);
    t->goTop();
    EXPECT_EQ(qint64(t->value(QStringLiteral("cal20_flag")).toDouble()), (1 << 7) | (1 << 8));
    frame::setUpdSystemHook({});
}

} // namespace
