/*
 * Keeps a file system in memory as a list of nodes that name their parent by index, and hands out
 * folders that act on it. Each step on a folder first goes through Enter, which counts the call,
 * runs the hook and walks again from the root to the folder, so a change made by the hook is seen
 * by that same step. The hook can also return a failure to inject. WriteNew is the other way in:
 * it takes a whole path and follows links, which the folders refuse to do. Removed nodes stay in
 * the list as not alive, so an index remains valid as an identity.
 */
#include "model_fs.h"

#include <memory>
#include <utility>

namespace fsmodel {

using steps::Failure;
using steps::Kind;

// Upper-cases byte by byte in the manner of Windows-1252, so names that differ only in case
// compare equal. The length never changes, which WriteNew relies on when it uses a folded length
// as an offset into the original path.
std::string FoldName(const std::string& name) {
  std::string folded(name);
  for (char& c : folded) {
    const auto u = static_cast<unsigned char>(c);
    // 0xE9 becomes 0xC9, for instance. 0xF7 is the division sign and has no capital: taking off
    // 0x20 would turn it into the multiplication sign.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
      c = static_cast<char>(u - 0x20);
    } else if (u == 0x9A || u == 0x9C || u == 0x9E) {
      c = static_cast<char>(u - 0x10);  // š œ ž
    } else if (u == 0xFF) {
      c = static_cast<char>(0x9F);  // ÿ
    }
  }
  return folded;
}

int Model::AddVolume() {
  // Volumes are numbered from 1 in the order they are added.
  const int volume = static_cast<int>(tops_.size()) + 1;
  Node top;
  top.volume = volume;
  nodes.push_back(top);
  tops_[volume] = static_cast<int>(nodes.size()) - 1;
  return volume;
}

// The parent must be a valid index, as its volume is read without a check. A name already in use
// is not refused here; callers that care ask Find first.
int Model::AddFolder(int parent, const std::string& name) {
  Node node;
  node.parent = parent;
  node.name = name;
  node.volume = nodes[parent].volume;
  nodes.push_back(node);
  return static_cast<int>(nodes.size()) - 1;
}

int Model::AddFile(int parent, const std::string& name, const std::string& content) {
  const int at = AddFolder(parent, name);
  nodes[at].kind = Kind::kFile;
  nodes[at].content = content;
  // Each content gets a fresh Tick, so a rewrite with the same size still changes the stamp.
  nodes[at].written = Tick();
  return at;
}

int Model::AddLink(int parent, const std::string& name, int target) {
  const int at = AddFolder(parent, name);
  nodes[at].kind = Kind::kLink;
  nodes[at].target = target;
  return at;
}

// Gives the index of the living child with that name, ignoring case, or -1. Dead nodes are passed
// over, so a removed name can be used again, by a node with a new index and so a new identity.
int Model::Find(int parent, const std::string& name) const {
  const std::string folded = FoldName(name);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].alive && nodes[i].parent == parent && FoldName(nodes[i].name) == folded) return static_cast<int>(i);
  }
  return -1;
}

bool Model::HasChildren(int folder) const {
  for (const Node& node : nodes) {
    if (node.alive && node.parent == folder) return true;
  }
  return false;
}

void Model::SetAway(int volume, bool away) { away_[volume] = away; }

steps::FileId Model::IdOf(int node) const {
  return {static_cast<std::uint64_t>(nodes[node].volume), static_cast<std::uint64_t>(node)};
}

// A node cannot move while it, or something below it, is held or open. From each such node the
// loop climbs through the parents: with a\b\c open, a, b and c are all pinned, but a sibling of c
// is not.
bool Model::Movable(int node) const {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].alive || !(nodes[i].held || opened.count(static_cast<int>(i)))) continue;
    for (int at = static_cast<int>(i); at >= 0; at = nodes[at].parent) {
      if (at == node) return false;
    }
  }
  return true;
}

// Size and time count for files only. Folders and links report 0 for both, so their stamps differ
// by identity alone.
steps::Stamp Model::StampOf(int node) const {
  const Node& n = nodes[node];
  return {IdOf(node), n.kind == Kind::kFile ? n.content.size() : 0, n.kind == Kind::kFile ? n.written : 0};
}

