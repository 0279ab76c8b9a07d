#include "file_steps_remove.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "names.h"
#include "path_text.h"

namespace steps {

namespace {

// Deeper or longer than any folder an installation makes: a hostile
// list's chain must not run on (each level is one frame of Open).
constexpr int kDeepest = 512;
constexpr size_t kLongestPath = 32767;  // the longest path Windows takes

struct FolderInfo {
  size_t at = 0;  // its line
  int parent = -1;
  ListRole role = ListRole::kDestination;  // the root it is below
  bool root = false;
  bool made = false;
  FileId id;
  std::string path;
  int depth = 0;
};

// What one line asks of this run.
enum class Task { kNone, kFile, kShortcut, kShared, kFolder };

class Remover {
 public:
  Remover(FileSystem& fs, const std::vector<ListLine>& list, const RemovalPlaces& places,
          const RemovalProgress& progress, const RemovalStop& stop, const RemovalCheckpoint& checkpoint)
      : fs_(fs), list_(list), places_(places), progress_(progress), stop_(stop), checkpoint_(checkpoint),
        tasks_(list.size(), Task::kNone), visited_(list.size(), false) {}

  Removal Run() {
    Check();
    if (!result_.untouched.empty()) return Untouched();
    const int dest = roots_.at(ListRole::kDestination);
    result_.destinationMade = folders_[dest].made;
    if (!OpenRoot(dest, places_.destination)) return Untouched();
    if (roots_.count(ListRole::kDesktop)) OpenRoot(roots_.at(ListRole::kDesktop), places_.desktop);

    size_t total = 0;
    for (const Task task : tasks_) total += task == Task::kFile || task == Task::kShortcut || task == Task::kFolder;
    size_t done = 0;
    const auto next = [&]() {
      if (done > 0 && stop_ && !result_.stopped && stop_()) result_.stopped = true;
      return !result_.stopped;
    };
    for (size_t i = 0; i < list_.size(); ++i) {
      if (tasks_[i] == Task::kShared) Tell(Removed::kShared, list_[i]);
    }
    // Latest first, the files, then the folders: a later file of a name
    // goes before an earlier one it replaced, as the undo goes, and a
    // folder's own folders come after it in the list.
    for (const bool folders : {false, true}) {
      for (size_t i = list_.size(); i-- > 0;) {
        if (folders ? tasks_[i] != Task::kFolder : tasks_[i] != Task::kFile && tasks_[i] != Task::kShortcut) continue;
        if (!next()) {
          Keep(i);
          continue;
        }
        visited_[i] = true;
        folders ? RemoveFolder(i) : RemoveFile(i);
        ++done;
        if (checkpoint_.save && checkpoint_.every && done % checkpoint_.every == 0 && done < total) {
          checkpoint_.save(LeftOf(Pending()));
        }
        if (progress_) progress_(done, total);
      }
    }
    return Finish();
  }

 private:
  // --- Which lines the removal may act on ------------------------------------
  void Refuse(size_t at, std::string reason) {
    RemovalTell tell;
    tell.what = Removed::kRefused;
    tell.name = list_[at].name;
    tell.stamp = list_[at].stamp;
    tell.reason = std::move(reason);
    const auto parent = folders_.find(list_[at].parent);
    if (parent != folders_.end()) tell.folderPath = parent->second.path;
    result_.told.push_back(std::move(tell));
  }

  static bool IsShortcutName(const std::string& name) {
    for (const std::string_view shortcut : kShortcutNames) {
      if (pathtext::SameFolded(name, shortcut)) return true;
    }
    return false;
  }

