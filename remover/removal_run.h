// The removal of the installation in a folder over the system's calls: the
// list the installation left there read, what it names removed
// (file_steps_remove.h), and the list written anew with what is left, or,
// once nothing is, removed with the remover's program, the folder last
// when the installation made it and it is empty.
#pragma once

#include <string>
#include <vector>

#include "file_steps_list.h"
#include "file_steps_remove.h"

namespace rem {

inline constexpr char kProgramName[] = "Uninstall.exe";
inline constexpr char kListName[] = "Uninstall.lst";

struct ListedInstallation {
  std::string title;
  std::vector<steps::ListLine> lines;
  std::string text;     // as read, so that only this list is ever removed
  std::string problem;  // empty when the list read
};
ListedInstallation ReadList(const std::string& folder);

// Removes what `list` names from `folder` (ending in "\"). `self`: the
// running program, whose bytes the program in the folder must have to be
// removed with the list.
steps::Removal RemoveInstallation(const std::string& folder, const ListedInstallation& list, const std::string& self,
                                  const steps::RemovalProgress& progress, const steps::RemovalStop& stop);

}  // namespace rem
