#include "setup/company.h"
#include "setup/companyscreen.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/screens/screenregistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A data folder with the company table and the three tables that hold licence numbers.
class CompanyFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeTables();
    }
    // The four tables as the template makes them (a company "未命名", nothing else).
    void writeTables()
    {
        for (const char *name : {"tb_co", "customer", "upmain", "staffs"}) {
            const catalog::TableDef *def = catalog::Catalog::instance().table(QString::fromLatin1(name));
            ASSERT_TRUE(def) << name;
            QString err;
            ASSERT_TRUE(catalog::writeTable(*def, dir.path(), &err)) << err.toStdString();
        }
    }

    db::Table *open(db::DataSession &s, const char *name)
    {
        QString err;
        db::Table *t = s.open(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".dbf")), QString(), &err);
        EXPECT_TRUE(t) << err.toStdString();
        return t;
    }
    // Appends rows to a table of the folder, each a p_no2 value (and a name).
    void addRows(const char *table, const QStringList &numbers)
    {
        db::DataSession s;
        db::Table *t = open(s, table);
        ASSERT_TRUE(t);
        for (const QString &n : numbers)
            ASSERT_TRUE(t->appendValues({{QStringLiteral("p_no2"), n}}));
    }
    // The p_no2 of every row of a table not marked deleted, trailing blanks removed, read afresh.
    QStringList numbers(const char *table)
    {
        return column(table, "p_no2");
    }
    QStringList column(const char *table, const char *field)
    {
        db::DataSession s;
        db::Table *t = open(s, table);
        QStringList out;
        for (bool more = t && t->goTop(); more; more = t->skip()) {
            QString v = t->value(QString::fromLatin1(field)).toString();
            while (v.endsWith(QLatin1Char(' ')))
                v.chop(1);
            out << v;
        }
        return out;
    }

    QTemporaryDir dir;
};

class CoNumberCascadeTest : public CompanyFolder
{};

