// The argument of MPRIS OpenUri, from any program on the session bus, as the
// player's link reads it.
#include "platform/desktop/MediaArgument.h"
#include "platform/desktop/MprisPlayer.h"

#include <QCoreApplication>

namespace {

MprisPlayer *player;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    player = new MprisPlayer(nullptr, new QObject,
                             {[](const QString &, const QVariantMap &) {},
                              [](const QString &uri) {
                                  QString why;
                                  MediaArgument::Read(uri, why);
                              }});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    player->OpenUri(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
