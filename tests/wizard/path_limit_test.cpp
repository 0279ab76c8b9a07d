// Whether the product's files fit under a destination: the longest path the
// archive library would be handed, in the form typed and in the full form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/path_limit.h"

namespace wiz {
namespace {

// "C:\" and letters up to `length` characters, ending in "\".
std::string FolderOf(size_t length) { return "C:\\" + std::string(length - 4, 'd') + "\\"; }

const std::vector<std::string> kProduct = {"readme.txt", "games/Ambrel2/maps/map0001.brd", "games/Ambrel2/story.txt"};

TEST(PathLimit, TheLongestEntryDecidesInTheLongerOfBothForms) {
  struct Case {
    const char* name;
    std::string typed, full;
    std::vector<std::string> entries;
    std::optional<PathTooLong> expected;
  } cases[] = {
      {"at the limit: 229 + 30 = 259 characters", FolderOf(229), FolderOf(229), kProduct, std::nullopt},
      {"one past it", FolderOf(230), FolderOf(230), kProduct, PathTooLong{260, 229}},
      {"the full form longer than the typed one", FolderOf(220), FolderOf(231), kProduct, PathTooLong{261, 229}},
      {"the typed form longer than the full one", FolderOf(240), FolderOf(200), kProduct, PathTooLong{270, 229}},
      {"a short folder", "C:\\Dravik2\\", "C:\\Dravik2\\", kProduct, std::nullopt},
      {"an empty archive", FolderOf(258), FolderOf(258), {}, std::nullopt},
      // Names the installation refuses are never handed to the library.
      {"refused names do not count", FolderOf(229), FolderOf(229),
       {"readme.txt", "../" + std::string(100, 'x'), "C:\\" + std::string(100, 'x'), "", "data/" + std::string(30, 'y') + "/nul"},
       std::nullopt},
      // What no folder could take fails under any: the destination is not what is too long.
      {"a name of 257 characters", FolderOf(10), FolderOf(10), {"a.txt", std::string(257, 'n')}, std::nullopt},
      {"one part of 256 characters", FolderOf(10), FolderOf(10), {"a.txt", std::string(256, 'n')}, std::nullopt},
      {"a name of 256 characters in parts", FolderOf(10), FolderOf(10), {std::string(200, 'n') + "/" + std::string(55, 'n')},
       PathTooLong{266, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PathTooLong> got = TooLongForEntries(c.typed, c.full, c.entries);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->longestPath, c.expected->longestPath);
    EXPECT_EQ(got->longestFolder, c.expected->longestFolder);
  }
}

TEST(PathLimit, TheRefusalSaysHowLongAFolderMayBe) {
  EXPECT_EQ(TooLongMessage(PathTooLong{260, 229}),
            "The installation directory is too long for the product's files!\rThe longest of them would have a path "
            "of 260 characters there; Windows takes 259 at most.\rPlease choose a folder of 229 characters or fewer, "
            "such as C:\\Program Files\\Dravik2\\.");
}

}  // namespace
}  // namespace wiz
