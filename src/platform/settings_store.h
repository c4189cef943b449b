#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The program's settings key: string values under one key path, kept by QSettings in
// its native format (~/.config/ZR/Quillix.conf, or under $XDG_CONFIG_HOME).
class SettingsStore
{
public:
    explicit SettingsStore(const QString &keyPath);
    ~SettingsStore();

    // The value, or nullopt when it is missing or does not fit a buffer of bufferSize
    // bytes with its terminating NUL, as a fixed buffer would have it.
    std::optional<QString> Read(const QString &name, int bufferSize) const;
    void Write(const QString &name, const QString &value);

    // Writes what is pending to the file.
    void Sync();

private:
    std::unique_ptr<QSettings> m_settings;
    QString m_group;
};
