// Writes two archives through dvzip.dll (deflated and stored) from the
// fixture tree, for verify-written.sh to check with Debian's unzip and 7z:
// the Win32 side of "what the library writes, other tools read".
//   write_sample TREE OUT
#include <windows.h>

#include <cstdio>
#include <string>

#include "dvzip_binding.h"

namespace {

// File under TREE and the name it is added under ("\" stored as "/").
const char* const kFiles[][2] = {
    {"readme.txt", "readme.txt"},
    {"docs\\empty.txt", "docs\\empty.txt"},
    {"docs\\deep\\numbers.txt", "docs/deep/numbers.txt"},
    {"data\\random.bin", "data\\random.bin"},
    {"docs\\deep\\deeper\\zeros.bin", "docs\\deep\\deeper\\zeros.bin"},
    {"data\\one-byte", "data/one-byte"},
};

bool WriteArchive(const DvzipFunctions& zip, const std::string& tree, const std::string& archive,
                  int32_t mode) {
  if (zip.Create(archive.c_str(), mode) != 1) return false;
  for (const auto& file : kFiles) {
    if (zip.Add((tree + "\\" + file[0]).c_str(), file[1]) != 1) {
      std::fprintf(stderr, "ZIPAdd failed for %s\n", file[0]);
      return false;
    }
  }
  return zip.CloseNew() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_sample TREE OUT\n");
    return 2;
  }
  if (!BindingProblem().empty()) {
    std::fprintf(stderr, "%s\n", BindingProblem().c_str());
    return 1;
  }
  const std::string tree = argv[1], out = argv[2];
  ::CreateDirectoryA(out.c_str(), nullptr);
  bool ok = WriteArchive(Dvzip(), tree, out + "\\deflated.zip", 1) &&
            WriteArchive(Dvzip(), tree, out + "\\stored.zip", 0);
  std::printf("%s\n", ok ? "written" : "failed");
  return ok ? 0 : 1;
}
