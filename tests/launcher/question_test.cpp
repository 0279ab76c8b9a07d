// The launcher's title rules, without any window or file.
#include <gtest/gtest.h>

#include "question.h"

namespace {

TEST(LauncherQuestion, StripCharacterRemovesEveryOccurrenceOnly) {
  struct Case {
    std::string text;
    char character;
    std::string expected;
  };
  const Case cases[] = {
      {"Title\n", '\n', "Title"},
      {"\nA\nB\n\n", '\n', "AB"},
      {"no line feed", '\n', "no line feed"},
      {"", '\n', ""},
      {"\n", '\n', ""},
      {"keep\r\nCR", '\n', "keep\rCR"},
      {std::string("nul\0inside\n", 11), '\n', std::string("nul\0inside", 10)},
      {"a b c", ' ', "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, launcher::StripCharacter(c.text, c.character)) << c.text;
}

TEST(LauncherQuestion, QuestionWrapsTheTitleWithoutTrimming) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"Dravik Development System, Version 2.1\n", "Do you wish to install Dravik Development System, Version 2.1?"},
      {"No line end", "Do you wish to install No line end?"},
      {"Lone CR\r stays\n", "Do you wish to install Lone CR\r stays?"},
      {"  blanks  \n", "Do you wish to install   blanks  ?"},
      {"", "Do you wish to install ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, launcher::QuestionForTitleLine(c.line));
}

TEST(LauncherQuestion, LongTitlesAreShownWhole) {
  // 231 characters used to be all that fitted; up to the reader's limit the
  // whole title is asked about.
  for (size_t length : {231u, 232u, 253u, 254u}) {
    const std::string title(length, 'T');
    const std::string question = launcher::QuestionForTitleLine(title);
    EXPECT_EQ(23 + length + 1, question.size());
    EXPECT_EQ("Do you wish to install " + title + "?", question);
  }
}

}  // namespace
