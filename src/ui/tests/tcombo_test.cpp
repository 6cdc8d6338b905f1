#include "ui/tcombo.h"
#include "ui/wordlist.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/messages.h"
#include "controlform.h"
#include "db/big5.h"
#include "frame/globals.h"

#include <QTemporaryDir>

namespace {

using ui::t_combo;
using ui::WordTable;

// A data folder holding the template word table, made the program's TablesDir while it lives.
class WordFolder
{
public:
    WordFolder() : m_old(frame::properties().TablesDir)
    {
        const catalog::TableDef *def = catalog::Catalog::instance().table(QStringLiteral("tb_dic"));
        QString err;
        m_ok = m_dir.isValid() && def && catalog::writeTable(*def, m_dir.path(), &err);
        frame::properties().TablesDir = m_dir.path() + QLatin1Char('/');
    }
    ~WordFolder() { frame::properties().TablesDir = m_old; }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.filePath(QStringLiteral("tb_dic.dbf")); }

    // Every row not marked deleted as "KEY|contents", trailing blanks removed, read afresh.
    QStringList rows() const
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path(), QStringLiteral("check"), &err);
        QStringList out;
        if (!t)
            return {err};
        for (bool more = t->goTop(); more; more = t->skip())
            out << t->value(QStringLiteral("key")).toString().trimmed() + QLatin1Char('|')
                       + t->value(QStringLiteral("contents")).toString().trimmed();
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_old;
    bool m_ok = false;
};

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

TEST(WordBytes, KeysAndContentsArePaddedAndCutInBig5Bytes)
{
    struct Case
    {
        const char *list;
        const char *prefix;
        const char *word;
        int width;
        QByteArray expected;
    } const cases[] = {
        {"weather", "", "", 12, "WEATHER     "},
        {"dco_t4_alarm_x", "", "", 12, "DCO_T4_ALARM"},
        {"", "A", "晴天", 8, "A" + hex("b4b8a4d1") + "   "},
        {"", "A", "晴天", 4, "A" + hex("b4b8") + " "},   // 天 does not fit in the one byte left
        {"", "A", "晴天", 3, "A" + hex("b4b8")},
        {"", "ab", "x", 2, "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const QByteArray got = *c.list ? ui::wordKeyBytes(QString::fromUtf8(c.list), c.width)
                                       : ui::wordContentsBytes(QString::fromUtf8(c.prefix), QString::fromUtf8(c.word), c.width);
        EXPECT_EQ(got.toHex(), c.expected.toHex());
    }
    EXPECT_TRUE(ui::wordContentsBytes(QString(), QStringLiteral("😀"), 10).isEmpty());
}

TEST(WordBytes, APrefixHoldsItsFieldsAtTheirFullWidth)
{
    db::DataSession s;
    db::Table *t = s.createCursor(QStringLiteral("T_MTR_RY"), db::Structure({{QStringLiteral("RY_TYPE"), 'C', 20},
                                                                             {QStringLiteral("MF"), 'C', 30}}));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->appendValues({{QStringLiteral("RY_TYPE"), db::Value("OCR")}, {QStringLiteral("MF"), db::Value("士林")}}));
    const QString prefix = ui::paddedPrefix(ui::testTypePrefix(17), *t, {QStringLiteral("ry_type"), QStringLiteral("mf")});
    EXPECT_EQ(db::big5Len(prefix), 51);
    EXPECT_EQ(prefix, QStringLiteral("AOCR") + QString(17, QLatin1Char(' ')) + QStringLiteral("士林") + QString(26, QLatin1Char(' ')));
    EXPECT_EQ(ui::testTypePrefix(11), QStringLiteral(";"));
}

class WordTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        QString err;
        table = session.open(folder.path(), QStringLiteral("tb_dic"), &err);
        ASSERT_TRUE(table) << err.toStdString();
    }
    void add(const char *list, const QString &contents)
    {
        ASSERT_TRUE(table->appendValues({{QStringLiteral("key"), QString::fromUtf8(list)}, {QStringLiteral("contents"), contents}}));
    }

    WordFolder folder;
    db::DataSession session;
    db::Table *table = nullptr;
};

