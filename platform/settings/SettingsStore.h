#pragma once

#include "IniDocument.h"

#include <QString>

#include <optional>

// Per-user text settings addressed by section and key, kept in an INI file at
// $XDG_CONFIG_HOME/<application>/<application>.ini. Sections and keys are
// matched without regard to case.
// Thread rule: an object is used on one thread; separate objects may share the file.
class SettingsStore
{
public:
    // Reads the file. One that is not a regular file of sane size, or cannot be
    // read, is refused with a one-line warning: its settings are the defaults,
    // and Commit leaves it as it is.
    explicit SettingsStore(const QString &application);

    // The stored value, or defaultValue when the section or key is missing or
    // the file was refused. A key stored with an empty value gives "".
    QString GetSetting(const QString &section, const QString &key, const QString &defaultValue) const;

    // Kept until Commit.
    void SaveSetting(const QString &section, const QString &key, const QString &value);

    // Writes every saved setting in one replacement of the file that keeps all
    // its other lines, so a failure or a kill at any moment leaves either the
    // file as it was read or the new one. False when nothing was written.
    bool Commit();

    static QString FilePath(const QString &application);

private:
    QString path;
    std::optional<IniDocument> document; // none when the file was refused
};
