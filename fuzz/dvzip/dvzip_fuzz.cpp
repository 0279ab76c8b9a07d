// libFuzzer target over the archive reader as the wizard drives it: open the
// input as an archive, list every entry through the 400-byte name buffer and
// extract each one into a scratch folder under its own name. Besides the
// sanitizers' findings, anything written outside that folder is a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dvzip.h"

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
  static const bool cleanup_registered = std::atexit(RemoveRoot) == 0;
  (void)cleanup_registered;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path input = Root() / "input.zip";
  const fs::path out = Root() / "out";
  if (!WriteInput(input, data, size)) std::abort();
  fs::create_directories(out);

  if (ZIPOpen(input.c_str()) == 1) {
    const int32_t count = ZIPGetFileCount();
    std::vector<char> name(kDvzipNameBuffer + 1, '\0');  // the extra byte keeps it a C string
    for (int32_t i = 0; i < count; ++i) {
      int32_t n = ZIPGetFile(i, name.data());
      if (n < 0 || n > kDvzipNameBuffer) continue;
      name[n] = '\0';
      ZIPExtract(name.data(), (out.string() + "/" + name.data()).c_str());
    }
    ZIPClose();
  }

  // Only the input and the scratch folder may exist beside each other.
  for (const auto& item : fs::directory_iterator(Root())) {
    if (item.path() != input && item.path() != out) std::abort();
  }
  fs::remove_all(out);
  return 0;
}
