#include "common/tablehelpers.h"

#include "common/messages.h"
#include "common/recordid.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "db/tests/fieldmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using dbtest::fd;

namespace {

struct Col
{
    const char *name;
    char type;
    int width;
    int dec;
};

void expectLayout(const db::Table &t, const QList<Col> &want)
{
    const QList<db::FieldDef> got = t.structure().userFields();
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].name, QString::fromLatin1(want[i].name));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].width, want[i].width);
        EXPECT_EQ(got[i].decimals, want[i].dec);
    }
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A table file with rows (code, name) in a fresh folder.
QString makeTable(const QString &folder, const QList<std::pair<QString, double>> &rows)
{
    const QString path = folder + QStringLiteral("/t1.dbf");
    QString err;
    EXPECT_TRUE(db::DbfFile::create(path, db::Structure({fd("NAME", 'C', 6), fd("QTY", 'N', 5, 1)}), true, &err))
        << err.toStdString();
    db::DataSession s;
    db::Table *t = s.open(path, QStringLiteral("t1"), &err);
    EXPECT_NE(t, nullptr) << err.toStdString();
    for (const auto &[name, qty] : rows)
        EXPECT_TRUE(t->appendValues({{QStringLiteral("NAME"), name}, {QStringLiteral("QTY"), qty}}));
    return path;
}

} // namespace

TEST(TableHelpers, ExtraFieldTextParses)
{
    struct Case
    {
        const char *text;
        QList<Col> want;
    };
    const Case cases[] = {
        {"rep_no N(2),c_kw N(6),y_type C(6),prt_line N(1), avg_pf N(3)",
         {{"REP_NO", 'N', 2, 0}, {"C_KW", 'N', 6, 0}, {"Y_TYPE", 'C', 6, 0}, {"PRT_LINE", 'N', 1, 0}, {"AVG_PF", 'N', 3, 0}}},
        {"amount N(8,2)", {{"AMOUNT", 'N', 8, 2}}},
        {"a N(8, 2), b C(3)", {{"A", 'N', 8, 2}, {"B", 'C', 3, 0}}},
        {"d_day D, ok L,memo M", {{"D_DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"MEMO", 'M', 4, 0}}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QList<db::FieldDef> out;
        QString err;
        ASSERT_TRUE(common::parseExtraFields(QString::fromUtf8(c.text), out, &err)) << err.toStdString();
        ASSERT_EQ(out.size(), c.want.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].name, QString::fromLatin1(c.want[i].name));
            EXPECT_EQ(out[i].type, c.want[i].type);
            EXPECT_EQ(out[i].width, c.want[i].width);
            EXPECT_EQ(out[i].decimals, c.want[i].dec);
        }
    }
    for (const char *bad : {"noType", "a X(3)", "a C(0)", "a N(4", "a C", "waytoolongname C(3)", "a N(3,x)"}) {
        QList<db::FieldDef> out;
        EXPECT_FALSE(common::parseExtraFields(QString::fromLatin1(bad), out)) << bad;
    }
}

TEST(TableHelpers, CursorFromAliasAppendsExtraFieldsAndBecomesCurrent)
{
    db::DataSession s;
    ASSERT_TRUE(s.createCursor(QStringLiteral("src"), db::Structure({fd("EQ_ID", 'C', 10), fd("T_TYPE", 'N', 2)})));
    EXPECT_TRUE(s.createCursor(QStringLiteral("other"), db::Structure({fd("X", 'C', 1)})));
    db::Table *t = common::CreateCursorFromAlias(s, QStringLiteral("work"), QStringLiteral("src"),
                                                 QStringLiteral("rep_no N(2),c_kw N(6),y_type C(6),prt_line N(1), avg_pf N(3)"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s.current(), t);
    expectLayout(*t, {{"EQ_ID", 'C', 10, 0}, {"T_TYPE", 'N', 2, 0}, {"REP_NO", 'N', 2, 0}, {"C_KW", 'N', 6, 0},
                      {"Y_TYPE", 'C', 6, 0}, {"PRT_LINE", 'N', 1, 0}, {"AVG_PF", 'N', 3, 0}});
    EXPECT_EQ(t->recordCount(), 0);

    QString err;
    EXPECT_EQ(common::CreateCursorFromAlias(s, QStringLiteral("w2"), QStringLiteral("missing"), {}, &err), nullptr);
    EXPECT_FALSE(err.isEmpty());
    // A field the source already has cannot be added twice.
    EXPECT_EQ(common::CreateCursorFromAlias(s, QStringLiteral("w3"), QStringLiteral("src"), QStringLiteral("eq_id C(3)")), nullptr);
}

TEST(TableHelpers, CursorFromDbfTakesTheTableLayoutAndClosesTheTable)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), {{QStringLiteral("a"), 1.5}});
    db::DataSession s;
    db::Table *t = common::CreateCursorFromDbf(s, QStringLiteral("cur"), path);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isCursor());
    EXPECT_EQ(s.current(), t);
    EXPECT_EQ(t->recordCount(), 0);
    expectLayout(*t, {{"NAME", 'C', 6, 0}, {"QTY", 'N', 5, 1}});
    EXPECT_EQ(s.aliases().size(), 1);
    QString err;
    EXPECT_EQ(common::CreateCursorFromDbf(s, QStringLiteral("c2"), dir.path() + QStringLiteral("/none.dbf"), &err), nullptr);
    EXPECT_FALSE(err.isEmpty());
}