TEST_F(CoNumberCascadeTest, ChangesExactlyTheRowsHoldingTheOldNumberWhenTheUserAgrees)
{
    struct Case
    {
        const char *name;
        QString from, to;
        bool answer;
        bool asked;
        QStringList customer, upmain, staffs;
    } const cases[] = {
        {"agreed", QStringLiteral("A1"), QStringLiteral("N1"), true, true,
         {QStringLiteral("N1"), QStringLiteral("A1X"), QString(), QStringLiteral("B2"), QStringLiteral("N1")},
         {QStringLiteral("N1"), QString(), QStringLiteral("Z9")},
         {QString(), QStringLiteral("Z9"), QStringLiteral("N1")}},
        {"cancelled", QStringLiteral("A1"), QStringLiteral("N1"), false, true,
         {QStringLiteral("A1"), QStringLiteral("A1X"), QString(), QStringLiteral("B2"), QStringLiteral("A1")},
         {QStringLiteral("A1"), QString(), QStringLiteral("Z9")},
         {QString(), QStringLiteral("Z9"), QStringLiteral("A1")}},
        {"held by no customer", QStringLiteral("Z9"), QStringLiteral("N1"), true, false,
         {QStringLiteral("A1"), QStringLiteral("A1X"), QString(), QStringLiteral("B2"), QStringLiteral("A1")},
         {QStringLiteral("A1"), QString(), QStringLiteral("Z9")},
         {QString(), QStringLiteral("Z9"), QStringLiteral("A1")}},
        {"first number of a new company", QString(), QStringLiteral("N1"), true, true,
         {QStringLiteral("A1"), QStringLiteral("A1X"), QStringLiteral("N1"), QStringLiteral("B2"), QStringLiteral("A1")},
         {QStringLiteral("A1"), QStringLiteral("N1"), QStringLiteral("Z9")},
         {QStringLiteral("N1"), QStringLiteral("Z9"), QStringLiteral("A1")}},
        {"same number again", QStringLiteral("A1"), QStringLiteral("A1 "), true, false,
         {QStringLiteral("A1"), QStringLiteral("A1X"), QString(), QStringLiteral("B2"), QStringLiteral("A1")},
         {QStringLiteral("A1"), QString(), QStringLiteral("Z9")},
         {QString(), QStringLiteral("Z9"), QStringLiteral("A1")}},
        {"emptied", QStringLiteral("A1"), QStringLiteral("  "), true, false,
         {QStringLiteral("A1"), QStringLiteral("A1X"), QString(), QStringLiteral("B2"), QStringLiteral("A1")},
         {QStringLiteral("A1"), QString(), QStringLiteral("Z9")},
         {QString(), QStringLiteral("Z9"), QStringLiteral("A1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeTables();
        addRows("customer", {QStringLiteral("A1"), QStringLiteral("A1X"), QString(), QStringLiteral("B2"), QStringLiteral("A1")});
        addRows("upmain", {QStringLiteral("A1"), QString(), QStringLiteral("Z9")});
        addRows("staffs", {QString(), QStringLiteral("Z9"), QStringLiteral("A1")});
        db::DataSession session;
        QStringList questions;
        const setup::CoNumberCascade done = setup::cascadeCoNumber(session, dir.path(), c.from, c.to, [&](const QString &q) {
            questions << q;
            return c.answer;
        });
        EXPECT_TRUE(done.error.isEmpty()) << done.error.toStdString();
        EXPECT_EQ(done.asked, c.asked);
        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        EXPECT_EQ(done.applied, c.asked && c.answer);
        EXPECT_EQ(numbers("customer"), c.customer);
        EXPECT_EQ(numbers("upmain"), c.upmain);
        EXPECT_EQ(numbers("staffs"), c.staffs);
        EXPECT_TRUE(session.aliases().isEmpty()) << "the holders are closed again";
    }
}

TEST(CoNumberQuestion, NamesTheOldNumberTrimmed)
{
    EXPECT_EQ(setup::coNumberQuestion(QStringLiteral("A1   ")),
              QStringLiteral("是否將客戶及送審函資料庫中的 團體執照號碼為【A1】的客戶一併修改!"));
    EXPECT_EQ(setup::coNumberQuestion(QString()), QStringLiteral("是否將客戶及送審函資料庫中的 團體執照號碼為【】的客戶一併修改!"));
}

// --- the screen, driven headless ---------------------------------------------------------------

class CompanyScreenTest : public CompanyFolder
{
protected:
    void SetUp() override
    {
        CompanyFolder::SetUp();
        db::DataSession s;
        db::Table *co = open(s, "tb_co");
        ASSERT_TRUE(co);
        for (const char *name : {"乙公司", "甲公司"})
            ASSERT_TRUE(co->appendValues({{QStringLiteral("name"), QString::fromUtf8(name)},
                                          {QStringLiteral("p_no2"), QStringLiteral("P-") + QString::fromUtf8(name)},
                                          {QStringLiteral("sex"), 1}}));
    }
    void openScreen()
    {
        screen = std::make_unique<setup::CompanyScreen>(dir.path());
        screen->show();
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < screen->list()->topLevelItemCount(); ++i)
            out << screen->list()->topLevelItem(i)->text(0);
        return out;
    }
    void select(const QString &name)
    {
        const QList<QTreeWidgetItem *> found = screen->list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        screen->list()->setCurrentItem(found.first());
    }
    // Types text into a box of the page and leaves it for the list.
    void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            // Key presses carrying the text, one character each, as an input method gives them.
            for (const QChar ch : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &press);
            }
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            memo->setPlainText(text);
        }
        screen->list()->setFocus(Qt::TabFocusReason);
    }
    QString stored(const QString &name, const char *field)
    {
        const QStringList names = column("tb_co", "name");
        const QStringList values = column("tb_co", field);
        const int i = names.indexOf(name);
        return i < 0 ? QStringLiteral("<none>") : values.at(i);
    }

    std::unique_ptr<setup::CompanyScreen> screen;
};

