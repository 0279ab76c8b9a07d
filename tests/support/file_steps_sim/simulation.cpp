#include "simulation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "file_steps.h"
#include "file_steps_list.h"
#include "file_steps_record.h"
#include "file_steps_remove.h"
#include "file_steps_seal.h"
#include "model_fs.h"

namespace fssim {

namespace {

using fsmodel::FoldName;
using fsmodel::Killed;
using fsmodel::Model;
using steps::Failure;
using steps::Kind;
using steps::Told;

// Each call adds an odd constant to the state and scrambles a copy of it. A zero state therefore
// works as a seed, and states do not repeat within 2^64 calls.
std::uint64_t Mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The run's choices: the input's bytes first, then a generator seeded by them.
class Choices {
 public:
  // Only a reference to the input is kept, so the caller's vector must outlive this object.
  explicit Choices(const std::vector<std::uint8_t>& input) : input_(input) {
    // An empty input leaves the seed at 7, while a single zero byte makes it 7 * 131 + 0 + 1 =
    // 918.
    for (std::uint8_t byte : input) state_ = state_ * 131 + byte + 1;
  }
  unsigned Next(unsigned n) {
    // With nothing to choose no byte is spent, so the draws after it do not shift.
    if (n <= 1) return 0;
    // One byte serves one choice: 200 with n = 9 gives 2. While the input lasts, no result is
    // above 255, however large n is.
    if (at_ < input_.size()) return input_[at_++] % n;
    return static_cast<unsigned>(Mix(state_) % n);
  }
  bool Chance(unsigned percent) { return Next(100) < percent; }

 private:
  const std::vector<std::uint8_t>& input_;
  size_t at_ = 0;
  std::uint64_t state_ = 7;
};

struct Archive {
  std::string path;  // "/"-separated, below the destination
  std::string bytes;
};

// Every entry the runs draw from: case twins (ASCII and beyond), a folder
// where the user may have a file of that name, several in one folder.
const std::vector<std::string> kEntries{
    "readme.txt", "README.TXT", "data/x/y.txt", "data/b.txt", "data/B.TXT", "data/c.txt",
    "maps/m1.dat", "maps/m2.dat", "\xDCn\xEF.txt", "\xFCN\xCF.TXT", "deep/er/still/z.txt"};
// What the user (or the actor) may have or make: the entries' names, their
// folders as files, other files of their own.
const std::vector<std::string> kUserNames{
    "readme.txt", "ReadMe.Txt", "b.txt", "B.txt", "c.txt", "x", "y.txt", "m1.dat", "M2.DAT",
    "\xFCn\xEF.txt", "z.txt", "notes.txt", "data", "maps", "keep.txt"};

// What must be left of a user's file at the end: its folder's node, the name it had before it was
// put aside, and its content.
struct Expected {
  int parent = -1;
  std::string name;
  std::string content;
};

class Simulation {
 public:
  Simulation(const std::vector<std::uint8_t>& input, bool removal) : choices_(input), forceRemoval_(removal) {}

  Outcome Go() {
    Build();
    model_.hook = [this](Model& model) { return Hook(model); };
    if (tracing_) {
      model_.trace = [this](const char* call, const std::string& name, int folder, Failure failure) {
        std::fprintf(stderr, "%ld %s %s in %d: %d\n", model_.calls, call, name.c_str(), folder, static_cast<int>(failure));
      };
    }
    Install();
    int noisy = static_cast<int>(choices_.Next(3));
    for (int start = 0; start < noisy && !disk_.record.empty() && outcome_.failure.empty(); ++start) StartAgain(true);
    actor_ = false;
    for (const auto& [volume, top] : tops_) model_.SetAway(volume, false);
    for (int start = 0; start < 3 && !disk_.record.empty() && outcome_.failure.empty(); ++start) StartAgain(false);
    if (outcome_.failure.empty() && !disk_.record.empty()) Fail("the record is not settled after three quiet starts");
    if (outcome_.failure.empty()) CheckEnd();
    if (outcome_.failure.empty() && !list_.empty() && (forceRemoval_ || choices_.Chance(25))) Removal();
    outcome_.calls = model_.calls;
    return outcome_;
  }

