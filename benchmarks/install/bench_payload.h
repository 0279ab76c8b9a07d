// What both benchmark programs share: the clock, and a payload read into
// memory, so that writing it costs only the file system.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Milliseconds since an arbitrary start, from the performance counter.
double NowMs();

struct PayloadFile {
  std::string relative;  // below the payload folder, with backslashes
  std::string bytes;
};
struct Payload {
  std::vector<PayloadFile> files;
  std::vector<std::string> folders;  // relative, each before the folders and files below it
};
// Every file below `folder` (ending in "\") into memory.
Payload ReadPayload(const std::string& folder);

}  // namespace bench
