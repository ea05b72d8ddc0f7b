#pragma once

// The application's title and version, as the windows show them.
namespace AppInfo {
inline constexpr char Title[] = "VantrelAudio";
inline constexpr int Major = 1;
inline constexpr int Minor = 1;
inline constexpr int Revision = 0;
} // namespace AppInfo
