// Whether the volumes an installation writes have room for it, decided
// before anything is written. Replaced files are kept aside until the end,
// so a replacement needs the whole size of the new file, like a new one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wiz {

// A file the installation will write, and its size.
struct RoomDemand {
  std::string path;
  uint64_t bytes = 0;
};

struct VolumeFacts {
  uint64_t free = 0;     // bytes this user may still write
  uint64_t cluster = 1;  // every file takes whole clusters
};

struct VolumeRoom {
  std::string volume;
  uint64_t needed = 0;
  uint64_t free = 0;
};

// Kept free on every volume written, beyond the files: the record, the log
// and the folders.
inline constexpr uint64_t kRoomMargin = 1 << 20;

// "C:\" for "c:\a\b.txt" (letter in upper case), "\\server\share\" for a
// network path; "" for anything else.
std::string VolumeOf(std::string_view path);

// The volumes that lack room, with what they need and have. A volume whose
// facts are unknown (nullopt) is not held up: the copies will tell.
std::vector<VolumeRoom> RoomShortfalls(const std::vector<RoomDemand>& demands,
                                       const std::function<std::optional<VolumeFacts>(const std::string&)>& facts);

// "83.2 MB", "512 KB", "100 bytes" (1 KB = 1024 bytes).
std::string SizeText(uint64_t bytes);

// The "Cannot install!" text for the volumes that lack room.
std::string NoRoomMessage(const std::vector<VolumeRoom>& shortfalls);

}  // namespace wiz