 private:
  // --- The machine --------------------------------------------------------
  void Build() {
    const int c = model_.AddVolume();
    const int d = model_.AddVolume();
    tops_[c] = model_.Top(c);
    tops_[d] = model_.Top(d);
    model_.AddRoot("C:\\", tops_[c]);
    model_.AddRoot("D:\\", tops_[d]);
    const int programs = UserFolder(tops_[c], "Program Files");
    const int windows = UserFolder(tops_[c], "Windows");
    UserFolder(windows, "System32");
    desktop_ = UserFolder(windows, "Desktop");
    model_.AddRoot("DESK", desktop_);
    UserFile(desktop_, "notes.lnk");
    if (choices_.Chance(30)) UserFile(desktop_, std::string(steps::kShortcutNames[choices_.Next(2)]));
    const int wow = UserFolder(windows, "SysWOW64");
    elsewhere_ = UserFolder(tops_[d], "Elsewhere");
    UserFile(elsewhere_, "victim.txt");
    // The 32-bit wizard's system folder is the redirected one; a second
    // drive name leads into Program Files.
    model_.AddRoot("SYS", wow);
    model_.AddRoot("S:\\", programs);
    const int games = UserFolder(tops_[d], "Games");
    switch (choices_.Next(3)) {
      case 0: destRoot_ = "C:\\", destNames_ = {"Program Files", "Dravik2"}, destParent_ = programs; break;
      case 1: destRoot_ = "S:\\", destNames_ = {"Dravik2"}, destParent_ = programs; break;
      default: destRoot_ = "D:\\", destNames_ = {"Games", "Dravik2"}, destParent_ = games; break;
    }
    if (choices_.Chance(70)) {
      const int dest = UserFolder(destParent_, "Dravik2");
      for (int i = 0; i < 6; ++i) {
        const std::string& entry = kEntries[choices_.Next(static_cast<unsigned>(kEntries.size()))];
        UserPath(dest, choices_.Chance(30) ? "data/x" : entry);
      }
      if (choices_.Chance(30)) UserFile(dest, "notes.txt");
    }
    sharedYes_ = choices_.Chance(60);
    if (choices_.Chance(70)) UserFile(wow, "dvshared.dll");
    sysFolder_ = wow;
    for (const std::string& path : kEntries) {
      if (choices_.Chance(55)) archive_.push_back({path, "I:" + path});
    }
    tag_ = std::to_string(choices_.Next(1000000));
    streamed_ = choices_.Chance(70);
    journalFails_ = choices_.Chance(15) ? 1 + choices_.Next(10) : 0;
  }

  int UserFolder(int parent, const std::string& name) {
    const int there = model_.Find(parent, name);
    // An existing node is returned whatever its kind; UserPath checks for a folder before it comes
    // here.
    return there >= 0 ? there : model_.AddFolder(parent, name);
  }
  void UserFile(int parent, const std::string& name) {
    // A name already taken in any letter case is left alone, so no two live nodes come to share a
    // folded name through this.
    if (model_.Find(parent, name) >= 0) return;
    const int at = model_.AddFile(parent, name, Token());
    // From here on CheckEnd holds the run to this file: same folder, same content, and a name that
    // is either unchanged or reported.
    user_[at] = {parent, name, model_.nodes[at].content};
  }
  // A user's file at a path below `folder`, its folders made as needed;
  // nothing where a name on the way is a file.
  void UserPath(int folder, const std::string& path) {
    size_t start = 0;
    // For "deep/er/still/z.txt" the loop enters or makes deep, er and still, and leaves start at
    // "z.txt" for the file.
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
      const std::string name = path.substr(start, slash - start);
      const int there = model_.Find(folder, name);
      if (there >= 0 && model_.nodes[there].kind != Kind::kFolder) return;
      folder = UserFolder(folder, name);
    }
    UserFile(folder, path.substr(start));
  }
  // No token is given twice, so a user's file with wrong content cannot look right by chance.
  std::string Token() { return "U" + std::to_string(++tokens_); }

  // --- The actor, the faults and the kill ------------------------------------
  bool KillNow() {
    if (killAt_ < 0 || model_.calls < killAt_) return false;
    killAt_ = -1;
    outcome_.killed = true;
    return true;
  }

  Failure Hook(Model& model) {
    if (KillNow()) throw Killed{};
    if (!actor_ || !choices_.Chance(rate_)) return Failure::kNone;
    switch (choices_.Next(9)) {
      case 0:
      case 1: {  // a file appears, or a case twin
        const int folder = Any(Kind::kFolder);
        const std::string& name = kUserNames[choices_.Next(static_cast<unsigned>(kUserNames.size()))];
        if (folder >= 0 && model.Find(folder, name) < 0) UserFile(folder, name);
        break;
      }
      case 2: {  // a file is changed: it is the user's from now on
        const int file = Any(Kind::kFile);
        if (file < 0 || Ours(model.nodes[file].name)) break;
        fsmodel::Node& node = model.nodes[file];
        const auto tracked = user_.find(file);
        node.content = Token();
        node.written = model.Tick();
        user_[file] = {node.parent, tracked != user_.end() ? tracked->second.name : node.name, node.content};
        break;
      }
      case 3: {  // a file is removed, a kept copy too
        const int file = Any(Kind::kFile);
        if (file < 0 || IsTemp(model.nodes[file].name) || !model.Movable(file)) break;
        model.nodes[file].alive = false;
        user_.erase(file);
        removedByActor_.insert(file);
        break;
      }
      case 4: {  // a folder becomes a link elsewhere; the folder itself moves aside
        const int folder = Any(Kind::kFolder);
        if (folder < 0 || model.nodes[folder].parent < 0 || folder == elsewhere_ || !model.Movable(folder)) break;
        fsmodel::Node& node = model.nodes[folder];
        const std::string name = node.name;
        if (!original_.count(folder)) original_[folder] = name;
        node.name = "moved" + std::to_string(++moves_);
        model.AddLink(node.parent, name, elsewhere_);
        break;
      }
      case 5: {  // a disk goes away, or comes back
        const int volume = 1 + static_cast<int>(choices_.Next(2));
        model.SetAway(volume, !model.Away(volume));
        break;
      }
      case 6:
        return Failure::kBusy;
      case 7:
        return Failure::kFull;
      default:
        break;
    }
    return Failure::kNone;
  }

