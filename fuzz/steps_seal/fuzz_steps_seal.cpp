// The seal rule over a record and seals drawn from the input: lines of a
// few folders, roots and names, and for each root a seal that holds some
// of the record's lines, others of its own, another token or damage. What
// must hold: every line of the record is counted or refused with a reason;
// what counts keeps the record's order; and no line counts without its
// twin in the seal of the root its chain of counted folders leads to.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_steps_record.h"
#include "file_steps_seal.h"

namespace {

using steps::Line;
using steps::LineKind;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "steps seal: %s\n", what);
  std::abort();
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  unsigned Next(unsigned n) { return at_ < size_ ? data_[at_++] % n : 0; }
  bool More() const { return at_ < size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

Line Draw(Bytes& in) {
  static const char* const kNames[] = {"C:\\", "D:\\Games\\", "Dravik2", "data", "a.txt", "A.TXT"};
  Line line;
  line.kind = static_cast<LineKind>(in.Next(6));
  line.number = static_cast<int>(in.Next(5));
  line.parent = static_cast<int>(in.Next(6)) - 1;
  line.folder = static_cast<int>(in.Next(6)) - 1;
  line.entry = static_cast<int>(in.Next(3));
  line.made = in.Next(2) == 1;
  line.name = kNames[in.Next(6)];
  line.temp = in.Next(2) ? "~dvnewT_1.tmp" : "";
  line.stamp.id.number = in.Next(3);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const std::string token = "5A1B2C3D";
  std::vector<Line> record;
  for (unsigned n = 1 + in.Next(16); n > 0 && in.More(); --n) record.push_back(Draw(in));
  std::map<int, std::string> seals;
  for (int root = 0; root < 5; ++root) {
    if (in.Next(4) == 0) continue;  // no seal there
    std::vector<Line> held;
    for (const Line& line : record) {
      if (in.Next(3) != 0) held.push_back(line);
    }
    for (unsigned n = in.Next(3); n > 0; --n) held.push_back(Draw(in));
    std::string text = steps::EncodeRecord(in.Next(8) == 0 ? "FFFF0000" : token, held).value_or("");
    if (!text.empty() && in.Next(8) == 0) text[in.Next(static_cast<unsigned>(text.size()))] ^= 0x04;
    if (!text.empty() && in.Next(8) == 0) text.resize(in.Next(static_cast<unsigned>(text.size())));
    seals[root] = text;
  }

  const steps::Sealed sealed = steps::SealedLines(token, record, seals);
  Check(sealed.lines.size() + sealed.refused.size() == record.size(), "a line neither counts nor is refused");
  std::set<size_t> refused;
  for (const steps::Refusal& refusal : sealed.refused) {
    Check(!refusal.why.empty() && refusal.at < record.size() && refusal.line == record[refusal.at],
          "a refusal does not name its line");
    refused.insert(refusal.at);
  }
  Check(refused.size() == sealed.refused.size(), "a line refused twice");

  // What each seal holds, read back as the rule reads it.
  std::map<int, std::multiset<std::string>> holds;
  for (const auto& [root, text] : seals) {
    const steps::RecordText read = steps::DecodeRecord(text);
    if ((!read.problem.empty() && !read.cutShort) || read.token != token) continue;
    for (const Line& line : read.lines) holds[root].insert(*steps::EncodeLine(line));
  }
  // The counted lines in the record's order, each with its root found
  // through counted folder lines alone.
  std::map<int, int> rootOf;
  size_t next = 0;
  std::vector<const Line*> ends;
  for (size_t at = 0; at < record.size(); ++at) {
    if (refused.count(at)) continue;
    Check(next < sealed.lines.size() && sealed.lines[next] == record[at], "the counted lines are out of order");
    ++next;
    const Line& line = record[at];
    if (line.kind == LineKind::kEnd) {
      ends.push_back(&line);
      continue;
    }
    const bool folder = line.kind == LineKind::kFolder || line.kind == LineKind::kFolderBegun;
    int root = -1;
    if (folder && line.parent == -1) {
      root = line.number;
    } else {
      const auto found = rootOf.find(folder ? line.parent : line.folder);
      Check(found != rootOf.end(), "a line counts whose folder does not");
      root = found->second;
    }
    if (folder) rootOf.emplace(line.number, root);
    auto& seal = holds[root];
    const auto twin = seal.find(*steps::EncodeLine(line));
    Check(twin != seal.end(), "a line counts without its twin in its root's seal");
    seal.erase(twin);
  }
  std::set<int> roots;
  for (const auto& [number, root] : rootOf) roots.insert(root);
  for (const Line* end : ends) {
    Check(!roots.empty(), "an end counts without a root");
    for (const int root : roots) {
      auto& seal = holds[root];
      const auto twin = seal.find(*steps::EncodeLine(*end));
      Check(twin != seal.end(), "an end counts that a root's seal does not hold");
      seal.erase(twin);
    }
  }
  return 0;
}