TEST(TableHelpers, CreateTableFromTbsRows)
{
    db::DataSession s;
    db::Table *tbs = s.createCursor(QStringLiteral("tbs"),
                                    db::Structure({fd("DBF_NAME", 'C', 8), fd("FIELD_NAME", 'C', 10), fd("FIELD_TYPE", 'C', 1),
                                                   fd("FIELD_LEN", 'N', 3), fd("FIELD_DEC", 'N', 2), fd("INDEX", 'C', 1)}));
    struct Row
    {
        const char *table, *field, *type;
        int len, dec;
        const char *index;
    };
    const Row rows[] = {{"T_TR", "eq_id", "C", 10, 0, "A"}, {"T_TRX", "other", "C", 3, 0, ""},
                        {"T_TR", "volt", "N", 8, 2, "D"},  {"T_TR", "memo", "M", 4, 0, ""},
                        {"T_TRANSF", "x", "C", 1, 0, ""}};
    for (const Row &r : rows)
        EXPECT_TRUE(tbs->appendValues({{QStringLiteral("DBF_NAME"), r.table}, {QStringLiteral("FIELD_NAME"), r.field},
                           {QStringLiteral("FIELD_TYPE"), r.type}, {QStringLiteral("FIELD_LEN"), r.len},
                           {QStringLiteral("FIELD_DEC"), r.dec}, {QStringLiteral("INDEX"), r.index}})) << qPrintable(tbs->lastError());

    db::Table *c = common::CreateTable(s, QStringLiteral("T_TR"), QString(), QStringLiteral("cursor"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(s.current(), c);
    EXPECT_TRUE(c->isCursor());
    expectLayout(*c, {{"EQ_ID", 'C', 10, 0}, {"VOLT", 'N', 8, 2}, {"MEMO", 'M', 4, 0}});
    const QList<db::IndexTag> tags = c->tags();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].name, QStringLiteral("EQ_ID"));
    EXPECT_FALSE(tags[0].descending);
    EXPECT_EQ(tags[1].name, QStringLiteral("VOLT"));
    EXPECT_TRUE(tags[1].descending);

    QTemporaryDir dir;
    db::Table *f = common::CreateTable(s, QStringLiteral("T_TRX "), dir.path() + QStringLiteral(" "), QStringLiteral("TABLE"));
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isCursor());
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/T_TRX.dbf")));
    EXPECT_TRUE(f->tags().isEmpty());
    expectLayout(*f, {{"OTHER", 'C', 3, 0}});
    EXPECT_EQ(common::CreateTable(s, QStringLiteral("T_NONE"), QString(), QStringLiteral("cursor")), nullptr);
}