namespace {

// A folder handed out: its root and names, and the node they led to.
class ModelFolder final : public steps::Folder {
 public:
  ModelFolder(Model& model, std::string root, std::vector<std::string> names, int node)
      : model_(model), root_(std::move(root)), names_(std::move(names)), node_(node) {
    // Several objects may have the same node open, so this is a count. The entry is erased at zero
    // because Movable only asks whether one exists. A copy would upset the count, hence the
    // deleted copy operations.
    ++model_.opened[node_];
  }
  ~ModelFolder() override {
    if (--model_.opened[node_] == 0) model_.opened.erase(node_);
  }
  ModelFolder(const ModelFolder&) = delete;
  ModelFolder& operator=(const ModelFolder&) = delete;

  steps::FileId Id() const override { return model_.IdOf(node_); }

  steps::Opened OpenChild(const std::string& name) override {
    steps::Opened opened = DoOpenChild(name);
    return Traced("OpenChild", name, std::move(opened));
  }
  Failure MakeChild(const std::string& name) override { return Traced("MakeChild", name, DoMakeChild(name)); }
  Failure CreateNew(const std::string& name, const std::string& bytes, steps::Written& written) override {
    return Traced("CreateNew", name, DoCreateNew(name, bytes, written));
  }
  Failure CreateWritten(const std::string& name, const steps::Writer& write, steps::Written& written) override {
    return Traced("CreateWritten", name, DoCreateWritten(name, write, written));
  }
  Failure RenameNew(const std::string& from, const std::string& to) override {
    return Traced("RenameNew", from + " -> " + to, DoRenameNew(from, to));
  }
  steps::Looked Look(const std::string& name) override { return Traced("Look", name, DoLook(name)); }
  Failure Remove(const std::string& name, const steps::Expect& expect) override {
    return Traced("Remove", name, DoRemove(name, expect));
  }

 private:
  // The public methods wrap their Do counterparts in this, so the trace runs after the step and
  // sees its outcome. Inner uses, such as DoLook in DoCreateWritten, call the Do form and leave no
  // trace line of their own.
  template <typename Answer>
  Answer Traced(const char* call, const std::string& name, Answer answer) {
    if (model_.trace) model_.trace(call, name, node_, Of(answer));
    return answer;
  }
  static Failure Of(Failure failure) { return failure; }
  static Failure Of(const steps::Opened& opened) { return opened.failure; }
  static Failure Of(const steps::Looked& looked) { return looked.failure; }

  steps::Opened DoOpenChild(const std::string& name) {
    Failure failure = Check();
    if (failure != Failure::kNone) return {failure, nullptr};
    const int child = model_.Find(node_, name);
    if (child < 0) return {Failure::kMissing, nullptr};
    // A link is refused here just like a file: opening never goes through one.
    if (model_.nodes[child].kind != Kind::kFolder) return {Failure::kNotChecked, nullptr};
    std::vector<std::string> names = names_;
    names.push_back(name);
    // The child carries the full list of names from the root, since its own checks walk that whole
    // way again.
    return {Failure::kNone, std::make_unique<ModelFolder>(model_, root_, std::move(names), child)};
  }

  Failure DoMakeChild(const std::string& name) {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    if (model_.Find(node_, name) >= 0) return Failure::kExists;
    model_.nodes[model_.AddFolder(node_, name)].byEngine = true;
    return Failure::kNone;
  }

  Failure DoCreateNew(const std::string& name, const std::string& bytes, steps::Written& written) {
    const Failure failure = Check();
    // A full disk is the one failure that lets the step go on, because it still leaves a file
    // behind: 5 bytes are cut to 2. That file is not handed back as held.
    if (failure != Failure::kNone && failure != Failure::kFull) return failure;
    if (model_.Find(node_, name) >= 0) return Failure::kExists;
    // A full disk stops the write part way: the new file stays, cut short.
    const int at = model_.AddFile(node_, name, failure == Failure::kFull ? bytes.substr(0, bytes.size() / 2) : bytes);
    model_.nodes[at].byEngine = true;
    // From the handle that wrote it, which holds it.
    if (failure == Failure::kNone) Hold(at, written);
    return failure;
  }

  Failure DoCreateWritten(const std::string& name, const steps::Writer& write, steps::Written& written) {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    if (model_.Find(node_, name) >= 0) return Failure::kExists;
    // The writer gets a plain path and does its work outside this folder. If it fails, its failure
    // is returned as it is, and whatever it made stays.
    if (const Failure failure = write(Model::PathOf(root_, names_, name)); failure != Failure::kNone) return failure;
    // Held while its stamp is read, and from then on: through this folder,
    // checked again.
    const steps::Looked there = DoLook(name);
    if (there.failure != Failure::kNone) return there.failure;
    if (there.kind != Kind::kFile) return Failure::kOther;
    Hold(model_.Find(node_, name), written);
    return Failure::kNone;
  }

