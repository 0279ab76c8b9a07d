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
};

Outcome Run(const std::vector<std::uint8_t>& input);

// The input of a numbered seed: its eight bytes, lowest first.
std::vector<std::uint8_t> SeedInput(std::uint64_t seed);

}  // namespace fssim