TEST_F(WordTableTest, ListsOfferTheirOwnWordsUnderTheirPrefixInStoredOrder)
{
    const QString relay = QStringLiteral("AOCR") + QString(17, QLatin1Char(' '));
    add("WEATHER", QStringLiteral("晴"));
    add("TESTER", QStringLiteral("晴"));
    add("WEATHER", QStringLiteral("雨"));
    add("MF_RY", relay + QStringLiteral("士林"));
    add("MF_RY", QStringLiteral("A") + QStringLiteral("ABB"));
    add("MF_RY", relay + QStringLiteral("東芝"));
    add("MF_RY", relay);                       // the prefix alone: nothing to offer
    add("CO_MF", relay + QStringLiteral("士林"));
    add("WEATHER", QStringLiteral("Rain"));
    add("WEATHER", QStringLiteral("rain"));
    add("WEATHER", QStringLiteral("陰"));
    ASSERT_TRUE(table->deleteRecord());        // a deleted row is never offered

    struct Case
    {
        const char *list;
        QString prefix;
        QStringList words;
    } const cases[] = {
        {"weather", QString(), {QStringLiteral("晴"), QStringLiteral("雨"), QStringLiteral("Rain"), QStringLiteral("rain")}},
        {"WEATHER", QString(), {QStringLiteral("晴"), QStringLiteral("雨"), QStringLiteral("Rain"), QStringLiteral("rain")}},
        {"tester", QString(), {QStringLiteral("晴")}},
        {"mf_ry", relay, {QStringLiteral("士林"), QStringLiteral("東芝")}},
        {"mf_ry", QStringLiteral("A"), {QStringLiteral("OCR") + QString(17, QLatin1Char(' ')) + QStringLiteral("士林"),
                                        QStringLiteral("ABB"),
                                        QStringLiteral("OCR") + QString(17, QLatin1Char(' ')) + QStringLiteral("東芝"),
                                        QStringLiteral("OCR")}},
        {"mf_ry", QStringLiteral("B"), {}},
        {"mf_ry", QStringLiteral("AOCR"), {QString(17, QLatin1Char(' ')) + QStringLiteral("士林"),
                                           QString(17, QLatin1Char(' ')) + QStringLiteral("東芝")}},
        {"check_note", QString(), {}},
    };
    WordTable words(table);
    ASSERT_TRUE(words.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.prefix.toStdString());
        EXPECT_EQ(words.words(QString::fromUtf8(c.list), c.prefix), c.words);
    }
}

TEST_F(WordTableTest, RecordingLearnsOnceAndForgettingRemovesEveryCopy)
{
    WordTable words(table);
    const int before = folder.rows().size();
    struct Step
    {
        const char *list;
        const char *prefix;
        QString word;
        bool add;
        bool ok;
        int rowsAfter;   // rows of the folder's table beyond those it started with
    } const steps[] = {
        {"weather", "", QStringLiteral("晴"), true, true, 1},
        {"weather", "", QStringLiteral("晴"), true, true, 1},     // already there
        {"tester", "", QStringLiteral("晴"), true, true, 2},      // another list, another row
        {"weather", "1", QStringLiteral("晴"), true, true, 3},    // another prefix, another row
        {"weather", "", QStringLiteral("晴 "), true, true, 3},    // trailing blanks are padding
        {"weather", "", QStringLiteral("   "), true, true, 3},    // nothing to learn
        {"weather", "", QStringLiteral("😀"), true, false, 3},   // Big5 cannot hold it
        {"weather", "", QStringLiteral("晴"), false, true, 2},
        {"weather", "", QStringLiteral("雪"), false, true, 2},    // nothing to forget
        {"tester", "", QStringLiteral("晴"), false, true, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.list) + (s.add ? " + " : " - ") + s.word.toStdString());
        QString err;
        EXPECT_EQ(words.record(QString::fromUtf8(s.list), QString::fromUtf8(s.prefix), s.word, s.add, &err), s.ok);
        EXPECT_EQ(err.isEmpty(), s.ok);
        EXPECT_EQ(folder.rows().size() - before, s.rowsAfter);
    }
    EXPECT_EQ(folder.rows().mid(before), QStringList{QStringLiteral("WEATHER|1晴")});

    // Two copies of one word (two workstations learning it at once) both go.
    add("GR_TYPE", QStringLiteral("X"));
    add("GR_TYPE", QStringLiteral("X"));
    ASSERT_TRUE(words.record(QStringLiteral("gr_type"), QString(), QStringLiteral("X"), false));
    EXPECT_TRUE(words.words(QStringLiteral("gr_type"), QString()).isEmpty());
}

