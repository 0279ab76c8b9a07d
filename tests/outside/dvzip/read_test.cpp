// Reading archives that Debian's zip and 7z wrote: names as stored, every
// entry unpacked byte for byte, the 400-byte name buffer, and the library's
// answers with no archive open.
#include <zlib.h>

#include <set>

#include "test_support.h"

namespace dvzip_test {
namespace {

// Comparing the text itself, not a yes or no, makes a failure print which functions are missing.
TEST(DvzipBinding, EveryFunctionIsFoundByItsPlainName) {
  EXPECT_EQ(BindingProblem(), "");
}

TEST(DvzipBinding, TestAnswersOne) {
  // ASSERT stops here when a function is missing, since a pointer that was not found stays null
  // and must not be called.
  ASSERT_EQ(BindingProblem(), "");
  EXPECT_EQ(Dvzip().Test(), 1);
}

struct TreeArchive {
  const char* archive;  // fixture name without ".zip"
  const char* tree;     // the folder it was made from
};

// GoogleTest finds this function by argument-dependent lookup when it prints the parameter.
// Without it the struct would show as raw bytes, here two pointer values that say nothing about
// the archive.
void PrintTo(const TreeArchive& a, std::ostream* os) { *os << a.archive; }

class ExtractTree : public DvzipTest, public ::testing::WithParamInterface<TreeArchive> {};

// Runs once per archive in the list below. The .names file and the library both give entries in
// directory order, so index i means the same entry on both sides.
TEST_P(ExtractTree, EveryEntryComesOutByteForByte) {
  const TreeArchive& a = GetParam();
  const std::vector<std::string> expected = ExpectedNames(a.archive);
  ASSERT_EQ(zip.Open(Fixture(std::string(a.archive) + ".zip").c_str()), 1);
  // Must be an ASSERT: the loop indexes expected[i] up to the library's count, so a larger count
  // would read past the end of the vector.
  ASSERT_EQ(zip.GetFileCount(), static_cast<int32_t>(expected.size()));

  std::set<std::string> unpacked;
  for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
    std::optional<std::string> name = EntryName(i);
    ASSERT_TRUE(name) << "entry " << i;
    EXPECT_EQ(*name, expected[i]) << "entry " << i;
    // The wizard's way: destination folder followed directly by the name.
    const std::string out = Join(scratch, *name);
    ASSERT_EQ(zip.Extract(name->c_str(), out.c_str()), 1) << *name;
    if (name->back() == '/') {
      EXPECT_TRUE(IsFolder(out)) << *name;
      unpacked.insert(*name);
    } else {
      EXPECT_EQ(ReadBytes(out), ReadBytes(Join(Fixture(a.tree), *name))) << *name;
      uint64_t declared = 0;
      EXPECT_EQ(zip.GetFileSize(i, &declared), 1) << *name;
      EXPECT_EQ(declared, ReadBytes(out).value_or("").size()) << *name;
      // The sum the directory declares is the sum of what was written.
      const std::string bytes = ReadBytes(out).value_or("");
      uint32_t sum = 0;
      EXPECT_EQ(zip.GetFileCrc(i, &sum), 1) << *name;
      // The library's answer is checked against zlib's own crc32 over the bytes read back from
      // disk. An empty file works too: crc32 then returns its start value, 0.
      EXPECT_EQ(sum, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))) << *name;
      unpacked.insert(*name);
    }
  }
  EXPECT_EQ(zip.Close(), 1);

  // Nothing else appeared: no temporary files, no stray folders.
  for (const std::string& found : ListTree(scratch)) {
    bool isEntry = unpacked.count(found) > 0;
    bool isParent = false;
    // rfind with position 0 can only match at the start, so this is a prefix test. ListTree ends
    // folders in "/", so "docs/" passes as the start of "docs/deep/numbers.txt" even when the
    // archive has no entry for the folder itself.
    for (const std::string& name : unpacked) isParent |= name.rfind(found, 0) == 0;
    EXPECT_TRUE(isEntry || isParent) << "unexpected " << found;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ExtractTree,
    ::testing::Values(TreeArchive{"stored", "tree"}, TreeArchive{"deflated", "tree"},
                      TreeArchive{"descriptor", "tree"}, TreeArchive{"zip64-records", "tree"},
                      TreeArchive{"sevenzip", "tree"}, TreeArchive{"sevenzip-stored", "tree"},
                      TreeArchive{"one", "tree"}, TreeArchive{"stdin", "stdin-tree"}),
    [](const auto& info) {
      // GoogleTest does not accept "-" in the name of a parameterised test, so "zip64-records"
      // becomes "zip64_records". The names must also stay distinct after the change.
      std::string n = info.param.archive;
      for (char& c : n) c = (c == '-') ? '_' : c;
      return n;
    });

