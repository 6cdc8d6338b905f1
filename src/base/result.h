#pragma once

#include <QString>

#include <optional>
#include <utility>

// The program's one way of saying that something failed: a value of Result<T> holds either the
// value or the message (Traditional Chinese, ready to show) of why there is none. Every function
// that can fail returns one; callers show it (common::showFailure), pass it on, or record it
// (frame::recordFailure in debug.txt) where the failure is meant to stay silent.
namespace base {

// A failure on its way into any Result<T>: `return base::fail(msg);`.
struct Failure
{
    QString message;
};

[[nodiscard]] inline Failure fail(QString message)
{
    return Failure{std::move(message)};
}

template<typename T = void>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(std::move(failure.message))
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("未知的錯誤");
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    const T &operator*() const & { return *m_value; }
    T &operator*() & { return *m_value; }

    T valueOr(T other) const { return ok() ? *m_value : std::move(other); }

    // The message; empty when ok().
    const QString &error() const { return m_error; }

    // The failure again, for passing it on as another Result type.
    Failure failure() const { return Failure{m_error}; }

private:
    std::optional<T> m_value;
    QString m_error;
};

template<>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_error(std::move(failure.message))
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("未知的錯誤");
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }
    Failure failure() const { return Failure{m_error}; }

private:
    bool m_failed = false;
    QString m_error;
};

using Status = Result<void>;

// Success of a Result<void>: `return base::ok();`.
inline Status ok()
{
    return {};
}

} // namespace base
