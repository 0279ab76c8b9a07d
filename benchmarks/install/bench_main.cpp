// bench_install.exe MODE ARGS...
//   ours MEDIUM_FOLDER                 our bundle from launcher.exe to "Setup Complete!!!"
//   undo MEDIUM_FOLDER                 the same, cancelled (Yes) at half of the archive
//   nsis INSTALLER DEST                an NSIS installer run with /S /D=DEST
//   library DVZIP_DLL ZIP DEST         the archive library alone
//   copy SOURCE_FOLDER DEST            plain file copies of the same files
//   floor SOURCE_FOLDER DEST           the same files written from memory
//   window DVZIP_DLL ZIP               the progress window alone, once per entry
#include <cstdio>
#include <string>

#include "bench.h"


int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "ours" && argc == 3) return bench::RunOurs(argv[2]);
  if (mode == "undo" && argc == 3) return bench::RunOursUndo(argv[2]);
  if (mode == "nsis" && argc == 4) return bench::RunNsis(argv[2], argv[3]);
  if (mode == "library" && argc == 5) return bench::RunLibraryOnly(argv[2], argv[3], argv[4]);
  if (mode == "copy" && argc == 4) return bench::RunPlainCopy(argv[2], argv[3]);
  if (mode == "floor" && argc == 4) return bench::RunWriteFloor(argv[2], argv[3]);
  if (mode == "window" && argc == 4) return bench::RunWindowOnly(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: bench_install ours MEDIUM | undo MEDIUM | nsis INSTALLER DEST | library DLL ZIP DEST |"
               " copy SOURCE DEST | floor SOURCE DEST | window DLL ZIP\n");
  return 2;
}
