#include "cases/screens/custxls.h"

#include "hubfixtures.h"
#include "screenfolder.h"

#include "cases/screens/prjmgr.h"
#include "platform/tests/tools.h"

#include "common/prompt.h"
#include "frame/globals.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QString choiceWith(std::initializer_list<int> boxes)
{
    QString text(38, QLatin1Char('0'));
    for (int b : boxes)
        text[b - 1] = QLatin1Char('1');
    return text;
}

class CustXlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        QString err;
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table("system"), folder.path(), &err))
            << err.toStdString();
        frame::properties().XlsDir = folder.outside();
        id = folder.addCustomer(S("A1"), S("甲"));
    }
    void TearDown() override { frame::resetGlobals(); }
    void storeChoice(const QString &text)
    {
        db::Table &t = folder.table(S("system"));
        ASSERT_TRUE(t.goTop());
        ASSERT_TRUE(t.setValue(S("o_xls_flag"), text));
    }
    QString storedChoice()
    {
        const auto r = cases::readExportChoice(folder.path());
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : QString();
    }
    QList<int> ticked(const cases::cust_xls &d)
    {
        QList<int> out;
        for (int i = 0; i < d.boxes.size(); ++i)
            if (d.boxes.at(i)->isChecked())
                out << i + 1;
        return out;
    }
    hubTest::DataFolder folder;
    QString id;
};

TEST_F(CustXlsTest, BoxesInOrderTickedFromTheStoredChoice)
{
    {
        cases::cust_xls blank(folder.path());
        ASSERT_EQ(blank.boxes.size(), 38);
        EXPECT_EQ(blank.boxes.at(0)->text(), S("客戶編號"));
        EXPECT_EQ(blank.boxes.at(21)->text(), S("業務"));
        EXPECT_EQ(blank.boxes.at(37)->text(), S("備註"));
        EXPECT_TRUE(ticked(blank).isEmpty());
        EXPECT_TRUE(blank.Command_Ok->isDefault());
        EXPECT_EQ(blank.toolbarcontrolstring, S("|PRTS"));
    }
    storeChoice(S("0110"));
    cases::cust_xls some(folder.path());
    EXPECT_EQ(ticked(some), (QList<int>{2, 3}));
}

// What "轉檔" stores and says, whatever the file dialog answers.
struct ConvertCase
{
    const char *name;
    std::vector<int> ticks;
    bool fileChosen;
    const char *message;  // the last message; empty: none
    bool written;
};

class CustXlsConvert : public CustXlsTest, public ::testing::WithParamInterface<ConvertCase>
{
};

TEST_P(CustXlsConvert, StoresTheChoiceFirst)
{
    const ConvertCase &c = GetParam();
    storeChoice(choiceWith({5, 6, 7}));
    cases::cust_xls d(folder.path());
    d.setCustomerIds({id});
    for (QCheckBox *b : d.boxes)
        b->setChecked(false);
    for (int b : c.ticks)
        d.boxes.at(b - 1)->setChecked(true);
    const QString path = folder.outside() + S("out.xls");
    common::ScriptedPrompter prompter;
    prompter.addChoice(c.fileChosen ? QStringList{path} : QStringList{});
    d.convert();
    std::vector<int> sorted = c.ticks;
    std::sort(sorted.begin(), sorted.end());
    QString expected(38, QLatin1Char('0'));
    for (int b : sorted)
        expected[b - 1] = QLatin1Char('1');
    EXPECT_EQ(storedChoice(), expected);
    ASSERT_EQ(prompter.choices().size(), 1);
    EXPECT_EQ(prompter.choices().at(0).start, folder.outside() + S("客戶資料檔.xls"));
    const QString message = prompter.texts().isEmpty() ? QString() : prompter.texts().last();
    if (c.written)
        EXPECT_EQ(message, S("Excel 檔 [ ") + path + S(" ] 產生完成!"));
    else
        EXPECT_EQ(message, S(c.message));
    EXPECT_EQ(QFile::exists(path), c.written);
    EXPECT_EQ(d.isUnloaded(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CustXlsConvert,
    ::testing::Values(ConvertCase{"SalesAndRemark", {22, 38}, true, "", true},
                      ConvertCase{"NumberUnticked", {2, 3, 4}, true, "", true},
                      ConvertCase{"DialogCancelled", {1, 22}, false, "", false},
                      ConvertCase{"NoTicks", {}, true, "請先選取要轉出的欄位!", false},
                      ConvertCase{"NoTicksAndCancelled", {}, false, "", false}),
    [](const ::testing::TestParamInfo<ConvertCase> &info) { return std::string(info.param.name); });

TEST_F(CustXlsTest, CancelLeavesTheStoredChoiceAndReopeningShowsIt)
{
    storeChoice(choiceWith({1, 2}));
    {
        cases::cust_xls d(folder.path());
        d.boxes.at(0)->setChecked(false);
        d.Command_Cancel->click();
    }
    EXPECT_EQ(storedChoice(), choiceWith({1, 2}));
    {
        cases::cust_xls d(folder.path());
        d.setCustomerIds({id});
        d.boxes.at(0)->setChecked(false);
        common::ScriptedPrompter prompter;
        prompter.addChoice({folder.outside() + S("a.xls")});
        d.convert();
    }
    cases::cust_xls again(folder.path());
    EXPECT_EQ(ticked(again), (QList<int>{2}));
}

TEST(CustXlsManager, ExportsExactlyTheRowsTheManagerLists)
{
    hubTest::DataFolder folder;
    ASSERT_NO_FATAL_FAILURE(hubTest::prepareScreenFolder(folder));
    frame::properties().XlsDir = folder.outside();
    folder.addCustomer(S("B2"), S("乙"));
    folder.addCustomer(S("A1"), S("甲"));
    folder.addCustomer(S("C3"), S("丙"));
    folder.addCustomer(S("A2"), S("已解約"), 1);
    cases::prjmgr manager(folder.path());
    manager.cust_no->setText(S(" "));
    manager.search();
    ASSERT_EQ(manager.lv_cust->topLevelItemCount(), 3);
    delete manager.lv_cust->takeTopLevelItem(2);  // the list after a filter: 乙, 甲
    cases::cust_xls d(folder.path());
    d.mainform = &manager;
    for (QCheckBox *b : d.boxes)
        b->setChecked(false);
    d.boxes.at(0)->setChecked(true);
    const QString path = folder.outside() + S("m.xls");
    common::ScriptedPrompter prompter;
    prompter.addChoice({path});
    d.convert();
    ASSERT_TRUE(QFile::exists(path));
    const QString python = platform::testing::pythonWith(S("xlrd"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3-xlrd is not installed";
    const auto out = platform::testing::runTool(
        python, {S("-c"), S("import sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "print(','.join(s.cell_value(r, 0) for r in range(s.nrows)))"), path});
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(QString::fromUtf8(*out).trimmed(), S("客戶編號,A1,B2"));
}

} // namespace
