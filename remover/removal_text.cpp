// The remover's question, closing message and log.
#include "removal_text.h"

#include <map>
#include <vector>

#include "path_text.h"

namespace rem {
namespace {

using steps::Removed;

// How many names each part of the closing message lists before "and N more".
constexpr size_t kNamed = 10;

// A name shown in full (the user must be able to find it), with nothing
// in it that would break the box's lines.
std::string Shown(std::string_view text) {
  // Control characters become '?', above all the "\r" that separates the message's lines. The cast
  // matters where char is signed: bytes from 0x80 up would be negative there and be replaced too.
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return shown;
}

// A tell without a name is about the folder itself, as the one RemoveInstallation adds for the
// installation's folder.
std::string PathOf(const steps::RemovalTell& tell) {
  if (tell.name.empty()) return tell.folderPath;
  return pathtext::Join(tell.folderPath, tell.name);
}

// The parts of the closing message, in the order they are shown; each
// names what it holds and why it is so.
struct Part {
  Removed what;
  const char* one;   // heading for one thing
  const char* many;  // heading for several, after their number
};
// ClosingMessage walks this table, so its order is the order on screen. A kind that Gone does not
// cover needs an entry here, or its names are collected and never shown.
constexpr Part kParts[] = {
    {Removed::kChanged, "1 file stays, since it was changed after the installation:",
     " files stay, since they were changed after the installation:"},
    {Removed::kFolderKept, "1 folder stays, since it holds files the installation did not make:",
     " folders stay, since they hold files the installation did not make:"},
    {Removed::kShared, "1 shared file stays, since other programs may use it:",
     " shared files stay, since other programs may use them:"},
    {Removed::kWaiting, "1 file could not be reached now; run the removal again later to remove it:",
     " files could not be reached now; run the removal again later to remove them:"},
    {Removed::kNotReached,
     "1 file stays, since its folder is not the one the installation made (moved, replaced or a link):",
     " files stay, since their folder is not the one the installation made (moved, replaced or a link):"},
    {Removed::kRefused, "1 line of the installation's list names nothing the removal may touch:",
     " lines of the installation's list name nothing the removal may touch:"},
};

// Whatever stays on purpose does not make the removal incomplete.
bool LeftToDo(Removed what) {
  // One such tell is enough to turn the closing message into "Removal Not Complete!!!"; changed
  // files, kept folders and shared files do not.
  return what == Removed::kWaiting || what == Removed::kNotReached || what == Removed::kRefused;
}

// These kinds are not listed by name in the closing message; the log still gives each its line.
bool Gone(Removed what) {
  return what == Removed::kRemoved || what == Removed::kFolderRemoved || what == Removed::kAlreadyGone;
}

// Each word is padded to 11 characters, so that the paths after it line up in the log.
const char* LogWord(Removed what) {
  switch (what) {
    case Removed::kRemoved: return "removed    ";
    case Removed::kAlreadyGone: return "gone       ";
    case Removed::kChanged: return "changed    ";
    case Removed::kShared: return "shared     ";
    case Removed::kFolderRemoved: return "removed    ";
    case Removed::kFolderKept: return "kept       ";
    case Removed::kNotReached: return "not reached";
    case Removed::kWaiting: return "waiting    ";
    case Removed::kRefused: return "refused    ";
  }
  return "?          ";
}

}  // namespace

std::string QuestionFor(std::string_view title) {
  std::string question = "Do you wish to remove ";
  question += title;
  question += '?';
  return question;
}

std::string ClosingMessage(const steps::Removal& removal, std::string_view logPath) {
  std::string text;
  // A reason in untouched means that nothing was removed, so it replaces the count and the parts;
  // told is not looked at.
  if (!removal.untouched.empty()) {
    text = kIncompleteMessage;
    text += "\rNothing was removed: ";
    text += removal.untouched;
    text += '.';
  } else {
    std::map<Removed, std::vector<std::string>> named;
    size_t gone = 0;
    // A cancelled removal is incomplete even when no single tell is left to do.
    bool incomplete = removal.stopped;
    for (const steps::RemovalTell& tell : removal.told) {
      if (Gone(tell.what)) {
        // What was missing beforehand is neither left over nor counted. Two removed files, one
        // already gone and one changed give "Removal Complete!!!", "2 files and folders were
        // removed." and a part for the one that stays.
        if (tell.what != Removed::kAlreadyGone) ++gone;
        continue;
      }
      incomplete = incomplete || LeftToDo(tell.what);
      // Grouped by kind, in the order told within each. Only refused lines carry their reason
      // here, since the other headings already say why; the log adds a reason to any kind that has
      // one.
      named[tell.what].push_back(tell.what == Removed::kRefused && !tell.reason.empty()
                                     ? PathOf(tell) + " (" + tell.reason + ")"
                                     : PathOf(tell));
    }
    text = incomplete ? kIncompleteMessage : kCompleteMessage;
    // Zero takes the plural form too: "0 files and folders were removed."
    text += gone == 1 ? std::string("\r1 file or folder was removed.")
                      : "\r" + std::to_string(gone) + " files and folders were removed.";
    if (removal.stopped) {
      text += "\rThe removal was cancelled: the rest stays installed. Run the removal again to finish it.";
    }
    for (const Part& part : kParts) {
      const auto it = named.find(part.what);
      if (it == named.end()) continue;
      const std::vector<std::string>& names = it->second;
      text += '\r';
      // The heading for one has its number built in; the one for several starts with a blank and
      // follows the count.
      text += names.size() == 1 ? std::string(part.one) : std::to_string(names.size()) + part.many;
      for (size_t i = 0; i < names.size() && i < kNamed; ++i) {
        text += '\r';
        text += Shown(names[i]);
      }
      // The heading counts all names, not just the ones shown: 12 names give ten lines and "and 2
      // more".
      if (names.size() > kNamed) text += "\rand " + std::to_string(names.size() - kNamed) + " more";
    }
  }
  // Added on both paths, so the user also learns where the log is when nothing was removed.
  text += logPath.empty() ? std::string("\rNo log could be written.") : "\rThe log is " + std::string(logPath);
  return text;
}

// Lines end in "\r\n" here, as the text goes to a file, while the message box text uses "\r"
// alone.
std::string RemovalLog(const steps::Removal& removal, std::string_view when, std::string_view destination) {
  std::string log = "Removal of the installation in ";
  log += destination;
  log += "\r\nStarted ";
  log += when;
  log += "\r\n\r\n";
  if (!removal.untouched.empty()) {
    log += "Nothing was removed: " + Shown(removal.untouched) + "\r\n";
    return log;
  }
  // One line for each tell in the order of the removal, without grouping or a limit on names.
  for (const steps::RemovalTell& tell : removal.told) {
    log += LogWord(tell.what);
    log += ' ';
    log += Shown(PathOf(tell));
    if (!tell.reason.empty()) log += " (" + Shown(tell.reason) + ")";
    log += "\r\n";
  }
  if (removal.stopped) log += "cancelled: the rest stays installed\r\n";
  return log;
}

}  // namespace rem