// An archive without entries still opens and closes with 1. Only the count of 0 and the failing
// index 0 show that it is empty.
TEST_F(DvzipTest, EmptyArchiveHasNoEntries) {
  ASSERT_EQ(zip.Open(Fixture("empty.zip").c_str()), 1);
  EXPECT_EQ(zip.GetFileCount(), 0);
  EXPECT_EQ(EntryName(0), std::nullopt);
  EXPECT_EQ(zip.Close(), 1);
}

// 70,070 entries: the counts only fit the ZIP64 end records.
TEST_F(DvzipTest, MoreThan65535EntriesAreAllListedAndFoundByName) {
  const std::vector<std::string> expected = ExpectedNames("many");
  // Guards the fixture: 65535 is the largest value a 16-bit count can hold, so a smaller archive
  // would pass without testing the larger counts. It also keeps the step size / 40 below from
  // being 0, which would loop forever.
  ASSERT_GT(expected.size(), 65535u);
  ASSERT_EQ(zip.Open(Fixture("many.zip").c_str()), 1);
  ASSERT_EQ(zip.GetFileCount(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
    // ASSERT stops at the first wrong name; one shifted entry would otherwise report tens of
    // thousands of failures.
    ASSERT_EQ(EntryName(i), expected[i]) << "entry " << i;
  }
  // Unpack a spread of them, the last one included, by name.
  std::vector<size_t> picks;
  // With 70,070 entries the step is 1751, which picks 41 indexes from 0 to 70,040. The last entry,
  // 70,069, is not among them and is added separately.
  for (size_t i = 0; i < expected.size(); i += expected.size() / 40) picks.push_back(i);
  picks.push_back(expected.size() - 1);
  for (size_t i : picks) {
    const std::string& name = expected[i];
    // Folder entries have no bytes to compare.
    if (name.back() == '/') continue;
    const std::string out = Join(scratch, name);
    ASSERT_EQ(zip.Extract(name.c_str(), out.c_str()), 1) << name;
    EXPECT_EQ(ReadBytes(out), ReadBytes(Join(Fixture("many"), name))) << name;
  }
}

// A CP437 byte, UTF-8, and names of 400 and 401 bytes, from zip and from 7z.
class StoredNames : public DvzipTest, public ::testing::WithParamInterface<const char*> {};

// Names are compared as raw bytes, with no character set applied, and printed in hex because they
// may not be readable as text.
TEST_P(StoredNames, AreReportedAsStoredAndUnpackUnderThoseBytes) {
  const std::vector<std::string> expected = ExpectedNames(GetParam());
  ASSERT_EQ(zip.Open(Fixture(std::string(GetParam()) + ".zip").c_str()), 1);
  ASSERT_EQ(zip.GetFileCount(), static_cast<int32_t>(expected.size()));
  int checked = 0;
  for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
    const std::string& name = expected[i];
    if (name.size() > 400) {
      // Cannot be told in 400 bytes: the call fails and leaves an empty buffer.
      std::vector<char> buffer(kDvzipNameBuffer, '#');
      // The buffer starts full of '#', so the zero byte checked next must have been written by the
      // call itself.
      EXPECT_EQ(zip.GetFile(i, buffer.data()), -1);
      EXPECT_EQ(buffer[0], '\0');
      continue;
    }
    ASSERT_EQ(EntryName(i), name) << Hex(name);
    if (name.size() > 100) continue;  // longer than Windows paths may be here
    const std::string out = Join(scratch, name);
    ASSERT_EQ(zip.Extract(name.c_str(), out.c_str()), 1) << Hex(name);
    // Each of these files holds the hex form of its own name and a newline: an entry named "ab"
    // would hold "6162". The contents therefore prove that the right entry came out, not just that
    // some file did.
    EXPECT_EQ(ReadBytes(out), Hex(name) + "\n") << Hex(name);
    ++checked;
  }
  // Without this count the test would also pass if the two length checks skipped every name.
  EXPECT_EQ(checked, 2);  // the CP437 and the UTF-8 name
}

