#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <variant>

namespace db {

// The type of a value as tables, cursors and expressions see it.
enum class ValueType { Null, Text, Number, Date, DateTime, Logical, Binary };

// One value of a field, a variable or an expression result.
// An empty date is a Date value holding a null QDate; an empty number is Number 0
// unless the field is nullable. Binary holds raw memo bytes (pictures), never decoded.
class Value
{
public:
    Value() = default;                       // Null
    Value(const QString &s) : m_v(s) {}
    Value(QString &&s) : m_v(std::move(s)) {}
    Value(const char *utf8) : m_v(QString::fromUtf8(utf8)) {}
    Value(double d) : m_v(d) {}
    Value(int i) : m_v(double(i)) {}
    Value(qint64 i) : m_v(double(i)) {}
    Value(bool b) : m_v(b) {}
    Value(const QDate &d) : m_v(d) {}
    Value(const QDateTime &dt) : m_v(dt) {}
    static Value binary(const QByteArray &b) { Value v; v.m_v = b; return v; }
    static Value emptyDate() { return Value(QDate()); }

    ValueType type() const { return static_cast<ValueType>(m_v.index()); }
    bool isNull() const { return type() == ValueType::Null; }
    bool isText() const { return type() == ValueType::Text; }
    bool isNumber() const { return type() == ValueType::Number; }
    bool isDate() const { return type() == ValueType::Date; }
    bool isDateTime() const { return type() == ValueType::DateTime; }
    bool isLogical() const { return type() == ValueType::Logical; }
    bool isBinary() const { return type() == ValueType::Binary; }

    // Accessors convert leniently: a wrong type gives the type's empty value.
    QString toString() const;       // text as is; numbers in shortest form; dates yyyy/MM/dd
    double toDouble() const;
    bool toBool() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    QByteArray toBinary() const;

    // xBase EMPTY(): blank text, 0, empty date, .F., null.
    bool isEmptyValue() const;

    bool operator==(const Value &o) const { return m_v == o.m_v; }
    bool operator!=(const Value &o) const { return !(m_v == o.m_v); }

private:
    std::variant<std::monostate, QString, double, QDate, QDateTime, bool, QByteArray> m_v;
};

} // namespace db
