#include "OpenWait.h"

#include "platform/device/MediaControl.h"

#include <QTest>

bool OpenWait::Settled(const MediaControl &mm)
{
    // Right after "Open", a device is stopped or not open: seeking there means it is still opening.
    return QTest::qWaitFor([&mm] { return mm.Mode() != MediaControl::ModeSeeking; }, 10000);
}

bool OpenWait::OpenDiscDevice(MediaControl &mm)
{
    mm.setDeviceType(QStringLiteral("CDAudio"));
    mm.setCommand(QStringLiteral("Open"));
    if (!Settled(mm))
        return false;
    if (mm.Mode() != MediaControl::ModeStopped) // no disc
        return true;
    mm.setFrom(mm.Position());
    mm.setTo(mm.Position());
    mm.setCommand(QStringLiteral("Play"));
    return Settled(mm);
}
