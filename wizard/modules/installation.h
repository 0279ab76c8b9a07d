// One installation as a value: what the start screen read from the medium,
// the folders the installation writes into, and how the user answered the
// overwrite question so far. The driver builds it once the destination is
// confirmed and hands it to each step; nothing else holds it. Free of
// Windows, so that the native tests run its decisions.
#pragma once

#include <functional>
#include <string>

#include "modules/setupinf_text.h"

namespace wiz {

// What the start screen reads once, and its windows hand on: where the
// wizard runs from and what its setup.inf says.
struct SetupMedium {
  std::string SourceFolder;  // folder of the wizard program, ends with "\"
  SetupInformation setup;    // title, default destination, shared files
};

// The answers of the "File Exists" window; Closed is its title bar.
enum class OverwriteAnswer { Yes, YesToAll, No, NoToAll, Closed };

// What the answers so far say about the next file that is there: ask, or
// "Yes to All" / "No to All" given once for every later file.
enum class OverwritePolicy { kAsk, kYesToAll, kNoToAll };

struct Installation {
  std::string SourceFolder;   // the medium's folder, ends with "\"
  SetupInformation setup;     // the medium's setup.inf
  std::string DestFolder;     // the confirmed destination, ends with "\"
  std::string SystemFolder;   // ends with "\"
  std::string DesktopFolder;  // where the shortcuts go
  OverwritePolicy overwrite = OverwritePolicy::kAsk;
};

// Whether a file that is there is overwritten. A policy of "to All" decides
// without asking; otherwise `ask` is asked once: Yes overwrites, No or a
// closed window keeps the file, and "Yes to All" / "No to All" also become
// the policy for every later file.
bool DecideOverwrite(OverwritePolicy& policy, const std::function<OverwriteAnswer()>& ask);

}  // namespace wiz
