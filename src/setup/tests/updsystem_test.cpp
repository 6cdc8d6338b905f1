#include "setup/updsystem.h"

#include "catalog/catalog.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "setup/fieldbinder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Values = QList<std::pair<QString, db::Value>>;

const catalog::TableDef &systemDef()
{
    return *catalog::Catalog::instance().table(QStringLiteral("system"));
}

// A settings table at path with the given fields and one row of values.
void makeTable(const QString &path, const QList<db::FieldDef> &fields, const Values &row)
{
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path, db::Structure(fields), true, &err)) << err.toStdString();
    db::DataSession s;
    db::Table *t = s.open(path, QString(), &err);
    ASSERT_TRUE(t) << err.toStdString();
    ASSERT_TRUE(t->appendValues(row)) << t->lastError().toStdString();
}

// A table of the present layout whose one row holds the defaults changed by row.
void makeCurrentTable(const QString &path, const Values &row)
{
    Values all = systemDef().rows().first().values;
    for (const auto &[field, value] : row) {
        for (auto &v : all) {
            if (v.first.compare(field, Qt::CaseInsensitive) == 0)
                v.second = value;
        }
    }
    makeTable(path, systemDef().fieldDefs(), all);
}

class UpdSystemTest : public ::testing::Test
{
protected:
    QString data() const { return root.filePath(QStringLiteral("data")); }
    QString program() const { return root.filePath(QStringLiteral("prog")); }
    QString dataTable() const { return QDir(data()).filePath(QStringLiteral("system.dbf")); }
    void SetUp() override
    {
        QDir().mkpath(data());
        QDir().mkpath(program());
    }
    // The rows of the data folder's table, and its field names.
    db::Table *open()
    {
        QString err;
        db::Table *t = session.open(dataTable(), QString(), &err);
        EXPECT_TRUE(t) << err.toStdString();
        if (t)
            t->goTop();
        return t;
    }
    void refresh()
    {
        QString err;
        ASSERT_TRUE(setup::updsystem(data(), program(), &err)) << err.toStdString();
    }

    QTemporaryDir root;
    db::DataSession session;
};

TEST_F(UpdSystemTest, NewTableGetsOneRowOfEveryDefault)
{
    refresh();
    db::Table *t = open();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recordCount(), 1);
    ASSERT_EQ(t->structure().userFields().size(), 57);
    for (const auto &[field, value] : systemDef().rows().first().values)
        EXPECT_TRUE(setup::sameSetting(t->value(field), value)) << field.toStdString() << " = "
                                                               << t->value(field).toString().toStdString();
    EXPECT_EQ(t->value(QStringLiteral("est_title")).toDouble(), 2) << "a new row names the customer";
    EXPECT_EQ(t->value(QStringLiteral("ntime_e")).toString(), QStringLiteral("1700"));
}

TEST_F(UpdSystemTest, ProgramFolderRowIsTakenOverByFieldName)
{
    makeTable(QDir(program()).filePath(QStringLiteral("system.dbf")),
              {{QStringLiteral("R_DEC"), 'N', 1, 0}, {QStringLiteral("EST_TITLE"), 'N', 1, 0},
               {QStringLiteral("QUO_NO_FMT"), 'C', 20, 0}, {QStringLiteral("OLD_FIELD"), 'C', 5, 0}},
              {{QStringLiteral("R_DEC"), 1}, {QStringLiteral("EST_TITLE"), 0},
               {QStringLiteral("QUO_NO_FMT"), QStringLiteral("YYYMMDD-mmm")}, {QStringLiteral("OLD_FIELD"), QStringLiteral("x")}});
    refresh();
    db::Table *t = open();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->fieldIndex(QStringLiteral("OLD_FIELD")), -1);
    EXPECT_EQ(t->structure().userFields().size(), 57);
    EXPECT_EQ(t->value(QStringLiteral("r_dec")).toDouble(), 1);
    EXPECT_EQ(t->value(QStringLiteral("est_title")).toDouble(), 1) << "an existing 0 becomes 1, not the new row's 2";
    EXPECT_EQ(t->value(QStringLiteral("quo_no_fmt")).toString().trimmed(), QStringLiteral("YYYMMDD-mmm"));
    EXPECT_EQ(t->value(QStringLiteral("prt_name")).toDouble(), 0) << "a field the old table lacks stays empty";
    EXPECT_EQ(t->value(QStringLiteral("qp_h")).toDouble(), 5) << "but the refresh rules still apply";
    EXPECT_TRUE(QFile::exists(QDir(program()).filePath(QStringLiteral("system.dbf")))) << "the shipped table stays";
}

struct RefreshCase
{
    const char *field;
    db::Value stored;
    db::Value expected;
};

