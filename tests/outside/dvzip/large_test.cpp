// One entry over 4 GiB written by the library and read back, streaming. The
// source is sparse, but the archive costs 4.1 GB of disk writes and a read
// back (about 30-60 s here), which is why it is a native-only program of its own.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"
#include "zip_reader.h"

namespace dvzip_test {
namespace {

constexpr uint64_t kBigSize = (41ull << 30) / 10;  // 4.1 GiB

// Marks a few places of a sparse file so that misplaced data would show.
const std::pair<uint64_t, char> kMarks[] = {{0, 'a'}, {(4ull << 30) + 5, 'b'}, {kBigSize - 1, 'c'}};

bool MakeSparse(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(kBigSize)) == 0;
  for (const auto& [offset, mark] : kMarks) ok = ok && ::pwrite(fd, &mark, 1, static_cast<off_t>(offset)) == 1;
  return ::close(fd) == 0 && ok;
}

// Gigabytes are not kept for inspection, even when the test fails.
struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

TEST_F(DvzipTest, EntryOver4GiBAndOffsetsBeyond4GiB) {
  const std::string big = Join(scratch, "big.bin");
  const std::string small = Join(scratch, "small.txt");
  const std::string archive = Join(scratch, "big.zip");
  const RemovedAtEnd bigRemoved{big}, archiveRemoved{archive};
  ASSERT_TRUE(MakeSparse(big));
  ASSERT_TRUE(WriteBytes(small, "after the big one\n"));

  ASSERT_EQ(zip.Create(archive.c_str(), 0), 1);
  ASSERT_EQ(zip.Add(big.c_str(), "big.bin"), 1);
  ASSERT_EQ(zip.Add(small.c_str(), "small.txt"), 1);  // its header lies past 4 GiB
  ASSERT_EQ(zip.CloseNew(), 1);
  EXPECT_GT(std::filesystem::file_size(archive), kBigSize);
  std::filesystem::remove(big);  // from here on only the archive holds the data

  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  ASSERT_EQ(zip.GetFileCount(), 2);
  ASSERT_EQ(zip.Extract("small.txt", Join(scratch, "out/small.txt").c_str()), 1);
  EXPECT_EQ(ReadBytes(Join(scratch, "out/small.txt")), "after the big one\n");

  // The big one streams through the reader, CRC and size checked inside; a
  // counting sink spares writing 4 GiB more to disk.
  dvzip::Archive archiveReader;
  ASSERT_TRUE(dvzip::OpenArchive(archive, archiveReader));
  const dvzip::Entry* entry = dvzip::FindEntry(archiveReader, "big.bin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->size, kBigSize);
  uint64_t position = 0;
  std::string marksSeen;
  ASSERT_TRUE(dvzip::ReadEntry(archiveReader, *entry, [&](const unsigned char* data, size_t n) {
    for (const auto& [offset, mark] : kMarks) {
      if (offset >= position && offset < position + n) marksSeen += static_cast<char>(data[offset - position]);
    }
    position += n;
    return true;
  }));
  EXPECT_EQ(position, kBigSize);
  EXPECT_EQ(marksSeen, "abc");
  zip.Close();

  // Debian's unzip lists it with the right sizes (a full test would read it all again).
  std::string list = std::string(DVZIP_UNZIP) + " -l '" + archive + "' | grep -qE '^ *4402341478 .*big.bin'";
  EXPECT_EQ(std::system(list.c_str()), 0) << list;
}

}  // namespace
}  // namespace dvzip_test
