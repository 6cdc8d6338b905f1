#include "catalog/templatewriter.h"

#include "db/codec.h"
#include "db/dbffile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using catalog::Catalog;

// Every template table written from the catalogue reads back with its layout and its rows.
TEST(TemplateWriter, TemplatesReadBackAsDeclared)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Catalog &cat = Catalog::instance();
    QString err;
    const QStringList files = catalog::writeTemplateTables(cat, dir.path(), &err);
    ASSERT_FALSE(files.isEmpty()) << err.toStdString();
    EXPECT_EQ(files.filter(QStringLiteral(".dbf")).size(), 34);
    for (const QString &f : files)
        EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(f))) << f.toStdString();

    for (const QString &name : cat.templateTableNames()) {
        const catalog::TableDef *t = cat.table(name);
        const std::string where = name.toStdString();
        auto file = db::DbfFile::open(QDir(dir.path()).filePath(name + QStringLiteral(".dbf")),
                                      db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(file) << where << ": " << err.toStdString();
        EXPECT_EQ(file->codePage(), 0x78) << where;
        const QList<db::FieldDef> stored = file->structure().userFields();
        const QList<db::FieldDef> declared = t->fieldDefs();
        ASSERT_EQ(stored.size(), declared.size()) << where;
        for (int i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored.at(i).name, declared.at(i).name) << where;
            EXPECT_EQ(stored.at(i).type, declared.at(i).type) << where << "." << declared.at(i).name.toStdString();
            EXPECT_EQ(stored.at(i).width, declared.at(i).width) << where << "." << declared.at(i).name.toStdString();
            EXPECT_EQ(stored.at(i).decimals, declared.at(i).decimals) << where << "." << declared.at(i).name.toStdString();
            EXPECT_EQ(stored.at(i).binary, declared.at(i).binary) << where << "." << declared.at(i).name.toStdString();
        }
        ASSERT_EQ(file->recordCount(), t->rows().size()) << where;
        const db::Structure &s = file->structure();
        for (int r = 0; r < t->rows().size(); ++r) {
            QByteArray raw;
            ASSERT_TRUE(file->read(r + 1, raw, &err)) << err.toStdString();
            for (int i = 0; i < s.count(); ++i) {
                if (s.field(i).system)
                    continue;
                db::Value v;
                ASSERT_TRUE(db::decodeField(s, i, raw, file.get(), v, &err)) << err.toStdString();
                const db::Value given = t->rows().at(r).value(s.field(i).name);
                if (given.isNull())
                    EXPECT_TRUE(v.isEmptyValue()) << where << "." << s.field(i).name.toStdString() << " should be empty";
                else if (given.isText())
                    EXPECT_EQ(v.toString().trimmed(), given.toString()) << where << "." << s.field(i).name.toStdString();
                else
                    EXPECT_EQ(v, given) << where << "." << s.field(i).name.toStdString();
            }
        }
    }
}

// A case cursor written at given settings carries the setting widths into the file.
TEST(TemplateWriter, SettingWidthsReachTheFile)
{
    QTemporaryDir dir;
    QString err;
    const catalog::TableDef *t = Catalog::instance().table(QStringLiteral("T_BK2"));
    ASSERT_TRUE(catalog::writeTable(*t, dir.path(), &err, 4, 0)) << err.toStdString();
    auto file = db::DbfFile::open(QDir(dir.path()).filePath(QStringLiteral("t_bk2.dbf")), db::OpenMode::Shared, true, &err);
    ASSERT_TRUE(file) << err.toStdString();
    const db::Structure &s = file->structure();
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("ua_10s_r1"))).width, 10);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("ua_10s_r1"))).decimals, 4);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("c_20"))).width, 8);
    EXPECT_EQ(s.field(s.indexOf(QStringLiteral("c_20"))).decimals, 0);
}

// An independent reader (python3-dbfread) sees the shipped rows the same way.
TEST(TemplateWriter, IndependentReaderAgrees)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python) || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import dbfread")}) != 0)
        GTEST_SKIP() << "python3-dbfread not installed";
    QTemporaryDir dir;
    QString err;
    ASSERT_FALSE(catalog::writeTemplateTables(Catalog::instance(), dir.path(), &err).isEmpty()) << err.toStdString();
    const QString script = QStringLiteral(
        "import dbfread, sys, os\n"
        "for n in ['tb_adj', 'tb_co', 'tb_dic', 'e_price', 'customer']:\n"
        "    t = dbfread.DBF(os.path.join(sys.argv[1], n + '.dbf'), encoding='cp950')\n"
        "    rows = list(t)\n"
        "    print(n, len(t.fields), len(rows))\n"
        "print('tb_co', list(dbfread.DBF(os.path.join(sys.argv[1], 'tb_co.dbf'), encoding='cp950'))[0]['NAME'])\n"
        "print('tb_adj', list(dbfread.DBF(os.path.join(sys.argv[1], 'tb_adj.dbf')))[7]['TEMP_ADJ'])\n"
        "print('e_price', list(dbfread.DBF(os.path.join(sys.argv[1], 'e_price.dbf')))[0]['G_ADD'])\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, dir.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    EXPECT_EQ(out, QStringLiteral("tb_adj 3 29\ntb_co 26 1\ntb_dic 2 2\ne_price 66 1\ncustomer 77 0\n"
                                  "tb_co 未命名\ntb_adj 2.8\ne_price 262.5\n"));
}

// A folder that cannot be made is told in the program's language and writes nothing.
TEST(TemplateWriter, AFolderThatCannotBeMadeIsToldInChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(QDir(dir.path()).filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString err;
    EXPECT_TRUE(catalog::writeTemplateTables(Catalog::instance(), QDir(dir.path()).filePath(QStringLiteral("file/t")), &err)
                    .isEmpty());
    EXPECT_TRUE(err.startsWith(QStringLiteral("無法建立資料夾 "))) << err.toStdString();
}