TEST(TableHelpers, FieldLookups)
{
    db::DataSession s;
    EXPECT_TRUE(s.createCursor(QStringLiteral("c"), db::Structure({fd("CUST_ID", 'C', 10), fd("PRICE", 'N', 12, 2), fd("D", 'D', 8)})));
    const QList<db::FieldDef> fields = s.table(QStringLiteral("c"))->structure().userFields();
    struct Case
    {
        const char *field;
        int findPos, fieldNo, width, dec;
    };
    const Case cases[] = {
        {"CUST_ID", 1, 1, 10, 0}, {"cust_id", 0, 1, 10, 0}, {"PRICE", 2, 2, 12, 2},
        {"c.price", 0, 2, 12, 2}, {"D", 3, 3, 8, 0},        {"NONE", 0, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const QString name = QString::fromLatin1(c.field);
        EXPECT_EQ(common::FindAFieldPos(fields, name), c.findPos);
        if (!name.contains(QLatin1Char('.'))) {
            EXPECT_EQ(common::GetFieldNo(s, QStringLiteral("C"), name), c.fieldNo);
        }
        int w = -1, d = -1;
        EXPECT_EQ(common::GetField_Len_Dec(s, QStringLiteral("c"), name, w, d), c.width >= 0);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(d, c.dec);
    }
    EXPECT_EQ(common::GetFieldNo(s, QStringLiteral("nothing"), QStringLiteral("PRICE")), 0);
}

TEST(TableHelpers, ChkFieldsLeavesAnEqualTableUntouched)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), {{QStringLiteral("a"), 1}});
    const QByteArray before = readAll(path);
    EXPECT_FALSE(common::ChkFields(path, QStringLiteral("name,C,6,0;Qty,N,5,1")));
    EXPECT_FALSE(common::ChkFields(path, QStringLiteral("NAME,C,6")));
    EXPECT_EQ(readAll(path), before);
}

TEST(TableHelpers, ChkFieldsWidensAndAddsFieldsKeepingRows)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), {{QStringLiteral("ab"), 12.5}, {QStringLiteral("cd"), 3}});
    common::ScriptedPrompter messages;
    EXPECT_TRUE(common::ChkFields(path, QStringLiteral("ApplyType,N,1,0;qty,N,8,2;name,C,6,0")));
    EXPECT_TRUE(messages.prompts().isEmpty());
    db::DataSession s;
    QString err;
    db::Table *t = s.open(path, QStringLiteral("t"), &err);
    ASSERT_NE(t, nullptr) << err.toStdString();
    expectLayout(*t, {{"NAME", 'C', 6, 0}, {"QTY", 'N', 8, 2}, {"APPLYTYPE", 'N', 1, 0}});
    ASSERT_EQ(t->recordCount(), 2);
    t->goTo(1);
    EXPECT_EQ(t->value(QStringLiteral("NAME")).toString().trimmed(), QStringLiteral("ab"));
    EXPECT_DOUBLE_EQ(t->value(QStringLiteral("QTY")).toDouble(), 12.5);
    t->goTo(2);
    EXPECT_DOUBLE_EQ(t->value(QStringLiteral("QTY")).toDouble(), 3);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(TableHelpers, ChkFieldsOnATableInUseOrAFailedRewrite)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), {{QStringLiteral("a"), 1}});
    const QByteArray before = readAll(path);
    common::ScriptedPrompter messages;
    {
        QString err;
        auto holder = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(holder) << err.toStdString();
        EXPECT_FALSE(common::ChkFields(path, QStringLiteral("NEWF,C,3,0")));
    }
    EXPECT_TRUE(messages.prompts().isEmpty());
    EXPECT_EQ(readAll(path), before);

    // More fields than a table can hold: the rewrite fails and the old table stays.
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("F%1,C,1,0").arg(i);
    EXPECT_TRUE(common::ChkFields(path, many.join(QLatin1Char(';'))));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("無法更新資料檔格式 [ ") + path + QStringLiteral(" ]")});
    EXPECT_EQ(readAll(path), before);
}

