#include "cases/screens/custadvfind.h"

#include "hubfixtures.h"

#include "db/table.h"
#include "frame/globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using hubTest::DataFolder;

QString joined(const QStringList &values) { return values.join(QChar(13)); }

void press(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

void type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        press(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode(), QString(c));
}

class CustAdvFindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        const QString a = folder.addCustomer(QStringLiteral("A1"), QStringLiteral("甲"));
        const QString b = folder.addCustomer(QStringLiteral("B1"), QStringLiteral("乙"));
        const QString c = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("丙"));
        const QString gone = folder.addCustomer(QStringLiteral("D1"), QStringLiteral("丁"));
        db::Table &t = folder.table(QStringLiteral("customer"));
        const struct { QString id; const char *kind; const char *tpc; } rows[] = {
            {a, "工廠", "北區處"}, {b, "大樓", "北區處"}, {c, "", "南區處"}, {gone, "已刪", "刪除處"}};
        for (const auto &r : rows) {
            for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
                if (cases::fieldText(t, QStringLiteral("cust_id")) == r.id)
                    break;
            ASSERT_TRUE(t.setValues({{QStringLiteral("kind"), QString::fromUtf8(r.kind)},
                                     {QStringLiteral("unit_tpc"), QString::fromUtf8(r.tpc)}}))
                << t.lastError().toStdString();
            if (r.id == gone) {
                ASSERT_TRUE(t.deleteRecord());
            }
        }
        folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), QStringLiteral("E2")},
                                                {QStringLiteral("emp_name"), QStringLiteral("王業務  ")}});
        folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), QStringLiteral("E1")},
                                                {QStringLiteral("emp_name"), QStringLiteral("李業務")}});
        folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), QStringLiteral("E3")},
                                                {QStringLiteral("emp_name"), QStringLiteral("技術員")}});
        const struct { const char *emp; const char *type; } links[] = {{"E2", "C"}, {"E1", "C"}, {"E2", "C"}, {"E3", "T"}};
        for (const auto &l : links)
            folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), a},
                                                    {QStringLiteral("emp_id"), QString::fromLatin1(l.emp)},
                                                    {QStringLiteral("type"), QString::fromLatin1(l.type)}});
    }
    void TearDown() override { frame::resetGlobals(); }

    void open(const QString &conditions, const QString &locks = QString())
    {
        dialog = std::make_unique<cases::cust_adv_find>(folder.path());
        dialog->setProperty("conditions", conditions);
        dialog->setProperty("locked", locks);
        dialog->openConditions();
    }
    template <class W> W *control(const char *name)
    {
        W *w = dialog->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList items(const char *name)
    {
        QStringList out;
        QComboBox *c = control<QComboBox>(name);
        for (int i = 0; c && i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

    DataFolder folder;
    std::unique_ptr<cases::cust_adv_find> dialog;
};

TEST_F(CustAdvFindTest, WindowSettings)
{
    open(cases::clearedConditionsText());
    EXPECT_FALSE(dialog->minMaxButtons());
    EXPECT_EQ(dialog->toolbarcontrolstring, QStringLiteral("|PRTS"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("Command1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
}

TEST_F(CustAdvFindTest, ListsHoldDistinctValuesWithoutDeletedRows)
{
    open(cases::clearedConditionsText());
    // A blank kind is an entry of its own; the deleted customer's values are left out.
    EXPECT_EQ(items("kind"), (QStringList{QStringLiteral("(全部)"), QString(), QStringLiteral("大樓"), QStringLiteral("工廠")}));
    // Ascending by Big5 bytes (北 A55F before 南 ABEE).
    EXPECT_EQ(items("unit_tpc"), (QStringList{QStringLiteral("(全部)"), QStringLiteral("北區處"), QStringLiteral("南區處")}));
    // Sales: type "C" links only, one entry per employee, in the order of the ids, names trimmed.
    EXPECT_EQ(items("sales"), (QStringList{QStringLiteral("(全部)"), QStringLiteral("李業務"), QStringLiteral("王業務")}));
}

TEST_F(CustAdvFindTest, ClearedConditionsComeBackUnchanged)
{
    open(cases::clearedConditionsText());
    EXPECT_TRUE(control<QLineEdit>("cust_no_from")->text().isEmpty());
    EXPECT_EQ(control<QComboBox>("kind")->currentIndex(), 0);
    EXPECT_FALSE(control<QCheckBox>("calc_type")->isChecked());
    EXPECT_EQ(dialog->conditions(), cases::clearedConditionsText());
    EXPECT_EQ(dialog->conditions().split(QChar(13)).size(), 13);
}

TEST_F(CustAdvFindTest, GivenConditionsRoundTrip)
{
    const QString given = joined({QStringLiteral("A1"), QStringLiteral("Z9"), QStringLiteral("100"), QStringLiteral("11600"),
                                  QStringLiteral("07-1234"), QStringLiteral("大樓"), QStringLiteral("E2"),
                                  QStringLiteral("(全部)"), QStringLiteral("南區處"), QStringLiteral("(全部)"),
                                  QStringLiteral("中山路"), QStringLiteral("1"), QStringLiteral("1")});
    open(given);
    EXPECT_EQ(control<QComboBox>("sales")->currentText(), QStringLiteral("王業務"));
    EXPECT_EQ(control<QLineEdit>("u_address")->text(), QStringLiteral("中山路"));
    EXPECT_TRUE(control<QCheckBox>("check_event")->isChecked());
    EXPECT_EQ(dialog->conditions(), given);
}

TEST_F(CustAdvFindTest, ConfirmAndCancelSetTheResult)
{
    open(cases::clearedConditionsText());
    control<QLineEdit>("t_no")->setText(QStringLiteral("123"));
    dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QStringList expected = cases::clearedConditionsText().split(QChar(13));
    expected[4] = QStringLiteral("123");
    EXPECT_EQ(dialog->Tag(), joined(expected));

    open(cases::clearedConditionsText());
    control<QLineEdit>("t_no")->setText(QStringLiteral("123"));
    dialog->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    EXPECT_TRUE(dialog->Tag().isEmpty());

    open(cases::clearedConditionsText());
    dialog->setTag(QStringLiteral("x"));
    control<QLineEdit>("t_no")->setText(QStringLiteral("123"));
    press(control<QLineEdit>("t_no"), Qt::Key_Escape);
    EXPECT_TRUE(dialog->Tag().isEmpty());
}

TEST_F(CustAdvFindTest, LockedListsKeepTheirGivenValues)
{
    QStringList given = cases::clearedConditionsText().split(QChar(13));
    given[8] = QStringLiteral("北區處");
    open(joined(given), QStringLiteral("unit_tpc,unit_mgr"));
    EXPECT_FALSE(control<QComboBox>("unit_tpc")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("unit_mgr")->isEnabled());
    EXPECT_TRUE(control<QComboBox>("kind")->isEnabled());
    EXPECT_EQ(dialog->conditions(), joined(given));
}

struct ZipCase
{
    const char *name;
    const char *typed;
    const char *shown;
};

class CustAdvFindZipTest : public CustAdvFindTest, public ::testing::WithParamInterface<ZipCase>
{
};

TEST_P(CustAdvFindZipTest, PostalBoxesTakeFiveDigitsOnly)
{
    open(cases::clearedConditionsText());
    for (const char *name : {"zip_from", "zip_to"}) {
        QLineEdit *box = control<QLineEdit>(name);
        box->setFocus();
        type(box, QString::fromUtf8(GetParam().typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(GetParam().shown)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Typing, CustAdvFindZipTest,
                         ::testing::Values(ZipCase{"Digits", "116", "116"}, ZipCase{"Letters", "1a2b", "12"},
                                           ZipCase{"SixthDigit", "123456", "12345"}, ZipCase{"Blank", " 1", "1"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
