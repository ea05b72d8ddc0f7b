/*
 * Makes folders under a temporary root and points the XDG variables of the whole process at them,
 * so an instance must exist before anything looks those paths up.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

TestEnvironment::TestEnvironment()
{
    for (const QString &folder : {ConfigHome(), RuntimeDir(), MediaDir()})
        QDir().mkpath(folder);
    // The XDG rules ask for a runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir()));
}

QString TestEnvironment::ConfigHome() const
{
    return root.filePath(QStringLiteral("config"));
}

QString TestEnvironment::RuntimeDir() const
{
    return root.filePath(QStringLiteral("runtime"));
}

QString TestEnvironment::SettingsFile() const
{
    return ConfigHome() + QStringLiteral("/VantrelAudio/VantrelAudio.ini");
}

QString TestEnvironment::MediaDir() const
{
    return root.filePath(QStringLiteral("media"));
}
