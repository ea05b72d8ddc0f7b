#include "MediaArgument.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

#include <climits>

namespace {

// A file URI of the longest path there can be, each byte percent-encoded, fits.
constexpr qsizetype LongestText = 3 * PATH_MAX + 64;

bool IsBlockDevice(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISBLK(info.st_mode);
}

// The kind of a media file by its first bytes. RF64 is a WAVE whose sizes
// outgrow RIFF's, and RMID a MIDI sequence wrapped in RIFF.
std::optional<MediaArgument::Kind> KindOfContent(const QByteArray &head)
{
    if (head.startsWith("MThd") || (head.startsWith("RIFF") && head.mid(8, 4) == "RMID"))
        return MediaArgument::Midi;
    if ((head.startsWith("RIFF") || head.startsWith("RF64")) && head.mid(8, 4) == "WAVE")
        return MediaArgument::Wave;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ")
        return MediaArgument::Video;
    return std::nullopt;
}

bool IsDiscImageName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"cue" || suffix == u"toc" || suffix == u"nrg";
}

// The local path a text names; empty for a scheme we do not play.
QString LocalPath(const QString &text)
{
    const QUrl url(text);
    if (text.startsWith(u'/') || url.scheme().isEmpty() || QFileInfo::exists(text))
        return QFileInfo(text).absoluteFilePath();
    if (url.scheme() == u"file" && url.host().isEmpty())
        return url.toLocalFile();
    if (url.scheme() == u"cdda") {
        // The drive as a host (cdda://sr0) or as a path (cdda:///dev/sr0).
        if (!url.host().isEmpty())
            return QStringLiteral("/dev/") + url.host();
        return url.path();
    }
    return {};
}

} // namespace

std::optional<MediaArgument> MediaArgument::Read(const QString &text, QString &why)
{
    // Any program on the session bus may send a text of megabytes, which the reason would repeat.
    if (text.size() > LongestText) {
        why = QStringLiteral("%1...: too long to name a file").arg(text.left(64));
        return std::nullopt;
    }
    QString path = LocalPath(text);
    if (path.isEmpty()) {
        why = QStringLiteral("%1: not a file or an audio CD").arg(text);
        return std::nullopt;
    }
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (IsBlockDevice(path))
        return MediaArgument{Disc, path};
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("%1: no such file").arg(text);
        return std::nullopt;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("%1: cannot be read").arg(text);
        return std::nullopt;
    }
    if (const auto kind = KindOfContent(file.read(12)))
        return MediaArgument{*kind, path};
    if (IsDiscImageName(path))
        return MediaArgument{Disc, path};
    why = QStringLiteral("%1: not a WAV, MIDI or AVI file or a disc image").arg(text);
    return std::nullopt;
}

QString MediaArgument::Uri() const
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}
