#pragma once

#include "expr/mapcontext.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <ostream>

namespace db {
inline void PrintTo(const Value &v, std::ostream *os)
{
    static const char *names[] = {"Null", "Text", "Number", "Date", "DateTime", "Logical", "Binary"};
    *os << names[int(v.type())] << "(" << v.toString().toStdString() << ")";
}
} // namespace db

namespace exprtest {

using expr::Value;

inline QString big5(const char *bytes) { return QStringDecoder("windows-950")(QByteArray(bytes)); }
inline QByteArray bytesOf(const QString &s) { return QStringEncoder("windows-950")(s); }

// The context of the table tests: a current table "prj", a second alias "cust" and a few
// variables, one of which ("amount") shares its name with a field.
inline void fill(expr::MapContext &c)
{
    c.setCurrentAlias(QStringLiteral("prj"));
    c.setRow(QStringLiteral("prj"), {{QStringLiteral("prj_no"), Value("P001")},
                                     {QStringLiteral("amount"), Value(1234.5)},
                                     {QStringLiteral("fchk_date"), Value(QDate(2024, 2, 29))},
                                     {QStringLiteral("remark"), Value()}});
    c.setRow(QStringLiteral("cust"), {{QStringLiteral("name"), Value("ACME  ")}});
    auto &v = c.variables();
    v.insert(QStringLiteral("n"), Value(5));
    v.insert(QStringLiteral("s"), Value("AB  "));
    v.insert(QStringLiteral("d"), Value(QDate(2024, 5, 3)));
    v.insert(QStringLiteral("t"), Value(QDateTime(QDate(2024, 5, 3), QTime(10, 20, 30))));
    v.insert(QStringLiteral("nul"), Value());
    v.insert(QStringLiteral("amount"), Value(99));
    v.insert(QStringLiteral("empty_d"), Value::emptyDate());
    v.insert(QStringLiteral("zh"), Value(big5("\xA4\xA4\xA4\xE5\xA6\x72")));   // three characters, 6 bytes
    v.insert(QStringLiteral("mixed"), Value(big5("A\xA4\xA4" "B\xA4\xE5")));  // A中B文, 6 bytes
}

struct Case
{
    const char *text;
    Value expect;
};

inline void PrintTo(const Case &c, std::ostream *os) { *os << c.text; }

class EvalTable : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { fill(ctx); }
    expr::MapContext ctx;
};

} // namespace exprtest
