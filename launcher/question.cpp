/*
 * Puts the title, less its line feeds, between two fixed texts; an empty title gives "Do you wish
 * to install ?".
 */
#include "question.h"

namespace launcher {

std::string StripCharacter(std::string_view text, char character) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != character) result.push_back(c);
  return result;
}

std::string QuestionForTitleLine(std::string_view titleLine) {
  std::string question(kQuestionOpening);
  question += StripCharacter(titleLine, '\n');
  question += kQuestionClosing;
  return question;
}

}  // namespace launcher
