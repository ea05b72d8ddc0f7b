#pragma once

class MediaControl;

// "Open" returns at once; the device is made in the background.
namespace OpenWait {

// Waits, ten seconds at most, until no "Open" is under way; false on the deadline.
bool Settled(const MediaControl &mm);

// Opens the disc and makes its device, which an opened disc only gets at the first
// verb that needs it: a play of where it is, which plays nothing. False on a deadline;
// true, with nothing open, when there is no disc.
bool OpenDiscDevice(MediaControl &mm);

} // namespace OpenWait
