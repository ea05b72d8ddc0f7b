#pragma once

class MediaControl;

// An "Open" that outlasts the control's brief wait goes on in the background.
namespace OpenWait {

// How long "Open" may wait for a generated image or file, even under the
// sanitizers on a busy machine: tests of fast media find the device ready.
constexpr int FastMediaMs = 20000;

// Waits, ten seconds at most, until no "Open" is under way; false on the deadline.
bool Settled(const MediaControl &mm);

} // namespace OpenWait
