#include "VolumeMixer.h"

#include "ProgramLauncher.h"

QList<QStringList> VolumeMixer::Candidates(const QString &currentDesktop, const QString &kdeSessionVersion)
{
    const QStringList plasma5{QStringLiteral("kcmshell5"), QStringLiteral("kcm_pulseaudio")};
    const QStringList plasma6{QStringLiteral("kcmshell6"), QStringLiteral("kcm_pulseaudio")};
    QList<QStringList> candidates;
    for (const QString &desktop : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0) {
            candidates.append({QStringLiteral("gnome-control-center"), QStringLiteral("sound")});
        } else if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) {
            // Without the session's version, whichever Plasma's settings tool is installed; 6 where both are.
            if (kdeSessionVersion != QLatin1String("5"))
                candidates.append(plasma6);
            if (kdeSessionVersion != QLatin1String("6"))
                candidates.append(plasma5);
        }
    }
    // XFCE and the rest have no mixer of their own: the stand-alone ones serve them all.
    for (const char *mixer : {"pavucontrol", "pavucontrol-qt", "pwvucontrol"})
        candidates.append({QLatin1String(mixer)});
    return candidates;
}

bool VolumeMixer::Open()
{
    return ProgramLauncher::StartFirstFound(
        Candidates(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariable("KDE_SESSION_VERSION")));
}
