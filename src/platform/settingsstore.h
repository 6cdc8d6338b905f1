#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace platform {

// The program's folder settings: on Windows the registry key HKEY_LOCAL_MACHINE\Software\Mirel\RE50
// in the 32-bit view; elsewhere an INI file under the user's configuration folder
// (organisation "Mirel", application "RE50"). Value names are the registry's ("TablesDir", ...)
// and are matched without regard to case, as the registry does.
class SettingsStore final
{
public:
    SettingsStore();
    // A store kept in the INI file at iniPath (tests, portable installations).
    explicit SettingsStore(const QString &iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The text stored under name, or def when the value is missing. One trailing NUL is dropped.
    [[nodiscard]] QString value(const QString &name, const QString &def = QString()) const;
    // Stores text under name and flushes it to the backing store; false when the value could
    // not be stored (unwritable file or key), with the reason in lastError().
    [[nodiscard]] bool setValue(const QString &name, const QString &text);
    // Removes a value; false when the change could not be stored.
    [[nodiscard]] bool remove(const QString &name);
    [[nodiscard]] bool contains(const QString &name) const;
    // The value names stored under the program key.
    [[nodiscard]] QStringList keys() const;

    // The file or registry path behind the store.
    [[nodiscard]] QString location() const;
    [[nodiscard]] QString lastError() const { return m_error; }

private:
    [[nodiscard]] QString storedName(const QString &name) const;
    [[nodiscard]] bool flush();

    std::unique_ptr<QSettings> m_settings;
    QString m_error;
};

} // namespace platform
