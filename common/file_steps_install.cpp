// The installation's side of the engine: folders found or made, files placed.
#include <utility>

#include "file_steps.h"

namespace steps {

Installation::Installation(FileSystem& fs, Journal& journal, std::string tag)
    : fs_(fs), journal_(journal), tag_(std::move(tag)) {}

bool Installation::Append(const Line& line) {
  if (!journal_.Append(line)) return false;
  lines_.push_back(line);
  return true;
}

std::string Installation::Temp(const char* kind) {
  return "~dv" + std::string(kind) + tag_ + "_" + std::to_string(lines_.size()) + ".tmp";
}

steps::Folder* Installation::OpenNumber(int number) {
  for (OpenOne& one : open_) {
    if (one.number == number) return one.folder.get();
  }
  return nullptr;
}

int Installation::Found(int parent, const std::string& name, std::unique_ptr<steps::Folder> folder) {
  Line line;
  line.kind = LineKind::kFolder;
  line.number = folderNumbers_++;
  line.parent = parent;
  line.name = name;
  line.stamp.id = folder->Id();
  if (!Append(line)) {
    --folderNumbers_;
    return -1;
  }
  open_.push_back({line.number, parent, name, std::move(folder)});
  Reached(line);
  return line.number;
}

void Installation::Reached(const Line& folderLine) {
  Line reached = folderLine;
  reached.temp.clear();
  reached_.push_back(reached);
}

int Installation::Folder(const std::string& root, const std::vector<std::string>& names) {
  int current = -1;
  for (const OpenOne& one : open_) {
    if (one.parent == -1 && one.name == root) current = one.number;
  }
  if (current < 0) {
    Opened opened = fs_.OpenRoot(root);
    if (opened.failure != Failure::kNone) return -1;
    current = Found(-1, root, std::move(opened.folder));
    if (current < 0) return -1;
  }
  for (const std::string& name : names) {
    int next = -1;
    for (const OpenOne& one : open_) {
      if (one.parent == current && one.name == name) next = one.number;
    }
    current = next >= 0 ? next : Child(current, name);
    if (current < 0) return -1;
  }
  return current;
}

// The folder `name` inside `parent`: opened when it is there, else made
// under a name of the installation's own and renamed into place without
// replacing, so that a kill at any point leaves nothing the record misses.
int Installation::Child(int parent, const std::string& name) {
  steps::Folder& folder = *OpenNumber(parent);
  Opened opened = folder.OpenChild(name);
  if (opened.failure == Failure::kNone) return Found(parent, name, std::move(opened.folder));
  if (opened.failure != Failure::kMissing) return -1;

  Line line;
  line.kind = LineKind::kFolderBegun;
  line.number = folderNumbers_++;
  line.parent = parent;
  line.name = name;
  line.temp = Temp("dir");
  if (!Append(line)) return -1;
  const Expect anyEmpty{Kind::kFolder, true, {}};
  if (folder.MakeChild(line.temp) != Failure::kNone) {
    folder.Remove(line.temp, anyEmpty);
    return -1;
  }
  const Looked made = folder.Look(line.temp);
  if (made.failure != Failure::kNone || made.kind != Kind::kFolder) {
    folder.Remove(line.temp, anyEmpty);
    return -1;
  }
  line.kind = LineKind::kFolder;
  line.made = true;
  line.stamp.id = made.stamp.id;
  if (!Append(line)) {
    folder.Remove(line.temp, Expect{Kind::kFolder, false, made.stamp});
    return -1;
  }
  const Failure renamed = folder.RenameNew(line.temp, name);
  if (renamed != Failure::kNone) {
    folder.Remove(line.temp, Expect{Kind::kFolder, false, made.stamp});
    if (renamed != Failure::kExists) return -1;
    // Another program made it a moment ago: it is that folder now.
    opened = folder.OpenChild(name);
    return opened.failure == Failure::kNone ? Found(parent, name, std::move(opened.folder)) : -1;
  }
  opened = folder.OpenChild(name);
  if (opened.failure != Failure::kNone || !(opened.folder->Id() == made.stamp.id)) return -1;
  open_.push_back({line.number, parent, name, std::move(opened.folder)});
  Reached(line);
  return line.number;
}

// What is at `name` goes aside under a name of the installation's own; only
// a file: a folder or a link in the way refuses the entry.
Failure Installation::SetAside(steps::Folder& folder, int number, int entry, const std::string& name) {
  const Looked there = folder.Look(name);
  if (there.failure != Failure::kNone) return there.failure;
  if (there.kind == Kind::kNothing) return Failure::kNone;
  if (there.kind != Kind::kFile) return Failure::kChanged;
  Line line;
  line.kind = LineKind::kAside;
  line.folder = number;
  line.entry = entry;
  line.name = there.name.empty() ? name : there.name;  // it goes back under its own name
  line.temp = Temp("kept");
  line.stamp = there.stamp;
  if (!Append(line)) return Failure::kOther;
  const Failure moved = folder.RenameNew(name, line.temp);
  if (moved == Failure::kNone) asides_.push_back(there.stamp);
  return moved == Failure::kMissing ? Failure::kNone : moved;
}

Failure Installation::PlaceFile(int number, const std::string& name, const std::string& bytes) {
  return Place(number, name, [&bytes](steps::Folder& folder, const std::string& temp, Written& written) {
    return folder.CreateNew(temp, bytes, written);
  });
}

Failure Installation::PlaceWritten(int number, const std::string& name, const Writer& write) {
  return Place(number, name, [&write](steps::Folder& folder, const std::string& temp, Written& written) {
    return folder.CreateWritten(temp, write, written);
  });
}

Failure Installation::Place(int number, const std::string& name, const Maker& make) {
  steps::Folder* found = OpenNumber(number);
  if (!found) return Failure::kNotChecked;
  steps::Folder& folder = *found;
  Line line;
  line.kind = LineKind::kFileBegun;
  line.folder = number;
  line.entry = entries_++;
  line.name = name;
  line.temp = Temp("new");
  if (!Append(line)) return Failure::kOther;
  asides_.clear();
  const Expect anyFile{Kind::kFile, true, {}};
  Written written;
  Failure failure = make(folder, line.temp, written);
  if (failure != Failure::kNone || !written.file) {
    written.file.reset();  // let go before it is removed
    folder.Remove(line.temp, anyFile);
    return failure != Failure::kNone ? failure : Failure::kOther;
  }
  const Expect itself{Kind::kFile, false, written.stamp};
  line.kind = LineKind::kFileWritten;
  line.stamp = written.stamp;
  if (!Append(line)) {
    written.file.reset();
    folder.Remove(line.temp, itself);
    return Failure::kOther;
  }
  // New only if the rename without replacing succeeds; what holds the name
  // goes aside first, as often as another program puts something there.
  // Renamed through the handle that wrote it: the file written, whatever
  // its name holds meanwhile.
  for (int attempt = 0; attempt < 4; ++attempt) {
    failure = written.file->RenameTo(name);
    if (failure != Failure::kExists) break;
    failure = SetAside(folder, number, line.entry, name);
    if (failure != Failure::kNone) break;
    failure = Failure::kExists;
  }
  written.file.reset();
  // What was set aside goes back when the record is settled.
  if (failure != Failure::kNone) {
    folder.Remove(line.temp, itself);
    return failure;
  }
  // A file of this installation that this one set aside goes at the end.
  for (const Stamp& aside : asides_) {
    const auto earlier = placedAt_.find({number, aside.id.volume, aside.id.number});
    if (earlier != placedAt_.end() && placed_[earlier->second].stamp == aside) {
      superseded_.insert(placed_[earlier->second].entry);
    }
  }
  line.temp.clear();
  placedAt_[{number, written.stamp.id.volume, written.stamp.id.number}] = placed_.size();
  placed_.push_back(line);
  return failure;
}

Report Installation::Cancel() {
  open_.clear();
  return Settle(fs_, lines_);
}

Report Installation::Finish() {
  Line end;
  end.kind = LineKind::kEnd;
  Append(end);  // when it cannot be kept, lines_ lacks it: the settling undoes
  open_.clear();
  Report report = Settle(fs_, lines_);
  ended_ = report.ended;
  settledEnd_ = report.unsettled.empty();
  // A file set aside by a later one that failed after all is back at its name.
  for (const Tell& tell : report.told) {
    if (tell.told != Told::kPutBack) continue;
    for (const Line& aside : lines_) {
      if (aside.kind != LineKind::kAside || aside.temp != tell.kept) continue;
      const auto earlier = placedAt_.find({aside.folder, aside.stamp.id.volume, aside.stamp.id.number});
      if (earlier != placedAt_.end() && placed_[earlier->second].stamp == aside.stamp) {
        superseded_.erase(placed_[earlier->second].entry);
      }
    }
  }
  return report;
}

std::vector<Line> Installation::Made() const {
  if (!ended_) return {};
  std::vector<Line> made = reached_;
  for (const Line& file : placed_) {
    // A file set aside by a later one of its name is gone once the end is
    // settled; until then a later start may put it back.
    if (!settledEnd_ || !superseded_.count(file.entry)) made.push_back(file);
  }
  return made;
}

}  // namespace steps
