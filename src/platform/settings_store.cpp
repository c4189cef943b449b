#include "settings_store.h"

#include <QSettings>

SettingsStore::SettingsStore(const QString &keyPath)
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat,
                                             QSettings::UserScope,
                                             QStringLiteral("ZR"),
                                             QStringLiteral("Quillix")))
    , m_group(keyPath)
{
    // The key path keeps its own form; QSettings reads its backslashes as group levels.
    m_group.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::Read(const QString &name, int bufferSize) const
{
    const QVariant value = m_settings->value(m_group + QLatin1Char('/') + name);
    QString text;
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    else if (value.typeId() == QMetaType::QStringList) // a hand-edited value with commas
        text = value.toStringList().join(QLatin1Char(','));
    else
        return std::nullopt;
    if (text.toUtf8().size() + 1 > bufferSize)
        return std::nullopt;
    return text;
}

void SettingsStore::Write(const QString &name, const QString &value)
{
    m_settings->setValue(m_group + QLatin1Char('/') + name, value);
}

void SettingsStore::Sync()
{
    m_settings->sync();
}
