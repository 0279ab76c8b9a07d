// The launcher's title and failure rules, without any window or file.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "failure.h"
#include "program_search.h"
#include "question.h"

namespace {

TEST(LauncherQuestion, StripCharacterRemovesEveryOccurrenceOnly) {
  // Each row gives the input, the character to take out and what must be left, so one loop can
  // cover all positions of the character.
  struct Case {
    std::string text;
    char character;
    std::string expected;
  };
  // The rows put the character at the end, at both ends, in a run and nowhere. The NUL row passes
  // its lengths, 11 before and 10 after, because a plain literal would end at the embedded NUL and
  // test only "nul".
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

// Only the line feed goes: a lone CR and the outer blanks stay in the question, and an empty line
// still gives a question, with nothing between the space and the question mark.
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
  // Up to the reader's limit the whole title is asked about.
  for (size_t length : {231u, 232u, 253u, 254u}) {
    // The fixed words before the title take 23 characters and the question mark one more, so 231
    // gives a question of 255, 232 one of 256, and 254 one of 278.
    const std::string title(length, 'T');
    const std::string question = launcher::QuestionForTitleLine(title);
    EXPECT_EQ(23 + length + 1, question.size());
    EXPECT_EQ("Do you wish to install " + title + "?", question);
  }
}

// What the launcher says when an exception reaches its entry.
TEST(LauncherFailure, OutOfMemoryIsToldApartFromOtherFailures) {
  // An exception_ptr has no readable text, so the name identifies the row when an expectation
  // fails.
  struct Case {
    const char* name;
    std::exception_ptr failure;
    std::string expected;
  } cases[] = {
      {"out of memory", std::make_exception_ptr(std::bad_alloc()), "Setup has run out of memory and cannot go on."},
      {"a longer string than there is room for", std::make_exception_ptr(std::length_error("x")),
       "Setup has met an unexpected error and cannot go on."},
      {"not a standard exception", std::make_exception_ptr(42), "Setup has met an unexpected error and cannot go on."},
      {"none at all", nullptr, "Setup has met an unexpected error and cannot go on."},
  };
  // Only bad_alloc gets the memory message; length_error is a different standard type and falls to
  // the general one. The int shows that non-standard exceptions are covered too, and the null
  // pointer that an answer comes even with no exception to rethrow.
  for (const Case& c : cases) EXPECT_EQ(c.expected, launcher::FailureMessage(c.failure)) << c.name;
}

}  // namespace

namespace {

// Where the interpreter looks for a program named without a folder, in its order.
TEST(LauncherProgramSearch, CurrentFolderFirstThenEachPathFolderInOrder) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> places;
  };
  // PATH folders come with and without a final backslash, and each result has exactly one before
  // the program name. An empty PATH still leaves the current folder.
  const Case cases[] = {
      {"no PATH", "", {"C:\\Medium\\instwiz.exe"}},
      {"two folders", "C:\\windows;D:\\tools\\", {"C:\\Medium\\instwiz.exe", "C:\\windows\\instwiz.exe", "D:\\tools\\instwiz.exe"}},
      {"empty parts dropped", ";;C:\\a;;", {"C:\\Medium\\instwiz.exe", "C:\\a\\instwiz.exe"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.places, launcher::InterpreterSearchOrder("C:\\Medium\\", c.path, "instwiz.exe")) << c.name;
  }
}

}  // namespace
