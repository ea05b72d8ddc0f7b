#include "OpenWait.h"

#include "platform/device/MediaControl.h"

#include <QTest>

bool OpenWait::Settled(const MediaControl &mm)
{
    // Right after "Open", a device is stopped or not open: seeking there means it is still opening.
    return QTest::qWaitFor([&mm] { return mm.Mode() != MediaControl::ModeSeeking; }, 10000);
}
