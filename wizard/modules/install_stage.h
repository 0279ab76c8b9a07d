// How far an installation has come, and what the user may still do about
// it. Plain rules, so tests can call them directly.
#pragma once

namespace wiz {

enum class InstallStage {
  kAsking,      // the destination is being confirmed: nothing changed yet
  kChanging,    // files are being written; everything can still be undone
  kCommitting,  // the record is being closed: from here nothing can be undone
  kEnded,       // the closing message is up or the wizard is ending
};

// "Cancel" is offered while answering Yes can still be acted on: before the
// installation and while all it changed can be undone. From the commit on it
// is greyed out, as the system's own installer does during its commit.
bool CancelOffered(InstallStage stage);

}  // namespace wiz