TEST_F(WordTableTest, ALongWordIsStoredAndOfferedCut)
{
    WordTable words(table);
    const QString prefix = QString(60, QLatin1Char('p'));
    const QString word = QString(100, QChar(0x6674));   // 晴 × 100: 200 bytes, 194 left after the prefix
    ASSERT_TRUE(words.record(QStringLiteral("type_bk"), prefix, word, true));
    const QStringList offered = words.words(QStringLiteral("type_bk"), prefix);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first(), QString(97, QChar(0x6674)));
    ASSERT_TRUE(words.record(QStringLiteral("type_bk"), prefix, offered.first(), false));
    EXPECT_TRUE(words.words(QStringLiteral("type_bk"), prefix).isEmpty()) << "the cut form names the same row";
}

TEST_F(WordTableTest, TheTemplateShipsTheVisitKinds)
{
    WordFolder fresh;
    db::DataSession s;
    QString err;
    db::Table *t = s.open(fresh.path(), QStringLiteral("tb_dic"), &err);
    ASSERT_TRUE(t);
    EXPECT_EQ(WordTable(t).words(QStringLiteral("chk_type"), QString()), (QStringList{QStringLiteral("大檢"), QStringLiteral("巡檢")}));
}

// --- the combos on a screen ---------------------------------------------------------------

