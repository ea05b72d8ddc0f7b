/*
 * Answers property reads with fixed values and hands Quit and Raise, through the event loop, to
 * the callbacks given to the constructor.
 */
#include "MprisRoot.h"

MprisRoot::MprisRoot(QObject *parent, std::function<void()> quit, std::function<void()> raise)
    : QDBusAbstractAdaptor(parent)
    , quit(std::move(quit))
    , raise(std::move(raise))
{
}

QString MprisRoot::Identity() const
{
    return QStringLiteral("Vantrel Audio");
}

QString MprisRoot::DesktopEntry() const
{
    return QStringLiteral("vantrel-audio");
}

QStringList MprisRoot::SupportedUriSchemes() const
{
    return {QStringLiteral("file"), QStringLiteral("cdda")};
}

// As the desktop file lists them.
QStringList MprisRoot::SupportedMimeTypes() const
{
    return {QStringLiteral("audio/x-wav"),      QStringLiteral("audio/vnd.wave"),  QStringLiteral("audio/midi"),
            QStringLiteral("audio/x-midi"),     QStringLiteral("video/x-msvideo"), QStringLiteral("application/x-cue"),
            QStringLiteral("x-content/audiocd")};
}

// Both reach the panel after the reply has gone: Quit ends the program.
void MprisRoot::Quit()
{
    // The queued call is tied to this adaptor, so it is dropped if the adaptor is destroyed first.
    // The callback must not be empty, as calling an empty std::function throws.
    QMetaObject::invokeMethod(this, quit, Qt::QueuedConnection);
}

void MprisRoot::Raise()
{
    QMetaObject::invokeMethod(this, raise, Qt::QueuedConnection);
}