  // The new file `file`, held in `written` with its stamp.
  void Hold(int file, steps::Written& written) {
    written.stamp = model_.StampOf(file);
    written.file = std::make_unique<ModelNewFile>(*this, file);
  }

  // A new file held by the handle that wrote it: no other program can
  // write, rename or remove it meanwhile; renamed through that handle.
  class ModelNewFile final : public steps::NewFile {
   public:
    ModelNewFile(ModelFolder& folder, int file) : folder_(folder), file_(file) {
      folder_.model_.nodes[file_].held = true;
    }
    ~ModelNewFile() override { folder_.model_.nodes[file_].held = false; }
    ModelNewFile(const ModelNewFile&) = delete;
    ModelNewFile& operator=(const ModelNewFile&) = delete;
    Failure RenameTo(const std::string& to) override {
      return folder_.Traced("RenameTo", folder_.model_.nodes[file_].name + " -> " + to, DoRenameTo(to));
    }

   private:
    Failure DoRenameTo(const std::string& to) {
      if (const Failure failure = folder_.Check(); failure != Failure::kNone) return failure;
      Model& model = folder_.model_;
      const int there = model.Find(folder_.node_, to);
      // Finding the file itself is no clash: it allows a change of case only, such as "a.txt" to
      // "A.txt".
      if (there >= 0 && there != file_) return Failure::kExists;
      model.nodes[file_].name = to;
      return Failure::kNone;
    }
    ModelFolder& folder_;
    int file_;
  };

  Failure DoRenameNew(const std::string& from, const std::string& to) {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    const int moving = model_.Find(node_, from);
    if (moving < 0) return Failure::kMissing;
    // A held file can be renamed only through its holder, whose DoRenameTo has no such test.
    if (model_.nodes[moving].held) return Failure::kBusy;
    const int there = model_.Find(node_, to);
    if (there >= 0 && there != moving) return Failure::kExists;
    model_.nodes[moving].name = to;
    return Failure::kNone;
  }

  steps::Looked DoLook(const std::string& name) {
    steps::Looked looked;
    looked.failure = Check();
    if (looked.failure != Failure::kNone) return looked;
    const int at = model_.Find(node_, name);
    if (at < 0) return {};
    // The name returned is the stored spelling, which may differ in case from the one asked for.
    return {Failure::kNone, model_.nodes[at].kind, model_.StampOf(at), model_.nodes[at].name};
  }

  Failure DoRemove(const std::string& name, const steps::Expect& expect) {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    const int at = model_.Find(node_, name);
    if (at < 0) return Failure::kMissing;
    Node& node = model_.nodes[at];
    // The order of the tests decides the answer: a file that is both changed and held gives
    // kChanged, not kBusy.
    if (node.kind != expect.kind) return Failure::kChanged;
    if (!expect.anyIdentity) {
      const steps::Stamp now = model_.StampOf(at);
      // A folder is compared by identity alone, a file by its whole stamp, so a file rewritten in
      // place no longer matches.
      if (expect.kind == Kind::kFolder ? !(now.id == expect.stamp.id) : !(now == expect.stamp)) {
        return Failure::kChanged;
      }
    }
    if (node.held) return Failure::kBusy;
    if (node.kind == Kind::kFolder && model_.HasChildren(at)) return Failure::kNotEmpty;
    // Only this node is marked dead. Removing a link leaves its target alone.
    node.alive = false;
    return Failure::kNone;
  }

  // The hook first, then the folder as it is now: reached from its root by
  // its names, no link on the way, the node it was, its volume there.
  Failure Check() {
    Failure injected = Failure::kNone;
    const Failure failure = model_.Enter(root_, names_, node_, &injected);
    // A failure found in the model itself wins over the one the hook asked for.
    return failure != Failure::kNone ? failure : injected;
  }

  Model& model_;
  std::string root_;
  std::vector<std::string> names_;
  int node_;
};

}  // namespace

// Returns what the walk finds and passes the hook's failure back separately, so that each caller
// can decide what to do with it. `*injected` is left untouched without a hook.
Failure Model::Enter(const std::string& root, const std::vector<std::string>& names, int expected,
                     Failure* injected) {
  ++calls;
  if (hook) *injected = hook(*this);
  const auto found = roots_.find(FoldName(root));
  if (found == roots_.end()) return Failure::kMissing;
  int at = found->second;
  for (const std::string& name : names) {
    // The volume is tested before the search on it, so a volume that is away gives kUnreachable
    // and not a failed lookup.
    if (Away(nodes[at].volume)) return Failure::kUnreachable;
    at = Find(at, name);
    if (at < 0) return Failure::kNotChecked;
    if (nodes[at].kind != Kind::kFolder) return Failure::kNotChecked;
  }
  if (Away(nodes[at].volume)) return Failure::kUnreachable;
  // If the folder was renamed and another now has its name, the walk ends at a different index and
  // the answer is kNotChecked.
  return at == expected && nodes[at].alive ? Failure::kNone : Failure::kNotChecked;
}

