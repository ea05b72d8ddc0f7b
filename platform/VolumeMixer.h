#pragma once

#include <QList>
#include <QStringList>

// The desktop's own volume mixer, or failing that a stand-alone one.
class VolumeMixer
{
public:
    // The mixers to try, in order, for the desktops of XDG_CURRENT_DESKTOP (a
    // colon-separated list) and KDE_SESSION_VERSION: each a program and its arguments.
    static QList<QStringList> Candidates(const QString &currentDesktop, const QString &kdeSessionVersion);
    // Starts the first candidate that is installed. False when none is.
    static bool Open();
};
