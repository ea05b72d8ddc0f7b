#pragma once

#include <QObject>

class QSocketNotifier;

// The local socket beside the instance lock by which a second copy hands its
// argument, one URI on one line, to the copy that runs: the way over when
// there is no session bus. Plain sockets, so that no start of the program
// loads a network library and the Kerberos and proxy libraries it brings.
// Thread rule: GUI thread only; Send blocks a second copy's main thread, a second at most.
class HandOffChannel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HandOffChannel() override;

    // Only the copy holding the instance lock listens: a socket left by a copy
    // that died is replaced.
    bool Listen(const QString &application);

    // Stops listening and lets go of the callers still being heard.
    void Close();

    // From a second copy; waits a second at most for the running copy.
    static bool Send(const QString &application, const QString &uri);

signals:
    void Received(const QString &uri);

private:
    void Accept();
    void Hear(int caller);

    int listener = -1;
    QSocketNotifier *listening = nullptr;
    QByteArray socketFile;
};
