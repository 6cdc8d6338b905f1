#include "report/layout.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"

#include "db/session.h"

#include <gtest/gtest.h>

namespace {

db::FieldDef field(const char *name, char type, int width, int dec = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    f.decimals = dec;
    return f;
}

QStringList texts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &pr : p.items)
            if (!pr.text.isEmpty()) out << pr.text;
    return out;
}

} // namespace

TEST(TableDataSource, WalksTheTableInItsOrderAndReadsOtherAliases)
{
    db::DataSession session;
    db::Table *head = session.createCursor(QStringLiteral("T_MAIN"),
                                           db::Structure({field("eq_desc", 'C', 20)}));
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->appendValues({{QStringLiteral("eq_desc"), db::Value(QStringLiteral("主變壓器"))}})) << qPrintable(head->lastError());

    db::Table *rows = session.createCursor(QStringLiteral("PrintWork"),
                                           db::Structure({field("name", 'C', 10), field("qty", 'N', 6, 1)}));
    ASSERT_TRUE(rows);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(rows->appendValues({{QStringLiteral("name"), db::Value(QStringLiteral("R%1").arg(i))},
                            {QStringLiteral("qty"), db::Value(i * 1.5)}})) << qPrintable(rows->lastError());
    EXPECT_TRUE(rows->deleteRecord()) << qPrintable(rows->lastError()); // the third row is deleted and hidden

    report::TableDataSource src(session, QStringLiteral("PrintWork"));
    ASSERT_TRUE(src.isValid());
    EXPECT_EQ(src.count(), 2);
    ASSERT_TRUE(src.first());
    EXPECT_EQ(src.value(QString(), QStringLiteral("NAME"))->toString().trimmed(), QStringLiteral("R1"));
    EXPECT_EQ(src.value(QStringLiteral("t_main"), QStringLiteral("eq_desc"))->toString().trimmed(),
              QStringLiteral("主變壓器"));
    EXPECT_FALSE(src.value(QString(), QStringLiteral("nosuch")).has_value());
    EXPECT_FALSE(src.value(QStringLiteral("nosuch"), QStringLiteral("name")).has_value());
    ASSERT_TRUE(src.next());
    EXPECT_EQ(src.recno(), 2);
    EXPECT_FALSE(src.next());
    EXPECT_TRUE(src.eof());
    EXPECT_TRUE(src.go(1));
    EXPECT_DOUBLE_EQ(src.value(QString(), QStringLiteral("qty"))->toDouble(), 1.5);
    EXPECT_TRUE(src.setValue(QString(), QStringLiteral("qty"), db::Value(9.0)));
    EXPECT_DOUBLE_EQ(rows->value(QStringLiteral("qty")).toDouble(), 9.0);
}

TEST(TableDataSource, ARenderedLayoutPrintsEveryVisibleRow)
{
    db::DataSession session;
    db::Table *rows = session.createCursor(QStringLiteral("PrintWork"),
                                           db::Structure({field("name", 'C', 10)}));
    ASSERT_TRUE(rows);
    for (const char *n : {"甲", "乙", "丙"})
        EXPECT_TRUE(rows->appendValues({{QStringLiteral("name"), db::Value(QString::fromUtf8(n))}})) << qPrintable(rows->lastError());

    report::Layout layout;
    report::Band detail;
    detail.type = report::BandType::Detail;
    detail.height = 8;
    report::ReportObject f;
    f.type = report::ObjectType::Field;
    f.expression = QStringLiteral("alltrim(name)");
    f.rect = QRectF(0, 0, 40, 6);
    detail.objects.append(f);
    layout.bands.append(detail);

    report::TableDataSource src(session, QStringLiteral("PrintWork"));
    const report::RenderResult r = report::render(layout, src);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(texts(r.document), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
}
