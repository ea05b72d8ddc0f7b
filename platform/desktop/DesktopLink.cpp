/*
 * Ties the player to the desktop in both directions. Start opens the hand-over channel and, where
 * there is a session bus, Publish exports this object with its adaptors. Requests from the bus and
 * from the channel meet in Open, which reads the text and queues the work for the event loop.
 * Announce sends property changes out while `bus` is set, and Leave takes everything back.
 * HandOver is the other end, run by a second copy without an object of this class.
 */
#include "DesktopLink.h"

#include "MprisPlayer.h"
#include "MprisRoot.h"
#include "platform/device/MediaControl.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int CallMilliseconds = 3000;
constexpr int HandOverMilliseconds = 3000;

// Asking for the session bus where there is none would have libdbus start one
// for this display, a daemon that outlives us.
bool SessionBusExists()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
           || QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1String("/bus"));
}

} // namespace

// The player reaches back through two callbacks. It is an adaptor and a child of this object, so
// ExportAdaptors exports it and it is deleted along with its parent.
DesktopLink::DesktopLink(MediaControl *mm, QObject *parent)
    : QObject(parent)
    , mm(mm)
    , player(new MprisPlayer(
          mm, this,
          {[this](const QString &interface, const QVariantMap &changed) { Announce(interface, changed); },
           [this](const QString &uri) { Open(uri); }}))
{
    new MprisRoot(
        this, [this] { emit QuitRequested(); }, [this] { emit RaiseRequested(); });
    connect(&channel, &HandOffChannel::Received, this, qOverload<const QString &>(&DesktopLink::Open));
}

void DesktopLink::Start(const QString &application)
{
    // The channel needs no bus, so it is opened first and whatever Publish returns.
    channel.Listen(application);
    if (SessionBusExists())
        Publish(QDBusConnection::sessionBus());
}

bool DesktopLink::Publish(const QDBusConnection &connection)
{
    QDBusConnection candidate = connection;
    // The object is registered before the name, so a program that sees the name appear finds the
    // interfaces already in place.
    if (!candidate.isConnected()
        || !candidate.registerObject(QLatin1String(ObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!candidate.registerService(QLatin1String(ServiceName))) {
        candidate.unregisterObject(QLatin1String(ObjectPath));
        return false;
    }
    // Filled once both registrations have succeeded: Announce and Leave take a set `bus` to mean
    // published.
    bus = candidate;
    player->Listen();
    return true;
}

void DesktopLink::Leave()
{
    channel.Close();
    if (!bus)
        return;
    // The name goes before the object, the reverse of Publish, so that nobody finds the name with
    // nothing behind it.
    bus->unregisterService(QLatin1String(ServiceName));
    bus->unregisterObject(QLatin1String(ObjectPath));
    bus.reset();
}

bool DesktopLink::Open(const QString &text)
{
    QString why;
    const std::optional<MediaArgument> media = MediaArgument::Read(text, why);
    if (!media) {
        QTextStream(stderr) << "vantrel-audio: " << why << '\n';
        return false;
    }
    Open(*media);
    return true;
}

void DesktopLink::Open(const MediaArgument &media)
{
    // Queued even on the same thread, so that a slow opening does not hold up the reply to a
    // caller blocked in OpenUri.
    QMetaObject::invokeMethod(
        this,
        [this, media] {
            if (media.kind != MediaArgument::Disc) {
                emit OpenRequested(media);
                return;
            }
            // The panel opens a disc once it is read, so that its tracks are known when it does.
            mm->InsertDisc(media.path);
            // The handler has to drop its own connection, or each later change of disc would ask
            // for this one again. The handle exists after connect returns, hence the shared
            // pointer that the lambda captures beforehand.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(mm, &MediaControl::DiscChanged, this, [this, media, once] {
                disconnect(*once);
                emit OpenRequested(media);
            });
        },
        Qt::QueuedConnection);
}

void DesktopLink::Announce(const QString &interface, const QVariantMap &changed)
{
    if (!bus)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(ObjectPath), PropertiesInterface, QStringLiteral("PropertiesChanged"));
    // The last argument lists properties that changed without their new value being sent; it is
    // empty, as `changed` carries the values.
    signal << interface << changed << QStringList();
    bus->send(signal);
}

// A copy that is starting has its lock before it listens: it is given a moment.
bool DesktopLink::HandOver(const QString &application, const QString &uri)
{
    QDeadlineTimer deadline(HandOverMilliseconds);
    while (!HandOverOnce(application, uri)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool DesktopLink::HandOverOnce(const QString &application, const QString &uri)
{
    if (SessionBusExists()) {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (session.isConnected() && session.interface()->isServiceRegistered(QLatin1String(ServiceName))) {
            const QDBusMessage call = QDBusMessage::createMethodCall(
                                          QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                          QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"))
                                      << uri;
            // A reply means that the URI arrived, not that it could be opened. An error or a
            // timeout falls through to the socket.
            if (session.call(call, QDBus::Block, CallMilliseconds).type() == QDBusMessage::ReplyMessage)
                return true;
        }
    }
    return HandOffChannel::Send(application, uri);
}
