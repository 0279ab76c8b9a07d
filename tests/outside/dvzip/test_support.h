// Helpers shared by the dvzip tests of both trees: fixture paths, a fresh
// scratch folder per test, byte-exact file reads.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dvzip_binding.h"

namespace dvzip_test {

#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

std::string Join(const std::string& folder, const std::string& name);
// A file made by make-fixtures.sh.
std::string Fixture(const std::string& name);

std::optional<std::string> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);

std::string Hex(std::string_view bytes);
// The entry names of a fixture archive, in directory order, as Python read them.
std::vector<std::string> ExpectedNames(const std::string& archive);

// ZIPGetFile through a buffer of exactly 400 bytes; nullopt when it answers -1.
std::optional<std::string> EntryName(int32_t index);

// Everything under folder: relative paths with "/", folders ending in "/".
std::vector<std::string> ListTree(const std::string& folder);

// Little-endian field patches, for archives damaged on purpose.
void Put16At(std::string& bytes, size_t at, uint16_t value);
void Put32At(std::string& bytes, size_t at, uint32_t value);

// Each test starts with no archive open, no archive being written, and an
// empty scratch folder of its own, which it loses at the end.
class DvzipTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const DvzipFunctions& zip = Dvzip();
  std::string scratch;
};

}  // namespace dvzip_test
