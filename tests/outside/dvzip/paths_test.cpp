// The path rules inside the library: the folder part of a path, and
// creating the folders along an output path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "file_io.h"
#include "zip_paths.h"

namespace {

TEST(ZipPaths, FolderNamesEndInASeparator) {
  EXPECT_TRUE(dvzip::IsFolderName("a/"));
  EXPECT_TRUE(dvzip::IsFolderName("a\\b\\"));
  EXPECT_FALSE(dvzip::IsFolderName("a/b"));
  EXPECT_FALSE(dvzip::IsFolderName(""));
}

TEST(ZipPaths, FolderOfKeepsTheFinalSeparator) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\Dravik2\\data/maps/a.map", "C:\\Dravik2\\data/maps/"},
      {"/tmp/x", "/tmp/"},
      {"name.txt", ""},
      {"dir\\", "dir\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(dvzip::FolderOf(c.path), c.folder) << c.path;
}

TEST(ZipPaths, TemporaryNamesStayInTheirFolder) {
  EXPECT_EQ(dvzip::TemporaryName("C:\\out\\", 0x1a, 7), "C:\\out\\.dvzip-1a-7.tmp");
  EXPECT_EQ(dvzip::TemporaryName("", 1, 0), ".dvzip-1-0.tmp");
}

class MakeFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has a folder of its own: ctest runs them side by side.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::path(DVZIP_SCRATCH) / (std::string("MakeFolders.") + info->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string Root() const { return root.string(); }
  std::filesystem::path root;
};

TEST_F(MakeFolders, CreatesEveryLevelWhateverTheSeparators) {
  ASSERT_TRUE(dvzip::MakeFolders(Root() + "/a\\b//c/"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "c"));
  EXPECT_TRUE(dvzip::MakeFolders(Root() + "/a\\b"));  // already there
}

TEST_F(MakeFolders, FailsWhereAFileIsInTheWay) {
  dvzip::OutputFile blocker;
  ASSERT_EQ(blocker.CreateAt(Root() + "/file", false), dvzip::OutputFile::Made::kCreated);
  ASSERT_TRUE(blocker.Close());
  EXPECT_FALSE(dvzip::MakeFolders(Root() + "/file/sub"));
  EXPECT_FALSE(std::filesystem::exists(root / "file" / "sub"));
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Renaming the open file, where the system can, replaces an older file and
// leaves a folder in the way alone; either way the written bytes are kept.
TEST_F(MakeFolders, OpenFileTakesItsFinalName) {
  const std::string temporary = Root() + "/.part", target = Root() + "/final.txt";
  std::ofstream(root / "final.txt") << "old";
  dvzip::OutputFile out;
  ASSERT_EQ(out.CreateAt(temporary, false), dvzip::OutputFile::Made::kCreated);
  ASSERT_TRUE(out.Write("new", 3));
#ifdef _WIN32
  ASSERT_TRUE(out.RenameTo(target));
  std::filesystem::create_directory(root / "folder");
  EXPECT_FALSE(out.RenameTo(Root() + "/folder"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "folder"));
  ASSERT_TRUE(out.Close());
#else
  EXPECT_FALSE(out.RenameTo(target));  // POSIX renames after closing
  ASSERT_TRUE(out.Close());
  ASSERT_TRUE(dvzip::RenameOver(temporary, target));
#endif
  EXPECT_EQ(Contents(root / "final.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(root / ".part"));
}

}  // namespace