TEST(TableHelpers, AppendBlankRowsFillsToWholePages)
{
    struct Case
    {
        int rows, perPage, appended;
    };
    const Case cases[] = {{14, 13, 12}, {13, 13, 0}, {0, 13, 0}, {1, 1, 0}, {3, 2, 1}, {5, 0, 0}, {5, -3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.perPage << " per page");
        db::DataSession s;
        db::Table *t = s.createCursor(QStringLiteral("pw"), db::Structure({fd("A", 'C', 2)}));
        for (int i = 0; i < c.rows; ++i)
            EXPECT_TRUE(t->appendValues({{QStringLiteral("A"), QStringLiteral("x")}})) << qPrintable(t->lastError());
        EXPECT_EQ(common::AppendBlankRows(s, c.perPage), c.appended);
        EXPECT_EQ(t->recordCount(), c.rows + c.appended);
    }
    db::DataSession none;
    EXPECT_EQ(common::AppendBlankRows(none, 13), -1);
}

TEST(TableHelpers, SelectAliasAlwaysTrue)
{
    db::DataSession s;
    db::Table *a = s.createCursor(QStringLiteral("a"), db::Structure({fd("X", 'C', 1)}));
    EXPECT_TRUE(s.createCursor(QStringLiteral("b"), db::Structure({fd("X", 'C', 1)})));
    EXPECT_TRUE(common::SelectAlias(s, QStringLiteral("A")));
    EXPECT_EQ(s.current(), a);
    EXPECT_TRUE(common::SelectAlias(s, QStringLiteral("missing")));
    EXPECT_EQ(s.current(), a);
}

TEST(TableHelpers, VfnMakesOnePathComponent)
{
    struct Case
    {
        const char *in, *out;
    };
    const Case cases[] = {
        {" A/B:C ", "A／B：C"},
        {"a<b>c\\d*e+f?g|h", "a＜b＞c＼d＊e＋f？g｜h"},
        {"客戶 001.台北", "客戶 001.台北"},
        {".", ""},
        {"..", ""},
        {"../..", "..／"},
        {"name. . ", "name"},
        {"a\tb\nc\x01" "d", "abcd"},
        {"/etc/passwd", "／etc／passwd"},
    };
    for (const Case &c : cases) {
        const QString out = common::VFN(QString::fromUtf8(c.in));
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
        EXPECT_FALSE(out.contains(QLatin1Char('/')) || out.contains(QLatin1Char('\\')));
    }
}

