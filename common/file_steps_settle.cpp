// The undo and the end of an installation: each line of its record settled
// from what the file system shows at the moment, latest first.
#include <map>
#include <set>
#include <utility>

#include "file_steps.h"

namespace steps {

namespace {

bool Waits(Failure failure) { return WaitsForLater(failure); }

struct FolderInfo {
  int parent = -1;
  std::string name;
  std::string temp;
  bool made = false;
  bool known = false;  // its identity was recorded
  FileId id;
  std::vector<size_t> lines;
};

struct EntryInfo {
  int folder = -1;
  std::string name;
  std::string temp;
  bool written = false;
  Stamp stamp;
  size_t begun = 0;
  size_t writtenLine = 0;
  std::vector<size_t> asides;
};

struct Opening {
  Failure failure = Failure::kNone;
  std::unique_ptr<Folder> folder;
};

class Settler {
 public:
  Settler(FileSystem& fs, const std::vector<Line>& lines) : fs_(fs), lines_(lines) {}

  Report Run() {
    std::vector<std::pair<size_t, int>> order;  // first line, folder number (>= 0) or ~entry
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.kind == LineKind::kEnd) {
        ended_ = true;
        endLine_ = i;
      } else if (line.kind == LineKind::kFolder || line.kind == LineKind::kFolderBegun) {
        FolderInfo& info = folders_[line.number];
        if (info.lines.empty()) order.push_back({i, line.number});
        info.lines.push_back(i);
        info.parent = line.parent;
        info.name = line.name;
        if (!line.temp.empty()) info.temp = line.temp;
        if (line.kind == LineKind::kFolder) {
          info.made = line.made;
          info.known = true;
          info.id = line.stamp.id;
        }
      } else {
        EntryInfo& info = entries_[line.entry];
        info.folder = line.folder;
        info.name = line.name;
        if (line.kind == LineKind::kFileBegun) {
          order.push_back({i, ~line.entry});
          info.temp = line.temp;
          info.begun = i;
        } else if (line.kind == LineKind::kFileWritten) {
          info.written = true;
          info.stamp = line.stamp;
          info.writtenLine = i;
        } else {
          info.asides.push_back(i);
        }
      }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      if (it->second >= 0) {
        SettleFolder(it->second);
      } else {
        SettleEntry(~it->second);
      }
    }
    report_.ended = ended_;
    return Remainder();
  }

 private:
  std::string PathOf(int number) const {
    const auto found = folders_.find(number);
    if (found == folders_.end()) return "?";
    if (found->second.parent < 0) return found->second.name;
    std::string parent = PathOf(found->second.parent);
    if (!parent.empty() && parent.back() != '\\') parent += '\\';
    return parent + found->second.name;
  }

  void Say(Told told, int folder, const std::string& name, const std::string& kept = {},
           Failure why = Failure::kNone) {
    const auto found = folders_.find(folder);
    report_.told.push_back({told, PathOf(folder), found == folders_.end() ? FileId{} : found->second.id, name,
                            kept, why});
  }

  // The folder as the record knows it, checked now: reached by its names
  // from its root, no link on the way, each the folder recorded.
  Opening& Open(int number) {
    auto cached = open_.find(number);
    if (cached != open_.end()) return cached->second;
    Opening opening;
    const auto found = folders_.find(number);
    if (found == folders_.end() || !found->second.known) {
      opening.failure = Failure::kNotChecked;
    } else if (found->second.parent < 0) {
      Opened root = fs_.OpenRoot(found->second.name);
      opening.failure = root.failure;
      opening.folder = std::move(root.folder);
    } else {
      Opening& parent = Open(found->second.parent);
      if (parent.failure != Failure::kNone) {
        opening.failure = parent.failure;
      } else {
        Opened child = parent.folder->OpenChild(found->second.name);
        opening.failure = child.failure;
        opening.folder = std::move(child.folder);
      }
    }
    if (opening.failure == Failure::kNone && !(opening.folder->Id() == found->second.id)) {
      opening = Opening{Failure::kNotChecked, nullptr};
    }
    return open_[number] = std::move(opening);
  }

  void Keep(size_t line) { keep_.insert(line); }
  void Block(int folder) {
    for (int at = folder; at >= 0 && blocked_.insert(at).second;) {
      const auto found = folders_.find(at);
      at = found == folders_.end() ? -1 : found->second.parent;
    }
  }