class WordComboTest : public ControlForm
{
protected:
    void SetUp() override
    {
        ControlForm::SetUp();
        ASSERT_TRUE(folder.ok());
        opener = std::make_unique<ui::Mirelform>(QStringLiteral("opener"));
        form->mainform = opener.get();
    }
    t_combo *addCombo(const char *name, const char *list, const char *source = "T.NAME")
    {
        auto *c = add<t_combo>(name);
        c->tmp_field = QString::fromUtf8(list);
        c->setControlSource(QString::fromUtf8(source));
        return c;
    }
    static QStringList entries(const QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    void typeAndLeave(t_combo *c, const QString &text)
    {
        first->setFocus();
        focus(c);
        c->lineEdit()->setText(text);
        leave(c);
    }

    WordFolder folder;
    std::unique_ptr<ui::Mirelform> opener;
};

TEST_F(WordComboTest, TypingLearnsAWordAndBlankingForgetsIt)
{
    t_combo *box = addCombo("name", "weather");
    show();
    ui::refreshControls(form.get());
    // The word shown at the first load is learned; the list holds an empty first entry.
    EXPECT_EQ(entries(box), (QStringList{QString(), QStringLiteral("abc")}));
    EXPECT_EQ(folder.rows().filter(QStringLiteral("WEATHER")), QStringList{QStringLiteral("WEATHER|abc")});

    struct Step
    {
        QString typed;
        QString field;
        QStringList list;
        QStringList stored;
        bool openerChanged;
    } const steps[] = {
        {QStringLiteral("  晴\t"), QStringLiteral("晴"), {QString(), QStringLiteral("abc"), QStringLiteral("晴")},
         {QStringLiteral("WEATHER|abc"), QStringLiteral("WEATHER|晴")}, true},
        {QStringLiteral("晴"), QStringLiteral("晴"), {QString(), QStringLiteral("abc"), QStringLiteral("晴")},
         {QStringLiteral("WEATHER|abc"), QStringLiteral("WEATHER|晴")}, false},
        {QStringLiteral("ABC"), QStringLiteral("ABC"), {QString(), QStringLiteral("abc"), QStringLiteral("晴"), QStringLiteral("ABC")},
         {QStringLiteral("WEATHER|abc"), QStringLiteral("WEATHER|晴"), QStringLiteral("WEATHER|ABC")}, true},
        {QString(), QString(), {QString(), QStringLiteral("abc"), QStringLiteral("晴")},
         {QStringLiteral("WEATHER|abc"), QStringLiteral("WEATHER|晴")}, true},
        {QStringLiteral("abc"), QStringLiteral("abc"), {QString(), QStringLiteral("abc"), QStringLiteral("晴")},
         {QStringLiteral("WEATHER|abc"), QStringLiteral("WEATHER|晴")}, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed.toStdString());
        opener->setUpdated(false);
        typeAndLeave(box, s.typed);
        EXPECT_EQ(box->shownText(), s.field);
        EXPECT_EQ(field("NAME").toString().trimmed(), s.field);
        EXPECT_EQ(entries(box), s.list);
        EXPECT_EQ(folder.rows().filter(QStringLiteral("WEATHER")), s.stored);
        EXPECT_EQ(opener->updated(), s.openerChanged);
        EXPECT_FALSE(form->updated()) << "the opener is marked, not the page";
    }
}

TEST_F(WordComboTest, ChoosingTheEmptyEntryForgetsTheWordForEveryScreen)
{
    t_combo *box = addCombo("name", "tester");
    show();
    ui::refreshControls(form.get());
    ASSERT_EQ(entries(box), (QStringList{QString(), QStringLiteral("abc")}));
    first->setFocus();
    focus(box);
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(field("NAME").toString().trimmed(), QString());
    EXPECT_EQ(entries(box), QStringList{QString()});
    EXPECT_TRUE(folder.rows().filter(QStringLiteral("TESTER")).isEmpty());

    // Another screen loading the same list no longer offers it, though a record still holds it.
    ControlForm::SetUp();
    t_combo *other = addCombo("name2", "tester", "T.GRADE");
    show();
    ui::refreshControls(form.get());
    EXPECT_EQ(entries(other), (QStringList{QString(), QStringLiteral("G")}));
}

TEST_F(WordComboTest, TheListIsLoadedOnceUnderTheFirstPrefix)
{
    t_combo *box = addCombo("grade", "mf_ry", "T.GRADE");
    QString prefix = QStringLiteral("1");
    box->onSetfilterword = [&] { box->filterword = prefix; };
    WordTable(ui::openWordTable(form->session(), QStringLiteral("tb_dic")))
        .record(QStringLiteral("mf_ry"), QStringLiteral("2"), QStringLiteral("東芝"), true);
    show();
    ui::refreshControls(form.get());
    EXPECT_EQ(entries(box), (QStringList{QString(), QStringLiteral("G")}));
    prefix = QStringLiteral("2");
    ui::refreshControls(form.get());
    EXPECT_EQ(entries(box), (QStringList{QString(), QStringLiteral("G")})) << "not loaded again";
    typeAndLeave(box, QStringLiteral("X"));
    EXPECT_EQ(folder.rows().filter(QStringLiteral("MF_RY")),
              (QStringList{QStringLiteral("MF_RY|2東芝"), QStringLiteral("MF_RY|1G"), QStringLiteral("MF_RY|2X")}))
        << "words are recorded under the prefix of the moment";
}

TEST_F(WordComboTest, AListThatDoesNotAcceptTypingNeitherLearnsNorForgets)
{
    t_combo *box = addCombo("name", "chk_type");
    box->setEditable(false);
    box->noupdate = true;
    show();
    ui::refreshControls(form.get());
    EXPECT_EQ(entries(box), (QStringList{QString(), QStringLiteral("大檢"), QStringLiteral("巡檢"), QStringLiteral("abc")}));
    first->setFocus();
    focus(box);
    box->setCurrentIndex(1);
    emit box->activated(1);
    EXPECT_EQ(field("NAME").toString().trimmed(), QStringLiteral("大檢"));
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(folder.rows().filter(QStringLiteral("CHK_TYPE")),
              (QStringList{QStringLiteral("CHK_TYPE|大檢"), QStringLiteral("CHK_TYPE|巡檢")}));
    EXPECT_FALSE(opener->updated()) << "noupdate";
}

TEST_F(WordComboTest, ABoundWordNeverRecordedIsShownAndLearnedOnFocus)
{
    t_combo *box = addCombo("name", "weather");
    show();
    ui::refreshControls(form.get());
    ASSERT_TRUE(t->skip());
    ui::refreshControls(form.get());
    EXPECT_EQ(box->shownText(), QStringLiteral("變壓器"));
    EXPECT_EQ(entries(box), (QStringList{QString(), QStringLiteral("abc"), QStringLiteral("變壓器")}));
    EXPECT_EQ(folder.rows().filter(QStringLiteral("WEATHER")), QStringList{QStringLiteral("WEATHER|abc")}) << "shown, not recorded";

    ASSERT_TRUE(t->setValue(QStringLiteral("NAME"), db::Value("雨")));
    first->setFocus();
    focus(box);
    EXPECT_TRUE(box->inlist(QStringLiteral("雨")));
    EXPECT_EQ(folder.rows().filter(QStringLiteral("WEATHER")),
              (QStringList{QStringLiteral("WEATHER|abc"), QStringLiteral("WEATHER|雨")}));
}

TEST_F(WordComboTest, ATextBig5CannotHoldIsRefusedAndNothingIsWritten)
{
    t_combo *box = addCombo("name", "weather");
    show();
    ui::refreshControls(form.get());
    common::ScriptedPrompter sink;
    typeAndLeave(box, QStringLiteral("a😀"));
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts().first().contains(QStringLiteral("😀")));
    EXPECT_EQ(field("NAME").toString().trimmed(), QStringLiteral("abc"));
    EXPECT_EQ(box->shownText(), QStringLiteral("abc"));
    EXPECT_EQ(folder.rows().filter(QStringLiteral("WEATHER")), QStringList{QStringLiteral("WEATHER|abc")});
}

