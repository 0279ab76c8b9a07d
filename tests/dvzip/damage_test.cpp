// Damaged, truncated, foreign and hostile archives: calls fail, nothing
// crashes, and no file is torn, left behind or replaced by a bad one.
#include <random>

#include "test_support.h"

namespace dvzip_test {
namespace {

// Gives the archive library broken, shortened, foreign and hostile archives and checks that its
// calls fail without leaving files behind. Two parameterised suites work through lists of
// fixtures, one for archives that must not open and one for entries that must not unpack. Plain
// tests add unsupported entries, escaping names, an output path taken by a folder, truncation and
// random byte changes. Calls report 1 for success and 0 for failure, and a successful Open comes
// before any unpacking that is expected to work. What was left behind is read from a listing of
// the scratch folder.
class UnopenableArchive : public DvzipTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnopenableArchive, FailsToOpenAndLeavesNothingOpen) {
  // A good archive is opened first, so that the checks below also prove that a failed Open drops
  // it: its entries must no longer be counted, named or unpacked.
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  EXPECT_EQ(zip.Open(Fixture(GetParam()).c_str()), 0);
  EXPECT_EQ(zip.GetFileCount(), 0);
  EXPECT_EQ(EntryName(0), std::nullopt);
  EXPECT_EQ(zip.Extract("readme.txt", Join(scratch, "readme.txt").c_str()), 0);
  // Zero here because the failed Open left nothing to close.
  EXPECT_EQ(zip.Close(), 0);
  EXPECT_TRUE(ListTree(scratch).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, UnopenableArchive,
    ::testing::Values("no-such-file.zip", "tree", "zero-bytes.zip", "text.zip", "not-a-zip.zip",
                      "truncated-half.zip", "truncated-end.zip", "truncated-directory.zip",
                      "directory-outside.zip", "directory-too-big.zip", "count-too-big.zip",
                      "local-offset-outside.zip", "compressed-size-huge.zip",
                      "central-signature.zip", "zip64-count-huge.zip", "zip64-offset-huge.zip"),
    [](const auto& info) {
      // Test names may hold just letters, digits and underscores, so "text.zip" becomes
      // "text_zip".
      std::string n = info.param;
      for (char& c : n) c = (c == '-' || c == '.') ? '_' : c;
      return n;
    });

struct BadEntry {
  const char* archive;
  const char* entry;
};

// GoogleTest finds this function by the argument's namespace and shows archive and entry in its
// messages instead of the struct's raw bytes.
void PrintTo(const BadEntry& b, std::ostream* os) { *os << b.archive << ":" << b.entry; }

class UnpackableEntry : public DvzipTest, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(UnpackableEntry, FailsAndKeepsTheFileThatWasThere) {
  ASSERT_EQ(zip.Open(Fixture(GetParam().archive).c_str()), 1);
  const std::string out = Join(scratch, "target.txt");
  // The old content is the probe: unpacking straight onto the target would tear or empty it before
  // the damage is noticed.
  ASSERT_TRUE(WriteBytes(out, "what was there before\n"));
  EXPECT_EQ(zip.Extract(GetParam().entry, out.c_str()), 0);
  EXPECT_EQ(ReadBytes(out), "what was there before\n");
  // The same into a fresh folder: no file, no temporary left, folders aside.
  EXPECT_EQ(zip.Extract(GetParam().entry, Join(scratch, "fresh/target.txt").c_str()), 0);
  // "fresh/" may stay, since Extract makes the output's folder; a temporary file under whatever
  // name fails the check.
  for (const std::string& found : ListTree(scratch)) {
    EXPECT_TRUE(found == "target.txt" || found == "fresh/") << "left behind: " << found;
  }
  // The archive's other entries still unpack.
  ASSERT_EQ(zip.Extract("readme.txt", Join(scratch, "readme.txt").c_str()), 1);
  EXPECT_EQ(ReadBytes(Join(scratch, "readme.txt")), "hello\n");
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, UnpackableEntry,
    ::testing::Values(BadEntry{"corrupt-data.zip", "docs/deep/numbers.txt"},
                      BadEntry{"bad-crc.zip", "docs/deep/numbers.txt"},
                      BadEntry{"size-short.zip", "docs/deep/numbers.txt"},
                      BadEntry{"size-long.zip", "docs/deep/numbers.txt"},
                      BadEntry{"local-signature.zip", "docs/deep/numbers.txt"}),
    [](const auto& info) {
      std::string n = info.param.archive;
      // Cuts the four characters of ".zip", giving "bad_crc" for "bad-crc.zip". The names stay
      // unique as long as an archive is listed once.
      n = n.substr(0, n.size() - 4);
      for (char& c : n) c = c == '-' ? '_' : c;
      return n;
    });

// Well-formed entries the library does not unpack fail the same clean way.
TEST_F(DvzipTest, EncryptedAndBzip2EntriesFailCleanly) {
  for (const char* archive : {"encrypted.zip", "bzip2.zip"}) {
    ASSERT_EQ(zip.Open(Fixture(archive).c_str()), 1) << archive;
    // These archives open and list normally; the refusal comes at Extract.
    EXPECT_EQ(zip.GetFileCount(), 1);
    EXPECT_EQ(zip.Extract("docs/deep/numbers.txt", Join(scratch, "numbers.txt").c_str()), 0)
        << archive;
  }
  EXPECT_TRUE(ListTree(scratch).empty());
}

TEST_F(DvzipTest, NamesLeavingTheDestinationAreRefused) {
  ASSERT_EQ(zip.Open(Fixture("escaping.zip").c_str()), 1);
  const std::string dest = Join(scratch, "dest");
  int refused = 0;
  for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
    std::optional<std::string> name = EntryName(i);
    ASSERT_TRUE(name);
    // Joined by hand, so the entry's name reaches the output path unchanged, as a careless caller
    // would pass it.
    const std::string out = dest + kSeparator + *name;
    if (*name == "good.txt") {
      EXPECT_EQ(zip.Extract(name->c_str(), out.c_str()), 1);
    } else {
      EXPECT_EQ(zip.Extract(name->c_str(), out.c_str()), 0) << *name;
      ++refused;
    }
  }
  // The exact count keeps the loop from passing on a fixture that lists too few names.
  EXPECT_EQ(refused, 6);
  EXPECT_EQ(ListTree(scratch), (std::vector<std::string>{"dest/", "dest/good.txt"}));
}

TEST_F(DvzipTest, OutputPathThatIsAFolderFailsAndStaysAFolder) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  const std::string out = Join(scratch, "taken");
  // Unpacking a folder entry creates the folder that then stands in the way.
  ASSERT_EQ(zip.Extract("empty-folder/", out.c_str()), 1);
  EXPECT_EQ(zip.Extract("readme.txt", out.c_str()), 0);
  EXPECT_TRUE(IsFolder(out));
  EXPECT_EQ(ListTree(scratch), std::vector<std::string>{"taken/"});
}

