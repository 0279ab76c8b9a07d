// The removal of the installation in a folder, as the remover runs it: the
// list there read for the question, what it names removed with the remover's
// program and the list last (win_removal_list.h), and then the folder itself
// when the installation made it and it is empty.
#pragma once

#include <string>

#include "file_steps_list.h"
#include "file_steps_remove.h"

namespace rem {

// The list in `folder`, as it reads now.
steps::ListText ReadList(const std::string& folder);

// Removes what the list in `folder` (ending in "\") names; `self` is the
// running program, never removed.
steps::Removal RemoveInstallation(const std::string& folder, const std::string& self,
                                  const steps::RemovalProgress& progress, const steps::RemovalStop& stop);

}  // namespace rem