  static bool Ours(const std::string& name) { return name.rfind("~dv", 0) == 0; }
  // Kept copies start with "~dvkept": they are Ours but not temporaries, so the actor may remove
  // them.
  static bool IsTemp(const std::string& name) { return name.rfind("~dvnew", 0) == 0 || name.rfind("~dvdir", 0) == 0; }

  // A live node of that kind on a volume that is there, or -1.
  int Any(Kind kind) {
    std::vector<int> found;
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
      const fsmodel::Node& node = model_.nodes[i];
      if (node.alive && node.kind == kind && !model_.Away(node.volume) && Reachable(static_cast<int>(i))) {
        found.push_back(static_cast<int>(i));
      }
    }
    // Candidates are in index order, so the same draw picks the same node. With just one candidate
    // no byte is spent.
    return found.empty() ? -1 : found[choices_.Next(static_cast<unsigned>(found.size()))];
  }
  bool Reachable(int node) const {
    // Each node has its own alive flag, so the folders above it are asked too.
    for (int at = node; at >= 0; at = model_.nodes[at].parent) {
      if (!model_.nodes[at].alive) return false;
    }
    return true;
  }

  // --- The installation and the starts after it ------------------------------
  // The record and its seals as text, as the journal on disk keeps them:
  // each line to its root's seal first, then to the record. Writing a line
  // is a moment a kill can come at, cutting the writes anywhere. In some
  // runs the record's folder fills up now and then: a line that cannot be
  // kept is refused.
  struct Disk {
    std::string record;                        // empty: none
    std::map<std::string, std::string> seals;  // by the root's name, folded
  };
  struct Journal final : steps::Journal {
    explicit Journal(Simulation& sim) : sim(sim) {}
    Simulation& sim;
    steps::SealRoutes routes;
    std::map<int, std::string> rootNames;
    bool Append(const steps::Line& line) override {
      if (sim.journalFails_ && sim.choices_.Chance(sim.journalFails_)) return false;
      const std::optional<std::string> text = steps::EncodeLine(line);
      const std::vector<int> roots = routes.RootsOf(line);
      if (!text || roots.empty()) return false;
      std::vector<std::string*> files;
      for (const int root : roots) {
        if (!rootNames.count(root)) rootNames[root] = FoldName(line.name);
        std::string& seal = sim.disk_.seals[rootNames[root]];
        if (seal.empty()) seal = *steps::EncodeHeader(sim.tag_);
        files.push_back(&seal);
      }
      files.push_back(&sim.disk_.record);
      ++sim.model_.calls;
      if (sim.KillNow()) {
        size_t left = sim.choices_.Next(static_cast<unsigned>(text->size() * files.size()));
        for (std::string* file : files) {
          *file += text->substr(0, left);
          left -= std::min(left, text->size());
        }
        throw Killed{};
      }
      for (std::string* file : files) *file += *text;
      routes.Kept(line);
      return true;
    }
  };

  // What the record and its seals hold once a settling leaves `lines`.
  void WriteBack(const std::vector<steps::Line>& lines) {
    disk_ = Disk{};
    if (lines.empty()) return;
    disk_.record = *steps::EncodeRecord(tag_, lines);
    const std::map<int, std::vector<steps::Line>> seals = steps::SealsOf(lines);
    for (const steps::Line& root : steps::RootLines(lines)) {
      const auto held = seals.find(root.number);
      if (held != seals.end()) disk_.seals[FoldName(root.name)] = *steps::EncodeRecord(tag_, held->second);
    }
  }

  // The lines of the record that its seals repeat; a refused line must be
  // one planted in the record.
  std::vector<steps::Line> SealedRecord() {
    const steps::RecordText read = steps::DecodeRecord(disk_.record);
    if (!read.problem.empty() && !read.cutShort) {
      Fail("the record does not read: " + read.problem);
      return {};
    }
    std::map<int, std::string> seals;
    for (const steps::Line& root : steps::RootLines(read.lines)) {
      const auto found = disk_.seals.find(FoldName(root.name));
      if (found != disk_.seals.end()) seals[root.number] = found->second;
    }
    steps::Sealed sealed = steps::SealedLines(tag_, read.lines, seals);
    for (const steps::Refusal& refusal : sealed.refused) {
      if (!planted_.count(*steps::EncodeLine(refusal.line))) {
        Fail("a line of the installation's own is refused (" + refusal.why + "): " + *steps::EncodeLine(refusal.line));
      }
    }
    return std::move(sealed.lines);
  }

  // Another program adds lines to the record, with checks that hold: one
  // would put a user's file of the system folder or the destination's
  // parent elsewhere, one would remove it as the installation's own.
  void Plant() {
    if (disk_.record.empty() || disk_.record.back() != '\n') return;
    const steps::RecordText read = steps::DecodeRecord(disk_.record);
    std::vector<steps::Line> roots = steps::RootLines(read.lines);
    const int file = Any(Kind::kFile);
    if (roots.empty() || file < 0 || !user_.count(file)) return;
    const steps::Line& root = roots[choices_.Next(static_cast<unsigned>(roots.size()))];
    steps::Line aside;
    aside.kind = steps::LineKind::kAside;
    aside.folder = root.number;
    aside.entry = 900 + static_cast<int>(planted_.size());
    aside.name = "planted.txt";
    aside.temp = model_.nodes[file].name;
    aside.stamp = model_.StampOf(file);
    steps::Line written = aside;
    written.kind = steps::LineKind::kFileWritten;
    written.entry = aside.entry + 1;
    written.name = model_.nodes[file].name;
    written.temp = "~dvnew" + tag_ + "_999.tmp";
    for (const steps::Line& line : {aside, written}) {
      const std::optional<std::string> text = steps::EncodeLine(line);
      if (!text) continue;
      planted_.insert(*text);
      disk_.record += *text;
    }
  }