  void SettleEntry(int number) {
    const EntryInfo& entry = entries_[number];
    // A later entry in this folder still waits: what it puts back could
    // bring back a file of this one.
    if (blocked_.count(entry.folder)) return CannotAct(entry, Failure::kBusy, entry.asides.size(), true);
    Opening& opening = Open(entry.folder);
    if (opening.failure != Failure::kNone) return CannotAct(entry, opening.failure, entry.asides.size(), true);
    Folder& folder = *opening.folder;
    Failure failure = folder.Remove(entry.temp, Expect{Kind::kFile, true, {}});
    if (Stops(failure)) return CannotAct(entry, failure, entry.asides.size(), true);

    bool placed = false;
    if (entry.written && ended_ && !entry.asides.empty()) {
      // Whether the kept copies go: only while the new file holds the name.
      // With none, the end leaves the file where it is and asks nothing.
      const Looked there = folder.Look(entry.name);
      if (Stops(there.failure)) return CannotAct(entry, there.failure, entry.asides.size(), true);
      placed = there.kind == Kind::kFile && there.stamp == entry.stamp;
    } else if (entry.written && !ended_) {
      failure = folder.Remove(entry.name, Expect{Kind::kFile, false, entry.stamp});
      if (Stops(failure)) return CannotAct(entry, failure, entry.asides.size(), true);
      if (failure == Failure::kChanged) {
        const Looked there = folder.Look(entry.name);
        if (Stops(there.failure)) return CannotAct(entry, there.failure, entry.asides.size(), true);
        if (there.kind == Kind::kFile && there.stamp.id == entry.stamp.id) {
          Say(Told::kLeft, entry.folder, entry.name);  // changed since it was written
        }
      }
    }
    for (size_t left = entry.asides.size(); left > 0; --left) {
      failure = SettleAside(folder, entry, lines_[entry.asides[left - 1]], placed);
      if (failure != Failure::kNone) return CannotAct(entry, failure, left, false);
    }
  }

  // True for a failure that keeps a step from being settled now.
  static bool Stops(Failure failure) { return Waits(failure) || failure == Failure::kNotChecked; }

  // The entry's folder cannot be acted in: the lines wait for a later start
  // (a disk away, a file held), or, where its folder is not the checked one
  // any more, what may still be there is named: its first `asides` kept
  // copies, and its own file when `ownFile`.
  void CannotAct(const EntryInfo& entry, Failure why, size_t asides, bool ownFile) {
    if (Waits(why)) {
      if (why_.count(entry.folder) == 0) why_[entry.folder] = why;
      Keep(entry.begun);
      if (ownFile && entry.written) Keep(entry.writtenLine);
      for (size_t i = 0; i < asides; ++i) Keep(entry.asides[i]);
      return Block(entry.folder);
    }
    for (size_t i = 0; i < asides; ++i) {
      Say(Told::kKept, entry.folder, lines_[entry.asides[i]].name, lines_[entry.asides[i]].temp, why);
    }
    // Its file may be at its name or still at the name it was written under.
    if (ownFile) Say(Told::kLeft, entry.folder, entry.name, entry.temp, why);
  }

  // kNone once settled; a failure that Stops otherwise.
  Failure SettleAside(Folder& folder, const EntryInfo& entry, const Line& aside, bool placed) {
    if (!ended_ && WrittenHere(aside.stamp)) {
      // A file of this installation that a later entry of the same name set
      // aside (a case twin): it goes, unless changed since.
      const Failure removed = folder.Remove(aside.temp, Expect{Kind::kFile, false, aside.stamp});
      if (removed == Failure::kNone || removed == Failure::kMissing || Stops(removed)) return Settled(removed);
    }
    if (placed) {
      // The normal end: the file it replaced goes (a folder or link moved
      // aside by a race goes back instead).
      const Failure removed = folder.Remove(aside.temp, Expect{Kind::kFile, true, {}});
      if (removed == Failure::kNone || removed == Failure::kMissing || Stops(removed)) return Settled(removed);
    }
    const Failure back = folder.RenameNew(aside.temp, aside.name);
    if (back == Failure::kNone) {
      Say(Told::kPutBack, entry.folder, aside.name, aside.temp);
    } else if (back == Failure::kMissing) {
      // Never moved (the rename aside failed), or gone.
      const Looked there = folder.Look(aside.name);
      if (Stops(there.failure)) return there.failure;
      if (!(there.kind == Kind::kFile && there.stamp.id == aside.stamp.id)) {
        Say(Told::kVanished, entry.folder, aside.name, aside.temp);
      }
    } else if (back == Failure::kExists) {
      Say(Told::kKept, entry.folder, aside.name, aside.temp);  // both stay, each named
    } else {
      return Stops(back) ? back : Failure::kOther;
    }
    return Failure::kNone;
  }
  static Failure Settled(Failure failure) { return Stops(failure) ? failure : Failure::kNone; }

