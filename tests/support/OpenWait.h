#pragma once

class MediaControl;

// "Open" returns at once; the device is made in the background.
namespace OpenWait {

// Waits, ten seconds at most, until no "Open" is under way; false on the deadline.
bool Settled(const MediaControl &mm);

} // namespace OpenWait
