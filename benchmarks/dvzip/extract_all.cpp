// Unpacks a whole archive the way the wizard does: one ZIPGetFile and one
// ZIPExtract per entry, to the destination folder followed by the name.
//   dvzip_extract_all ARCHIVE DEST/
#include <cstdio>
#include <string>

#include "dvzip.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dvzip_extract_all ARCHIVE DEST/\n");
    return 2;
  }
  const std::string dest = argv[2];
  if (ZIPOpen(argv[1]) != 1) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  int failures = 0;
  const int32_t count = ZIPGetFileCount();
  char name[kDvzipNameBuffer + 1] = {};
  for (int32_t i = 0; i < count; ++i) {
    int32_t n = ZIPGetFile(i, name);
    if (n < 0 || n > kDvzipNameBuffer) {
      ++failures;
      continue;
    }
    name[n] = '\0';
    if (ZIPExtract(name, (dest + name).c_str()) != 1) ++failures;
  }
  ZIPClose();
  if (failures) std::fprintf(stderr, "%d of %d entries failed\n", failures, count);
  return failures ? 1 : 0;
}
