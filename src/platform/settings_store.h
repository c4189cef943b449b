#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The program's settings key: string values under one key path, kept by QSettings in
// its native INI form in ~/.config/ZR/Quillix.conf (or under $XDG_CONFIG_HOME), that one
// file only, without the system-wide or organisation-wide fallback files. A path
// that holds anything but a regular file (after following links: a FIFO, a device, a
// folder, a dangling link) is left alone, with a warning on standard error: nothing is
// read from it, so every value counts as missing, and nothing is written to it.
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
    std::unique_ptr<QSettings> m_settings; // none while the path is left alone
    QString m_group;
};