// Test lists show the case by what tells it apart.
void PrintTo(const RefreshCase &c, std::ostream *os)
{
    *os << c.field << '_' << c.stored.toString().toStdString();
}

class RefreshRuleTest : public UpdSystemTest, public ::testing::WithParamInterface<RefreshCase>
{
};

TEST_P(RefreshRuleTest, AppliesToAnExistingRow)
{
    const RefreshCase &c = GetParam();
    makeCurrentTable(dataTable(), {{QString::fromLatin1(c.field), c.stored}});
    refresh();
    db::Table *t = open();
    ASSERT_TRUE(t);
    EXPECT_TRUE(setup::sameSetting(t->value(QString::fromLatin1(c.field)), c.expected))
        << c.field << " = " << t->value(QString::fromLatin1(c.field)).toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RefreshRuleTest,
    ::testing::Values(RefreshCase{"quo_no_fmt", QString(), QStringLiteral("YYYMMDDmmm")},
                      RefreshCase{"quo_no_fmt", QStringLiteral("Cymm"), QStringLiteral("Cymm")},
                      RefreshCase{"se_apply_t", 0, 1}, RefreshCase{"se_apply_t", 2, 2},
                      RefreshCase{"ct_doc_at", 0, 1}, RefreshCase{"ct_doc_at", 2, 2},
                      RefreshCase{"est_title", 0, 1}, RefreshCase{"est_title", 2, 2},
                      RefreshCase{"prt_x_cvp", 0, 1}, RefreshCase{"prt_bk_st", 0, 1},
                      RefreshCase{"qp_h", 0, 5}, RefreshCase{"qp_h", 7, 7}, RefreshCase{"qp_m", 0, 10},
                      RefreshCase{"qp_l", 0, 10}, RefreshCase{"ua_dec", 0, 2}, RefreshCase{"ua_dec", 4, 4},
                      RefreshCase{"r_dec", 0, 0}, RefreshCase{"sel_rep_dz", 0, 0}, RefreshCase{"i_cdv_type", 0, 0}));

TEST_F(UpdSystemTest, EarlyVersionRowIsBroughtUpOnce)
{
    makeCurrentTable(dataTable(), {{QStringLiteral("cal20_flag"), (1 << 0) | (1 << 9)},
                                   {QStringLiteral("prt_rs_sg"), 2}, {QStringLiteral("prt_pg_st"), 3},
                                   {QStringLiteral("adj_lv_val"), 6}, {QStringLiteral("sel_rep_dz"), 2},
                                   {QStringLiteral("prt_rt_cvp"), 0}});
    refresh();
    {
        db::Table *t = open();
        ASSERT_TRUE(t);
        EXPECT_EQ(qint64(t->value(QStringLiteral("cal20_flag")).toDouble()), (1 << 7) | (1 << 8) | (1 << 9));
        for (const char *f : {"prt_rs_sg", "prt_pg_st", "adj_lv_val", "sel_rep_dz", "prt_rt_cvp"})
            EXPECT_EQ(t->value(QString::fromLatin1(f)).toDouble(), 1) << f;
        ASSERT_TRUE(t->setValue(QStringLiteral("prt_rs_sg"), 2));
        session.closeAll();
    }
    refresh();
    db::Table *t = open();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->value(QStringLiteral("prt_rs_sg")).toDouble(), 2) << "a later refresh keeps the user's choice";
}

TEST_F(UpdSystemTest, TableInUseIsLeftAsItWas)
{
    makeTable(dataTable(), {{QStringLiteral("UA_DEC"), 'N', 1, 0}}, {{QStringLiteral("UA_DEC"), 0}});
    db::Table *held = open();
    ASSERT_TRUE(held);
    QString err;
    EXPECT_FALSE(setup::updsystem(data(), program(), &err));
    EXPECT_FALSE(err.isEmpty());
    held->refresh();
    EXPECT_EQ(held->structure().userFields().size(), 1);
    EXPECT_EQ(held->value(QStringLiteral("ua_dec")).toDouble(), 0);
    session.closeAll();
    refresh();
    db::Table *t = open();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->value(QStringLiteral("ua_dec")).toDouble(), 2) << "the next refresh tries again";
}

TEST_F(UpdSystemTest, TableWithoutRowsGetsTheDefaultRow)
{
    QString err;
    ASSERT_TRUE(db::DbfFile::create(dataTable(), systemDef().structure(), true, &err));
    refresh();
    db::Table *t = open();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->value(QStringLiteral("btime_b")).toString(), QStringLiteral("1200"));
    EXPECT_EQ(t->value(QStringLiteral("est_title")).toDouble(), 2);
}

} // namespace
