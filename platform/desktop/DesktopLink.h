#pragma once

#include "HandOffChannel.h"
#include "MediaArgument.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class MediaControl;
class MprisPlayer;

// The player's links to the desktop: the MPRIS interfaces on the session bus,
// and the channel by which a second copy hands over what it was asked to
// open. What only the panel can do goes to it as a request.
// Thread rule: GUI thread only; HandOver blocks a second copy's main thread, three seconds at most.
class DesktopLink : public QObject
{
    Q_OBJECT

public:
    static constexpr char ServiceName[] = "org.mpris.MediaPlayer2.vantrel_audio";
    static constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";

    explicit DesktopLink(MediaControl *mm, QObject *parent = nullptr);

    // Listens for hand-overs and, when the user has a session bus, publishes
    // the player on it. Without a bus the player is simply not published.
    void Start(const QString &application);

    // False when the bus is gone or another program has the name.
    bool Publish(const QDBusConnection &bus);
    // Lets go of the bus name and the hand-over socket: the next copy may take them at once.
    void Leave();

    // A request to open a path or URI, carried out after the caller returns.
    // False, with one line on standard error, when it names nothing we play.
    bool Open(const QString &text);
    void Open(const MediaArgument &media);

    void Announce(const QString &interface, const QVariantMap &changed);

    // For a second copy: gives the URI to the copy that runs, over the bus or
    // else by the channel. False when neither answers.
    static bool HandOver(const QString &application, const QString &uri);

signals:
    // A disc to open is in the drive and read by then.
    void OpenRequested(const MediaArgument &media);
    void QuitRequested();
    void RaiseRequested();

private:
    static bool HandOverOnce(const QString &application, const QString &uri);

    MediaControl *const mm;
    MprisPlayer *player;
    HandOffChannel channel;
    std::optional<QDBusConnection> bus;
};
