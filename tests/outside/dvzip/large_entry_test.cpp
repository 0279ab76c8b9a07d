// Large entries, which are written on a second thread while the next piece
// is inflated: the file still holds exactly the entry's bytes, and a bad
// entry still leaves nothing of itself behind.
#include <cstring>
#include <string>

#include "test_support.h"
#include "write_behind.h"
#include "zip_builder.h"

namespace dvzip_test {
namespace {

constexpr size_t kCentralCrc = 16;

// Several write pieces and a part piece, with bytes that differ from piece
// to piece so that a piece written twice, dropped or out of order shows.
std::string LargeContents() {
  std::string bytes;
  bytes.reserve(dvzip::kWriteBehindFrom + (3 << 20) + 12345);
  for (uint32_t i = 0; bytes.size() < dvzip::kWriteBehindFrom + (3 << 20) + 12345; ++i) {
    bytes += "line " + std::to_string(i) + " of the large entry\n";
  }
  bytes.resize(dvzip::kWriteBehindFrom + (3 << 20) + 12345);
  return bytes;
}

TEST_F(DvzipTest, LargeEntriesUnpackByteForByte) {
  const std::string contents = LargeContents();
  for (const testzip::ZipMethod method : {testzip::ZipMethod::Stored, testzip::ZipMethod::Deflated}) {
    const std::string archive = Join(scratch, "large.zip");
    ASSERT_TRUE(WriteBytes(archive, testzip::WriteZip({{"big/large.txt", contents}}, method).bytes));
    ASSERT_EQ(zip.Open(archive.c_str()), 1);
    const std::string out = Join(scratch, "out/big/large.txt");
    ASSERT_EQ(zip.Extract("big/large.txt", out.c_str()), 1);
    EXPECT_TRUE(ReadBytes(out) == contents) << "stored: " << (method == testzip::ZipMethod::Stored);
    // Again over the file now there: the replacing path.
    ASSERT_TRUE(WriteBytes(out, "older\n"));
    ASSERT_EQ(zip.Extract("big/large.txt", out.c_str()), 1);
    EXPECT_TRUE(ReadBytes(out) == contents);
    zip.Close();
    ASSERT_TRUE(std::remove(out.c_str()) == 0);
  }
}

// The wrong checksum is found only after the last byte was written: the new
// file and the folder made for it go again, and a file that was there stays
// as it was.
TEST_F(DvzipTest, LargeEntryWithAWrongChecksumLeavesNothing) {
  testzip::ZipFile bad = testzip::WriteZip({{"large.txt", LargeContents()}}, testzip::ZipMethod::Deflated);
  Put32At(bad.bytes, bad.centralRecordOffsets[0] + kCentralCrc, 0x12345678u);
  const std::string archive = Join(scratch, "bad.zip");
  ASSERT_TRUE(WriteBytes(archive, bad.bytes));
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  EXPECT_EQ(zip.Extract("large.txt", Join(scratch, "out/large.txt").c_str()), 0);
  EXPECT_EQ(ListTree(Join(scratch, "out")), std::vector<std::string>{});
  const std::string there = Join(scratch, "there.txt");
  ASSERT_TRUE(WriteBytes(there, "what was there before\n"));
  EXPECT_EQ(zip.Extract("large.txt", there.c_str()), 0);
  EXPECT_EQ(ReadBytes(there), "what was there before\n");
  EXPECT_EQ(ListTree(scratch), (std::vector<std::string>{"bad.zip", "there.txt"}));
}

// A write that fails on the second thread stops the caller at its next
// hand-over and fails the end.
TEST(WriteBehind, AFailedWriteReachesTheCaller) {
  dvzip::OutputFile neverOpened;  // every write to it fails
  dvzip::PieceBuffers buffers;
  dvzip::WriteBehind behind(neverOpened, buffers);
  // Three pieces: the second hand-over finds the first piece's write failed.
  bool taken = true;
  for (int piece = 0; piece < 3 && taken; ++piece) {
    size_t room = 0;
    unsigned char* into = behind.Room(room);
    std::memset(into, 'x', room);
    taken = behind.Filled(room);
  }
  EXPECT_FALSE(taken);
  EXPECT_FALSE(behind.Finish());
}

}  // namespace
}  // namespace dvzip_test
