// The remover's copy in the temporary folder (copy_arguments.h says why and
// how it is started): making and starting it, waiting for the remover that
// started it, and clearing away the copies earlier removals left.
#pragma once

#include <string>

namespace rem {

// Copies the running program `program` into `temp` under a new copy name
// and starts it for `folder`; the copy is held against writing until it
// runs. False when no copy could be made or started (then nothing stays).
bool StartCopy(const std::string& program, const std::string& folder, const std::string& temp);

// Until the process `pid` has ended (it holds the program to remove), at
// most a minute.
void WaitForStarter(unsigned long pid);

// Removes every copy an earlier removal left in `temp`, but `self`; a copy
// still running stays until a later start.
void SweepCopies(const std::string& temp, const std::string& self);

}  // namespace rem
