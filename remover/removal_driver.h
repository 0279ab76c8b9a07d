// The removal as the user sees it: the question, the progress window while
// the files go, "Cancel" between two files, the closing message. Everything
// it asks of or shows to the user goes through RemovalDialogue: the windows
// answer it for the user, a script in tests.
#pragma once

#include <functional>
#include <string>

#include "file_steps_remove.h"
#include "modules/archive.h"

namespace rem {

struct RemovalDialogue : wiz::ProgressDisplay {
  // A Yes / No question; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
  // A message with an OK button.
  virtual void Tell(const std::string& text, const std::string& caption) = 0;
};

// Runs the removal itself, telling its progress and asking `stop` between
// two files (file_steps_remove.h).
using RemoveAll = std::function<steps::Removal(const steps::RemovalProgress&, const steps::RemovalStop&)>;
// Writes the log's text; answers where it went, "" when it could not.
using LogWriter = std::function<std::string(const std::string& text)>;

enum class RemovalEnd {
  kNotAsked,  // No: nothing was touched
  kDone,      // everything the installation made is gone or stays on purpose
  kLeft,      // cancelled, or something is left for a later run
};

class RemovalDriver {
 public:
  explicit RemovalDriver(RemovalDialogue& user) : user_(user) {}

  RemovalEnd Run(const std::string& title, const RemoveAll& remove, const LogWriter& writeLog,
                 const std::string& when, const std::string& destination);

  // "Cancel" (Escape in the progress window) while the files go: asked
  // once; Yes stops the removal before the next file.
  void CancelClicked();

 private:
  RemovalDialogue& user_;
  bool removing_ = false;
  bool cancelRequested_ = false;
};

}  // namespace rem
