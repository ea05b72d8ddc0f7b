#include "SettingsStore.h"

#include "IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace {

// The whole file, or nothing when it is missing or cannot be read.
std::optional<QByteArray> ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

} // namespace

QString SettingsStore::GetSetting(const QString &application, const QString &section,
                                  const QString &key, const QString &defaultValue)
{
    const std::optional<QByteArray> data = ReadFile(FilePath(application));
    if (!data)
        return defaultValue;
    const QString value = IniDocument::Parse(*data).Value(section, key);
    return value.isNull() ? defaultValue : value;
}

bool SettingsStore::SaveSetting(const QString &application, const QString &section,
                                const QString &key, const QString &value)
{
    const QString path = FilePath(application);
    IniDocument document;
    if (QFileInfo::exists(path)) {
        // Writing over a file we could not read would lose its other settings.
        const std::optional<QByteArray> data = ReadFile(path);
        if (!data)
            return false;
        document = IniDocument::Parse(*data);
    }
    document.SetValue(section, key, value);

    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = document.ToBytes();
    // commit() misses a failure of the buffered write (a full disk), flush() reports it.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString SettingsStore::FilePath(const QString &application)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + u'/' + application + u'/' + application + QLatin1String(".ini");
}
