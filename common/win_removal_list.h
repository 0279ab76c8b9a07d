// The removal's list on disk in the destination, and a removal run from
// it over the system's calls (file_steps_remove.h over win_file_steps.h).
// The list is hostile input like any file another program can write: it
// is read only as the list's text reads (file_steps_list.h), and the
// removal acts only where the file system shows what a line names.
#pragma once

#include <string>
#include <vector>

#include "file_steps_remove.h"

namespace winfile {

// The list's name in the destination, and the remover's program beside it.
inline constexpr char kRemovalListName[] = "Uninstall.lst";
inline constexpr char kRemoverName[] = "Uninstall.exe";

// Writes `list` as the list in `folder`, with the product's `title`: into a
// new file beside it, then renamed over it, so that a kill leaves the old
// list or the new one. False when it cannot be written.
bool WriteRemovalList(const std::string& folder, const std::vector<steps::ListLine>& list,
                      const std::string& title = {});

// The list in `folder` as it reads now (for the question before a removal);
// `problem` says why it does not.
steps::ListText ReadRemovalList(const std::string& folder);

struct ListedRemoval {
  std::string problem;      // the list is missing or does not read: nothing was done
  steps::Removal removal;   // what the removal did and said
  bool listRemoved = false; // done: the list is gone; otherwise it holds what is left
};

// Removes what the list in `folder` names (the destination is `folder`
// itself, the shortcuts are looked for in `desktop`), writing the list anew
// with what is left after every `checkpointEvery` files or folders, then
// removes it when nothing is left, or writes it anew with what is left (a
// stop, a line that waits). A kill at any moment leaves a list that a
// later run finishes from. The remover's own program (kRemoverName in the
// destination) goes last, only once nothing else is left and only while it
// is as the installation placed it, so that a removal stopped or cut short
// can always be run again; never while it is `running` itself.
ListedRemoval RemoveFromList(const std::string& folder, const std::string& desktop, steps::FileSystem& fs,
                             const steps::RemovalProgress& progress = {}, const steps::RemovalStop& stop = {},
                             const std::string& running = {}, size_t checkpointEvery = 1000);

}  // namespace winfile
