// The plug-in's special-move line reader over any file contents. The first
// input bytes choose which line numbers are wanted; the rest is written to a
// special-move file in a private folder that a stand-in ReadPathSetting names.
// Every value must match a plain reading of the same bytes: reads of at most
// 99 characters that end after a line feed, numbered from 1, each converted by
// the text-to-integer rule, and 0 for a line the file does not reach.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host.h"
#include "movefile.h"

namespace {

constexpr char kMoveFile[] = "fuzz.spc";
constexpr size_t kReadRoom = 99;

std::string g_folderNarrow;  // the private folder, ending with "/"
std::u16string g_folder;     // the stand-in's game folder setting
const char16_t kNoSubfolder[] = u"";

const char16_t* ReadPathSetting(dv::PathSetting code) {
  return code == dv::PathSetting::kGameFolder ? g_folder.c_str() : kNoSubfolder;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

// Memory-backed when the machine has it: rewriting a file on a journalled
// disk flushes it at every close and would make each run a thousand times
// slower.
std::string MakePrivateFolder() {
  std::error_code error;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
          ? std::filesystem::path("/dev/shm")
          : std::filesystem::temp_directory_path();
  std::string pattern = (base / "dv-fuzz-spc-XXXXXX").string();
  Require(mkdtemp(pattern.data()) != nullptr);
  return pattern + "/";
}

void RemovePrivateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folderNarrow, ignored);
}

void InstallHost() {
  g_folderNarrow = MakePrivateFolder();
  g_folder.assign(g_folderNarrow.begin(), g_folderNarrow.end());  // the folder name is plain ASCII
  static void* table[dv::kHostTableSize] = {};
  dv::PutService<dv::kReadPathSetting>(table, &ReadPathSetting);
  dv::CopyHostTable(table, dv::kHostTableSize);
  std::atexit(RemovePrivateFolder);
}

std::vector<std::string> ReadsOf(const std::string& bytes) {
  std::vector<std::string> reads;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string read;
    while (i < bytes.size() && read.size() < kReadRoom) {
      read += bytes[i++];
      if (read.back() == '\n') break;
    }
    reads.push_back(read.substr(0, read.find('\0')));  // the reader sees a C string
  }
  return reads;
}

// Only digit runs that cannot overflow a long long are checked against
// strtoll; longer runs just have to be read without harm.
bool ExpectedValue(const std::string& read, int32_t* value) {
  size_t i = read.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) i = read.size();
  if (i < read.size() && (read[i] == '+' || read[i] == '-')) ++i;
  size_t digits = 0;
  while (i + digits < read.size() && read[i + digits] >= '0' && read[i + digits] <= '9') ++digits;
  if (digits > 18) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(read.c_str(), nullptr, 10)));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (InstallHost(), true);
  (void)installed;

  FuzzedDataProvider input(data, size);
  std::vector<int32_t> wanted(input.ConsumeIntegralInRange<size_t>(0, 6));
  for (int32_t& line : wanted) line = input.ConsumeIntegralInRange<int32_t>(-2, 45);
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  {
    std::FILE* file = std::fopen((g_folderNarrow + kMoveFile).c_str(), "wb");
    Require(file != nullptr);
    Require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
  }

  std::vector<int32_t> values(wanted.size(), -12345);
  dv::ReadSpecialMoveLines(kMoveFile, wanted, values);

  const std::vector<std::string> reads = ReadsOf(bytes);
  for (size_t k = 0; k < wanted.size(); ++k) {
    const int32_t line = wanted[k];
    if (line < 1 || static_cast<size_t>(line) > reads.size()) {
      Require(values[k] == 0);
      continue;
    }
    int32_t expected = 0;
    if (ExpectedValue(reads[line - 1], &expected)) Require(values[k] == expected);
  }
  return 0;
}