// Character 6 is the first one after "names-": 'z' in "names-zip" and '7' in "names-7z". A further
// fixture needs its own case here, or two tests would get the same name.
INSTANTIATE_TEST_SUITE_P(Writers, StoredNames, ::testing::Values("names-zip", "names-7z"),
                         [](const auto& info) { return info.param[6] == 'z' ? "zip" : "sevenzip"; });

// The name is 200 + 1 + 199 = 400 bytes, so no room is left for a zero byte. The returned length
// is the only sign of where it ends, and the string is built from the buffer's range instead of
// being read as a C string.
TEST_F(DvzipTest, NameOfExactly400BytesFillsTheBufferWithoutTerminator) {
  ASSERT_EQ(zip.Open(Fixture("names-zip.zip").c_str()), 1);
  int found = 0;
  for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
    std::vector<char> buffer(kDvzipNameBuffer, '#');
    if (zip.GetFile(i, buffer.data()) != kDvzipNameBuffer) continue;
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()),
              std::string(200, 'n') + "/" + std::string(199, 'm'));
    ++found;
  }
  EXPECT_EQ(found, 1);
}

TEST_F(DvzipTest, WithNoArchiveOpenEveryEntryCallFails) {
  const std::string out = Join(scratch, "readme.txt");
  // The same checks run in three states: before any open, after a close, and after a failed open.
  // Close itself answers 0 when there is nothing to close.
  auto expectNothingOpen = [&] {
    EXPECT_EQ(zip.GetFileCount(), 0);
    EXPECT_EQ(EntryName(0), std::nullopt);
    uint64_t size = 0;
    EXPECT_EQ(zip.GetFileSize(0, &size), 0);
    EXPECT_EQ(zip.Extract("readme.txt", out.c_str()), 0);
    EXPECT_EQ(zip.Close(), 0);
  };
  expectNothingOpen();
  // Closed after use, and after a failed open that followed a good one.
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  EXPECT_EQ(zip.Close(), 1);
  expectNothingOpen();
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  // A failed open does not keep the earlier archive: deflated.zip was open before this call, and
  // afterwards nothing is.
  EXPECT_EQ(zip.Open(Fixture("no-such-archive.zip").c_str()), 0);
  expectNothingOpen();
  EXPECT_EQ(zip.Open(nullptr), 0);
  EXPECT_TRUE(ListTree(scratch).empty());
}

TEST_F(DvzipTest, OpeningAnotherArchiveReplacesTheFirst) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  ASSERT_EQ(zip.Open(Fixture("one.zip").c_str()), 1);
  EXPECT_EQ(zip.GetFileCount(), 1);
  EXPECT_EQ(EntryName(0), "readme.txt");
  // This entry exists in deflated.zip but not in one.zip, so finding it would mean that the first
  // archive's directory was still in use.
  EXPECT_EQ(zip.Extract("docs/deep/numbers.txt", Join(scratch, "numbers.txt").c_str()), 0);
}