TEST(TableHelpers, RemoveFilesDeletesEverythingBelowTheRootOnly)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString stage = root.path() + QStringLiteral("/stage");
    ASSERT_TRUE(QDir().mkpath(stage + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(writeFile(stage + QStringLiteral("/plain.dbf"), "x"));
    ASSERT_TRUE(writeFile(stage + QStringLiteral("/.hidden"), "x"));
    ASSERT_TRUE(writeFile(stage + QStringLiteral("/sub/ro.txt"), "x"));
    ASSERT_TRUE(writeFile(stage + QStringLiteral("/sub/deeper/ro2.txt"), "x"));
    ASSERT_TRUE(writeFile(outside.path() + QStringLiteral("/keep.txt"), "keep"));
    QFile::setPermissions(stage + QStringLiteral("/sub/ro.txt"), QFileDevice::ReadOwner);
    QFile::setPermissions(stage + QStringLiteral("/sub/deeper/ro2.txt"), QFileDevice::ReadOwner);
    QFile::setPermissions(stage + QStringLiteral("/sub/deeper"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::link(outside.path(), stage + QStringLiteral("/sub/link")));

    // Outside the root, or a root that is no folder of ours: nothing happens.
    EXPECT_FALSE(common::RemoveFiles(outside.path() + QLatin1Char('/'), root.path()));
    EXPECT_FALSE(common::RemoveFiles(stage + QStringLiteral("/../../"), stage));
    EXPECT_FALSE(common::RemoveFiles(stage, QStringLiteral("/")));
    EXPECT_FALSE(common::RemoveFiles(stage, QString()));
    EXPECT_TRUE(QFileInfo::exists(stage + QStringLiteral("/plain.dbf")));

    EXPECT_TRUE(common::RemoveFiles(stage + QLatin1Char('\\'), root.path()));
    EXPECT_FALSE(QFileInfo::exists(stage));
    EXPECT_EQ(readAll(outside.path() + QStringLiteral("/keep.txt")), QByteArray("keep"));
    EXPECT_TRUE(common::RemoveFiles(stage, root.path()));  // already gone
    // The caller's own folder may be removed as a whole.
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/mine/x")));
    EXPECT_TRUE(common::RemoveFiles(root.path() + QStringLiteral("/mine/"), root.path() + QStringLiteral("/mine")));
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/mine")));
}

TEST(TableHelpers, TmpFileNamesAreNewAndNotCreated)
{
    QTemporaryDir tmp;
    common::setHelperFolders(QString(), tmp.path());
    const QString a = common::GetTmpFileName();
    const QString b = common::GetTmpFileName();
    common::setHelperFolders(QString(), QString());
    EXPECT_NE(a, b);
    for (const QString &p : {a, b}) {
        const QFileInfo fi(p);
        EXPECT_EQ(fi.absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
        EXPECT_TRUE(fi.fileName().endsWith(QStringLiteral(".TMP")));
        EXPECT_TRUE(common::isRecordId(fi.completeBaseName())) << fi.fileName().toStdString();
        EXPECT_FALSE(fi.exists());
    }
}

TEST(TableHelpers, FileSizeNeedsExactlyOneMatch)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    writeFile(d + QStringLiteral("a1.pdf"), "12345");
    writeFile(d + QStringLiteral("a2.pdf"), "12");
    writeFile(d + QStringLiteral("b.pdf"), "");
    writeFile(d + QStringLiteral("B.PDF"), "123");
    writeFile(d + QStringLiteral("x[1].txt"), "1234");
    QDir().mkdir(d + QStringLiteral("folder.pdf"));
    struct Case
    {
        const char *pattern;
        qint64 size;
    };
    const Case cases[] = {{"a1.pdf", 5}, {"a?.pdf", -1}, {"a*", -1}, {"a2*", 2},      {"b.pdf", 0},
                          {"none.pdf", -1}, {"x[1].txt", 4}, {"x?1?.txt", 4}, {"folder.pdf", -1}, {"*.PDF", 3}};
    for (const Case &c : cases)
        EXPECT_EQ(common::FileSize(d + QString::fromLatin1(c.pattern)), c.size) << c.pattern;
}

TEST(TableHelpers, FileReadyNeverWaitsForever)
{
    QTemporaryDir dir;
    const QString there = dir.path() + QStringLiteral("/there.pdf");
    writeFile(there, "%PDF");
    EXPECT_TRUE(common::FileReady(there));

    const QString missing = dir.path() + QStringLiteral("/missing.pdf");
    common::FileReadyOptions once;
    once.timeoutMs = 0;
    EXPECT_FALSE(common::FileReady(missing, once));

    // Esc ends the wait long before the time-out.
    QStringList shown;
    common::FileReadyOptions esc;
    esc.timeoutMs = 3600 * 1000;
    esc.status = [&](const QString &s) { shown << s; };
    QWidget target;
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(common::FileReady(missing, esc));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), missing + QStringLiteral("產生中..."));

    int asked = 0;
    common::FileReadyOptions cancel;
    cancel.timeoutMs = 3600 * 1000;
    cancel.pollMs = 1;
    cancel.cancelled = [&] { return ++asked >= 3; };
    EXPECT_FALSE(common::FileReady(missing, cancel));
    EXPECT_GE(asked, 3);
}
