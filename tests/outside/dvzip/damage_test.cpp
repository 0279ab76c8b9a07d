// Damaged, truncated, foreign and hostile archives: calls fail, nothing
// crashes, and no file is torn, left behind or replaced by a bad one.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <random>

#include "test_support.h"
#include "zip_paths.h"
#include "zip_reader.h"
#include "zip_builder.h"

namespace dvzip_test {
namespace {

class UnopenableArchive : public DvzipTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnopenableArchive, FailsToOpenAndLeavesNothingOpen) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  EXPECT_EQ(zip.Open(Fixture(GetParam()).c_str()), 0);
  EXPECT_EQ(zip.GetFileCount(), 0);
  EXPECT_EQ(EntryName(0), std::nullopt);
  EXPECT_EQ(zip.Extract("readme.txt", Join(scratch, "readme.txt").c_str()), 0);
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
      std::string n = info.param;
      for (char& c : n) c = (c == '-' || c == '.') ? '_' : c;
      return n;
    });

struct BadEntry {
  const char* archive;
  const char* entry;
};

void PrintTo(const BadEntry& b, std::ostream* os) { *os << b.archive << ":" << b.entry; }

class UnpackableEntry : public DvzipTest, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(UnpackableEntry, FailsAndKeepsTheFileThatWasThere) {
  ASSERT_EQ(zip.Open(Fixture(GetParam().archive).c_str()), 1);
  const std::string out = Join(scratch, "target.txt");
  ASSERT_TRUE(WriteBytes(out, "what was there before\n"));
  EXPECT_EQ(zip.Extract(GetParam().entry, out.c_str()), 0);
  EXPECT_EQ(ReadBytes(out), "what was there before\n");
  // The same into a fresh folder: no file, no temporary left, folders aside.
  EXPECT_EQ(zip.Extract(GetParam().entry, Join(scratch, "fresh/target.txt").c_str()), 0);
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
      n = n.substr(0, n.size() - 4);
      for (char& c : n) c = c == '-' ? '_' : c;
      return n;
    });

// Well-formed entries the library does not unpack fail the same clean way.
TEST_F(DvzipTest, EncryptedAndBzip2EntriesFailCleanly) {
  for (const char* archive : {"encrypted.zip", "bzip2.zip"}) {
    ASSERT_EQ(zip.Open(Fixture(archive).c_str()), 1) << archive;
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
    const std::string out = dest + kSeparator + *name;
    if (*name == "good.txt") {
      EXPECT_EQ(zip.Extract(name->c_str(), out.c_str()), 1);
    } else {
      EXPECT_EQ(zip.Extract(name->c_str(), out.c_str()), 0) << *name;
      ++refused;
    }
  }
  EXPECT_EQ(refused, 6);
  EXPECT_EQ(ListTree(scratch), (std::vector<std::string>{"dest/", "dest/good.txt"}));
}

TEST_F(DvzipTest, OutputPathThatIsAFolderFailsAndStaysAFolder) {
  ASSERT_EQ(zip.Open(Fixture("deflated.zip").c_str()), 1);
  const std::string out = Join(scratch, "taken");
  ASSERT_EQ(zip.Extract("empty-folder/", out.c_str()), 1);
  EXPECT_EQ(zip.Extract("readme.txt", out.c_str()), 0);
  EXPECT_TRUE(IsFolder(out));
  EXPECT_EQ(ListTree(scratch), std::vector<std::string>{"taken/"});
}

