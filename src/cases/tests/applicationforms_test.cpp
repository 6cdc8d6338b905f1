#include "cases/applicationforms.h"

#include "hubfixtures.h"

#include "cases/records.h"
#include "db/big5.h"
#include "db/copy.h"
#include "db/table.h"

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

QString u(const char *s) { return QString::fromUtf8(s); }

struct NameCase
{
    int entry;
    const char *layout;
    const char *pdf;
    char cursor;
    bool places;
};

class ApplicationFormNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ApplicationFormNames, LayoutPdfAndCursorOfTheEntry)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(cases::applicationLayoutName(c.entry), u(c.layout));
    EXPECT_EQ(cases::applicationPdfName(c.entry), u(c.pdf));
    EXPECT_EQ(cases::applicationForm(c.entry).cursor, c.cursor);
    EXPECT_EQ(cases::applicationForm(c.entry).placesCompany, c.places);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ApplicationFormNames,
    ::testing::Values(NameCase{2, "技術人員登記申請書", "登記申請書.PDF", 'A', true},
                      NameCase{3, "技術人員變更登記申請書", "變更登記申請書.PDF", 'A', true},
                      NameCase{4, "技術人員解雇登記申請書", "解雇登記申請書.PDF", 'A', true},
                      NameCase{5, "技術人員註銷／廢止登記申請書", "註銷／廢止登記申請書.PDF", 'A', true},
                      NameCase{6, "技術人員登記表", "登記表.PDF", 'B', false},
                      NameCase{7, "技術人員變更登記事項表", "變更登記事項表.PDF", 'C', false},
                      NameCase{8, "用電場所電氣設備明細表", "用電場所電氣設備明細表.PDF", 'D', false},
                      NameCase{9, "委託書", "委託書.PDF", 'E', false},
                      NameCase{10, "切結書", "切結書.PDF", 'E', false},
                      NameCase{11, "用電場所專任電氣技術人員設備明細表", "用電場所專任電氣技術人員設備明細表.PDF", 'F', true},
                      NameCase{12, "技術人員遺失切結證明書", "遺失切結證明書.PDF", 'A', true},
                      NameCase{13, "申請書", "申請書.PDF", 'E', false},
                      NameCase{14, "技術人員解聘書", "解聘書.PDF", 'A', true},
                      NameCase{15, "技術人員登記申請書(新版)", "登記申請書(新版).PDF", 'A', true}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return "Entry" + std::to_string(info.param.entry); });

TEST(ApplicationFormNames, EntriesOutsideTheListHaveNoForm)
{
    for (int entry : {0, 1, 16})
        EXPECT_EQ(cases::applicationForm(entry).cursor, 0) << entry;
}

// Companies: P1 twice (甲 then 乙, the tie), P2 once with a name padded by blanks. Customers:
// C1 of P1 whose technician is named like the padded company, C2 of P2 whose technician
// differs by one character, C3 of a licence no company holds.
struct FormsWorld
{
    DataFolder folder;
    FormsWorld()
    {
        // The settings table as far as the forms use it.
        QList<db::FieldDef> settings(2);
        settings[0].name = QStringLiteral("AFFIDAVIT");
        settings[0].width = cases::kAffidavitBytes;
        settings[1].name = QStringLiteral("PRT3_M_ID");
        settings[1].type = 'N';
        QString err;
        EXPECT_TRUE(db::writeNewTable(folder.path() + QStringLiteral("system.dbf"), db::Structure(settings), true,
                                      [](db::RecordStore &, QString *) { return true; }, &err))
            << err.toStdString();
        folder.add(QStringLiteral("system"), {{QStringLiteral("affidavit"), u("  ，如有違造事實，絕無異議  ")}});
        company("甲維護公司", "P1", "王甲", "台北市一路1號", 1);
        company("乙維護公司", "P1", "李乙", "台北市二路2號", 2);
        company("  陳技師  ", "P2", "陳丙", "新竹市三路3號", 1);
        customer("C1", "P1", "甲廠", "陳技師");
        customer("C2", "P2", "乙廠", "陳技帥");
        customer("C3", "P9", "丙廠", "");
        folder.session.closeAll();
    }
    void company(const char *name, const char *pno2, const char *contact, const char *address, int sex)
    {
        folder.add(QStringLiteral("tb_co"), {{QStringLiteral("name"), u(name)}, {QStringLiteral("p_no2"), u(pno2)},
                                             {QStringLiteral("contact"), u(contact)},
                                             {QStringLiteral("address"), u(address)}, {QStringLiteral("sex"), sex},
                                             {QStringLiteral("no"), u("12345678")}, {QStringLiteral("tel_1"), u("02-1")}});
    }
    void customer(const char *id, const char *pno2, const char *place, const char *tech)
    {
        folder.add(QStringLiteral("customer"),
                   {{QStringLiteral("cust_id"), u(id)}, {QStringLiteral("customer"), u("客戶") + u(id)},
                    {QStringLiteral("place"), u(place)}, {QStringLiteral("p_no2"), u(pno2)},
                    {QStringLiteral("t_tm"), u(tech)}, {QStringLiteral("t_tm_addr"), u("技師地址")},
                    {QStringLiteral("address"), u("客戶地址")}, {QStringLiteral("master"), u("負責人") + u(id)},
                    {QStringLiteral("master_idn"), u("A123456789")}, {QStringLiteral("unit_mgr"), u("經濟部")},
                    {QStringLiteral("c_pwr"), 10}, {QStringLiteral("c_hot"), 5}});
    }
};