TEST_F(DvzipTest, EntryIndexesOutsideTheArchiveFail) {
  ASSERT_EQ(zip.Open(Fixture("one.zip").c_str()), 1);
  uint64_t size = 0;
  // Index 1 is the first one past the end of this one-entry archive. The extreme values catch an
  // index that is narrowed or used in arithmetic before it is checked.
  for (int32_t index : {-1, 1, 2, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(EntryName(index), std::nullopt) << index;
    EXPECT_EQ(zip.GetFileSize(index, &size), 0) << index;
    uint32_t sum = 0;
    EXPECT_EQ(zip.GetFileCrc(index, &sum), 0) << index;
  }
  EXPECT_EQ(zip.GetFileCrc(0, nullptr), 0);
  // GetFile reports failure as -1 because it otherwise returns the name's length; the size and
  // checksum calls return 0.
  EXPECT_EQ(zip.GetFile(0, nullptr), -1);
  EXPECT_EQ(zip.GetFileSize(0, nullptr), 0);
}

TEST_F(DvzipTest, UnknownAndInexactNamesAreNotFound) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  // Names match byte for byte: other case, backslashes, a trailing space, or only the leading part
  // of a longer name all count as unknown.
  for (const char* name : {"missing.txt", "README.TXT", "docs\\deep\\numbers.txt", "", "docs/deep",
                           "readme.txt "}) {
    EXPECT_EQ(zip.Extract(name, Join(scratch, "out.txt").c_str()), 0) << name;
  }
  EXPECT_EQ(zip.Extract(nullptr, Join(scratch, "out.txt").c_str()), 0);
  EXPECT_EQ(zip.Extract("readme.txt", nullptr), 0);
  EXPECT_EQ(zip.Extract("readme.txt", ""), 0);
  // The failed calls must not have created an output file, a temporary file or a folder either.
  EXPECT_TRUE(ListTree(scratch).empty());
}

TEST_F(DvzipTest, OutputPathMayMixSeparatorsAndItsFoldersAreCreated) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  // The backslashes act as separators natively as well. If they did not, the listing below would
  // show them inside a name instead of three nested folders.
  const std::string out = scratch + "\\one/two\\three/numbers.txt";
  ASSERT_EQ(zip.Extract("docs/deep/numbers.txt", out.c_str()), 1);
  EXPECT_EQ(ReadBytes(Join(scratch, "one/two/three/numbers.txt")),
            ReadBytes(Fixture("tree/docs/deep/numbers.txt")));
  EXPECT_EQ(ListTree(scratch), (std::vector<std::string>{"one/", "one/two/", "one/two/three/",
                                                         "one/two/three/numbers.txt"}));
}

TEST_F(DvzipTest, FolderEntryBecomesAFolder) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  ASSERT_EQ(zip.Extract("empty-folder/", Join(scratch, "a/empty-folder/").c_str()), 1);
  EXPECT_TRUE(IsFolder(Join(scratch, "a/empty-folder")));
  // Unpacking it again is harmless.
  EXPECT_EQ(zip.Extract("empty-folder/", Join(scratch, "a/empty-folder/").c_str()), 1);
}

TEST_F(DvzipTest, ExistingFileIsReplacedWhole) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  const std::string out = Join(scratch, "readme.txt");
  // The old file is far longer than the 6 bytes that replace it, so writing over it without
  // cutting it short would leave a tail of 'o'. The listing at the end shows that no temporary
  // file stays behind.
  ASSERT_TRUE(WriteBytes(out, std::string(100000, 'o')));
  ASSERT_EQ(zip.Extract("readme.txt", out.c_str()), 1);
  EXPECT_EQ(ReadBytes(out), "hello\n");
  EXPECT_EQ(ListTree(scratch), std::vector<std::string>{"readme.txt"});
}

TEST_F(DvzipTest, SameNameTwiceUnpacksTheLaterEntry) {
  ASSERT_EQ(zip.Open(Fixture("duplicate.zip").c_str()), 1);
  // Both entries are counted, but a lookup by name can reach only one of them, and that is the
  // later one in the archive.
  ASSERT_EQ(zip.GetFileCount(), 2);
  const std::string out = Join(scratch, "same.txt");
  ASSERT_EQ(zip.Extract("same.txt", out.c_str()), 1);
  EXPECT_EQ(ReadBytes(out), "second\n");
}

}  // namespace
}  // namespace dvzip_test
