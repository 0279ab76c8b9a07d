/*
 * Turns the lines an installation reports into a flat list, and that list into checked text and
 * back. ListOf chooses and orders the entries, CarryMadeFolders can then mark more folders as made
 * from an earlier list, and EncodeList writes the text that DecodeList reads. Checksums, field
 * splitting and the loop over lines are shared with the record's code. No state is kept between
 * calls.
 */
#include "file_steps_list.h"

#include <array>
#include <map>
#include <set>

#include "file_steps_record.h"

namespace steps {

namespace {

// Indexed by ListKind's value both when writing and when reading, so the order here must follow
// the enum's.
constexpr std::array<std::string_view, 3> kKindWords = {"root", "dir", "file"};
constexpr std::string_view kHeaderWord = "dvlist1";
constexpr size_t kFields = 10;

// A tab in a name would read back as one field more and a line end would split the line, so such
// names are refused, not escaped.
bool Recordable(std::string_view field) { return field.find_first_of("\t\r\n") == std::string_view::npos; }

std::optional<std::string> EncodeListLine(const ListLine& line) {
  const auto kind = static_cast<size_t>(line.kind);
  if (kind >= kKindWords.size() || static_cast<int>(line.role) > static_cast<int>(ListRole::kSystem) ||
      !Recordable(line.name)) {
    return std::nullopt;
  }
  std::string body(kKindWords[kind]);
  AppendFields<long long>(body, {line.number, line.parent, static_cast<long long>(line.role), line.made});
  AppendFields(body, {line.stamp.id.volume, line.stamp.id.number, line.stamp.size, line.stamp.written});
  body += '\t';
  body += line.name;
  return CheckedLine(body);
}

std::optional<ListLine> ReadListLine(std::string_view body) {
  const std::vector<std::string_view> f = SplitFields(body);
  if (f.size() != kFields) return std::nullopt;
  ListLine line;
  size_t kind = 0;
  while (kind < kKindWords.size() && kKindWords[kind] != f[0]) ++kind;
  if (kind == kKindWords.size()) return std::nullopt;
  line.kind = static_cast<ListKind>(kind);
  int role = 0;
  int made = 0;
  if (!ReadNumber(f[1], line.number) || !ReadNumber(f[2], line.parent) || !ReadNumber(f[3], role) || role < 0 ||
      role > static_cast<int>(ListRole::kSystem) || !ReadNumber(f[4], made) || made < 0 || made > 1 ||
      !ReadNumber(f[5], line.stamp.id.volume) || !ReadNumber(f[6], line.stamp.id.number) ||
      !ReadNumber(f[7], line.stamp.size) || !ReadNumber(f[8], line.stamp.written)) {
    return std::nullopt;
  }
  line.role = static_cast<ListRole>(role);
  line.made = made == 1;
  line.name = std::string(f[9]);
  return line;
}

}  // namespace

std::vector<ListLine> ListOf(const std::vector<Line>& made, const ListPlaces& places) {
  std::map<int, const Line*> folders;
  for (const Line& line : made) {
    if (line.kind == LineKind::kFolder) folders.emplace(line.number, &line);
  }
  if (!folders.count(places.destination)) return {};
  const auto pathOf = [&folders](int number) {
    std::string path;
    // Climbs to the root, putting each name in front: App, then Programs\App, then
    // C:\Programs\App. A root that already ends in a backslash gets no second one.
    for (int at = number; folders.count(at); at = folders[at]->parent) {
      const std::string& name = folders[at]->name;
      path = path.empty() ? name : (!name.empty() && name.back() == '\\' ? name : name + "\\") + path;
    }
    return path;
  };
  std::vector<ListLine> list;
  std::map<int, ListRole> rootOf;  // the listed folders, by the root they are below
  for (const auto& [role, number] : {std::pair{ListRole::kDestination, places.destination},
                                     std::pair{ListRole::kDesktop, places.desktop},
                                     std::pair{ListRole::kSystem, places.system}}) {
    // Skips a role without a folder and a folder already listed: when two roles share a number,
    // the earlier one in this order keeps it, so the destination wins.
    if (!folders.count(number) || rootOf.count(number)) continue;
    const Line& folder = *folders[number];
    list.push_back({ListKind::kRoot, number, -1, role, folder.made, pathOf(number), Stamp{folder.stamp.id}});
    rootOf[number] = role;
  }
  // One pass is enough because a parent's line comes before its children's in `made`; a child met
  // first would find no parent in rootOf and be dropped. Only the destination passes its role
  // down, so folders below the other roots stay out.
  for (const Line& line : made) {
    if (line.kind != LineKind::kFolder || rootOf.count(line.number)) continue;
    const auto parent = rootOf.find(line.parent);
    if (parent == rootOf.end() || parent->second != ListRole::kDestination) continue;
    list.push_back({ListKind::kFolder, line.number, line.parent, ListRole::kDestination, line.made, line.name,
                    Stamp{line.stamp.id}});
    rootOf[line.number] = ListRole::kDestination;
  }
  for (const Line& line : made) {
    if (line.kind != LineKind::kFileWritten || !rootOf.count(line.folder)) continue;
    // Files carry kDestination even on the desktop or in the system folder; the parent number
    // tells which root they belong to.
    list.push_back({ListKind::kFile, -1, line.folder, ListRole::kDestination, false, line.name, line.stamp});
  }
  return list;
}

void CarryMadeFolders(std::vector<ListLine>& list, const std::vector<ListLine>& earlier) {
  for (ListLine& line : list) {
    const bool destination = line.kind == ListKind::kRoot && line.role == ListRole::kDestination;
    if (line.made || !(destination || line.kind == ListKind::kFolder)) continue;
    for (const ListLine& before : earlier) {
      // The destination is matched by role and identity alone, because its name is a whole path
      // and not a single component. Folders below it must also keep their name.
      if (before.made && before.kind == line.kind && before.role == line.role && before.stamp.id == line.stamp.id &&
          (destination || before.name == line.name)) {
        line.made = true;
      }
    }
  }
}

std::optional<std::string> EncodeList(const std::vector<ListLine>& lines, std::string_view title) {
  if (title.find_first_of("\t\r\n") != std::string_view::npos) return std::nullopt;
  std::string header(kHeaderWord);
  if (!title.empty()) {
    header += '\t';
    header += title;
  }
  std::string text = CheckedLine(header);
  for (const ListLine& line : lines) {
    const std::optional<std::string> encoded = EncodeListLine(line);
    if (!encoded) return std::nullopt;
    text += *encoded;
  }
  return text;
}

ListText DecodeList(std::string_view text) {
  ListText read;
  const CheckedText checked = ReadCheckedLines(text, [&read](size_t number, std::string_view body,
                                                             std::string_view line) -> std::string {
    if (number == 0) {
      // "dvlist1", or "dvlist1<tab><title>".
      if (body.substr(0, kHeaderWord.size()) != kHeaderWord) return "the first line is no list's";
      const std::string_view rest = body.substr(kHeaderWord.size());
      // With a tab and Notes after the word, the title is Notes. A tab with nothing after it is
      // refused, since EncodeList writes no tab for an empty title, and so is dvlist12.
      if (!rest.empty() && (rest[0] != '\t' || rest.size() == 1 || rest.find_first_of("\t\r", 1) != std::string_view::npos)) {
        return "the first line is no list's";
      }
      read.title = std::string(rest.empty() ? rest : rest.substr(1));
      return "";
    }
    const std::optional<ListLine> decoded = ReadListLine(body);
    // One spelling of each line: what does not write back the same is refused.
    if (!decoded || EncodeListLine(*decoded) != std::string(line)) {
      return "line " + std::to_string(number + 1) + " is no line of a list";
    }
    read.lines.push_back(*decoded);
    return "";
  });
  // `lines` counts accepted lines, so zero without a problem means empty text. A last line cut
  // short arrives as a problem too, and like any other it discards the title and lines read so
  // far.
  std::string problem = checked.lines == 0 && checked.problem.empty() ? "the list is empty" : checked.problem;
  if (!problem.empty()) read = ListText{{}, std::move(problem)};
  return read;
}

}  // namespace steps