// Every way of cutting the archive short loses its end record: open fails.
TEST_F(DvzipTest, EveryTruncationFailsToOpen) {
  const std::string whole = *ReadBytes(Fixture("deflated.zip"));
  const std::string cut = Join(scratch, "cut.zip");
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
  const std::string outFolder = Join(scratch, "out");
  std::mt19937 random(20240607);
  for (int round = 0; round < 150; ++round) {
    std::string bytes = whole;
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
    }
    ASSERT_TRUE(WriteBytes(damaged, bytes));
    if (zip.Open(damaged.c_str()) != 1) continue;
    for (int32_t i = 0; i < zip.GetFileCount(); ++i) {
      std::optional<std::string> name = EntryName(i);
      if (!name || name->back() == '/' || name->find_first_of(":\\*?\"<>|") != std::string::npos) continue;
      std::optional<std::string> original = ReadBytes(Join(Fixture("tree"), *name));
      const std::string out = Join(outFolder, "entry");
      if (zip.Extract(name->c_str(), out.c_str()) == 1) {
        // A changed name unpacks under the new name; only known ones can be compared.
        if (original) {
          ASSERT_EQ(ReadBytes(out), original) << "round " << round << ": " << *name;
        }
        ASSERT_TRUE(std::remove(out.c_str()) == 0);
      }
      ASSERT_TRUE(ListTree(outFolder).empty()) << "round " << round << ": left behind after " << *name;
    }
    zip.Close();
  }
}


// ---- Hostile archives written here by the tests' own ZIP writer ----

constexpr size_t kLocalNameLength = 26;
constexpr size_t kLocalExtraLength = 28;
constexpr size_t kLocalName = 30;
constexpr size_t kCentralCrc = 16;
constexpr size_t kCentralPackedSize = 20;
constexpr size_t kCentralSize = 24;
constexpr size_t kCentralLocalOffset = 42;

uint32_t Crc(std::string_view bytes) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

const std::string& SixteenMegabytesOfZeros() {
  static const std::string zeros(16 << 20, '\0');
  return zeros;
}

struct HostileArchive {
  const char* what;
  std::function<std::string()> make;
  std::vector<std::string> refused;   // ZIPExtract answers 0 and nothing appears
  std::vector<std::string> unpacked;  // ZIPExtract writes the entry's bytes
};

void PrintTo(const HostileArchive& h, std::ostream* os) { *os << h.what; }

const std::string kGood = "good\n";

// Entries that share bytes of their local records, and local names that differ
// from the directory's, are refused one by one; the archive still opens and
// its good entries unpack with their own bytes.
const HostileArchive kHostileArchives[] = {
    {"one local record listed twice",
     [] {
       testzip::ZipFile zip = testzip::WriteZip({{"twice.txt", "first\n"}, {"twice.txt", "first\n"}, {"good.txt", kGood}},
                                        testzip::ZipMethod::Stored);
       Put32At(zip.bytes, zip.centralRecordOffsets[1] + kCentralLocalOffset,
               static_cast<uint32_t>(zip.localHeaderOffsets[0]));
       return zip.bytes;
     },
     {"twice.txt"},
     {"good.txt"}},
    {"a record inside another's data",
     [] {
       testzip::ZipFile zip = testzip::WriteZip({{"outer.bin", "outer"}, {"inner.txt", "inner\n"}, {"good.txt", kGood}},
                                        testzip::ZipMethod::Stored);
       // outer.bin's data grows over inner.txt's whole record, with a CRC to match.
       const size_t data = zip.localHeaderOffsets[0] + kLocalName + 9;
       const std::string span = zip.bytes.substr(data, zip.localHeaderOffsets[2] - data);
       const size_t record = zip.centralRecordOffsets[0];
       Put32At(zip.bytes, record + kCentralCrc, Crc(span));
       Put32At(zip.bytes, record + kCentralPackedSize, static_cast<uint32_t>(span.size()));
       Put32At(zip.bytes, record + kCentralSize, static_cast<uint32_t>(span.size()));
       return zip.bytes;
     },
     {"outer.bin", "inner.txt"},
     {"good.txt"}},
    {"a local extra field reaching into the next record",
     [] {
       testzip::ZipFile zip = testzip::WriteZip({{"a.txt", "same\n"}, {"b.txt", "same\n"}, {"good.txt", kGood}},
                                        testzip::ZipMethod::Stored);
       // a.txt's data would be read from b.txt's, which holds the same bytes.
       Put16At(zip.bytes, zip.localHeaderOffsets[0] + kLocalExtraLength,
               static_cast<uint16_t>(zip.localHeaderOffsets[1] - zip.localHeaderOffsets[0]));
       return zip.bytes;
     },
     {"a.txt"},
     {"b.txt", "good.txt"}},
    {"a local name with another byte",
     [] {
       testzip::ZipFile zip = testzip::WriteZip({{"readme.txt", "text\n"}, {"good.txt", kGood}}, testzip::ZipMethod::Deflated);
       zip.bytes.replace(zip.localHeaderOffsets[0] + kLocalName, 10, "../evil.tx");
       return zip.bytes;
     },
     {"readme.txt"},
     {"good.txt"}},
    {"a local name in other case",
     [] {
       testzip::ZipFile zip = testzip::WriteZip({{"readme.txt", "text\n"}, {"good.txt", kGood}}, testzip::ZipMethod::Stored);
       zip.bytes.replace(zip.localHeaderOffsets[0] + kLocalName, 10, "README.TXT");
       return zip.bytes;
     },
     {"readme.txt"},
     {"good.txt"}},
    {"a shorter local name",
     [] {
       testzip::ZipFile zip = testzip::WriteZip({{"readme.txt", "text\n"}, {"good.txt", kGood}}, testzip::ZipMethod::Stored);
       Put16At(zip.bytes, zip.localHeaderOffsets[0] + kLocalNameLength, 9);
       Put16At(zip.bytes, zip.localHeaderOffsets[0] + kLocalExtraLength, 1);
       return zip.bytes;
     },
     {"readme.txt"},
     {"good.txt"}},
};

