#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own with one null sink ("null"), so that
// real sinks can play without a sound card or the user's session. Every
// pulsesink and pulsesrc the process makes after start() uses it.
// Thread rule: the thread that made it only.
class PrivateSoundServer
{
public:
    ~PrivateSoundServer();

    static bool installed();
    // Empty once it runs and answers; else what went wrong.
    QString start();

private:
    QTemporaryDir folder;
    QProcess server;
};
