#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading and replacing a settings file that may have been damaged or swapped
// for something else. Only a regular file of at most MaxSize bytes that the
// user owns is read or replaced, and a replacement is whole or not at all.
class SettingsFile
{
public:
    static constexpr qint64 MaxSize = 1024 * 1024;

    // The contents; empty when there is no file. Nothing, with the reason in
    // `problem`, when it is not such a file or cannot be read.
    static std::optional<QByteArray> Read(const QString &path, QString *problem);

    // Replaces the file (the file a link names) with `data` in one step, its
    // permissions kept. False, with the reason in `problem`, when nothing changed.
    static bool Replace(const QString &path, const QByteArray &data, QString *problem);

    // Removes what a replacement cut short by a kill may have left beside the file.
    static void RemoveLeftover(const QString &path);

    // The one name a replacement ever gives its new file beside the old one.
    static QString LeftoverPath(const QString &path);
};