TEST_F(CompanyScreenTest, ListsTheCompaniesByNameDescendingAndTheHeaderReversesIt)
{
    {
        db::DataSession s;
        db::Table *co = open(s, "tb_co");
        for (const char *name : {"三公司", "力公司"})
            ASSERT_TRUE(co->appendValues({{QStringLiteral("name"), QString::fromUtf8(name)}}));
    }
    openScreen();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("公司基本資料"));
    EXPECT_EQ(screen->toolbarcontrolstring, QStringLiteral("D|P"));
    // By Big5 bytes (乙 A441, 力 A44F, 三 A454, 未 A5BC, 甲 A5D2), not by Unicode (三 before 力).
    QStringList names{QStringLiteral("甲公司"), QStringLiteral("未命名"), QStringLiteral("三公司"), QStringLiteral("力公司"),
                      QStringLiteral("乙公司")};
    EXPECT_EQ(entries(), names);
    EXPECT_FALSE(screen->list()->currentItem());
    EXPECT_TRUE(screen->box(QStringLiteral("name"))->text().isEmpty()) << "no entry chosen: no row shown";
    QHeaderView *header = screen->list()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, header->height() / 2));
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(entries(), names);
}

TEST_F(CompanyScreenTest, EachBoxIsWrittenWhenLeftAndTheScreenNeverCountsAsChanged)
{
    openScreen();
    select(QStringLiteral("甲公司"));
    EXPECT_EQ(screen->box(QStringLiteral("p_no2"))->text(), QStringLiteral("P-甲公司"));
    struct Case
    {
        const char *field;
        QString typed;
        QString stored;
    } const cases[] = {
        {"address", QStringLiteral("台北市中山路1號"), QStringLiteral("台北市中山路1號")},
        {"tel_2", QStringLiteral("02-1234"), QStringLiteral("02-1234")},
        {"co_alias", QStringLiteral("abc"), QStringLiteral("AB")},
        {"amount", QStringLiteral("500000"), QStringLiteral("500000")},
        {"birthday", QStringLiteral("1970/1/2"), QStringLiteral("1970/01/02")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        typeInto(screen->box(QString::fromLatin1(c.field)), c.typed);
        EXPECT_EQ(stored(QStringLiteral("甲公司"), c.field), c.stored);
    }
    typeInto(screen->remarkBox(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(stored(QStringLiteral("甲公司"), "remark"), QStringLiteral("第一行\r\n第二行"));
    screen->typeGroup()->button(3)->click();
    screen->sexGroup()->button(2)->click();
    EXPECT_EQ(stored(QStringLiteral("甲公司"), "type").trimmed(), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("甲公司"), "sex").trimmed(), QStringLiteral("2"));

    // The name renames the list entry at once.
    typeInto(screen->box(QStringLiteral("name")), QStringLiteral("丙公司"));
    EXPECT_TRUE(entries().contains(QStringLiteral("丙公司")));
    EXPECT_EQ(stored(QStringLiteral("丙公司"), "p_no2"), QStringLiteral("P-甲公司"));
    EXPECT_FALSE(screen->updated());
    common::ScriptedPrompter sink;
    EXPECT_TRUE(screen->close());
    EXPECT_TRUE(sink.texts().isEmpty()) << "closing asks nothing";
}

TEST_F(CompanyScreenTest, RemarksRefuseWhatBig5CannotHoldAtEntry)
{
    {
        db::DataSession s;
        db::Table *co = open(s, "tb_co");
        for (bool more = co->goTop(); more; more = co->skip())
            if (co->value(QStringLiteral("name")).toString().trimmed() == QStringLiteral("甲公司")) {
                ASSERT_TRUE(co->setValue(QStringLiteral("remark"), QStringLiteral("舊")));
            }
    }
    openScreen();
    select(QStringLiteral("乙公司"));
    select(QStringLiteral("甲公司"));
    QPlainTextEdit *remark = screen->remarkBox();
    ASSERT_EQ(remark->toPlainText(), QStringLiteral("舊"));
    remark->setFocus(Qt::TabFocusReason);
    remark->moveCursor(QTextCursor::End);
    common::ScriptedPrompter sink;
    for (const QString &typed : {QStringLiteral("\U0001F600"), QStringLiteral("備註")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(remark, &press);
    }
    EXPECT_EQ(remark->toPlainText(), QStringLiteral("舊備註")) << "the refused character leaves the company's own text";
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts()[0].contains(QStringLiteral("\U0001F600"))) << sink.texts()[0].toStdString();
    screen->list()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(stored(QStringLiteral("甲公司"), "remark"), QStringLiteral("舊備註"));
    EXPECT_EQ(sink.texts().size(), 1) << "leaving writes what the box holds without a further message";
}

TEST_F(CompanyScreenTest, ANewLicenceNumberIsCarriedIntoTheHoldersOnlyWhenAgreed)
{
    addRows("customer", {QStringLiteral("P-甲公司"), QStringLiteral("P-乙公司")});
    addRows("staffs", {QStringLiteral("P-甲公司")});
    openScreen();
    select(QStringLiteral("甲公司"));
    {
        common::ScriptedPrompter sink({common::Answer::Cancel});
        typeInto(screen->box(QStringLiteral("p_no2")), QStringLiteral("NEW-1"));
        EXPECT_EQ(sink.texts(), QStringList{setup::coNumberQuestion(QStringLiteral("P-甲公司"))});
    }
    EXPECT_EQ(stored(QStringLiteral("甲公司"), "p_no2"), QStringLiteral("NEW-1")) << "the company takes it either way";
    EXPECT_EQ(numbers("customer"), (QStringList{QStringLiteral("P-甲公司"), QStringLiteral("P-乙公司")}));
    EXPECT_EQ(numbers("staffs"), QStringList{QStringLiteral("P-甲公司")});

    select(QStringLiteral("乙公司"));
    {
        common::ScriptedPrompter sink({common::Answer::Ok});
        typeInto(screen->box(QStringLiteral("p_no2")), QStringLiteral("NEW-2"));
        EXPECT_EQ(sink.texts().size(), 1);
        // Entering and leaving again with the same number asks nothing more.
        typeInto(screen->box(QStringLiteral("p_no2")), QStringLiteral("NEW-2"));
        EXPECT_EQ(sink.texts().size(), 1);
    }
    EXPECT_EQ(numbers("customer"), (QStringList{QStringLiteral("P-甲公司"), QStringLiteral("NEW-2")}));
    EXPECT_EQ(stored(QStringLiteral("乙公司"), "p_no2"), QStringLiteral("NEW-2"));
}

TEST_F(CompanyScreenTest, NewAndDelete)
{
    openScreen();
    screen->addButton()->click();
    ASSERT_TRUE(screen->list()->currentItem());
    EXPECT_EQ(screen->list()->currentItem()->text(0), QStringLiteral("未命名"));
    EXPECT_EQ(column("tb_co", "name").count(QStringLiteral("未命名")), 2);
    EXPECT_EQ(column("tb_co", "sex").last().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(screen->box(QStringLiteral("name"))->text(), QStringLiteral("未命名"));

    // Deleting asks, and Cancel keeps the company.
    select(QStringLiteral("乙公司"));
    {
        common::ScriptedPrompter sink({common::Answer::Cancel});
        screen->DeleteData();
        EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("確定要刪除此公司嗎?")});
    }
    EXPECT_TRUE(column("tb_co", "name").contains(QStringLiteral("乙公司")));
    addRows("customer", {QStringLiteral("P-乙公司")});
    common::ScriptedPrompter sink({common::Answer::Ok, common::Answer::Ok, common::Answer::Ok, common::Answer::Ok});
    screen->DeleteData();
    EXPECT_FALSE(column("tb_co", "name").contains(QStringLiteral("乙公司")));
    EXPECT_FALSE(entries().contains(QStringLiteral("乙公司")));
    EXPECT_EQ(numbers("customer"), QStringList{QStringLiteral("P-乙公司")}) << "other tables keep the number";
    ASSERT_TRUE(screen->list()->currentItem()) << "the next entry is shown";
    EXPECT_EQ(screen->box(QStringLiteral("name"))->text(), screen->list()->currentItem()->text(0));

    while (screen->list()->currentItem())
        screen->DeleteData();
    EXPECT_EQ(screen->list()->topLevelItemCount(), 0);
    EXPECT_TRUE(column("tb_co", "name").isEmpty());
    for (const char *field : {"name", "p_no2", "address"})
        EXPECT_TRUE(screen->box(QString::fromLatin1(field))->text().isEmpty()) << field;
    EXPECT_FALSE(screen->sexGroup()->checkedButton());
    const qsizetype asked = sink.texts().size();
    screen->DeleteData();
    EXPECT_EQ(sink.texts().size(), asked) << "without a selection nothing happens";
}

TEST_F(CompanyScreenTest, ImagesAreStoredAsFullPathsOnePictureBoxAtATime)
{
    const QString picture = dir.filePath(QStringLiteral("seal.png"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    openScreen();
    select(QStringLiteral("甲公司"));
    QStringList titles;
    QString answer = picture;
    screen->chooseImageFile = [&](const QString &title) {
        titles << title;
        return answer;
    };
    const QList<setup::CompanyImageKind> &kinds = setup::companyImageKinds();
    ASSERT_EQ(kinds.size(), 7);
    EXPECT_EQ(screen->imageKind()->itemText(0), QStringLiteral("公司標誌圖"));
    for (int k = 0; k < kinds.size(); ++k) {
        const QString field = QString::fromLatin1(kinds[k].field);
        SCOPED_TRACE(field.toStdString());
        screen->imageKind()->setCurrentIndex(k);
        for (const QLabel *l : screen->findChildren<QLabel *>())
            if (l->objectName().startsWith(QLatin1String("img_"))) {
                EXPECT_EQ(l->isVisible(), l->objectName() == QStringLiteral("img_") + field) << l->objectName().toStdString();
            }
        screen->chooseButton()->click();
        EXPECT_EQ(titles.last(), QStringLiteral("請選取") + QString::fromUtf8(kinds[k].caption) + QStringLiteral("圖檔"));
        EXPECT_EQ(stored(QStringLiteral("甲公司"), kinds[k].field), picture);
        EXPECT_FALSE(screen->pictureBox(field)->pixmap().isNull());
        screen->removeButton()->click();
        EXPECT_EQ(stored(QStringLiteral("甲公司"), kinds[k].field), QString());
        EXPECT_TRUE(screen->pictureBox(field)->pixmap().isNull());
    }

    // A missing file shows nothing and its path stays; a path too long for the field is refused.
    screen->imageKind()->setCurrentIndex(0);
    answer = dir.filePath(QStringLiteral("gone.png"));
    screen->chooseButton()->click();
    EXPECT_EQ(stored(QStringLiteral("甲公司"), "logo"), answer);
    EXPECT_TRUE(screen->pictureBox(QStringLiteral("logo"))->pixmap().isNull());
    common::ScriptedPrompter sink;
    answer = QLatin1Char('/') + QString(250, QLatin1Char('x')) + QStringLiteral(".png");
    screen->chooseButton()->click();
    EXPECT_EQ(sink.texts().size(), 1);
    EXPECT_EQ(stored(QStringLiteral("甲公司"), "logo"), dir.filePath(QStringLiteral("gone.png")));
}

TEST_F(CompanyScreenTest, TheScreenIsRegisteredByName)
{
    frame::ScreenRegistry registry;
    setup::registerCompanyScreen(registry);
    EXPECT_TRUE(registry.contains(QStringLiteral("company")));
    EXPECT_FALSE(registry.isPlaceholder(QStringLiteral("company")));
    EXPECT_EQ(registry.title(QStringLiteral("company")), QStringLiteral("公司基本資料"));
}

} // namespace
