#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test its own settings and runtime folders, so it never reads or
// writes the user's settings and never meets another copy's lock.
class TestEnvironment
{
public:
    TestEnvironment();

    QString ConfigHome() const;
    QString RuntimeDir() const;
    QString SettingsFile() const;
    // The folder for generated media.
    QString MediaDir() const;

private:
    QTemporaryDir root;
};
