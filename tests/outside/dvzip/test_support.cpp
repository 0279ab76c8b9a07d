/*
 * Supplies both sides of the comparisons in the dvzip tests: what a fixture should contain and
 * what the library or the disk really holds. ExpectedNames decodes the name lists stored beside
 * the archives, while EntryName asks the library, and ReadBytes and ListTree look at the results
 * on disk. The library keeps its open archive between calls, so DvzipTest closes whatever is open
 * before and after a test, and gives the test a scratch folder named after it.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace dvzip_test {

std::string Join(const std::string& folder, const std::string& name) {
  // Either separator counts on both systems, so a folder that already ends in one does not get a
  // second.
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + kSeparator + name;
}

std::string Fixture(const std::string& name) { return Join(DVZIP_FIXTURES, name); }

// fopen takes the narrow path as the library does, so names outside ASCII
// reach the same file on both sides.
std::optional<std::string> ReadBytes(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart. An empty file
  // gives an empty string, not nullopt.
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  return f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(path), ec);
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The bytes must be unsigned: a negative char from 0x80 upwards would give a negative index into
  // digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> ExpectedNames(const std::string& archive) {
  std::vector<std::string> names;
  std::ifstream in(Fixture(archive + ".names"));
  std::string line;
  while (std::getline(in, line)) {
    std::string name;
    // Undoes Hex: "6162" becomes "ab". An odd last character, such as a carriage return, is
    // ignored.
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      name += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    }
    names.push_back(name);
  }
  return names;
}

std::optional<std::string> EntryName(int32_t index) {
  // Exactly the documented size, so that writing past it is caught (ASan natively).
  std::vector<char> buffer(kDvzipNameBuffer, '#');
  int32_t n = Dvzip().GetFile(index, buffer.data());
  if (n < 0) return std::nullopt;
  // EXPECT, because ASSERT works only in functions that return void. The min below then keeps the
  // read inside the buffer even if this check fails.
  EXPECT_LE(n, kDvzipNameBuffer);
  if (n < kDvzipNameBuffer) {
    EXPECT_EQ(buffer[n], '\0') << "name not terminated";
  }
  return std::string(buffer.data(), std::min(n, kDvzipNameBuffer));
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  // The error_code forms do not throw: a missing folder gives an empty list.
  for (auto it = fs::recursive_directory_iterator(fs::path(folder), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string relative = it->path().lexically_relative(fs::path(folder)).generic_string();
    found.push_back(it->is_directory() ? relative + "/" : relative);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void Put16At(std::string& bytes, size_t at, uint16_t value) {
  // Low byte first; at() throws if the field lies outside the archive.
  for (size_t i = 0; i < 2; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

void Put32At(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

void DvzipTest::SetUp() {
  ASSERT_EQ(BindingProblem(), "");
  zip.Close();
  zip.CloseNew();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have "/" in their names, which would otherwise create nested folders.
  std::replace(name.begin(), name.end(), '/', '_');
  scratch = Join(DVZIP_SCRATCH, name);
  std::error_code ec;
  fs::remove_all(fs::path(scratch), ec);
  // create_directories returns true only if it made a folder, so a leftover that could not be
  // removed fails here.
  ASSERT_TRUE(fs::create_directories(fs::path(scratch), ec)) << scratch;
}

void DvzipTest::TearDown() {
  // Closing comes first, since Windows does not normally delete files that are still open. After a
  // failure the folder stays for inspection.
  zip.Close();
  zip.CloseNew();
  if (!HasFailure()) {
    std::error_code ec;
    fs::remove_all(fs::path(scratch), ec);
  }
}

}  // namespace dvzip_test