TEST_F(WordComboTest, TheScreensCurrentTableIsKept)
{
    t_combo *box = addCombo("name", "weather");
    show();
    ui::refreshControls(form.get());
    form->session().select(t);
    typeAndLeave(box, QStringLiteral("霧"));
    EXPECT_EQ(form->session().current(), t);
}

TEST_F(WordComboTest, TheRootNodeOffersTheFourPhaseWireCodes)
{
    const catalog::TableDef *def = catalog::Catalog::instance().table(QStringLiteral("ONELINE"));
    ASSERT_TRUE(def);
    db::Table *oneline = form->session().createCursor(QStringLiteral("ONELINE"), def->structure());
    ASSERT_TRUE(oneline);
    ASSERT_TRUE(oneline->appendValues({{QStringLiteral("id"), frame::globals().base_id}}));
    auto *box = add<ui::ph_wire>("ph_wire");
    box->id = frame::globals().base_id;
    show();
    form->session().select(t);
    first->setFocus();
    focus(box);
    EXPECT_EQ(entries(box), (QStringList{QStringLiteral("3f4w"), QStringLiteral("3f3w"), QStringLiteral("1f3w"), QStringLiteral("1f2w")}));
    EXPECT_EQ(form->session().current(), t);
    EXPECT_EQ(box->getphwires(QStringLiteral("_nosuchnod")), QString());
}

TEST_F(WordComboTest, LocationsWaitForTheItemsAndCanLeaveOutThePlace)
{
    auto *box = add<ui::t_location>("location");
    show();
    ui::refreshControls(form.get());
    EXPECT_FALSE(box->isFilled()) << "no items to list yet";
    EXPECT_EQ(box->count(), 0);
    db::Table *items = form->session().createCursor(
        QStringLiteral("T_MAIN"), db::Structure({{QStringLiteral("LOCATION"), 'C', 8}}));
    ASSERT_TRUE(items);
    for (const char *loc : {"二樓", "廠區", "一樓"})
        ASSERT_TRUE(items->appendValues({{QStringLiteral("location"), QString::fromUtf8(loc)}}));
    db::Table *projects = form->session().createCursor(
        QStringLiteral("projects"), db::Structure({{QStringLiteral("T_PLACE"), 'C', 20}}));
    ASSERT_TRUE(projects->appendValues({{QStringLiteral("t_place"), QStringLiteral("總廠")}}));
    box->setPlaceFirst(false);
    ASSERT_TRUE(items->goTop());
    ui::refreshControls(form.get());
    EXPECT_TRUE(box->isFilled());
    EXPECT_EQ(entries(box), (QStringList{QStringLiteral("一樓"), QStringLiteral("二樓"), QStringLiteral("廠區")}));
    EXPECT_EQ(box->shownText(), QStringLiteral("二樓"));
}

TEST_F(WordComboTest, LocationsStartWithTheTestPlaceAndKeepWhatIsTyped)
{
    db::Table *items = form->session().createCursor(
        QStringLiteral("T_MAIN"), db::Structure({{QStringLiteral("LOCATION"), 'C', 8}}));
    ASSERT_TRUE(items);
    for (const char *loc : {"二樓", "一樓", "廠區", "二樓", ""})
        ASSERT_TRUE(items->appendValues({{QStringLiteral("location"), QString::fromUtf8(loc)}}));
    db::Table *projects = form->session().createCursor(
        QStringLiteral("projects"), db::Structure({{QStringLiteral("T_PLACE"), 'C', 20}}));
    ASSERT_TRUE(projects->appendValues({{QStringLiteral("t_place"), QStringLiteral("廠區")}}));
    auto *box = add<ui::t_location>("location");
    show();
    ASSERT_TRUE(items->goTop());
    ui::refreshControls(form.get());
    EXPECT_EQ(entries(box), (QStringList{QStringLiteral("廠區"), QString(), QStringLiteral("一樓"), QStringLiteral("二樓")}));
    first->setFocus();
    focus(box);
    box->lineEdit()->setText(QStringLiteral("地下一樓配電室"));
    leave(box);
    EXPECT_EQ(items->value(QStringLiteral("location")).toString(), QStringLiteral("地下一樓"));
    ASSERT_TRUE(items->skip());
    ui::refreshControls(form.get());
    EXPECT_TRUE(entries(box).contains(QStringLiteral("地下一樓"))) << "kept for the items shown later";
    EXPECT_EQ(box->shownText(), QStringLiteral("一樓"));
}

} // namespace