std::string Model::PathOf(const std::string& root, const std::vector<std::string>& names, const std::string& name) {
  // A separator is added only where none is there: "C:\" with the names a and b and the file f
  // gives "C:\a\b\f", and an empty root gives no leading backslash.
  std::string path = root;
  for (const std::string& part : names) path += (path.empty() || path.back() == '\\' ? "" : "\\") + part;
  return path + (path.empty() || path.back() == '\\' ? "" : "\\") + name;
}

// Counts as two calls, one for opening and one for writing, so the hook can step in while the file
// exists but is still empty.
Failure Model::WriteNew(const std::string& path, const std::string& bytes) {
  ++calls;
  Failure injected = hook ? hook(*this) : Failure::kNone;
  // At the opening only kBusy has an effect; the answer of the second call replaces other values.
  if (injected == Failure::kBusy) return injected;
  // The longest root the path begins with, then its names, through links.
  const std::string folded = FoldName(path);
  std::string root;
  for (const auto& [name, node] : roots_) {
    if (folded.rfind(name, 0) == 0 && name.size() > root.size()) root = name;
  }
  if (root.empty()) return Failure::kMissing;
  int at = roots_.at(root);
  std::vector<std::string> parts;
  size_t start = root.size();
  if (start < path.size() && path[start] == '\\') ++start;
  // Cuts what follows the root at the backslashes: "a\b\f" leaves a and b in `parts`, and f as the
  // name.
  for (size_t slash; (slash = path.find('\\', start)) != std::string::npos; start = slash + 1) {
    parts.push_back(path.substr(start, slash - start));
  }
  const std::string name = path.substr(start);
  for (const std::string& part : parts) {
    if (Away(nodes[at].volume)) return Failure::kUnreachable;
    at = Find(at, part);
    // Follows one link only. A link that leads to another link is not a folder and ends in
    // kMissing.
    if (at >= 0 && nodes[at].kind == Kind::kLink) at = nodes[at].target;
    if (at < 0 || nodes[at].kind != Kind::kFolder || !nodes[at].alive) return Failure::kMissing;
  }
  if (Away(nodes[at].volume)) return Failure::kUnreachable;
  if (Find(at, name) >= 0) return Failure::kExists;
  const int file = AddFile(at, name, "");
  nodes[file].byEngine = true;
  // Let go however the write ends, a kill too: the process's handles close.
  struct Hold {
    Model& model;
    int node;
    ~Hold() { model.nodes[node].held = false; }
  };
  nodes[file].held = true;
  {
    // The block ends right after the hook, so the file is let go before the content is set, and
    // also when the hook throws.
    const Hold hold{*this, file};
    ++calls;
    injected = hook ? hook(*this) : Failure::kNone;
  }
  Node& written = nodes[file];  // the hook may have added nodes
  // If the volume went away in the meantime, the new file stays behind empty.
  if (Away(written.volume)) return Failure::kUnreachable;
  const bool full = injected == Failure::kFull;
  // Of the failures injected here only kFull counts: it keeps the first half of the bytes, as
  // DoCreateNew does.
  written.content = full ? bytes.substr(0, bytes.size() / 2) : bytes;
  written.written = Tick();
  return full ? Failure::kFull : Failure::kNone;
}

steps::Opened Model::OpenRoot(const std::string& root) {
  Failure injected = Failure::kNone;
  const auto found = roots_.find(FoldName(root));
  const int node = found == roots_.end() ? -1 : found->second;
  // With no names the walk ends at the root itself, so the node found above is what Enter has to
  // meet. An unknown root passes -1 and normally ends in kMissing.
  const Failure failure = Enter(root, {}, node, &injected);
  if (failure != Failure::kNone) return {failure, nullptr};
  // Only these two injected failures can stop the opening of a root; others are dropped.
  if (injected == Failure::kBusy || injected == Failure::kUnreachable) return {injected, nullptr};
  return {Failure::kNone, std::make_unique<ModelFolder>(*this, root, std::vector<std::string>{}, node)};
}

}  // namespace fsmodel