TEST(ApplicationPresets, TheCustomerJoinedWithTheFirstCompanyOfItsLicence)
{
    FormsWorld w;
    base::Result<cases::ApplicationPresets> p = cases::readApplicationPresets(w.folder.path(), QStringLiteral("C1"));
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    EXPECT_TRUE(p->found);
    EXPECT_EQ(p->text(QStringLiteral("place")), u("甲廠"));
    EXPECT_EQ(p->text(QStringLiteral("name")), u("甲維護公司"));
    EXPECT_EQ(p->text(QStringLiteral("contact")), u("王甲"));
    EXPECT_EQ(p->text(QStringLiteral("co_address")), u("台北市一路1號"));
    EXPECT_EQ(p->text(QStringLiteral("co_tel")), u("02-1"));
    // The customer's own address stays under its own name.
    EXPECT_EQ(p->text(QStringLiteral("address")), u("客戶地址"));
    EXPECT_GT(p->width(QStringLiteral("master")), 0);
}

TEST(ApplicationPresets, NoCompanyOrNoCustomerGivesEmptyPresets)
{
    FormsWorld w;
    for (const char *id : {"C3", "GONE", ""}) {
        base::Result<cases::ApplicationPresets> p = cases::readApplicationPresets(w.folder.path(), u(id));
        ASSERT_TRUE(p.ok()) << p.error().toStdString();
        EXPECT_FALSE(p->found) << id;
        EXPECT_TRUE(p->text(QStringLiteral("place")).isEmpty()) << id;
        EXPECT_EQ(p->number(QStringLiteral("c_pwr")), 0.0) << id;
    }
}

TEST(Affidavit, ReadTrimmedWrittenCutAndSharedByEveryCustomer)
{
    FormsWorld w;
    base::Result<QString> first = cases::readAffidavit(w.folder.path());
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(*first, u("，如有違造事實，絕無異議"));
    ASSERT_TRUE(cases::writeAffidavit(w.folder.path(), u("  新的結語  ")).ok());
    EXPECT_EQ(*cases::readAffidavit(w.folder.path()), u("新的結語"));
    const QString longText = QString(150, QChar(0x4E00));   // 300 bytes
    ASSERT_TRUE(cases::writeAffidavit(w.folder.path(), longText).ok());
    EXPECT_EQ(*cases::readAffidavit(w.folder.path()), QString(100, QChar(0x4E00)));
}

QStringList column(db::Table &t, const QString &field)
{
    QStringList out;
    for (bool ok = t.goTop(); ok && !t.eof(); ok = t.skip())
        out.append(cases::fieldText(t, field));
    return out;
}

struct CursorCase
{
    const char *name;
    const char *custId;
    int entry;
    const char *field;         // a PrintWork field
    QStringList values;        // its value in each row
};

class ApplicationPrintWork : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ApplicationPrintWork, RowsOfTheKind)
{
    const CursorCase &c = GetParam();
    FormsWorld w;
    base::Result<std::unique_ptr<cases::ApplicationPrint>> print =
        cases::ApplicationPrint::open(w.folder.path(), u(c.custId), c.entry);
    ASSERT_TRUE(print.ok()) << print.error().toStdString();
    db::Table *work = (*print)->printWork();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ((*print)->session().current(), work);
    if (!c.values.isEmpty()) {
        ASSERT_GE(work->fieldIndex(u(c.field)), 0) << c.field;
    }
    EXPECT_EQ(column(*work, u(c.field)), c.values);
    for (const char *alias : {"tb_co", "tmp_customer", "system"})
        EXPECT_NE((*print)->session().table(QLatin1String(alias)), nullptr) << alias;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ApplicationPrintWork,
    ::testing::Values(
        CursorCase{"A_TechnicianAddressAsAddress", "C1", 2, "address", {u("技師地址")}},
        CursorCase{"A_TechnicianName", "C1", 15, "t_tm", {u("陳技師")}},
        CursorCase{"B_OneRowPerCompanyOfTheLicence", "C1", 6, "co_name", {u("甲維護公司"), u("乙維護公司")}},
        CursorCase{"B_CustomerFieldsToo", "C1", 6, "place", {u("甲廠"), u("甲廠")}},
        CursorCase{"B_NoCompanyNoRow", "C3", 6, "co_name", {}},
        CursorCase{"C_CompanyFieldsWithTheSite", "C1", 7, "contact", {u("王甲"), u("李乙")}},
        CursorCase{"C_SitePlace", "C1", 7, "place", {u("甲廠"), u("甲廠")}},
        CursorCase{"D_EveryCustomerField", "C3", 8, "customer", {u("客戶C3")}},
        CursorCase{"E_TiesComeToo", "C1", 9, "name", {u("甲維護公司"), u("乙維護公司")}},
        CursorCase{"E_MasterAsCMaster", "C1", 13, "c_master", {u("負責人C1"), u("負責人C1")}},
        CursorCase{"E_NoCompanyNoRow", "C3", 10, "name", {}},
        CursorCase{"F_OneRow", "C2", 11, "customer", {u("客戶C2")}},
        CursorCase{"A_UnknownCustomerNoRow", "GONE", 2, "place", {}}),
    [](const ::testing::TestParamInfo<CursorCase> &info) { return std::string(info.param.name); });

