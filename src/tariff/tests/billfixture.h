/*
 * Sets up the cursors that the pricing, search and print tests work on, with structures taken from
 * the catalog. Constructing a BillRows leaves one filled tariff row and an empty month list in its
 * session; add() then appends month rows, while set() and setTariff() overwrite single fields.
 * set() and field() act on the list's current row, so add() or goRow() has to position it first.
 * Prices and demands are passed as decimal text, which keeps binary floating point out of the
 * stored values.
 */
#pragma once

#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"
#include "tariff/bill.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <utility>

namespace tariff::testing {

// A tariff row and a working list of month rows in cursors of the program's structures.
// The tariff gives every field its own price, so that a wrong field name shows in the result.
class BillRows
{
public:
    // withCapacity: the rows also carry c_kw, as candidate rows of the capacity search do.
    explicit BillRows(bool withCapacity = false)
    {
        const catalog::Catalog &cat = catalog::Catalog::instance();
        QList<db::FieldDef> fields = cat.table(QStringLiteral("price"))->structure().userFields();
        // c_kw goes after the table's own fields and has to join them before the cursor is created
        // from the list.
        if (withCapacity) {
            db::FieldDef c;
            c.name = QStringLiteral("C_KW");
            c.type = 'N';
            c.width = 10;
            c.decimals = 2;
            fields.append(c);
        }
        rows = session.createCursor(QStringLiteral("_list"), db::Structure(fields));
        tariff = session.createCursor(QStringLiteral("e_price"), cat.table(QStringLiteral("e_price"))->structure());
        // setTariff writes into the current row, so the blank row must exist before the loop.
        // EXPECT stands here because ASSERT returns from its function, which a constructor does
        // not allow.
        EXPECT_TRUE(tariff->appendBlank());
        for (const auto &[name, value] : standardTariff())
            setTariff(name, value);
    }

    // Fields not listed, such as h_line, keep what the blank row holds; a test that needs one sets
    // it with setTariff.
    static QList<std::pair<const char *, const char *>> standardTariff()
    {
        return {{"h_s_a", "2"},     {"h_n_a", "1.5"},   {"h_s_b", "1.25"},  {"h_n_b", "1.1"},  {"h_s_c", "0.5"},
                {"h_n_c", "0.4"},   {"h_s2_a", "3.1"},  {"h_n2_a", "2.9"},  {"h_s2_c", "1.3"}, {"h_n2_c", "1.2"},
                {"h_s2_d", "2.1"},  {"h_n2_d", "2"},    {"h_s3_a", "4.4"},  {"h_n3_a", "4.1"}, {"h_s3_b", "2.7"},
                {"h_n3_b", "2.6"},  {"h_s3_c", "1.15"}, {"h_n3_c", "1.05"}, {"h_s3_d", "1.9"}, {"h_n3_d", "1.8"},
                {"t_s_a", "2.6"},   {"t_n_a", "2.4"},   {"t_s_b", "1.9"},   {"t_n_b", "1.8"},  {"t_s_c", "0.7"},
                {"t_n_c", "0.6"},   {"t_s3_a", "3.5"},  {"t_n3_a", "3.33"}, {"t_n3_b", "2.22"}, {"t_n3_c", "1.11"},
                {"t_n3_d", "1.99"}, {"d_s_a", "2.36"},  {"d_n_a", "1.73"},  {"d_s2_a", "4.5"}, {"d_n2_c", "1.9"},
                {"l_s_a", "2.2"},   {"l_n_a", "1.6"},   {"l_n2_a", "4.2"},  {"l_n2_c", "1.7"}, {"l_n2_d", "3.1"},
                {"g_add", "262.5"}};
    }

    void setTariff(const char *field, const char *value)
    {
        const int i = tariff->fieldIndex(QLatin1String(field));
        ASSERT_GE(i, 0) << field;
        const db::FieldDef &f = tariff->structure().field(i);
        // The text is laid out to the field's own width and decimals; a value that does not
        // convert ends the call before anything is written.
        base::Result<QByteArray> text = Decimal::of(value).fieldText(f.width, f.decimals);
        ASSERT_TRUE(text.ok()) << field;
        ASSERT_TRUE(tariff->setRawField(i, text.value())) << field;
    }

    // Appends a month row with the names new rows get; band overrides ch_type.
    void add(int year, int month, int component, const char *amt, qint64 chAmt = 0, const char *pf = "0",
             const char *capacity = nullptr, const char *band = nullptr)
    {
        QList<std::pair<QString, db::Value>> values{
            {QStringLiteral("year"), year},
            {QStringLiteral("mon"), month},
            {QStringLiteral("j_type_no"), component},
            {QStringLiteral("j_type"), componentName(component)},
            {QStringLiteral("ch_type"), band ? QString::fromUtf8(band) : bandName(component)},
            {QStringLiteral("ch_amt"), chAmt}};
        ASSERT_TRUE(rows->appendValues(values)) << rows->lastError().toStdString();
        set("amt", amt);
        set("pf", pf);
        // Needs a list built with withCapacity, since set() fails the test when the field is
        // missing.
        if (capacity)
            set("c_kw", capacity);
    }

    void set(const char *field, const char *value)
    {
        const int i = rows->fieldIndex(QLatin1String(field));
        ASSERT_GE(i, 0) << field;
        const db::FieldDef &f = rows->structure().field(i);
        base::Result<QByteArray> text = Decimal::of(value).fieldText(f.width, f.decimals);
        ASSERT_TRUE(text.ok()) << field;
        ASSERT_TRUE(rows->setRawField(i, text.value())) << field;
    }

    // The row of this month and component (of this capacity when given); false when absent.
    bool goRow(int year, int month, int component, const char *capacity = nullptr)
    {
        // A match leaves the cursor on the first fitting row, ready for field() and set(); after
        // false there is no row to read.
        for (bool more = rows->goTop(); more && !rows->eof(); more = rows->skip()) {
            if (int(rows->value(QStringLiteral("year")).toDouble()) != year
                || int(rows->value(QStringLiteral("mon")).toDouble()) != month
                || int(rows->value(QStringLiteral("j_type_no")).toDouble()) != component)
                continue;
            if (capacity && readNumber(*rows, QStringLiteral("c_kw")).value() != Decimal::of(capacity))
                continue;
            return true;
        }
        return false;
    }

    Decimal field(const char *name) const
    {
        base::Result<Decimal> v = readNumber(*rows, QLatin1String(name));
        EXPECT_TRUE(v.ok()) << name;
        // The failure is already recorded above; the odd value lets the caller go on, as ASSERT
        // cannot be used in a function that returns a value.
        return v.ok() ? v.value() : Decimal(-999999);
    }

    // The two pointers come from this session and are not deleted here, so use them only while the
    // fixture lives.
    db::DataSession session;
    db::Table *rows = nullptr;
    db::Table *tariff = nullptr;
};

} // namespace tariff::testing