  void Install() {
    const bool cancel = !forceRemoval_ && choices_.Chance(50);
    const size_t cancelAfter = choices_.Next(static_cast<unsigned>(archive_.size() + 1));
    rate_ = 3 + choices_.Next(20);
    if (choices_.Chance(forceRemoval_ ? 15 : 70)) {
      killAt_ = 1 + static_cast<long>(choices_.Next(20 + 14 * static_cast<unsigned>(archive_.size())));
    }
    Journal journal(*this);
    disk_.record = *steps::EncodeHeader(tag_);
    try {
      steps::Installation installation(model_, journal, tag_);
      const int dest = installation.Folder(destRoot_, destNames_);
      steps::ListPlaces places;
      places.destination = dest;
      if (dest >= 0) {
        const int shared = sharedYes_ ? installation.Folder("SYS", {}) : dest;
        if (sharedYes_) places.system = shared;
        if (shared >= 0) installation.PlaceFile(shared, "dvshared.dll", "I:shared");
        for (size_t i = 0; i < archive_.size() && !(cancel && i == cancelAfter); ++i) {
          std::vector<std::string> names = destNames_;
          std::string path = archive_[i].path;
          for (size_t slash; (slash = path.find('/')) != std::string::npos; path.erase(0, slash + 1)) {
            names.push_back(path.substr(0, slash));
          }
          const int folder = installation.Folder(destRoot_, names);
          if (folder < 0) continue;
          if (streamed_) {
            // Written by the archive library at the engine's own name.
            const std::string& bytes = archive_[i].bytes;
            installation.PlaceWritten(folder, path, [this, &bytes](const std::string& at) {
              return model_.WriteNew(at, bytes);
            });
          } else {
            installation.PlaceFile(folder, path, archive_[i].bytes);
          }
        }
        // The shortcuts, on the desktop.
        places.desktop = cancel ? -1 : installation.Folder("DESK", {});
        for (const std::string_view shortcut : steps::kShortcutNames) {
          if (places.desktop >= 0) installation.PlaceFile(places.desktop, std::string(shortcut), "I:lnk");
        }
      }
      ended_ = !cancel;
      outcome_.ended = ended_;
      steps::Report report = ended_ ? installation.Finish() : installation.Cancel();
      // What the wizard leaves for the removal, once the installation ended.
      if (report.ended && dest >= 0) list_ = steps::ListOf(installation.Made(), places);
      Settled(std::move(report));
    } catch (const Killed&) {
      ended_ = false;
      outcome_.ended = false;
      const steps::RecordText read = steps::DecodeRecord(disk_.record);
      if (tracing_) TraceLines("killed; the record", read.lines);
      for (const steps::Line& line : read.lines) ended_ = ended_ || line.kind == steps::LineKind::kEnd;
    }
  }

  void StartAgain(bool noisy) {
    ++outcome_.starts;
    if (noisy && choices_.Chance(40)) killAt_ = model_.calls + 1 + choices_.Next(40);
    if (noisy && choices_.Chance(20)) Plant();
    try {
      const std::vector<steps::Line> sealed = SealedRecord();
      if (!outcome_.failure.empty()) return;
      Settled(steps::Settle(model_, sealed));
    } catch (const Killed&) {
      // The record and its seals stay as they were.
    }
    killAt_ = -1;
    lastQuiet_ = !noisy;
  }

  void Settled(steps::Report report) {
    if (tracing_) {
      for (const steps::Tell& tell : report.told) {
        std::fprintf(stderr, "told %d: %s\\%s (kept %s)\n", static_cast<int>(tell.told), tell.folderPath.c_str(),
                     tell.name.c_str(), tell.kept.c_str());
      }
      TraceLines("unsettled", report.unsettled);
    }
    WriteBack(report.unsettled);
    told_.insert(told_.end(), report.told.begin(), report.told.end());
    last_ = std::move(report.told);
    // Every kept copy this start leaves where it is is named by it, or was
    // named as kept for good by an earlier one.
    for (const auto& [node, expected] : user_) {
      const fsmodel::Node& n = model_.nodes[node];
      if (n.alive && FoldName(n.name) != FoldName(expected.name) && !Named(last_, n.parent, n.name) &&
          !Named(told_, n.parent, n.name, true)) {
        return Fail("a start leaves " + Describe(node) + " aside without naming it");
      }
    }
  }

  void TraceLines(const char* what, const std::vector<steps::Line>& lines) const {
    std::fprintf(stderr, "%s at call %ld:\n", what, model_.calls);
    for (const steps::Line& l : lines) {
      std::fprintf(stderr, "  line %d folder %d in %d, entry %d in %d: %s %s\n", static_cast<int>(l.kind), l.number,
                   l.parent, l.entry, l.folder, l.name.c_str(), l.temp.c_str());
    }
  }

