#include "self_copy.h"

#include <windows.h>

#include <vector>

#include "copy_arguments.h"
#include "open_file_ops.h"
#include "handles.h"
#include "path_text.h"

namespace rem {
namespace {

using winfile::Handle;

// The program's bytes into `copy`, made new: a name that is taken is never
// written over.
bool WriteCopy(const std::string& program, HANDLE copy) {
  Handle source{CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!source.valid()) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD put = 0;
    if (!WriteFile(copy, buffer.data(), got, &put, nullptr) || put != got) return false;
  }
}

std::string ReadWhole(HANDLE file) {
  std::string bytes;
  std::vector<char> buffer(1 << 16);
  for (DWORD got = 0; ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0;) {
    bytes.append(buffer.data(), got);
  }
  return bytes;
}

bool SameBytes(const std::string& program, HANDLE copy) {
  Handle source{CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!source.valid()) return false;
  const std::string expected = ReadWhole(source.get());
  return !expected.empty() && ReadWhole(copy) == expected;
}

}  // namespace

bool StartCopy(const std::string& program, const std::string& folder, const std::string& temp) {
  const unsigned long seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (unsigned long attempt = 0; attempt < 16; ++attempt) {
    const std::string path = pathtext::Join(temp, CopyName(seed + attempt * 0x9e3779b9UL));
    Handle copy{CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!copy.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    if (!WriteCopy(program, copy.get()) || !FlushFileBuffers(copy.get())) {
      winfile::MarkForDeletion(copy.get(), true);
      return false;
    }
    copy.Close();
    // Held for reading, writable by nobody, and read back against the
    // program before it runs: what runs is the program, whatever another
    // program did between the two opens.
    Handle held{CreateFileA(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!held.valid()) return false;
    bool started = false;
    if (SameBytes(program, held.get())) {
      std::string line = CopyCommandLine(path, folder, GetCurrentProcessId());
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      // In the temporary folder: a process's current folder cannot be removed.
      started = CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, temp.c_str(),
                               &startup, &process) != 0;
      if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
    }
    if (!started) winfile::MarkForDeletion(held.get(), true);
    return started;
  }
  return false;
}

void WaitForStarter(unsigned long pid) {
  Handle starter{OpenProcess(SYNCHRONIZE, FALSE, pid)};
  if (starter.valid()) WaitForSingleObject(starter.get(), 60 * 1000);
}

void SweepCopies(const std::string& temp, const std::string& self) {
  WIN32_FIND_DATAA found{};
  winfile::FindHandle search{FindFirstFileA(pathtext::Join(temp, "~dvremove*.exe").c_str(), &found)};
  if (!search.valid()) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (!IsCopyName(found.cFileName)) continue;
    const std::string path = pathtext::Join(temp, found.cFileName);
    if (pathtext::SameFolded(path, self)) continue;
    DeleteFileA(path.c_str());  // where a copy still runs and the system refuses, a later start takes it
  } while (FindNextFileA(search.get(), &found));
}

}  // namespace rem
