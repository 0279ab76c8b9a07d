// libFuzzer target over the archive reader as the wizard drives it: open the
// input as an archive, list every entry through the 400-byte name buffer and
// extract each one into a scratch folder under its own name. Besides the
// sanitizers' findings, anything written outside that folder is a crash, and
// so is an entry that unpacks although its local record overlaps another's
// (counted here the simple quadratic way) or its local name differs, and a
// read that hands over more than the declared size or deflate's 1032:1.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dvzip.h"
#include "zip_reader.h"

namespace fs = std::filesystem;

namespace {

void RemoveRoot();

// One private folder per fuzzing process, holding the input and "out";
// removed when the process ends.
const fs::path& Root() {
  static const fs::path root = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dvzip-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) std::abort();
    return fs::path(buffer.data());
  }();
  // Registered after root exists, so it runs before root is destroyed.
  static const bool cleanupRegistered = std::atexit(RemoveRoot) == 0;
  (void)cleanupRegistered;
  return root;
}

void RemoveRoot() {
  std::error_code ec;
  fs::remove_all(Root(), ec);
}

bool WriteInput(const fs::path& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The least extent of an entry's local record: header, name and data.
bool Overlaps(const dvzip::Entry& a, const dvzip::Entry& b) {
  const uint64_t aEnd = a.localOffset + 30 + a.nameLength + a.compressedSize;
  const uint64_t bEnd = b.localOffset + 30 + b.nameLength + b.compressedSize;
  return a.localOffset < bEnd && b.localOffset < aEnd;
}

bool OverlapsAnother(const dvzip::Archive& archive, const dvzip::Entry& entry) {
  for (const dvzip::Entry& other : archive.entries) {
    if (&other != &entry && Overlaps(entry, other)) return true;
  }
  return false;
}

bool LocalNameMatches(const uint8_t* data, size_t size, const dvzip::Archive& archive, const dvzip::Entry& entry) {
  const uint64_t at = entry.localOffset;
  if (at + 30 > size) return false;
  const uint16_t length = Get16(data + at + 26);
  if (length != entry.nameLength || at + 30 + length > size) return false;
  return std::string_view(reinterpret_cast<const char*>(data + at + 30), length) == dvzip::EntryName(archive, entry);
}

// What an entry may yield at most, whatever its header claims.
uint64_t Bound(const dvzip::Entry& entry) {
  return entry.method == 0 ? entry.compressedSize : entry.compressedSize * dvzip::kMaxDeflateRatio;
}

// A refused entry must never have got through.
void CheckAllowed(const uint8_t* data, size_t size, const dvzip::Archive& archive, const dvzip::Entry& entry) {
  if (OverlapsAnother(archive, entry) || !LocalNameMatches(data, size, archive, entry)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path input = Root() / "input.zip";
  const fs::path out = Root() / "out";
  if (!WriteInput(input, data, size)) std::abort();
  fs::create_directories(out);

  // The reader's own view of the same file, for checking what got through.
  dvzip::Archive oracle;
  const bool readable = dvzip::OpenArchive(input.string(), oracle);
  if (ZIPOpen(input.c_str()) == 1) {
    if (!readable) std::abort();
    const int32_t count = ZIPGetFileCount();
    std::vector<char> name(kDvzipNameBuffer + 1, '\0');  // the extra byte keeps it a C string
    for (int32_t i = 0; i < count; ++i) {
      int32_t n = ZIPGetFile(i, name.data());
      if (n < 0 || n > kDvzipNameBuffer) continue;
      name[n] = '\0';
      if (ZIPExtract(name.data(), (out.string() + "/" + name.data()).c_str()) == 1) {
        const dvzip::Entry* entry = dvzip::FindEntry(oracle, name.data());  // the name as ZIPExtract read it
        if (!entry) std::abort();
        if (!entry->isFolder) CheckAllowed(data, size, oracle, *entry);
      }
    }
    ZIPClose();
  }
  for (const dvzip::Entry& entry : oracle.entries) {
    uint64_t delivered = 0;
    const bool whole = dvzip::ReadEntry(oracle, entry, [&](const unsigned char*, size_t n) {
      delivered += n;
      if (delivered > entry.size || delivered > Bound(entry)) std::abort();  // a write past the bound
      return true;
    });
    if (whole) CheckAllowed(data, size, oracle, entry);
  }

  // Only the input and the scratch folder may exist beside each other.
  for (const auto& item : fs::directory_iterator(Root())) {
    if (item.path() != input && item.path() != out) std::abort();
  }
  fs::remove_all(out);
  return 0;
}
