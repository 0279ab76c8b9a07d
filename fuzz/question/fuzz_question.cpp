// The launcher's question for any first line of setup.inf: the line is cut
// the way the launcher's reader cuts it (up to and including the first line
// feed, at most 254 characters), and the question must hold exactly the
// opening words, the line without its line feeds, and the question mark.
// The first input byte also picks a character for StripCharacter over the
// whole input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "question.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// What fgets with room for 255 bytes delivers from these bytes; a zero byte
// ends the text the launcher goes on with.
std::string TitleLineAsRead(std::string_view bytes) {
  std::string line;
  for (char c : bytes) {
    if (line.size() == launcher::kTitleLineLimit) break;
    line += c;
    if (c == '\n') break;
  }
  return line.substr(0, line.find('\0'));
}

std::string Without(std::string_view text, char character) {
  std::string kept;
  for (char c : text)
    if (c != character) kept += c;
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string titleLine = TitleLineAsRead(bytes);
  const std::string question = launcher::QuestionForTitleLine(titleLine);
  const std::string_view opening = launcher::kQuestionOpening;
  const std::string_view closing = launcher::kQuestionClosing;
  Require(question.size() >= opening.size() + closing.size());
  Require(std::string_view(question).substr(0, opening.size()) == opening);
  Require(std::string_view(question).substr(question.size() - closing.size()) == closing);
  const std::string title = question.substr(opening.size(), question.size() - opening.size() - closing.size());
  Require(title == Without(titleLine, '\n'));
  Require(title.size() <= launcher::kTitleLineLimit);

  if (size > 0) {
    const char character = static_cast<char>(data[0]);
    const std::string_view rest = bytes.substr(1);
    Require(launcher::StripCharacter(rest, character) == Without(rest, character));
  }
  return 0;
}