  // A folder line's parent and every file line's folder come on an earlier
  // line: no chain can loop, and each ends at a root.
  void Check() {
    for (size_t i = 0; i < list_.size(); ++i) {
      const ListLine& line = list_[i];
      if (line.kind == ListKind::kRoot) {
        if (line.parent != -1) {
          Refuse(i, "a root inside a folder");
        } else if (folders_.count(line.number)) {
          Refuse(i, "a folder number listed twice");
        } else if (roots_.count(line.role)) {
          Refuse(i, "a second root of its kind");
        } else {
          roots_[line.role] = line.number;
          folders_[line.number] = {i, -1, line.role, true, line.made, line.stamp.id, line.name, 0};
        }
        continue;
      }
      const auto parent = folders_.find(line.parent);
      if (parent == folders_.end()) {
        Refuse(i, "in a folder that no line before it names, or one refused");
        continue;
      }
      const FolderInfo& in = parent->second;
      if (!names::IsBareFileName(line.name)) {
        Refuse(i, "a name that does not stay in its folder");
      } else if (line.kind == ListKind::kFolder) {
        if (folders_.count(line.number)) {
          Refuse(i, "a folder number listed twice");
        } else if (in.role != ListRole::kDestination) {
          Refuse(i, "a folder outside the destination");
        } else if (in.depth >= kDeepest || in.path.size() + 1 + line.name.size() > kLongestPath) {
          Refuse(i, "a folder deeper than any path");
        } else {
          folders_[line.number] = {i, line.parent, in.role, false, line.made, line.stamp.id,
                                   pathtext::Join(in.path, line.name), in.depth + 1};
          if (line.made) tasks_[i] = Task::kFolder;
        }
      } else if (in.role == ListRole::kDestination) {
        tasks_[i] = Task::kFile;
      } else if (in.role == ListRole::kDesktop) {
        if (IsShortcutName(line.name)) {
          tasks_[i] = Task::kShortcut;
        } else {
          Refuse(i, "on the desktop, and none of the installation's shortcuts");
        }
      } else {
        tasks_[i] = Task::kShared;
      }
    }
    if (!roots_.count(ListRole::kDestination)) result_.untouched = "the list names no destination";
  }

  // --- Acting ----------------------------------------------------------------
  bool OpenRoot(int number, const std::string& path) {
    Opened& opening = open_[number];
    Opened root = fs_.OpenRoot(path);
    opening.failure = root.failure;
    opening.folder = std::move(root.folder);
    if (opening.failure == Failure::kNone && !(opening.folder->Id() == folders_[number].id)) {
      opening = Opened{Failure::kNotChecked, nullptr};
      if (folders_[number].role == ListRole::kDestination) result_.untouched = "the list is not this folder's";
    } else if (opening.failure != Failure::kNone && folders_[number].role == ListRole::kDestination) {
      result_.untouched = "the folder cannot be reached now";
    }
    return opening.failure == Failure::kNone;
  }

  // The folder as the list knows it, checked now: reached by its names
  // from its root, no link on the way, each the folder listed.
  Opened& Open(int number) {
    const auto cached = open_.find(number);
    if (cached != open_.end()) return cached->second;
    const FolderInfo& info = folders_.at(number);
    Opened opening;
    if (info.root) {
      opening.failure = Failure::kNotChecked;  // a root this run does not act in
    } else if (Opened& parent = Open(info.parent); parent.failure != Failure::kNone) {
      opening.failure = parent.failure;
    } else {
      Opened child = parent.folder->OpenChild(list_[info.at].name);
      opening.failure = child.failure;
      opening.folder = std::move(child.folder);
      if (opening.failure == Failure::kNone && !(opening.folder->Id() == info.id)) {
        opening = Opened{Failure::kNotChecked, nullptr};
      }
    }
    return open_[number] = std::move(opening);
  }

  void Tell(Removed what, const ListLine& line, Failure why = Failure::kNone) {
    if (what == Removed::kChanged || what == Removed::kFolderKept || what == Removed::kNotReached) {
      named_.insert(static_cast<size_t>(&line - list_.data()));
    }
    const auto in = folders_.find(line.kind == ListKind::kFile ? line.parent : folders_.at(line.number).parent);
    result_.told.push_back({what, in == folders_.end() ? std::string() : in->second.path, line.name, line.stamp, why, {}});
  }

  // What a failure to reach or act means for the line: settled for good
  // (named), or kept for a later run.
  void Unsettled(size_t at, Failure why) {
    if (WaitsForLater(why)) {
      Tell(Removed::kWaiting, list_[at], why);
      Keep(at);
    } else if (why == Failure::kMissing) {
      Tell(Removed::kAlreadyGone, list_[at], why);
    } else if (why == Failure::kChanged) {
      Tell(Removed::kChanged, list_[at], why);
    } else {
      Tell(Removed::kNotReached, list_[at], why);
    }
  }

  void RemoveFile(size_t at) {
    const ListLine& line = list_[at];
    Opened& folder = Open(line.parent);
    if (folder.failure != Failure::kNone) return Unsettled(at, folder.failure);
    const Failure removed = folder.folder->Remove(line.name, Expect{Kind::kFile, false, line.stamp});
    if (removed == Failure::kNone) return Tell(Removed::kRemoved, line);
    if (removed == Failure::kChanged && ListedThere(*folder.folder, line)) return;
    Unsettled(at, removed == Failure::kNotEmpty ? Failure::kChanged : removed);
  }