  // --- The removal ---------------------------------------------------------------
  // Lines another program adds to the list, with checks that hold: a
  // user's file named in the system folder, on the desktop under another
  // name, by a name that leaves its folder, below a folder of the list
  // that is another folder of the user's, in a folder outside the
  // destination, and a second destination. None may touch anything.
  void PlantInList(std::vector<steps::ListLine>& list) {
    // A file the writer of the list could not reach itself: outside the destination.
    const int file = Any(Kind::kFile);
    if (file < 0 || !user_.count(file) || Inside(file, static_cast<int>(DestinationRoot().stamp.id.number))) return;
    const fsmodel::Node& victim = model_.nodes[file];
    int root = -1;
    int system = -1;
    int desktop = -1;
    for (const steps::ListLine& line : list) {
      if (line.kind != steps::ListKind::kRoot) continue;
      if (line.role == steps::ListRole::kDestination) root = line.number;
      if (line.role == steps::ListRole::kSystem) system = line.number;
      if (line.role == steps::ListRole::kDesktop) desktop = line.number;
    }
    steps::ListLine planted{steps::ListKind::kFile, -1, root, steps::ListRole::kDestination, false, victim.name,
                            model_.StampOf(file)};
    switch (choices_.Next(6)) {
      case 0:
        if (system < 0) return;
        planted.parent = system;
        break;
      case 1:  // another of the user's files on the desktop (a shortcut's name is the shortcut's: file_steps_remove.h)
        if (desktop < 0 || model_.nodes[victim.parent].parent < 0 || IsShortcut(victim.name)) return;
        planted.parent = desktop;
        break;
      case 2:
        planted.name = "..\\" + victim.name;
        break;
      case 3: {  // the victim's own folder, listed as a folder of the destination's
        steps::ListLine folder{steps::ListKind::kFolder, 800, root, steps::ListRole::kDestination, true,
                               model_.nodes[victim.parent].name, model_.StampOf(victim.parent)};
        if (model_.nodes[victim.parent].parent < 0) return;
        list.push_back(folder);
        plantedInList_.push_back(folder);
        planted.parent = 800;
        break;
      }
      case 4: {
        if (system < 0) return;
        steps::ListLine folder{steps::ListKind::kFolder, 801, system, steps::ListRole::kDestination, true, "x",
                               model_.StampOf(victim.parent)};
        list.push_back(folder);
        plantedInList_.push_back(folder);
        planted.parent = 801;
        break;
      }
      default: {
        steps::ListLine second{steps::ListKind::kRoot, 802, -1, steps::ListRole::kDestination, false, "C:\\",
                               model_.StampOf(victim.parent)};
        list.push_back(second);
        plantedInList_.push_back(second);
        planted.parent = 802;
        break;
      }
    }
    list.push_back(planted);
    plantedInList_.push_back(planted);
  }

  // One run of the removal on the list's text; false when it was killed
  // (the list stays as it was). A stop or a wait leaves the list rewritten.
  bool RemoveOnce(std::string& text, bool noisy) {
    ++outcome_.removalRuns;
    const steps::ListText read = steps::DecodeList(text);
    if (!read.problem.empty()) {
      Fail("the list does not read: " + read.problem);
      return true;
    }
    if (noisy && choices_.Chance(40)) killAt_ = model_.calls + 1 + choices_.Next(10 + 3 * static_cast<unsigned>(read.lines.size()));
    const unsigned stopRate = noisy && choices_.Chance(40) ? 1 + choices_.Next(40) : 0;
    size_t last = 0;
    const steps::RemovalProgress progress = [&](size_t done, size_t total) {
      if (done != last + 1 || done > total) Fail("the progress goes " + std::to_string(last) + " to " +
                                                  std::to_string(done) + " of " + std::to_string(total));
      last = done;
    };
    const steps::RemovalStop stop = [&] { return stopRate && choices_.Chance(stopRate); };
    // Now and then the list written anew as the removal goes: a kill leaves the last one.
    const steps::RemovalCheckpoint checkpoint{
        [&text](const std::vector<steps::ListLine>& left) { text = *steps::EncodeList(left); },
        choices_.Chance(50) ? 1 + choices_.Next(4) : 0};
    try {
      steps::Removal removal = steps::RemoveListed(model_, read.lines, {"DEST", "DESK"}, progress, stop, checkpoint);
      killAt_ = -1;
      if (tracing_) {
        for (const steps::RemovalTell& tell : removal.told) {
          std::fprintf(stderr, "removal told %d: %s\\%s (%s)\n", static_cast<int>(tell.what), tell.folderPath.c_str(),
                       tell.name.c_str(), tell.reason.c_str());
        }
      }
      if (!removal.untouched.empty()) {
        // Only while the disk is away or the folder held.
        if (!noisy || removal.left != read.lines) Fail("the removal of its own list touches nothing: " + removal.untouched);
        return true;
      }
      outcome_.removalStopped = outcome_.removalStopped || removal.stopped;
      removalTold_.insert(removalTold_.end(), removal.told.begin(), removal.told.end());
      text = removal.left.empty() ? std::string() : *steps::EncodeList(removal.left);
      return true;
    } catch (const Killed&) {
      killAt_ = -1;
      outcome_.removalKilled = true;
      return false;
    }
  }