// Every way of cutting the archive short loses its end record: open fails.
TEST_F(DvzipTest, EveryTruncationFailsToOpen) {
  const std::string whole = *ReadBytes(Fixture("deflated.zip"));
  const std::string cut = Join(scratch, "cut.zip");
  // The step grows with the length: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on. The full
  // length is not tried, since that archive would open.
  for (size_t length = 0; length < whole.size(); length += 1 + length / 8) {
    ASSERT_TRUE(WriteBytes(cut, whole.substr(0, length)));
    EXPECT_EQ(zip.Open(cut.c_str()), 0) << "cut at " << length;
  }
}

// Random byte changes anywhere: each call either works, with the right bytes,
// or fails without leaving anything behind.
TEST_F(DvzipTest, CorruptedBytesNeverYieldWrongFiles) {
  const std::string whole = *ReadBytes(Fixture("deflated.zip"));
  const std::string damaged = Join(scratch, "damaged.zip");
  const std::string out_folder = Join(scratch, "out");
  // The fixed seed and the generator's standard sequence repeat the same damage in each run, so a
  // reported round can be reproduced.
  std::mt19937 random(20240607);
  for (int round = 0; round < 150; ++round) {
    std::string bytes = whole;
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      // The mask runs from 1 to 255 and is never 0, so each flip changes its byte.
      bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
    }
    ASSERT_TRUE(WriteBytes(damaged, bytes));
    if (zip.Open(damaged.c_str()) != 1) continue;
    for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
      std::optional<std::string> name = EntryName(i);
      // A folder entry would create a folder, which the emptiness check below would take for a
      // leftover.
      if (!name || name->back() == '/' || name->find_first_of(":\\*?\"<>|") != std::string::npos) continue;
      std::optional<std::string> original = ReadBytes(Join(Fixture("tree"), *name));
      const std::string out = Join(out_folder, "entry");
      if (zip.Extract(name->c_str(), out.c_str()) == 1) {
        // A changed name unpacks under the new name; only known ones can be compared.
        if (original) {
          ASSERT_EQ(ReadBytes(out), original) << "round " << round << ": " << *name;
        }
        // Cleared after a success, so that the check below holds for both outcomes and the next
        // entry starts with an empty folder.
        ASSERT_TRUE(std::remove(out.c_str()) == 0);
      }
      ASSERT_TRUE(ListTree(out_folder).empty()) << "round " << round << ": left behind after " << *name;
    }
    zip.Close();
  }
}

}  // namespace
}  // namespace dvzip_test