class RefusedEntries : public DvzipTest, public ::testing::WithParamInterface<HostileArchive> {};

TEST_P(RefusedEntries, AreNotUnpackedAndTheOthersAre) {
  const HostileArchive& h = GetParam();
  const std::string archive = Join(scratch, "hostile.zip");
  ASSERT_TRUE(WriteBytes(archive, h.make()));
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  const std::string dest = Join(scratch, "dest");
  std::vector<std::string> expectedTree{"dest/"};
  for (const std::string& name : h.refused) {
    EXPECT_EQ(zip.Extract(name.c_str(), Join(dest, name).c_str()), 0) << name;
  }
  for (const std::string& name : h.unpacked) {
    ASSERT_EQ(zip.Extract(name.c_str(), Join(dest, name).c_str()), 1) << name;
    expectedTree.push_back("dest/" + name);
  }
  std::sort(expectedTree.begin(), expectedTree.end());
  EXPECT_EQ(ListTree(dest).size() + 1, expectedTree.size());
  for (const std::string& found : ListTree(scratch)) {
    const bool expected = found == "hostile.zip" ||
                          std::find(expectedTree.begin(), expectedTree.end(), found) != expectedTree.end();
    EXPECT_TRUE(expected) << "left behind: " << found;
  }
  EXPECT_EQ(ReadBytes(Join(dest, "good.txt")), kGood);
  if (h.unpacked.size() > 1) {
    EXPECT_EQ(ReadBytes(Join(dest, h.unpacked[0])), "same\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedEntries, ::testing::ValuesIn(kHostileArchives), [](const auto& info) {
  std::string n = info.param.what;
  for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

// Sixteen megabytes of zeros: deflate's real ratio, about 1028:1, next to a
// small file; the declared size of the first entry is what each test claims.
struct ZerosArchive {
  std::string bytes;
  uint64_t packed = 0;  // compressed size of the zeros
};

ZerosArchive ZerosClaiming(uint64_t declared) {
  testzip::ZipFile zip =
      testzip::WriteZip({{"big/zeros.bin", SixteenMegabytesOfZeros()}, {"good.txt", kGood}}, testzip::ZipMethod::Deflated);
  ZerosArchive out;
  out.packed = zip.localHeaderOffsets[1] - zip.localHeaderOffsets[0] - kLocalName - 13;
  Put32At(zip.bytes, zip.centralRecordOffsets[0] + kCentralSize, static_cast<uint32_t>(declared));
  out.bytes = std::move(zip.bytes);
  return out;
}

// Bytes the reader hands over for the entry, and whether it finished.
struct Delivered {
  uint64_t bytes = 0;
  bool whole = false;
};

Delivered ReadThroughTheReader(const std::string& archivePath, const char* name) {
  dvzip::Archive archive;
  Delivered d;
  if (!dvzip::OpenArchive(archivePath, archive)) return d;
  const dvzip::Entry* entry = dvzip::FindEntry(archive, name);
  if (!entry) return d;
  d.whole = dvzip::ReadEntry(archive, *entry, [&](const unsigned char*, size_t n) {
    d.bytes += n;
    return true;
  });
  return d;
}

TEST_F(DvzipTest, ArchiveAtDeflatesRealMaximumUnpacks) {
  const ZerosArchive z = ZerosClaiming(SixteenMegabytesOfZeros().size());
  ASSERT_GT(SixteenMegabytesOfZeros().size(), 1000 * z.packed) << "not a ratio near the bound";
  const std::string archive = Join(scratch, "zeros.zip");
  ASSERT_TRUE(WriteBytes(archive, z.bytes));
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  const std::string out = Join(scratch, "out/zeros.bin");
  ASSERT_EQ(zip.Extract("big/zeros.bin", out.c_str()), 1);
  EXPECT_EQ(ReadBytes(out), SixteenMegabytesOfZeros());
}

// A size beyond what deflate can make of the compressed bytes is a lie: the
// entry is refused before a byte is inflated or a folder created. At the
// bound itself the data is read (and fails, being shorter than claimed), and
// the folder made for it goes again.
TEST_F(DvzipTest, EntryClaimingMoreThanDeflateCanMakeIsRefusedUnread) {
  const ZerosArchive probe = ZerosClaiming(0);
  const uint64_t bound = probe.packed * dvzip::kMaxDeflateRatio;
  const struct {
    uint64_t declared;
    bool read;  // whether the reader hands over any byte
  } cases[] = {{bound, true}, {bound + 1, false}, {0xFFFFFFF0u, false}};
  for (const auto& c : cases) {
    const std::string archive = Join(scratch, "bomb.zip");
    ASSERT_TRUE(WriteBytes(archive, ZerosClaiming(c.declared).bytes));
    ASSERT_EQ(zip.Open(archive.c_str()), 1);
    EXPECT_EQ(zip.Extract("big/zeros.bin", Join(scratch, "out/big/zeros.bin").c_str()), 0) << c.declared;
    EXPECT_FALSE(IsFolder(Join(scratch, "out"))) << c.declared;
    ASSERT_EQ(zip.Extract("good.txt", Join(scratch, "good.txt").c_str()), 1);
    zip.Close();
    const Delivered d = ReadThroughTheReader(archive, "big/zeros.bin");
    EXPECT_FALSE(d.whole);
    EXPECT_EQ(d.bytes > 0, c.read) << c.declared;
    EXPECT_LE(d.bytes, c.declared);
    std::error_code ec;
    std::filesystem::remove_all(Join(scratch, "out"), ec);
  }
}

// A declared size below what the stream holds: inflating stops at the first
// byte past it, so no more than the declared size is ever written.
TEST_F(DvzipTest, EntryHoldingMoreThanItsDeclaredSizeStopsThere) {
  const std::string archive = Join(scratch, "lying.zip");
  const uint64_t declared = 1 << 20;
  ASSERT_TRUE(WriteBytes(archive, ZerosClaiming(declared).bytes));
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  const std::string out = Join(scratch, "zeros.bin");
  ASSERT_TRUE(WriteBytes(out, "what was there before\n"));
  EXPECT_EQ(zip.Extract("big/zeros.bin", out.c_str()), 0);
  EXPECT_EQ(ReadBytes(out), "what was there before\n");
  EXPECT_EQ(ListTree(scratch), (std::vector<std::string>{"lying.zip", "zeros.bin"}));
  zip.Close();
  const Delivered d = ReadThroughTheReader(archive, "big/zeros.bin");
  EXPECT_FALSE(d.whole);
  EXPECT_LE(d.bytes, declared);
}

// The free space of the destination, answered by the test: entries that do
// not fit (with the margin) are refused before a byte is written and leave
// none of the folders made for them, a run of entries into one folder is
// checked against the space as a whole, and the volume is asked once while
// the entries going into one folder follow each other.
TEST_F(DvzipTest, EntriesThatDoNotFitTheFreeSpaceAreRefused) {
  const std::string payload(600000, 'p');
  const std::string archive = Join(scratch, "two.zip");
  ASSERT_TRUE(WriteBytes(archive, testzip::MakeZip({{"a.bin", payload}, {"b.bin", payload}})));
  const uint64_t size = payload.size(), margin = dvzip::kFreeSpaceMargin;
  const struct {
    bool known;  // whether the system can tell
    uint64_t free;
    bool a, b;  // unpacked, in this order
  } cases[] = {{true, margin + 2 * size, true, true},
               {true, margin + 2 * size - 1, true, false},
               {true, margin + size - 1, false, false},
               {true, 0, false, false},
               {false, 0, true, true}};
  for (const auto& c : cases) {
    dvzip::Archive reader;
    ASSERT_TRUE(dvzip::OpenArchive(archive, reader));
    std::vector<std::string> asked;
    reader.space.query = [&](const dvzip::OutputFile& file, uint64_t& bytes) {
      EXPECT_TRUE(file.IsOpen());
      asked.push_back(reader.space.folder);
      bytes = c.free;
      return c.known;
    };
    const std::string dest = Join(scratch, "dest");
    const std::string oldB = "b as it was\n";
    ASSERT_TRUE(dvzip::MakeFolders(dest));
    ASSERT_TRUE(WriteBytes(Join(dest, "b.bin"), oldB));
    EXPECT_EQ(dvzip::ExtractEntry(reader, "a.bin", Join(dest, "a.bin")), c.a) << c.free;
    EXPECT_EQ(dvzip::ExtractEntry(reader, "b.bin", Join(dest, "b.bin")), c.b) << c.free;
    EXPECT_EQ(ReadBytes(Join(dest, "a.bin")), c.a ? std::optional<std::string>(payload) : std::nullopt);
    EXPECT_EQ(ReadBytes(Join(dest, "b.bin")), c.b ? payload : oldB);
    EXPECT_EQ(ListTree(dest).size(), c.a ? 2u : 1u) << "a temporary left behind";
    EXPECT_EQ(asked.size(), c.known ? 1u : 2u) << c.free;
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], dest + kSeparator);
    }
    // Another folder, made for the entry, is asked about again; when the
    // entry is refused, the folders made for it go again.
    const bool fits = c.free >= margin + size || !c.known;
    EXPECT_EQ(dvzip::ExtractEntry(reader, "a.bin", Join(scratch, "other/deeper/a.bin")), fits);
    EXPECT_EQ(asked.size(), c.known ? 2u : 3u) << c.free;
    const std::vector<std::string> made = {"deeper/", "deeper/a.bin"};
    EXPECT_EQ(ListTree(Join(scratch, "other")), fits ? made : std::vector<std::string>{}) << c.free;
    EXPECT_EQ(IsFolder(Join(scratch, "other")), fits) << c.free;
    std::error_code ec;
    std::filesystem::remove_all(dest, ec);
    std::filesystem::remove_all(Join(scratch, "other"), ec);
  }
}

TEST_F(DvzipTest, TheSystemTellsTheFreeSpaceThroughAnOpenFile) {
  dvzip::OutputFile file;
  uint64_t bytes = 0;
  EXPECT_FALSE(file.FreeSpace(bytes));  // nothing open, nothing to ask through
  ASSERT_EQ(file.CreateAt(Join(scratch, "probe.bin"), false), dvzip::OutputFile::Made::kCreated);
  ASSERT_TRUE(file.FreeSpace(bytes));
  EXPECT_GT(bytes, 0u);
  // The same volume as the folder's, give or take what others write meanwhile.
  const uint64_t folderFree = std::filesystem::space(scratch).available;
  EXPECT_LT(bytes > folderFree ? bytes - folderFree : folderFree - bytes, uint64_t{64} << 20);
}

}  // namespace
}  // namespace dvzip_test
