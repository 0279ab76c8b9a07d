// Writing archives with ZIPCreate/ZIPAdd/ZIPCloseNew and reading them back;
// natively also through Debian's unzip and 7z (the Win32 tree checks the
// DLL's archives with them in a separate step, see write_sample.cpp).
#include <cstdlib>

#include "test_support.h"

namespace dvzip_test {
namespace {

// Writes archives with Create, Add and CloseNew, then reopens them and compares entry counts,
// names and bytes with the source tree. A table of files drives the round trip in both modes; the
// other tests cover an archive with no entries, refused adds, writing calls with nothing begun, a
// second Create, replacing an existing file and a very large entry count. Order matters: the
// target path holds the new archive only after CloseNew, so each test that reads back calls it
// before Open. Output goes under the fixture's scratch folder, whose listing also shows whether
// stray files were left.
struct Source {
  const char* file;   // under the fixture tree
  const char* entry;  // name given to ZIPAdd
  const char* storedAs;
};

// Entry names mix both slashes, but storedAs has only forward ones: "docs\\deep/deeper\\zeros.bin"
// must be listed as "docs/deep/deeper/zeros.bin". Row order counts, because the round trip
// compares entry i with row i.
const Source kSources[] = {
    {"readme.txt", "readme.txt", "readme.txt"},
    {"docs/empty.txt", "docs\\empty.txt", "docs/empty.txt"},
    {"docs/deep/numbers.txt", "docs/deep/numbers.txt", "docs/deep/numbers.txt"},
    {"data/random.bin", "data\\random.bin", "data/random.bin"},
    {"docs/deep/deeper/zeros.bin", "docs\\deep/deeper\\zeros.bin", "docs/deep/deeper/zeros.bin"},
    {"data/one-byte", "one-byte", "one-byte"},
};

std::string TreeFile(const char* file) { return Join(Fixture("tree"), file); }

#if !defined(_WIN32)
// Debian's own tools must accept what the library writes.
void ExpectOtherToolsAccept(const std::string& archive) {
  // The command runs through a shell, so the quotes keep a path with spaces in one piece; exit
  // status 0 is the pass.
  EXPECT_EQ(std::system((std::string(DVZIP_UNZIP) + " -tqq '" + archive + "' >/dev/null").c_str()), 0)
      << "unzip -t " << archive;
  EXPECT_EQ(std::system((std::string(DVZIP_7Z) + " t '" + archive + "' >/dev/null").c_str()), 0)
      << "7z t " << archive;
}
#endif

// The parameter is the mode handed to Create, so each TEST_P body runs once per mode.
class WriteArchive : public DvzipTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(WriteArchive, HoldsEveryAddedFileUnderItsName) {
  const std::string archive = Join(scratch, "made.zip");
  ASSERT_EQ(zip.Create(archive.c_str(), GetParam()), 1);
  for (const Source& s : kSources) {
    ASSERT_EQ(zip.Add(TreeFile(s.file).c_str(), s.entry), 1) << s.file;
  }
  EXPECT_FALSE(IsFile(archive)) << "the archive appears only when finished";
  ASSERT_EQ(zip.CloseNew(), 1);
  ASSERT_TRUE(IsFile(archive));
  // An exact listing also fails if a temporary file is left beside the finished archive.
  EXPECT_EQ(ListTree(scratch), std::vector<std::string>{"made.zip"});

  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  // This has to be an ASSERT: the loop below indexes kSources up to GetFileCount, and a larger
  // count would read past the table.
  ASSERT_EQ(zip.GetFileCount(), static_cast<int32_t>(std::size(kSources)));
  for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
    const Source& s = kSources[i];
    EXPECT_EQ(EntryName(i), s.storedAs);
    // The test makes no folders under out/, so nested entries pass only if Extract creates them.
    const std::string out = Join(scratch, std::string("out/") + s.storedAs);
    ASSERT_EQ(zip.Extract(s.storedAs, out.c_str()), 1) << s.storedAs;
    EXPECT_EQ(ReadBytes(out), ReadBytes(TreeFile(s.file))) << s.storedAs;
  }
  zip.Close();

  // Mode 1 deflates (the numbers shrink a lot), mode 0 stores.
  size_t total = 0;
  for (const Source& s : kSources) total += ReadBytes(TreeFile(s.file))->size();
  size_t archiveSize = ReadBytes(archive)->size();
  // Stored data keeps its full size and the ZIP headers come on top, so the archive must be
  // strictly larger than its contents.
  if (GetParam() == 0) {
    EXPECT_GT(archiveSize, total);
  } else {
    EXPECT_LT(archiveSize, total / 2);
  }
#if !defined(_WIN32)
  ExpectOtherToolsAccept(archive);
#endif
}

// The lambda turns the mode into the test name's suffix, giving names that end in /Deflate for 1
// and /Store for 0.
INSTANTIATE_TEST_SUITE_P(Modes, WriteArchive, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "Deflate" : "Store"; });

TEST_F(DvzipTest, ArchiveWithNoEntriesIsValid) {
  const std::string archive = Join(scratch, "empty.zip");
  ASSERT_EQ(zip.Create(archive.c_str(), 1), 1);
  ASSERT_EQ(zip.CloseNew(), 1);
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  EXPECT_EQ(zip.GetFileCount(), 0);
}

