/*
 * Reads an INI file once, at construction, into an in-memory document that lookups and saves then
 * work on until Commit writes it back whole. An absent document marks a refused file: lookups give
 * defaults, saves are dropped and Commit stops early.
 */
#include "SettingsStore.h"

#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

SettingsStore::SettingsStore(const QString &application)
    : path(FilePath(application))
{
    SettingsFile::RemoveLeftover(path);
    QString problem;
    if (const std::optional<QByteArray> data = SettingsFile::Read(path, &problem))
        document = IniDocument::Parse(*data);
    else
        qWarning("Settings file %s not used, and left as it is: %s", qUtf8Printable(path), qUtf8Printable(problem));
}

QString SettingsStore::GetSetting(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Null, not empty, means missing here, so a key stored as "" keeps its empty value.
    const QString value = document ? document->Value(section, key) : QString();
    return value.isNull() ? defaultValue : value;
}

void SettingsStore::SaveSetting(const QString &section, const QString &key, const QString &value)
{
    if (document)
        document->SetValue(section, key, value);
}

bool SettingsStore::Commit()
{
    // No warning here, since the constructor already gave one for the refused file.
    if (!document)
        return false;
    QString problem;
    // mkpath also succeeds when the folder exists.
    if (!QDir().mkpath(QFileInfo(path).path()))
        problem = QStringLiteral("in a folder that cannot be made");
    else if (SettingsFile::Replace(path, document->ToBytes(), &problem))
        return true;
    qWarning("Settings file %s not written: %s", qUtf8Printable(path), qUtf8Printable(problem));
    return false;
}

QString SettingsStore::FilePath(const QString &application)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + u'/' + application + u'/' + application + QLatin1String(".ini");
}
