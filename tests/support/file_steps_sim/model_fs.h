// A model file system for the file steps' engine: folders, files and links
// in volumes, names folded as Windows folds them in its ANSI code page,
// roots that are other names of a folder (a second drive name, a
// redirected system folder), volumes that go away, and a hook before every
// call where an actor may act, a fault be injected or the process be killed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_steps_fs.h"

namespace fsmodel {

// Letter case as Windows folds names in code page 1252.
std::string FoldName(const std::string& name);

struct Node {
  int parent = -1;  // -1: a volume's top
  std::string name;
  steps::Kind kind = steps::Kind::kFolder;
  std::string content;          // files
  std::uint64_t written = 0;    // files: the write clock when last written
  int volume = 0;
  int target = -1;              // links: the folder they lead to
  bool alive = true;
  bool byEngine = false;        // made through the interface
  bool held = false;            // files: open without sharing (being written): no other program can touch it
};

// Thrown by the hook: the process ends here.
struct Killed {};

class Model final : public steps::FileSystem {
 public:
  // Called before every call; may act on the model, answer a fault for this
  // call (not kNone) or throw Killed.
  using Hook = std::function<steps::Failure(Model&)>;

  int AddVolume();
  int Top(int volume) const { return tops_.at(volume); }
  void AddRoot(const std::string& root, int folder) { roots_[FoldName(root)] = folder; }
  int AddFolder(int parent, const std::string& name);
  int AddFile(int parent, const std::string& name, const std::string& content);
  int AddLink(int parent, const std::string& name, int target);
  // The live node of that name in `parent` (letter case folded), or -1.
  int Find(int parent, const std::string& name) const;
  bool HasChildren(int folder) const;
  void SetAway(int volume, bool away);
  bool Away(int volume) const { return away_.count(volume) && away_.at(volume); }
  std::uint64_t Tick() { return ++clock_; }
  steps::FileId IdOf(int node) const;
  // Whether another program could rename or remove the node now: the
  // system refuses it for a folder held open by the engine (the Windows
  // layer holds its folders without delete sharing) or holding a node that
  // is held, and for a file being written.
  bool Movable(int node) const;
  std::map<int, int> opened;  // folder node -> folders handed out on it and alive
  steps::Stamp StampOf(int node) const;

  std::vector<Node> nodes;
  Hook hook;
  // Told of every call on a folder as it ends: what, its name, the folder's node, the answer.
  std::function<void(const char* call, const std::string& name, int folder, steps::Failure)> trace;
  long calls = 0;

  steps::Opened OpenRoot(const std::string& root) override;

  // A writer's call (the archive library's Extract) at a full path that a
  // folder handed out: the file is made new there, held, the hook runs (an
  // actor between the create and the write, a fault, a kill), then it is
  // written. A full disk or a volume gone leaves it cut short. The path is
  // followed as the system follows it, through links.
  steps::Failure WriteNew(const std::string& path, const std::string& bytes);
  // The full path of `name` in a folder reached from `root` by `names`.
  static std::string PathOf(const std::string& root, const std::vector<std::string>& names, const std::string& name);

  // For the folders handed out: each call checks the folder again.
  steps::Failure Enter(const std::string& root, const std::vector<std::string>& names, int expected,
                       steps::Failure* injected);

 private:
  std::map<int, int> tops_;
  std::map<int, bool> away_;
  std::map<std::string, int> roots_;
  std::uint64_t clock_ = 0;
};

}  // namespace fsmodel
