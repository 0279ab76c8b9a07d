/*
 * Sorts a record's lines by the root folder they lie under, and checks a record against the copies
 * held in those roots. SealsOf walks the lines in order and asks SealRoutes for a line's roots
 * before telling it that the line was kept. SealedLines goes the other way: it decodes a root's
 * seal when first needed, and a line counts only if it can take a matching copy out of that seal.
 * Both walks need a folder's line to come before the lines inside it.
 */
#include "file_steps_seal.h"

#include <algorithm>
#include <set>

#include "file_steps_record.h"

namespace steps {

// Both folder kinds qualify, so the set of numbers lets only the first line of each root through,
// in the record's order.
std::vector<Line> RootLines(const std::vector<Line>& lines) {
  std::vector<Line> roots;
  std::set<int> seen;
  for (const Line& line : lines) {
    const bool folder = line.kind == LineKind::kFolder || line.kind == LineKind::kFolderBegun;
    if (folder && line.parent == -1 && seen.insert(line.number).second) roots.push_back(line);
  }
  return roots;
}

namespace {

bool IsFolderLine(const Line& line) { return line.kind == LineKind::kFolder || line.kind == LineKind::kFolderBegun; }

}  // namespace

// Answers from what Kept has seen so far: an end goes to every root known by then, and a line in
// an unknown folder goes to none.
std::vector<int> SealRoutes::RootsOf(const Line& line) const {
  if (line.kind == LineKind::kEnd) return roots_;
  if (IsFolderLine(line) && line.parent == -1) return {line.number};
  const auto found = rootOf_.find(IsFolderLine(line) ? line.parent : line.folder);
  if (found == rootOf_.end()) return {};
  return {found->second};
}

// Maps each folder straight to its root, so RootsOf needs one lookup at any depth: with folder 2
// in root 0 and folder 5 in 2, both map to 0. A number that comes again keeps its first root.
void SealRoutes::Kept(const Line& line) {
  if (!IsFolderLine(line)) return;
  const std::vector<int> root = RootsOf(line);
  if (root.empty()) return;
  rootOf_.emplace(line.number, root.front());
  if (std::find(roots_.begin(), roots_.end(), root.front()) == roots_.end()) roots_.push_back(root.front());
}

std::map<int, std::vector<Line>> SealsOf(const std::vector<Line>& lines) {
  SealRoutes routes;
  std::map<int, std::vector<Line>> seals;
  for (const Line& line : lines) {
    for (const int root : routes.RootsOf(line)) seals[root].push_back(line);
    routes.Kept(line);
  }
  return seals;
}

namespace {

// What one root's seal holds, each line as often as it was written there.
struct Seal {
  bool read = false;
  std::string why;
  std::multiset<std::string> lines;
  // Uses up one copy for each match, so a line the record holds twice and the seal once is found
  // the first time and not the second. A line that does not encode is never found.
  bool Take(const Line& line) {
    const std::optional<std::string> text = EncodeLine(line);
    const auto found = text ? lines.find(*text) : lines.end();
    if (found == lines.end()) return false;
    lines.erase(found);
    return true;
  }
};

Seal ReadSeal(const std::string& token, const std::map<int, std::string>& seals, int root) {
  Seal seal;
  const auto found = seals.find(root);
  if (found == seals.end()) {
    seal.why = "no seal in its root";
    return seal;
  }
  // A seal cut short keeps the lines before: the record's copy of the last
  // one was not written yet.
  const RecordText text = DecodeRecord(found->second);
  if (!text.problem.empty() && !text.cutShort) {
    seal.why = "the seal in its root does not read: " + text.problem;
  } else if (text.token != token) {
    seal.why = "the seal in its root is another installation's";
  } else {
    seal.read = true;
    for (const Line& line : text.lines) {
      if (const std::optional<std::string> encoded = EncodeLine(line)) seal.lines.insert(*encoded);
    }
  }
  return seal;
}

struct Known {
  int parent = -1;
  std::string name;
  int root = -1;
};

}  // namespace

Sealed SealedLines(const std::string& token, const std::vector<Line>& lines,
                   const std::map<int, std::string>& seals) {
  Sealed sealed;
  std::map<int, Seal> read;  // by root number
  std::map<int, Known> known;  // folder numbers that count
  // Each seal is decoded once and then shared, because Take shrinks it: a second decoding would
  // bring back copies already used.
  const auto sealOf = [&](int root) -> Seal& {
    auto found = read.find(root);
    if (found == read.end()) found = read.emplace(root, ReadSeal(token, seals, root)).first;
    return found->second;
  };
  std::vector<size_t> ends;
  std::vector<size_t> counted;
  for (size_t at = 0; at < lines.size(); ++at) {
    const Line& line = lines[at];
    std::string why;
    // Ends wait until the walk is over, since only then is it known which roots count.
    if (line.kind == LineKind::kEnd) {
      ends.push_back(at);
      continue;
    }
    int root = -1;
    if (IsFolderLine(line)) {
      const auto same = known.find(line.number);
      // A number may come again only with the same parent and name; otherwise later lines naming
      // it could belong to either folder.
      if (same != known.end() && (same->second.parent != line.parent || same->second.name != line.name)) {
        why = "its folder's number is another folder's";
      } else if (line.parent == -1) {
        root = line.number;
      } else if (line.parent == line.number || !known.count(line.parent)) {
        why = "its parent folder does not count";
      } else {
        root = known[line.parent].root;
      }
    } else if (!known.count(line.folder)) {
      why = "its folder does not count";
    } else {
      root = known[line.folder].root;
    }
    if (why.empty()) {
      Seal& seal = sealOf(root);
      if (!seal.read) {
        why = seal.why;
      } else if (!seal.Take(line)) {
        why = "the seal in its root does not hold it";
      }
    }
    if (!why.empty()) {
      sealed.refused.push_back({at, line, why});
      continue;
    }
    // Only a folder that counted gets in here, so whatever lies below a folder that never counted
    // is refused in turn.
    if (IsFolderLine(line) && !known.count(line.number)) known[line.number] = {line.parent, line.name, root};
    counted.push_back(at);
  }
  // The end counts only where every root's seal holds it: a kept copy goes
  // at the end, so a planted end could remove what is kept.
  std::set<int> roots;
  for (const auto& [number, folder] : known) roots.insert(folder.root);
  for (const size_t at : ends) {
    // Without this start value an empty set of roots would skip the loop and let the end count.
    bool held = !roots.empty();
    for (const int root : roots) held = held && sealOf(root).read && sealOf(root).Take(lines[at]);
    if (held) {
      counted.push_back(at);
    } else {
      sealed.refused.push_back({at, lines[at], roots.empty() ? "no root counts" : "not every root's seal holds it"});
    }
  }
  // Ends were added after the walk: with an end at 2 among four lines, 0, 1, 3, 2 becomes 0, 1, 2,
  // 3 again.
  std::sort(counted.begin(), counted.end());
  for (const size_t at : counted) sealed.lines.push_back(lines[at]);
  std::sort(sealed.refused.begin(), sealed.refused.end(),
            [](const Refusal& a, const Refusal& b) { return a.at < b.at; });
  return sealed;
}

}  // namespace steps