// Five refused adds sit between two good ones: a missing file, a folder, an empty entry name and a
// null for either argument. Each must return 0 without ending the archive or leaving a partial
// entry, so random.bin still lands at index 1.
TEST_F(DvzipTest, FailedAddLeavesTheArchiveWhole) {
  const std::string archive = Join(scratch, "made.zip");
  ASSERT_EQ(zip.Create(archive.c_str(), 1), 1);
  ASSERT_EQ(zip.Add(TreeFile("readme.txt").c_str(), "readme.txt"), 1);
  EXPECT_EQ(zip.Add(TreeFile("no-such-file").c_str(), "missing.txt"), 0);
  EXPECT_EQ(zip.Add(Fixture("tree").c_str(), "a-folder"), 0);
  EXPECT_EQ(zip.Add(TreeFile("readme.txt").c_str(), ""), 0);
  EXPECT_EQ(zip.Add(nullptr, "x"), 0);
  EXPECT_EQ(zip.Add(TreeFile("readme.txt").c_str(), nullptr), 0);
  ASSERT_EQ(zip.Add(TreeFile("data/random.bin").c_str(), "random.bin"), 1);
  ASSERT_EQ(zip.CloseNew(), 1);

  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  ASSERT_EQ(zip.GetFileCount(), 2);
  EXPECT_EQ(EntryName(0), "readme.txt");
  EXPECT_EQ(EntryName(1), "random.bin");
  // Extracting the entry written after the refusals shows that its recorded position is still
  // right.
  ASSERT_EQ(zip.Extract("random.bin", Join(scratch, "random.bin").c_str()), 1);
  EXPECT_EQ(ReadBytes(Join(scratch, "random.bin")), ReadBytes(TreeFile("data/random.bin")));
#if !defined(_WIN32)
  ExpectOtherToolsAccept(archive);
#endif
}

TEST_F(DvzipTest, WritingCallsFailWithNoArchiveBeingWritten) {
  EXPECT_EQ(zip.Add(TreeFile("readme.txt").c_str(), "readme.txt"), 0);
  EXPECT_EQ(zip.CloseNew(), 0);
  EXPECT_EQ(zip.Create(Join(scratch, "no/such/folder/made.zip").c_str(), 1), 0);
  EXPECT_EQ(zip.Create(nullptr, 1), 0);
  // The scratch folder itself already exists as a directory, so it cannot become the archive file.
  EXPECT_EQ(zip.Create(scratch.c_str(), 1), 0);
  // Repeated after the failed Creates, because a Create that returns 0 must not leave an archive
  // open for writing.
  EXPECT_EQ(zip.Add(TreeFile("readme.txt").c_str(), "readme.txt"), 0);
  EXPECT_EQ(zip.CloseNew(), 0);
  EXPECT_TRUE(ListTree(scratch).empty());
}

TEST_F(DvzipTest, CreatingAgainFinishesTheFirstArchive) {
  const std::string first = Join(scratch, "first.zip");
  const std::string second = Join(scratch, "second.zip");
  ASSERT_EQ(zip.Create(first.c_str(), 1), 1);
  ASSERT_EQ(zip.Add(TreeFile("readme.txt").c_str(), "readme.txt"), 1);
  // No CloseNew comes before this, so the second Create must itself complete first.zip; the single
  // CloseNew below finishes only second.zip.
  ASSERT_EQ(zip.Create(second.c_str(), 0), 1);
  ASSERT_EQ(zip.Add(TreeFile("data/one-byte").c_str(), "one-byte"), 1);
  ASSERT_EQ(zip.CloseNew(), 1);
  for (const std::string& archive : {first, second}) {
    ASSERT_EQ(zip.Open(archive.c_str()), 1) << archive;
    EXPECT_EQ(zip.GetFileCount(), 1) << archive;
  }
  EXPECT_EQ(ListTree(scratch), (std::vector<std::string>{"first.zip", "second.zip"}));
}

TEST_F(DvzipTest, NewArchiveReplacesAnOldOneOnlyWhenFinished) {
  const std::string archive = Join(scratch, "made.zip");
  ASSERT_TRUE(WriteBytes(archive, "old"));
  ASSERT_EQ(zip.Create(archive.c_str(), 1), 1);
  ASSERT_EQ(zip.Add(TreeFile("readme.txt").c_str(), "readme.txt"), 1);
  // "old" is not a ZIP file, so the successful Open further down can only come from the
  // replacement.
  EXPECT_EQ(ReadBytes(archive), "old");
  ASSERT_EQ(zip.CloseNew(), 1);
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  EXPECT_EQ(zip.GetFileCount(), 1);
}

#if !defined(_WIN32)
// More than 65,535 entries need the ZIP64 end records. Native only: under
// Wine each of the 70,000 file opens costs too much for a unit test.
TEST_F(DvzipTest, MoreThan65535EntriesWriteZip64EndRecords) {
  const std::string archive = Join(scratch, "many.zip");
  // A count cut to 16 bits would come back as 70000 - 65536 = 4464 and fail the check below.
  const int32_t count = 70000;
  ASSERT_EQ(zip.Create(archive.c_str(), 1), 1);
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_EQ(zip.Add(TreeFile("readme.txt").c_str(), ("f/" + std::to_string(i)).c_str()), 1);
  }
  ASSERT_EQ(zip.CloseNew(), 1);
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  ASSERT_EQ(zip.GetFileCount(), count);
  EXPECT_EQ(EntryName(count - 1), "f/" + std::to_string(count - 1));
  ASSERT_EQ(zip.Extract("f/69999", Join(scratch, "last.txt").c_str()), 1);
  EXPECT_EQ(ReadBytes(Join(scratch, "last.txt")), "hello\n");
  ExpectOtherToolsAccept(archive);
}
#endif

}  // namespace
}  // namespace dvzip_test
