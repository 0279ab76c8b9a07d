// Paths as text for every program of the bundle: splitting, joining, the
// final separator and the one case rule comparisons use (the wizard's tests
// hold the full-path cases, through IsFullPath).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "path_text.h"

namespace {

// The wizard's tests hold the ordinary cases (GetPathFolder and the rest
// call these); here the network form, mixed separators and the round trip.
TEST(PathText, SplitsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    std::string path, folder, file, extension;
  };
  const Case cases[] = {
      {"\\\\server\\share\\x.dll", "\\\\server\\share\\", "x.dll", "dll"},
      {"C:\\a/b\\c", "C:\\a/b\\", "c", ""},
      {"C:/a.d/b", "C:/a.d/", "b", ""},
      {"C:\\a\\b.tar.gz", "C:\\a\\", "b.tar.gz", "gz"},
  };
  for (const Case& c : cases) {
    const std::string folder = pathtext::FolderOf(c.path), file = pathtext::FileNameOf(c.path);
    EXPECT_EQ(c.folder, folder) << c.path;
    EXPECT_EQ(c.file, file) << c.path;
    EXPECT_EQ(c.extension, pathtext::ExtensionOf(c.path)) << c.path;
    EXPECT_EQ(c.path, folder + file) << "the two parts are the whole path";
    EXPECT_EQ(folder.substr(0, folder.size() - 1), pathtext::FolderOfTrimmed(c.path)) << c.path;
  }
}

