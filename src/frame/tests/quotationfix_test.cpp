#include "datafolderutil.h"

#include "frame/quotationfix.h"

using namespace dftest;

namespace {

QString n(const char *s) { return QString::fromLatin1(s); }

TEST(FixQuotation, RecomputesTheRollUpsOfQuotationsWithInvoiceRows)
{
    QTemporaryDir root;
    const QString dir = root.path() + u'/';
    QString err;
    ASSERT_FALSE(catalog::writeTemplateTables(catalog::Catalog::instance(), dir, &err).isEmpty()) << err.toStdString();

    auto quotation = [](const char *id) {
        return Values{{n("quo_id"), n(id)}, {n("r_finish"), 7}, {n("date_end"), QDate(2001, 1, 1)},
                      {n("date_inv"), QDate(2001, 1, 1)}, {n("amt_inv"), 5}};
    };
    addRows(dir, n("quotation"), {quotation("_Q1"), quotation("_Q2"), quotation("_Q3"), quotation("_Q4")});
    auto invoice = [](const char *id, QDate date, double rate, int flag) {
        return Values{{n("quo_id"), n(id)}, {n("date"), date}, {n("rate"), rate}, {n("flag"), flag},
                      {n("amount"), 100}, {n("amt_sale"), 90}};
    };
    addRows(dir, n("dw_invoice"),
            {invoice("_Q1", QDate(2006, 1, 1), 33.33, 1), invoice("_Q1", QDate(2006, 3, 1), 33.33, 1),
             invoice("_Q1", QDate(2006, 2, 1), 33.34, 2), invoice("_Q1", QDate(2006, 9, 1), 0, 0),
             invoice("_Q2", QDate(2006, 1, 1), 50, 1), invoice("_Q2", QDate(2006, 2, 1), 50, 0),
             invoice("_Q4", QDate(2006, 1, 1), 100, 0)});
    addRows(dir, n("dw_finish"), {{{n("quo_id"), n("_Q1")}, {n("date"), QDate(2006, 5, 5)}, {n("progress"), 60}},
                                  {{n("quo_id"), n("_Q1")}, {n("date"), QDate(2006, 4, 4)}, {n("progress"), 40}},
                                  {{n("quo_id"), n("_Q3")}, {n("date"), QDate(2006, 4, 4)}, {n("progress"), 40}}});

    db::DataSession session;
    db::Table *mine = session.open(dir + n("quotation.dbf"), n("quotation"), &err);
    ASSERT_TRUE(mine) << err.toStdString();
    ASSERT_TRUE(mine->goTo(2));
    ASSERT_TRUE(frame::fix_quotation(session, dir));
    EXPECT_EQ(session.aliases(), QStringList{n("quotation")}); // only what it opened is closed
    EXPECT_EQ(session.current(), mine);
    EXPECT_EQ(mine->recno(), 2);

    struct Expect { QDate dateEnd; double rFinish, rInvoice; QDate dateInv; double amtSale, amtInv; };
    const Expect expected[] = {
        {QDate(2006, 5, 5), 100, 100, QDate(2006, 3, 1), 360, 400}, // approved rates make exactly 100
        {QDate(), 0, 100, QDate(), 180, 200},                        // only 50 approved
        {QDate(2001, 1, 1), 7, 0, QDate(2001, 1, 1), 0, 5},          // no invoice rows: untouched
        {QDate(), 0, 100, QDate(), 90, 100},                         // nothing approved
    };
    const auto rows = rowsOf(dir, n("quotation"));
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Expect &e = expected[i];
        EXPECT_EQ(rows[i].value(n("date_end")).toDate(), e.dateEnd) << i;
        EXPECT_EQ(rows[i].value(n("r_finish")).toDouble(), e.rFinish) << i;
        EXPECT_EQ(rows[i].value(n("r_invoice")).toDouble(), e.rInvoice) << i;
        EXPECT_EQ(rows[i].value(n("date_inv")).toDate(), e.dateInv) << i;
        EXPECT_EQ(rows[i].value(n("amt_sale")).toDouble(), e.amtSale) << i;
        EXPECT_EQ(rows[i].value(n("amt_inv")).toDouble(), e.amtInv) << i;
    }
}

} // namespace
