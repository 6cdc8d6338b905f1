#include "db/value.h"

namespace db {

QString Value::toString() const
{
    switch (type()) {
    case ValueType::Text: return std::get<QString>(m_v);
    case ValueType::Number: return QString::number(std::get<double>(m_v), 'g', 15);
    case ValueType::Date: {
        const QDate &d = std::get<QDate>(m_v);
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
    }
    case ValueType::DateTime: {
        const QDateTime &dt = std::get<QDateTime>(m_v);
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString();
    }
    case ValueType::Logical: return std::get<bool>(m_v) ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case ValueType::Binary: return QString::fromLatin1(std::get<QByteArray>(m_v));
    case ValueType::Null: break;
    }
    return QString();
}

double Value::toDouble() const
{
    switch (type()) {
    case ValueType::Number: return std::get<double>(m_v);
    case ValueType::Logical: return std::get<bool>(m_v) ? 1.0 : 0.0;
    case ValueType::Text: return std::get<QString>(m_v).trimmed().toDouble();
    default: return 0.0;
    }
}

bool Value::toBool() const
{
    switch (type()) {
    case ValueType::Logical: return std::get<bool>(m_v);
    case ValueType::Number: return std::get<double>(m_v) != 0.0;
    default: return false;
    }
}

QDate Value::toDate() const
{
    if (type() == ValueType::Date) return std::get<QDate>(m_v);
    if (type() == ValueType::DateTime) return std::get<QDateTime>(m_v).date();
    return QDate();
}

QDateTime Value::toDateTime() const
{
    if (type() == ValueType::DateTime) return std::get<QDateTime>(m_v);
    if (type() == ValueType::Date) {
        const QDate &d = std::get<QDate>(m_v);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    return QDateTime();
}

QByteArray Value::toBinary() const
{
    if (type() == ValueType::Binary) return std::get<QByteArray>(m_v);
    if (type() == ValueType::Text) return std::get<QString>(m_v).toUtf8();
    return QByteArray();
}

bool Value::isEmptyValue() const
{
    switch (type()) {
    case ValueType::Null: return true;
    case ValueType::Text: return std::get<QString>(m_v).trimmed().isEmpty();
    case ValueType::Number: return std::get<double>(m_v) == 0.0;
    case ValueType::Date: return !std::get<QDate>(m_v).isValid();
    case ValueType::DateTime: return !std::get<QDateTime>(m_v).isValid();
    case ValueType::Logical: return !std::get<bool>(m_v);
    case ValueType::Binary: return std::get<QByteArray>(m_v).isEmpty();
    }
    return true;
}

} // namespace db