  // The list copied into another folder acts on nothing there.
  void RemoveFromElsewhere(const std::vector<steps::ListLine>& list) {
    std::vector<fsmodel::Node> before = model_.nodes;
    const steps::Removal removal = steps::RemoveListed(model_, list, {destRoot_, "DESK"});
    if (removal.untouched.empty()) return Fail("a list in another folder is acted on");
    if (removal.left != list) return Fail("a list in another folder is not left as it was");
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i].alive != model_.nodes[i].alive || before[i].content != model_.nodes[i].content) {
        return Fail("a list in another folder changes " + Describe(static_cast<int>(i)));
      }
    }
  }

  void Removal() {
    // The list lies in the destination, known to the removal by the path
    // the program finds itself at.
    const int dest = static_cast<int>(DestinationRoot().stamp.id.number);
    if (!model_.nodes[dest].alive) return;
    model_.AddRoot("DEST", dest);
    killAt_ = -1;  // a kill the installation did not reach
    std::vector<steps::ListLine> list = list_;
    if (choices_.Chance(20)) RemoveFromElsewhere(list);
    if (choices_.Chance(25)) PlantInList(list);
    std::string text = *steps::EncodeList(list);
    const std::vector<fsmodel::Node> before = model_.nodes;
    actor_ = true;
    rate_ = 2 + choices_.Next(15);
    for (int run = 0; run < 4 && !text.empty() && outcome_.failure.empty(); ++run) RemoveOnce(text, true);
    actor_ = false;
    for (const auto& [volume, top] : tops_) model_.SetAway(volume, false);
    for (int run = 0; run < 3 && !text.empty() && outcome_.failure.empty(); ++run) RemoveOnce(text, false);
    if (outcome_.failure.empty() && !text.empty()) Fail("the list is not done after three quiet runs");
    if (outcome_.failure.empty()) CheckRemoval(before);
  }

  bool ListedMade(int node) const {
    for (const steps::ListLine& line : list_) {
      if (line.kind == steps::ListKind::kRoot || static_cast<int>(line.stamp.id.number) != node) continue;
      if (line.kind == steps::ListKind::kFolder ? line.made : !user_.count(node)) return true;
    }
    return false;
  }
  // What the latest run that named a listed line told of it.
  const steps::RemovalTell* RemovalToldOf(const steps::Stamp& stamp) const {
    for (size_t i = removalTold_.size(); i-- > 0;) {
      if (removalTold_[i].stamp == stamp && removalTold_[i].what != steps::Removed::kRefused) {
        return &removalTold_[i];
      }
    }
    return nullptr;
  }

  void CheckRemoval(const std::vector<fsmodel::Node>& before) {
    for (size_t i = 0; i < before.size(); ++i) {
      const int node = static_cast<int>(i);
      const fsmodel::Node& now = model_.nodes[i];
      if (!before[i].alive) continue;
      // Nothing it did not make is removed or changed.
      if (!now.alive && !removedByActor_.count(node) && !ListedMade(node)) return Fail("the removal removes " + Describe(node));
      const auto user = user_.find(node);
      if (user != user_.end() && !(now.alive && now.parent == before[i].parent && now.name == before[i].name &&
                                   now.content == user->second.content)) {
        return Fail("the removal changes the user's " + Describe(node));
      }
    }
    // Every file of the installation's that stays is listed (then checked
    // below) or the user's now; its own temporaries were named at its end.
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
      const fsmodel::Node& n = model_.nodes[i];
      const int node = static_cast<int>(i);
      if (n.alive && n.byEngine && n.kind == Kind::kFile && !Ours(n.name) && !user_.count(node) &&
          !Listed(model_.IdOf(node))) {
        return Fail("the list misses the installation's " + Describe(node));
      }
    }
    // Nothing told as removed that is there, nor as gone already that is at its name.
    for (const steps::RemovalTell& tell : removalTold_) {
      const bool removed = tell.what == steps::Removed::kRemoved || tell.what == steps::Removed::kFolderRemoved;
      const bool gone = tell.what == steps::Removed::kAlreadyGone && ListedAs(tell.stamp);
      const auto node = static_cast<int>(tell.stamp.id.number);
      if (!(removed || gone) || tell.stamp.id.number >= model_.nodes.size() || !(model_.IdOf(node) == tell.stamp.id) ||
          !model_.nodes[node].alive) {
        continue;
      }
      if (removed || FoldName(model_.nodes[node].name) == FoldName(tell.name)) {
        return Fail("told as removed but there: " + Describe(node));
      }
    }
    // What it made and nobody changed is gone; what stays is named by the last run.
    for (const steps::ListLine& line : list_) {
      if (line.kind == steps::ListKind::kRoot) continue;
      const int node = static_cast<int>(line.stamp.id.number);
      const fsmodel::Node& now = model_.nodes[node];
      if (!now.alive) continue;
      const bool shared = line.kind == steps::ListKind::kFile && line.parent == SystemRoot();
      const steps::RemovalTell* tell = RemovalToldOf(line.stamp);
      if (shared) {
        if (!tell || tell->what != steps::Removed::kShared) return Fail("a shared file stays unnamed: " + Describe(node));
        continue;
      }
      if (line.kind == steps::ListKind::kFolder && !line.made) continue;
      if (line.kind == steps::ListKind::kFile && user_.count(node)) continue;  // the user's now
      // Kept aside under another name by the installation's end (named then), not at its place.
      if (FoldName(now.name) != FoldName(line.name)) continue;
      if (!tell || tell->what == steps::Removed::kRemoved || tell->what == steps::Removed::kFolderRemoved) {
        return Fail("the removal leaves, unnamed, the installation's " + Describe(node));
      }
    }
  }
  static bool IsShortcut(const std::string& name) {
    for (const std::string_view shortcut : steps::kShortcutNames) {
      if (FoldName(name) == FoldName(std::string(shortcut))) return true;
    }
    return false;
  }
  bool Inside(int node, int folder) const {
    for (int at = node; at >= 0; at = model_.nodes[at].parent) {
      if (at == folder) return true;
    }
    return false;
  }
  const steps::ListLine& DestinationRoot() const {
    for (const steps::ListLine& line : list_) {
      if (line.kind == steps::ListKind::kRoot && line.role == steps::ListRole::kDestination) return line;
    }
    return list_.front();
  }
  bool ListedAs(const steps::Stamp& stamp) const {
    for (const steps::ListLine& line : list_) {
      if (line.kind != steps::ListKind::kRoot && line.stamp == stamp) return true;
    }
    return false;
  }
  bool Listed(const steps::FileId& id) const {
    for (const steps::ListLine& line : list_) {
      if (line.kind != steps::ListKind::kRoot && line.stamp.id == id) return true;
    }
    return false;
  }
  int SystemRoot() const {
    for (const steps::ListLine& line : list_) {
      if (line.kind == steps::ListKind::kRoot && line.role == steps::ListRole::kSystem) return line.number;
    }
    return -2;
  }

  // --- The invariant -----------------------------------------------------------
  // A kept copy named as kept (for good, or until a later start).
  bool Named(const std::vector<steps::Tell>& told, int parent, const std::string& kept,
             bool forGoodOnly = false) const {
    for (const steps::Tell& tell : told) {
      // kWaiting counts only while a later start may still deal with the copy; with forGoodOnly
      // set it is not enough.
      const bool kind = tell.told == Told::kKept || (!forGoodOnly && tell.told == Told::kWaiting);
      // Folders are compared by id, so it does not matter by which root or path the report reached
      // them.
      if (kind && tell.folder == model_.IdOf(parent) &&
          FoldName(tell.kept) == FoldName(kept)) {
        return true;
      }
    }
    return false;
  }
  // Matches the name a report is about, over all reports so far, while Named matches the name of
  // the kept copy.
  bool ToldAbout(Told kind, int parent, const std::string& name) const {
    for (const steps::Tell& tell : told_) {
      if (tell.told == kind && tell.folder == model_.IdOf(parent) && FoldName(tell.name) == FoldName(name)) return true;
    }
    return false;
  }

  bool ToldLeftAt(int parent, const std::string& temp) const {
    for (const steps::Tell& tell : told_) {
      if ((tell.told == Told::kLeft || tell.told == Told::kFolderLeft) && tell.folder == model_.IdOf(parent) &&
          tell.kept == temp) {
        return true;
      }
    }
    return false;
  }

  // The path of a name in a folder, folded, from its volume's top, with the
  // names folders had before the actor moved them.
  std::string PathKey(int parent, const std::string& name) const {
    std::string key = FoldName(name);
    for (int at = parent; at >= 0; at = model_.nodes[at].parent) {
      const auto moved = original_.find(at);
      const std::string& part = moved != original_.end() ? moved->second : model_.nodes[at].name;
      key = (model_.nodes[at].parent < 0 ? std::to_string(model_.nodes[at].volume) : FoldName(part)) + "\\" + key;
    }
    return key;
  }
  bool MayBeReplaced(int parent, const std::string& name) const {
    const std::string key = PathKey(parent, name);
    if (sharedYes_ && key == PathKey(sysFolder_, "dvshared.dll")) return true;
    if (!sharedYes_ && key == PathKey(destParent_, "Dravik2\\dvshared.dll")) return true;
    for (const std::string_view shortcut : steps::kShortcutNames) {
      if (key == PathKey(desktop_, std::string(shortcut))) return true;
    }
    for (const Archive& entry : archive_) {
      std::string path = "Dravik2\\" + entry.path;
      for (char& c : path) c = c == '/' ? '\\' : c;
      if (key == PathKey(destParent_, path)) return true;
    }
    return false;
  }

  void CheckEnd() {
    for (const auto& [node, expected] : user_) {
      const fsmodel::Node& n = model_.nodes[node];
      if (!n.alive) {
        // A user's file may be gone only if the installation was completed and puts a file of its
        // own in that place. After a cancel, or a kill without kEnd, each one must still exist.
        if (!(ended_ && MayBeReplaced(expected.parent, expected.name))) return Fail("lost " + Describe(node));
        continue;
      }
      // The folder is compared by node, so a file inside a folder the actor moved aside counts as
      // unmoved.
      if (n.parent != expected.parent || n.content != expected.content) return Fail("changed " + Describe(node));
      if (FoldName(n.name) != FoldName(expected.name) && !Named(told_, n.parent, n.name)) {
        return Fail("left aside unnamed " + Describe(node));
      }
    }
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
      const fsmodel::Node& n = model_.nodes[i];
      const int node = static_cast<int>(i);
      // An installed file the actor has edited is in user_ and was checked above. Nodes not made
      // through the interface are not the engine's to clean up.
      if (!n.alive || user_.count(node) || !n.byEngine) continue;
      // Required whether the installation ended or was undone.
      if (IsTemp(n.name) && !ToldLeftAt(n.parent, n.name)) return Fail("a temporary stays unnamed: " + Describe(node));
      if (n.kind == Kind::kFile && n.name.rfind("~dvkept", 0) == 0 && !Named(told_, n.parent, n.name)) {
        return Fail("the installation's file stays aside unnamed: " + Describe(node));
      }
      // After a completed installation its files and folders are meant to stay; the checks below
      // are for an undone one.
      if (ended_) continue;
      if (n.kind == Kind::kFile && !ToldAbout(Told::kLeft, n.parent, n.name) && !Named(told_, n.parent, n.name) &&
          !ToldLeftAt(n.parent, n.name)) {
        return Fail("the undo leaves the installation's " + Describe(node));
      }
      // Folders in original_ are exempt, because the actor gave their old name to a link and the
      // undo no longer finds them there.
      if (n.kind == Kind::kFolder && !original_.count(node) && !ToldAbout(Told::kFolderLeft, n.parent, n.name) &&
          !ToldLeftAt(n.parent, n.name)) {
        return Fail("the undo leaves the folder " + Describe(node));
      }
    }
    // After a noisy start the actor may have removed a file that was truly put back, so the claim
    // is tested only when the last start was quiet.
    if (lastQuiet_) {
      for (const steps::Tell& tell : last_) {
        if (tell.told != Told::kPutBack) continue;
        // IdOf builds the id from the node's index, so the number leads straight back to the
        // folder.
        const int folder = static_cast<int>(tell.folder.number);
        const int at = model_.Find(folder, tell.name);
        if (at < 0) return Fail("told as put back but not there: " + tell.name);
      }
    }
  }

  std::string Describe(int node) const {
    const fsmodel::Node& n = model_.nodes[node];
    std::ostringstream text;
    text << "node " << node << " '" << n.name << "' in node " << n.parent << " (" << PathKey(n.parent, n.name)
         << ") holding '" << n.content << "'";
    if (user_.count(node)) text << ", expected '" << user_.at(node).name << "' holding '" << user_.at(node).content << "'";
    return text.str();
  }
  void Fail(const std::string& why) {
    // The first failure is kept, as later ones may only follow from it. Once set, it also ends the
    // loops in Go.
    if (outcome_.failure.empty()) outcome_.failure = why;
  }

  Choices choices_;
  const bool tracing_ = std::getenv("DV_SIM_TRACE") != nullptr;  // every call and report to stderr
  Model model_;
  std::map<int, int> tops_;
  std::string destRoot_;
  std::vector<std::string> destNames_;
  int destParent_ = -1;
  int sysFolder_ = -1;
  int desktop_ = -1;
  int elsewhere_ = -1;
  bool sharedYes_ = false;
  bool streamed_ = false;
  unsigned journalFails_ = 0;  // the chance in percent that a line cannot be kept  // the archive's entries are written by a writer at the engine's name
  std::vector<Archive> archive_;
  std::string tag_;
  std::map<int, Expected> user_;
  std::map<int, std::string> original_;
  int tokens_ = 0;
  int moves_ = 0;
  bool actor_ = true;
  unsigned rate_ = 10;
  long killAt_ = -1;
  bool ended_ = false;
  bool lastQuiet_ = false;
  Disk disk_;
  std::set<std::string> planted_;  // lines another program added to the record
  std::vector<steps::Tell> told_;
  std::vector<steps::Tell> last_;
  Outcome outcome_;
  // The removal's part: the list the installation leaves, what the actor
  // removed, the reports of the removal's runs.
  const bool forceRemoval_;
  std::vector<steps::ListLine> list_;
  std::set<int> removedByActor_;
  std::vector<steps::RemovalTell> removalTold_;
  std::vector<steps::ListLine> plantedInList_;
};

}  // namespace

Outcome Run(const std::vector<std::uint8_t>& input) { return Simulation(input, false).Go(); }
Outcome RunRemoval(const std::vector<std::uint8_t>& input) { return Simulation(input, true).Go(); }

std::vector<std::uint8_t> SeedInput(std::uint64_t seed) {
  std::uint64_t state = seed;
  const std::uint64_t mixed = Mix(state);
  std::vector<std::uint8_t> input;
  // Lowest byte first: 0x0102030405060708 would give 8, 7, 6 and so on to 1. Once these eight are
  // used up, Choices goes on with its generator, so a short input still drives a whole run.
  for (int i = 0; i < 8; ++i) input.push_back(static_cast<std::uint8_t>(mixed >> (8 * i)));
  return input;
}

}  // namespace fssim
