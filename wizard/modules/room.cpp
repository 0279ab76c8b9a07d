/*
 * Adds up, volume by volume, what a list of files will take on disk and words a message for the
 * volumes that cannot hold it. Each path is reduced to its volume root, which is the key the sizes
 * are grouped under. Free space and cluster size come from the caller's function, so nothing here
 * asks the system itself. The shortfalls found are then turned into text, with sizes in readable
 * units.
 */
#include "modules/room.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace wiz {

std::string VolumeOf(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) {
    const char letter = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
    if (letter >= 'A' && letter <= 'Z') return std::string(1, letter) + ":\\";
    return {};
  }
  if (path.size() < 3 || !separator(path[0]) || !separator(path[1]) || separator(path[2])) return {};
  // "\\server\share\": the server and the share name, neither empty.
  const std::string_view seps = "\\/";
  const size_t serverEnd = path.find_first_of(seps, 2);
  if (serverEnd == std::string_view::npos || serverEnd + 1 >= path.size() || separator(path[serverEnd + 1])) return {};
  // Without a separator after the share the search gives npos, which min turns into the path's
  // end: "//srv/data" still yields "\\srv\data\".
  const size_t shareEnd = std::min(path.find_first_of(seps, serverEnd + 1), path.size());
  std::string volume(path.substr(0, shareEnd));
  for (char& c : volume) c = c == '/' ? '\\' : c;
  return volume + '\\';
}

std::vector<VolumeRoom> RoomShortfalls(const std::vector<RoomDemand>& demands,
                                       const std::function<std::optional<VolumeFacts>(const std::string&)>& facts) {
  std::map<std::string, std::vector<uint64_t>> sizes;
  for (const RoomDemand& demand : demands) sizes[VolumeOf(demand.path)].push_back(demand.bytes);
  std::vector<VolumeRoom> short_;
  for (const auto& [volume, files] : sizes) {
    // Paths without a recognised root were grouped under "" and are not checked.
    if (volume.empty()) continue;
    const std::optional<VolumeFacts> known = facts(volume);
    if (!known) continue;
    // A cluster size of 0 would divide by zero below; 1 counts plain bytes.
    const uint64_t cluster = known->cluster ? known->cluster : 1;
    uint64_t needed = kRoomMargin;
    for (uint64_t bytes : files) {
      // Rounds up to whole clusters: 5000 bytes at 4096 give 1 + 1 = 2 clusters, so 8192 bytes; an
      // empty file adds nothing.
      const uint64_t clusters = bytes / cluster + (bytes % cluster != 0);
      // Past any real volume: the sum only has to stay above the free space.
      needed = clusters > (UINT64_MAX - needed) / cluster ? UINT64_MAX : needed + clusters * cluster;
    }
    if (needed > known->free) short_.push_back({volume, needed, known->free});
  }
  return short_;
}

std::string SizeText(uint64_t bytes) {
  char text[48];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < (1 << 20)) {
    // Rounds up, so 1025 bytes show as 2 KB.
    std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
  } else if (bytes < (1ull << 30)) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1ull << 30));
  }
  return text;
}

std::string NoRoomMessage(const std::vector<VolumeRoom>& shortfalls) {
  std::string text = "There is not enough room for the installation!";
  for (const VolumeRoom& v : shortfalls) {
    text += "\r" + v.volume + " needs " + SizeText(v.needed) + " and has " + SizeText(v.free) + " free.";
  }
  return text;
}

}  // namespace wiz
