// The pieces of our installation timed one at a time, to see where its time
// goes: the archive library with its file writes but without a window; plain
// copies of the same files; the same files written from memory (the floor
// that Wine allows for creating them); the progress window's per-entry update
// and event pump without any unpacking.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "driver.h"
#include "forms/statusbar.h"
#include "modules/archive.h"

namespace bench {
namespace {

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::vector<std::string> EntryNames(wiz::ArchiveLibrary& library) {
  std::vector<std::string> names;
  const int32_t count = library.GetFileCount().value_or(0);
  for (int32_t i = 0; i < count; ++i) names.push_back(wiz::GetArchiveEntryName(library, i));
  return names;
}

struct OwnedFile {
  HANDLE h;
  ~OwnedFile() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

bool CopyOne(const std::string& from, const std::string& to, std::vector<char>& buffer) {
  OwnedFile in{CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  OwnedFile out{CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (in.h == INVALID_HANDLE_VALUE || out.h == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in.h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    if (!WriteFile(out.h, buffer.data(), got, &put, nullptr) || put != got) return false;
  }
}

// Copies the tree below `from` into `to`; answers the number of files.
long CopyTree(const std::string& from, const std::string& to, std::vector<char>& buffer) {
  CreateDirectoryA(to.c_str(), nullptr);
  long files = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((from + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      files += CopyTree(from + name + "\\", to + name + "\\", buffer);
    } else if (CopyOne(from + name, to + name, buffer)) {
      ++files;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return files;
}

}  // namespace

int RunWriteFloor(const std::string& source, const std::string& destFolder) {
  const Payload payload = ReadPayload(WithBackslash(source));
  const std::vector<PayloadFile>& files = payload.files;
  const std::vector<std::string>& folders = payload.folders;
  const std::string dest = WithBackslash(destFolder);
  drv::MakeFolders(dest);
  const double start = NowMs();
  for (const std::string& folder : folders) CreateDirectoryA((dest + folder).c_str(), nullptr);
  long written = 0;
  for (const PayloadFile& file : files) {
    OwnedFile out{CreateFileA((dest + file.relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD put = 0;
    written += out.h != INVALID_HANDLE_VALUE &&
               WriteFile(out.h, file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &put, nullptr) &&
               put == file.bytes.size();
  }
  const double end = NowMs();
  std::printf("floor ms=%.0f files=%ld\n", end - start, written);
  return written == static_cast<long>(files.size()) && written > 0 ? 0 : 1;
}

int RunLibraryOnly(const std::string& dll, const std::string& zip, const std::string& destFolder) {
  const std::string dest = WithBackslash(destFolder);
  wiz::DvzipDll library(dll);
  const double start = NowMs();
  library.Open(zip);
  const std::vector<std::string> names = EntryNames(library);
  long written = 0;
  for (const std::string& name : names) written += library.Extract(name, dest + name).value_or(0) == 1;
  library.Close();
  const double end = NowMs();
  std::printf("library ms=%.0f entries=%zu written=%ld\n", end - start, names.size(), written);
  return written == static_cast<long>(names.size()) ? 0 : 1;
}

int RunPlainCopy(const std::string& source, const std::string& destFolder) {
  std::vector<char> buffer(1 << 20);
  const std::string dest = WithBackslash(destFolder);
  drv::MakeFolders(dest);
  const double start = NowMs();
  const long files = CopyTree(WithBackslash(source), dest, buffer);
  const double end = NowMs();
  std::printf("copy ms=%.0f files=%ld\n", end - start, files);
  return files > 0 ? 0 : 1;
}

int RunWindowOnly(const std::string& dll, const std::string& zip) {
  wiz::DvzipDll library(dll);
  library.Open(zip);
  const std::vector<std::string> names = EntryNames(library);
  library.Close();
  const int count = static_cast<int>(names.size());
  // Once with each entry's own text (what the wizard shows), once with one
  // text throughout: the difference is the label's repaint, the rest the
  // event pump and the bar.
  double ms[2] = {};
  wiz::statusbar::ProgressWindow progress;
  for (int pass = 0; pass < 2; ++pass) {
    const double start = NowMs();
    progress.Show();
    for (int i = 0; i < count; ++i) {
      const std::string text = "Extracting " + (pass == 0 ? names[i] : names.front());
      progress.setStatus(wiz::ProgressPercent(i + 1, count), text);
    }
    progress.Unload();
    ms[pass] = NowMs() - start;
  }
  std::printf("window ms=%.0f entries=%d same_text_ms=%.0f\n", ms[0], count, ms[1]);
  return 0;
}

}  // namespace bench