  // Another line of the list names what holds the name now (a file of the
  // same name placed earlier and put back): that line settles it.
  bool ListedThere(Folder& folder, const ListLine& line) {
    const Looked there = folder.Look(line.name);
    if (there.failure != Failure::kNone || there.kind != Kind::kFile) return false;
    for (size_t i = 0; i < list_.size(); ++i) {
      const ListLine& other = list_[i];
      if (tasks_[i] == Task::kFile && other.parent == line.parent && other.stamp == there.stamp) return true;
    }
    return false;
  }

  bool Below(int folder, int number) const {
    for (int at = folder; at >= 0;) {
      if (at == number) return true;
      const auto found = folders_.find(at);
      at = found == folders_.end() || found->second.root ? -1 : found->second.parent;
    }
    return false;
  }

  void RemoveFolder(size_t at) {
    const ListLine& line = list_[at];
    // What still waits below it keeps it.
    for (const size_t kept : kept_) {
      const ListLine& below = list_[kept];
      if (Below(below.kind == ListKind::kFile ? below.parent : below.number, line.number)) return Keep(at);
    }
    // Let go of it and of every folder listed after it before it goes.
    for (auto it = open_.begin(); it != open_.end();) {
      const FolderInfo& info = folders_.at(it->first);
      it = !info.root && info.at >= at ? open_.erase(it) : std::next(it);
    }
    Opened& parent = Open(line.parent);
    if (parent.failure != Failure::kNone) return Unsettled(at, parent.failure);
    const Failure removed = parent.folder->Remove(line.name, Expect{Kind::kFolder, false, Stamp{line.stamp.id}});
    if (removed == Failure::kNone) return Tell(Removed::kFolderRemoved, line);
    if (removed == Failure::kNotEmpty) return Tell(Removed::kFolderKept, line, removed);
    // Something else at its name: not the folder listed.
    Unsettled(at, removed == Failure::kChanged ? Failure::kNotChecked : removed);
  }

  void Keep(size_t at) { kept_.insert(at); }

  // --- The list to keep ------------------------------------------------------
  Removal Finish() {
    open_.clear();
    result_.left = LeftOf(kept_);
    return std::move(result_);
  }

  // The list that holds the lines `kept` with the roots and folders they
  // need (empty when none is kept), in the list's order.
  std::vector<ListLine> LeftOf(const std::set<size_t>& kept) const {
    if (kept.empty()) return {};
    std::set<size_t> keep = kept;
    for (const size_t at : kept) {
      const ListLine& line = list_[at];
      for (int number = line.kind == ListKind::kFile ? line.parent : line.number; folders_.count(number);) {
        const FolderInfo& info = folders_.at(number);
        keep.insert(info.at);
        number = info.root ? -1 : info.parent;
      }
    }
    // The shared files stay named by every run while the list is kept.
    for (size_t i = 0; i < list_.size(); ++i) {
      if (tasks_[i] == Task::kShared) {
        keep.insert(i);
        keep.insert(folders_.at(list_[i].parent).at);
      }
    }
    keep.insert(folders_.at(roots_.at(ListRole::kDestination)).at);
    std::vector<ListLine> left;
    for (const size_t at : keep) left.push_back(list_[at]);
    return left;
  }

  // What a run killed now would still have to do, and to name: what stays
  // and was named by this run is named by the next one again.
  std::set<size_t> Pending() const {
    std::set<size_t> pending = kept_;
    pending.insert(named_.begin(), named_.end());
    for (size_t i = 0; i < list_.size(); ++i) {
      if (!visited_[i] && (tasks_[i] == Task::kFile || tasks_[i] == Task::kShortcut || tasks_[i] == Task::kFolder)) {
        pending.insert(i);
      }
    }
    return pending;
  }

  Removal Untouched() {
    result_.left = list_;
    return std::move(result_);
  }

  FileSystem& fs_;
  const std::vector<ListLine>& list_;
  const RemovalPlaces& places_;
  const RemovalProgress& progress_;
  const RemovalStop& stop_;
  const RemovalCheckpoint& checkpoint_;
  std::vector<Task> tasks_;
  std::vector<bool> visited_;  // acted on (or tried) by this run
  std::set<size_t> named_;     // settled by this run as staying, and named
  std::map<int, FolderInfo> folders_;
  std::map<ListRole, int> roots_;
  std::map<int, Opened> open_;
  std::set<size_t> kept_;
  Removal result_;
};

}  // namespace

Removal RemoveListed(FileSystem& fs, const std::vector<ListLine>& list, const RemovalPlaces& places,
                     const RemovalProgress& progress, const RemovalStop& stop, const RemovalCheckpoint& checkpoint) {
  return Remover(fs, list, places, progress, stop, checkpoint).Run();
}

}  // namespace steps
