// Which lines of a record may be acted on. The record lies where any
// program of the user can write it; a seal lies in each root folder the
// installation changes ("~dvseal<token>.tmp", file_steps_record.h), written
// before the record's line, and only a program allowed to write that
// folder can make it. So a line counts only where the seal in the root its
// folder chain leads to holds the same line, under the record's token.
// Windows-free: the caller reads the files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file_steps.h"

namespace steps {

// The root lines of a record (folder lines with parent -1), the first of
// each number: where the caller looks for the seals.
std::vector<Line> RootLines(const std::vector<Line>& lines);

// Which roots' seals each line goes to, as the lines kept before it tell:
// its root's, or every root's for the end. The journal asks before it
// writes a line and tells it once the line is kept.
class SealRoutes {
 public:
  // Empty when the line's folder is not known yet.
  std::vector<int> RootsOf(const Line& line) const;
  void Kept(const Line& line);
  const std::vector<int>& roots() const { return roots_; }

 private:
  std::map<int, int> rootOf_;  // folder number -> root number
  std::vector<int> roots_;
};

// What each root's seal holds for `lines`, as the journal writes them.
std::map<int, std::vector<Line>> SealsOf(const std::vector<Line>& lines);

struct Refusal {
  size_t at = 0;  // the line's place in the record
  Line line;
  std::string why;
};

struct Sealed {
  std::vector<Line> lines;  // those to act on, in the record's order
  std::vector<Refusal> refused;  // every other line, named
};

// `seals`: the text of the seal found in each root, by the root's number
// (none found: absent). A folder line counts when its parent counts (a
// root: when its own seal holds it) and the seal of the root its chain
// leads to holds it; a file line the same through its folder; the end of
// the installation only when every root's seal holds it. A number keeps the
// parent and name its first counted line gave it.
Sealed SealedLines(const std::string& token, const std::vector<Line>& lines,
                   const std::map<int, std::string>& seals);

}  // namespace steps