struct PlaceCase
{
    const char *name;
    const char *custId;
    int entry;
    const char *company;   // tb_co.name where it stands; nullptr: past its end
    int named;
};

class ApplicationCompanyPlacing : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ApplicationCompanyPlacing, ByTheTechniciansTrimmedNameOnly)
{
    const PlaceCase &c = GetParam();
    FormsWorld w;
    base::Result<std::unique_ptr<cases::ApplicationPrint>> print =
        cases::ApplicationPrint::open(w.folder.path(), u(c.custId), c.entry);
    ASSERT_TRUE(print.ok()) << print.error().toStdString();
    db::Table *company = (*print)->session().table(QStringLiteral("tb_co"));
    ASSERT_NE(company, nullptr);
    if (c.company) {
        ASSERT_FALSE(company->eof());
        EXPECT_EQ(cases::fieldText(*company, QStringLiteral("name")).trimmed(), u(c.company));
    } else {
        EXPECT_TRUE(company->eof());
        EXPECT_TRUE(cases::fieldText(*company, QStringLiteral("name")).isEmpty());
    }
    EXPECT_EQ((*print)->companiesNamed(), c.named);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ApplicationCompanyPlacing,
    ::testing::Values(PlaceCase{"A_BlanksAtTheEndsDoNotCount", "C1", 2, "陳技師", 1},
                      PlaceCase{"F_BlanksAtTheEndsDoNotCount", "C1", 11, "陳技師", 1},
                      PlaceCase{"A_OneOtherCharacterFindsNothing", "C2", 14, nullptr, 0},
                      PlaceCase{"A_TheLicenceNumberIsNotUsed", "C2", 3, nullptr, 0}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

TEST(ApplicationCompanyPlacing, SeveralCompaniesOfTheNameStandOnTheFirstAndAreCounted)
{
    FormsWorld w;
    w.folder.add(QStringLiteral("tb_co"), {{QStringLiteral("name"), u("陳技師")}, {QStringLiteral("p_no2"), u("P7")}});
    w.folder.session.closeAll();
    base::Result<std::unique_ptr<cases::ApplicationPrint>> print =
        cases::ApplicationPrint::open(w.folder.path(), QStringLiteral("C1"), 2);
    ASSERT_TRUE(print.ok());
    db::Table *company = (*print)->session().table(QStringLiteral("tb_co"));
    EXPECT_EQ(cases::fieldText(*company, QStringLiteral("p_no2")), u("P2"));
    EXPECT_EQ((*print)->companiesNamed(), 2);
    company->goTop();
    (*print)->reposition();
    EXPECT_EQ(cases::fieldText(*company, QStringLiteral("p_no2")), u("P2"));
}

} // namespace

namespace {

// A customer and a company that both leave the licence blank are joined alike by the presets
// and by every print cursor, as a new data folder's first company is.
TEST(ApplicationPrintWork, ABlankLicenceJoinsTheCompanyWithABlankLicence)
{
    FormsWorld w;
    w.company("空白公司", "", "", "", 1);
    w.customer("C4", "", "丁廠", "");
    w.folder.session.closeAll();
    base::Result<cases::ApplicationPresets> p = cases::readApplicationPresets(w.folder.path(), QStringLiteral("C4"));
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p->found);
    EXPECT_FALSE(p->text(QStringLiteral("name")).isEmpty());
    for (int entry : {6, 7, 9}) {
        base::Result<std::unique_ptr<cases::ApplicationPrint>> print =
            cases::ApplicationPrint::open(w.folder.path(), QStringLiteral("C4"), entry);
        ASSERT_TRUE(print.ok());
        EXPECT_GE((*print)->printWork()->recordCount(), 1) << entry;
    }
}

} // namespace
