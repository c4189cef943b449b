#include "settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Where QSettings keeps the program's settings in its native format on this system:
// ZR/Quillix.conf in the user's configuration folder ($XDG_CONFIG_HOME or ~/.config).
QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/ZR/Quillix.conf");
}

// Only a regular file, or nothing yet, may hold the settings. A FIFO would block the read
// for good, and the write at shutdown would replace whatever a link points at (a device,
// say) with a new regular file. QFileInfo follows links: a link to a regular file counts
// as one, a link to nothing does not.
bool mayHoldSettings(const QFileInfo &file)
{
    if (file.isSymLink())
        return file.exists() && file.isFile();
    return !file.exists() || file.isFile();
}

} // namespace

SettingsStore::SettingsStore(const QString &keyPath)
    : m_group(keyPath)
{
    // The key path keeps its own form; QSettings reads its backslashes as group levels.
    m_group.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // The type is checked before QSettings opens anything, since it reads the file as it
    // is made.
    const QString path = settingsFilePath();
    if (mayHoldSettings(QFileInfo(path))) {
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    } else {
        qWarning("Quillix: %s is not a regular file; the settings are neither read from it "
                 "nor written to it.",
                 qPrintable(QDir::toNativeSeparators(path)));
    }
}

SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::Read(const QString &name, int bufferSize) const
{
    if (!m_settings)
        return std::nullopt;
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
    if (m_settings)
        m_settings->setValue(m_group + QLatin1Char('/') + name, value);
}

void SettingsStore::Sync()
{
    if (m_settings)
        m_settings->sync();
}