TEST(PathText, JoinsWithOneSeparator) {
  struct Case {
    std::string folder, name, joined;
  };
  const Case cases[] = {
      {"C:\\a", "b.txt", "C:\\a\\b.txt"}, {"C:\\a\\", "b.txt", "C:\\a\\b.txt"}, {"C:/a/", "b", "C:/a/b"},
      {"", "b.txt", "b.txt"},             {"C:\\a", "", "C:\\a\\"},             {"a b", "c d", "a b\\c d"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.joined, pathtext::Join(c.folder, c.name)) << c.folder << " + " << c.name;
}

TEST(PathText, TrailingSeparatorAddedOnlyWhereMissing) {
  EXPECT_EQ("C:\\a\\", pathtext::WithTrailingSeparator("C:\\a"));
  EXPECT_EQ("C:\\a\\", pathtext::WithTrailingSeparator("C:\\a\\"));
  EXPECT_EQ("C:/a/", pathtext::WithTrailingSeparator("C:/a/"));
  EXPECT_EQ("\\", pathtext::WithTrailingSeparator(""));
}

TEST(PathText, CaseRuleFoldsAsciiLettersOnly) {
  EXPECT_EQ("C:\\PROGRAM FILES\\DRAVIK2\\", pathtext::FoldCase("c:\\Program Files\\Dravik2\\"));
  // Bytes beyond ASCII are the code page's: the same on every machine here.
  EXPECT_EQ("\xE9T\xE9.TXT", pathtext::FoldCase("\xE9t\xE9.txt"));
  EXPECT_EQ("@[`{~", pathtext::FoldCase("@[`{~"));
  EXPECT_TRUE(pathtext::SameFolded("C:\\Dravik2\\", "c:\\DRAVIK2\\"));
  EXPECT_FALSE(pathtext::SameFolded("C:\\Dravik2\\", "C:\\Dravik2"));
  EXPECT_FALSE(pathtext::SameFolded("\xE9", "\xC9")) << "letters beyond ASCII are not folded";
  EXPECT_TRUE(pathtext::StartsWithFolded("C:\\DRAVIK2\\bin\\a.exe", "c:\\dravik2\\"));
  EXPECT_FALSE(pathtext::StartsWithFolded("C:\\Dravik", "C:\\Dravik2\\"));
  EXPECT_FALSE(pathtext::StartsWithFolded("C:\\a", "")) << "an empty prefix holds nothing";
}

// A message shows a long path broken across lines at its separators, every
// line at most the run's length; words, blanks and the text's own line ends
// stay as they are.
TEST(PathText, MessagesBreakLongPathsAtTheirSeparators) {
  const std::string folder20 = "abcdefghijklmnopqrs\\";  // 20 characters, one separator
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"short texts stay", "Setup Complete!!!", "Setup Complete!!!"},
      {"a path of exactly the run", "Directory: " + std::string(30, 'x'), "Directory: " + std::string(30, 'x')},
      {"broken after the last separator within the run",
       "Directory: " + folder20 + folder20 + "end",
       "Directory: " + folder20 + "\r" + folder20 + "end"},
      {"no separator: cut at the run", std::string(65, 'y'),
       std::string(30, 'y') + "\r" + std::string(30, 'y') + "\r" + std::string(5, 'y')},
      {"line ends and blanks kept", "Is This Information Correct?\rInstallation Directory: C:\\a\\",
       "Is This Information Correct?\rInstallation Directory: C:\\a\\"},
      {"forward slashes count", std::string(25, 'a') + "/" + std::string(10, 'b'),
       std::string(25, 'a') + "/\r" + std::string(10, 'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, pathtext::BrokenForMessage(c.text, 30)) << c.name;
}

// Whatever the text, no line of the result is longer than the run unless it
// holds a blank, and without the line breaks it is the text itself.
TEST(PathText, BrokenMessagesLoseNothing) {
  std::string text = "The log is C:\\Program Files\\";
  for (int i = 0; i < 40; ++i) text += "folder" + std::to_string(i) + "\\";
  text += "install.log\rNext line";
  const std::string broken = pathtext::BrokenForMessage(text);
  size_t start = 0;
  while (start <= broken.size()) {
    size_t end = broken.find('\r', start);
    if (end == std::string::npos) end = broken.size();
    const std::string line = broken.substr(start, end - start);
    if (line.find(' ') == std::string::npos) {
      EXPECT_LE(line.size(), pathtext::kMessageRun) << line;
    }
    start = end + 1;
  }
  const auto withoutBreaks = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    return t;
  };
  EXPECT_EQ(withoutBreaks(text), withoutBreaks(broken));
  EXPECT_GT(broken.size(), text.size()) << "the path was not broken";
}

// Past what the ANSI calls take, a path reaches the wide calls in the long
// form; at or under it, and where that form would name another file than
// the system reads the path as, it has none.
TEST(PathText, ALongPathHasALongFormOnlyWhereItNamesTheSameFile) {
  const std::string deep = "C:\\" + std::string(240, 'a') + "\\";  // 244 characters
  struct Case {
    const char* name;
    std::string path, form;
  } cases[] = {
      {"259 characters: the ANSI calls take it", deep + std::string(15, 'b'), ""},
      {"260 characters", deep + std::string(16, 'b'), "\\\\?\\" + deep + std::string(16, 'b')},
      {"a folder's form", deep + std::string(16, 'b') + "\\", "\\\\?\\" + deep + std::string(16, 'b') + "\\"},
      {"a share", "\\\\server\\share\\" + std::string(250, 'c'), "\\\\?\\UNC\\server\\share\\" + std::string(250, 'c')},
      {"relative", std::string(270, 'd'), ""},
      {"drive-relative", "C:" + std::string(270, 'd'), ""},
      {"a forward slash", deep + "b/" + std::string(20, 'e'), ""},
      {"a dot part", deep + ".\\" + std::string(20, 'e'), ""},
      {"a dot-dot part", deep + "..\\" + std::string(20, 'e'), ""},
      {"a doubled separator", deep + "\\" + std::string(20, 'e'), ""},
      {"a part ending in a dot", deep + std::string(20, 'e') + ".\\f", ""},
      {"a part ending in a blank", deep + std::string(20, 'e') + " \\f", ""},
      {"already long", "\\\\?\\" + deep + std::string(20, 'e'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.form, pathtext::LongForm(c.path)) << c.name;
}

}  // namespace

