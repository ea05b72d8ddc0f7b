#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

#include <functional>

// The MPRIS root interface: who the player is, and Quit and Raise, which it
// passes on after the caller's reply. Its signals would be the interface's,
// so what it passes on goes to callbacks.
// Thread rule: GUI thread only; D-Bus calls come through the GUI thread's event loop.
class MprisRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ Yes)
    Q_PROPERTY(bool CanRaise READ Yes)
    Q_PROPERTY(bool CanSetFullscreen READ No)
    Q_PROPERTY(bool Fullscreen READ No)
    Q_PROPERTY(bool HasTrackList READ No)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    // `parent` is the object the player is published under.
    MprisRoot(QObject *parent, std::function<void()> quit, std::function<void()> raise);

    bool Yes() const { return true; }
    bool No() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;

public slots:
    void Quit();
    void Raise();

private:
    const std::function<void()> quit;
    const std::function<void()> raise;
};
