#pragma once

class MediaControl;

// An "Open" that outlasts the control's brief wait goes on in the background.
namespace OpenWait {

// Waits, ten seconds at most, until no "Open" is under way; false on the deadline.
bool Settled(const MediaControl &mm);

} // namespace OpenWait
