// One run of the file steps' engine against the model file system, decided
// wholly by its input bytes (read as choices; once they run out, a
// generator seeded from them goes on): a machine with the user's files, an
// installation with Cancel or to its normal end, a hostile or unlucky actor
// and injected faults between any two calls, a kill at any call, and the
// starts that follow until the record is settled. Then one invariant:
//  - what the installation did not make is as it was, or as the actor left
//    it, or named as kept where it is; after a normal end it may be gone
//    only at a path the archive names or a shared file answered Yes;
//  - what it made is gone after an undo unless the actor changed it (then
//    it is the user's) or it is named as left;
//  - nothing is told as put back that is not;
//  - every start that leaves a kept copy names it;
//  - the record is settled once the actor stops and the disks are back.
// After a normal end, a removal from the installation's list may follow,
// with the same actor, faults and kills, stops between two files, lines
// another program adds to the list, and the list tried from another
// folder; its runs go on (a second run after a kill or a stop) until the
// list is done. Its invariant:
//  - nothing the installation did not make is removed or changed, and a
//    list from another folder touches nothing;
//  - once it is done, everything the installation made and nobody changed
//    is gone, and every other thing it made that stays is named;
//  - nothing is told as removed that is not gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fssim {

struct Outcome {
  std::string failure;  // empty: the invariant held
  long calls = 0;       // calls to the file system
  int starts = 0;       // starts after the installation
  bool killed = false;
  bool ended = false;   // the installation ran to its normal end
  int removalRuns = 0;  // runs of the removal (0: none followed)
  bool removalKilled = false;
  bool removalStopped = false;
};

Outcome Run(const std::vector<std::uint8_t>& input);
// The same, always to a normal end and with a removal after it (a kill
// during the installation, which leaves no list, is rarer).
Outcome RunRemoval(const std::vector<std::uint8_t>& input);

// The input of a numbered seed: its eight bytes, lowest first.
std::vector<std::uint8_t> SeedInput(std::uint64_t seed);

}  // namespace fssim
