#include "platform/settingsstore.h"

#include <QSettings>

namespace platform {

SettingsStore::SettingsStore()
{
#ifdef Q_OS_WIN
    m_settings = std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Mirel\\RE50"),
                                             QSettings::Registry32Format);
#else
    m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Mirel"), QStringLiteral("RE50"));
#endif
}

SettingsStore::SettingsStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::storedName(const QString &name) const
{
    if (m_settings->contains(name))
        return name;
    const QStringList names = m_settings->childKeys();
    for (const QString &k : names) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return name;
}

QString SettingsStore::value(const QString &name, const QString &def) const
{
    const QString key = storedName(name);
    if (!m_settings->contains(key))
        return def;
    QString text = m_settings->value(key).toString();
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

bool SettingsStore::contains(const QString &name) const
{
    return m_settings->contains(storedName(name));
}

bool SettingsStore::flush()
{
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        m_error.clear();
        return true;
    case QSettings::AccessError:
        m_error = QStringLiteral("無法寫入設定: ") + m_settings->fileName();
        return false;
    case QSettings::FormatError:
        m_error = QStringLiteral("設定檔格式錯誤: ") + m_settings->fileName();
        return false;
    }
    return false;
}

bool SettingsStore::setValue(const QString &name, const QString &text)
{
    const QString key = storedName(name);
    const QVariant old = m_settings->value(key);
    const bool had = m_settings->contains(key);
    m_settings->setValue(key, text);
    if (flush())
        return true;
    // Keep the in-memory view equal to what is really stored.
    if (had)
        m_settings->setValue(key, old);
    else
        m_settings->remove(key);
    return false;
}

bool SettingsStore::remove(const QString &name)
{
    m_settings->remove(storedName(name));
    return flush();
}

QStringList SettingsStore::keys() const
{
    return m_settings->childKeys();
}

QString SettingsStore::location() const
{
    return m_settings->fileName();
}

} // namespace platform
