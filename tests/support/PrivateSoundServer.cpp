/*
 * Runs a PulseAudio process whose files and socket lie in a temporary folder, then points this
 * process's environment at it. The environment is changed only once the server is up, so a failed
 * start leaves it as it was.
 */
#include "PrivateSoundServer.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

PrivateSoundServer::~PrivateSoundServer()
{
    // The server is ended here, before the members go: the folder would otherwise be removed under
    // a running process.
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished(5000);
    }
}

bool PrivateSoundServer::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
}

QString PrivateSoundServer::start()
{
    if (!folder.isValid())
        return QStringLiteral("no temporary folder for the sound server");
    const QString runtime = folder.path();
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = runtime + QStringLiteral("/native");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The server gets these directories in place of the user's, so it doesn't touch the user's own
    // session or settings.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
    environment.insert(QStringLiteral("HOME"), runtime);
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With "-n" no default script is loaded, so only the two modules named here are; the idle time
    // of -1 keeps the server up while no client is connected.
    server.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                 {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                  QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                  QStringLiteral("--log-level=error"), QStringLiteral("--load=module-null-sink"),
                  QStringLiteral("--load=module-native-protocol-unix socket=") + socket});
    if (!server.waitForStarted(10000))
        return QStringLiteral("pulseaudio did not start");
    // The wait also ends when the process dies, so a crash is told at once by the check below
    // instead of after ten seconds.
    if (!QTest::qWaitFor([&] { return QFile::exists(socket) || server.state() != QProcess::Running; }, 10000))
        return QStringLiteral("pulseaudio made no socket within ten seconds");
    if (server.state() != QProcess::Running)
        return QStringLiteral("pulseaudio ended at its start");
    // Before GStreamer connects: the sound server is found through these.
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    qputenv("PULSE_RUNTIME_PATH", runtime.toLocal8Bit());
    return {};
}
