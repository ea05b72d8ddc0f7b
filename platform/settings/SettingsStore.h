#pragma once

#include <QString>

// Per-user text settings addressed by application, section and key, kept in
// an INI file at $XDG_CONFIG_HOME/<application>/<application>.ini.
// Sections and keys are matched without regard to case.
class SettingsStore
{
public:
    // The stored value, or defaultValue when the file, section or key is missing
    // or the file cannot be read. A key stored with an empty value gives "".
    static QString GetSetting(const QString &application, const QString &section,
                              const QString &key, const QString &defaultValue);

    // Replaces the file as a whole, so a failed write leaves the previous one intact.
    // False when nothing was written.
    static bool SaveSetting(const QString &application, const QString &section,
                            const QString &key, const QString &value);

    static QString FilePath(const QString &application);
};
