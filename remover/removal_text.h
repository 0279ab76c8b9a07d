// What the remover says: its question, the closing message and the log,
// made from what the removal did. Free of Windows, so that the native tests
// run it.
#pragma once

#include <string>
#include <string_view>

#include "file_steps_remove.h"

namespace rem {

inline constexpr char kQuestionCaption[] = "Remove";
inline constexpr char kCaption[] = "SETUP";
inline constexpr char kCompleteMessage[] = "Removal Complete!!!";
inline constexpr char kIncompleteMessage[] = "Removal Not Complete!!!";
inline constexpr char kCancelQuestion[] = "Removal is not complete! Are you sure you want to cancel?";
inline constexpr char kCancelCaption[] = "Cancel";
inline constexpr char kNoListMessage[] =
    "Setup cannot find what was installed here!\rThe list of the installation is missing or damaged, so nothing "
    "was removed.";
// Where the log of a removal goes, in the user's temporary folder: the
// destination may be gone by then.
inline constexpr char kLogFileName[] = "Dravik2 removal.log";

// "Do you wish to remove <title>?"
std::string QuestionFor(std::string_view title);

// The message that ends a removal: "Removal Complete!!!" when everything the
// installation made is gone or stays on purpose (a file the user changed, a
// folder holding the user's files, the shared files), each named with why;
// "Removal Not Complete!!!" with what is left to do otherwise. `logPath`:
// where the log went, "" when it could not be written.
std::string ClosingMessage(const steps::Removal& removal, std::string_view logPath);

// The log: the heading, then one line per thing the removal named.
std::string RemovalLog(const steps::Removal& removal, std::string_view when, std::string_view destination);

}  // namespace rem