  bool WrittenHere(const Stamp& stamp) const {
    for (const auto& [number, entry] : entries_) {
      if (entry.written && entry.stamp == stamp) return true;
    }
    return false;
  }

  void SettleFolder(int number) {
    const FolderInfo& info = folders_[number];
    if (info.temp.empty() || info.parent < 0) return;  // found, not made: nothing to undo
    // Nothing inside is settled through it any more: let go of it, and of
    // every folder made after it, before it is removed.
    for (auto it = open_.begin(); it != open_.end();) it = it->first >= number ? open_.erase(it) : std::next(it);
    Failure failure = blocked_.count(number) ? Failure::kBusy : Failure::kNone;
    Opening& parent = Open(info.parent);
    if (failure == Failure::kNone) failure = parent.failure;
    const Expect self{Kind::kFolder, !info.known, Stamp{info.id}};
    if (failure == Failure::kNone) {
      failure = parent.folder->Remove(info.temp, self);
      if (failure == Failure::kNotEmpty) Say(Told::kFolderLeft, info.parent, info.name, info.temp);
      failure = Settled(failure);
    }
    if (failure == Failure::kNone && info.made && !ended_) {
      failure = parent.folder->Remove(info.name, self);
      if (failure == Failure::kNotEmpty) Say(Told::kFolderLeft, info.parent, info.name);
      failure = Settled(failure);
    }
    if (Waits(failure)) {
      for (size_t line : info.lines) Keep(line);
      Block(info.parent);
    } else if (failure != Failure::kNone) {
      // Not the checked folder any more: it may be at its name or still at
      // the name it was made under.
      Say(Told::kFolderLeft, info.parent, info.name, info.temp, failure);
    }
  }

  // The report: what was told, and the lines to keep with those they need.
  Report Remainder() {
    if (!keep_.empty()) {
      // The folders the kept lines need, up to their roots.
      std::set<int> needed;
      for (size_t line : keep_) {
        const Line& kept = lines_[line];
        for (int at = kept.folder >= 0 ? kept.folder : kept.parent; at >= 0;) {
          if (!needed.insert(at).second) break;
          at = folders_[at].parent;
        }
      }
      for (int number : needed) {
        for (size_t line : folders_[number].lines) {
          if (lines_[line].kind == LineKind::kFolder) Keep(line);
        }
      }
      if (ended_) Keep(endLine_);
    }
    for (size_t line : keep_) {
      const Line& kept = lines_[line];
      report_.unsettled.push_back(kept);
      // Every kept copy and file the record still holds is named.
      const Failure why = why_.count(kept.folder) ? why_[kept.folder] : Failure::kBusy;
      if (kept.kind == LineKind::kAside) Say(Told::kWaiting, kept.folder, kept.name, kept.temp, why);
      if (kept.kind == LineKind::kFileWritten) Say(Told::kWaiting, kept.folder, kept.name, {}, why);
    }
    return std::move(report_);
  }

  FileSystem& fs_;
  const std::vector<Line>& lines_;
  bool ended_ = false;
  size_t endLine_ = 0;
  std::map<int, FolderInfo> folders_;
  std::map<int, EntryInfo> entries_;
  std::map<int, Opening> open_;
  std::set<size_t> keep_;
  std::set<int> blocked_;
  std::map<int, Failure> why_;  // why the lines of a folder wait, where known
  Report report_;
};

}  // namespace

Report Settle(FileSystem& fs, const std::vector<Line>& lines) { return Settler(fs, lines).Run(); }

}  // namespace steps
