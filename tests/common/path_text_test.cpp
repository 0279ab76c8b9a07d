// Paths as text for every program of the bundle: splitting, joining, the
// final separator, full paths and the one case rule comparisons use.
#include <gtest/gtest.h>

#include <string>

#include "path_text.h"

namespace {

TEST(PathText, SplitsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    std::string path, folder, trimmed, file, extension;
  };
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\", "C:\\a", "b.txt", "txt"},
      {"C:/a/b.tar.gz", "C:/a/", "C:/a", "b.tar.gz", "gz"},
      {"C:\\a/b\\c", "C:\\a/b\\", "C:\\a/b", "c", ""},
      {"C:\\a.d\\b", "C:\\a.d\\", "C:\\a.d", "b", ""},
      {"C:\\a\\", "C:\\a\\", "C:\\a", "", ""},
      {"\\\\server\\share\\x.dll", "\\\\server\\share\\", "\\\\server\\share", "x.dll", "dll"},
      {"name.ext", "", "", "", "ext"},
      {".profile", "", "", "", "profile"},
      {"dir\\name.", "dir\\", "dir", "name.", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.folder, pathtext::FolderOf(c.path)) << c.path;
    EXPECT_EQ(c.trimmed, pathtext::FolderOfTrimmed(c.path)) << c.path;
    EXPECT_EQ(c.file, pathtext::FileNameOf(c.path)) << c.path;
    EXPECT_EQ(c.extension, pathtext::ExtensionOf(c.path)) << c.path;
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

TEST(PathText, FullPathsDependOnNoCurrentFolderOrDrive) {
  struct Case {
    std::string path;
    bool full;
  };
  const Case cases[] = {
      {"C:\\", true},      {"c:/x", true},     {"Z:\\a\\b", true},  {"\\\\server\\share", true},
      {"//server/share", true}, {"C:", false}, {"C:x", false},      {"\\x", false},
      {"\\\\\\x", false},  {"x\\y", false},    {"1:\\x", false},    {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.full, pathtext::IsFullPath(c.path)) << c.path;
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

}  // namespace
