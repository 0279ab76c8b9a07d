// Paths as text for every program of the bundle: splitting, joining, the
// final separator and the one case rule comparisons use (the wizard's tests
// hold the full-path cases, through IsFullPath).
#include <gtest/gtest.h>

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

}  // namespace
