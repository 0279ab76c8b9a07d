// The launcher's question, built from the first line of "setup.inf".
// Plain text rules without any window or file, so tests and fuzz targets can
// call them directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

// The title line holds at most this many characters (the reader's room is
// one more, for the terminating NUL).
constexpr std::size_t kTitleLineLimit = 254;

constexpr std::string_view kQuestionOpening = "Do you wish to install ";
constexpr std::string_view kQuestionClosing = "?";

// A new copy of `text` without any occurrence of `character`.
std::string StripCharacter(std::string_view text, char character);

// The question for a title line as read from "setup.inf": every line feed
// removed, nothing else trimmed, and the whole title kept however long it
// is (at most kTitleLineLimit characters arrive from the reader).
std::string QuestionForTitleLine(std::string_view titleLine);

}  // namespace launcher
