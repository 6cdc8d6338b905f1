#pragma once

#include "setup/checkdir.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

namespace setup::testing {

// A folder store that records its writes in order and can be told to refuse them.
class FakeStore final : public FolderStore
{
public:
    QString value(const QString &name) const override { return values.value(name.toLower()); }
    bool setValue(const QString &name, const QString &text) override
    {
        writes << name;
        if (refuse)
            return false;
        values[name.toLower()] = text;
        return true;
    }
    QString lastError() const override { return refuse ? QStringLiteral("寫入被拒") : QString(); }

    QHash<QString, QString> values;   // names in lower case
    QStringList writes;
    bool refuse = false;
};

// Points the home folder (below which the default folders lie) at folder while it lives.
class HomeGuard
{
public:
    explicit HomeGuard(const QString &folder) : m_old(qgetenv("HOME")) { qputenv("HOME", folder.toLocal8Bit()); }
    ~HomeGuard() { qputenv("HOME", m_old); }
    HomeGuard(const HomeGuard &) = delete;
    HomeGuard &operator=(const HomeGuard &) = delete;

private:
    QByteArray m_old;
};

} // namespace setup::testing
