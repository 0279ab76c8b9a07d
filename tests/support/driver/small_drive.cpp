/*
 * Sets up the drive in steps, each of which needs the one before: a free letter, a mounted folder,
 * a link in the prefix, then a check through the Windows calls. A step that fails leaves its
 * reason in `why_` and returns. `root_` is set last, so `ready()` turns true only once the whole
 * chain has worked. The destructor goes by `hostFolder_`, which stays empty while nothing is
 * mounted, and the host commands pass through RunOnHost.
 */
#include "small_drive.h"

#include <windows.h>

#include "driver.h"

namespace drv {

namespace {

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The Windows name of a host path through the prefix's "Z:" drive.
std::string Through(const std::string& hostPath) { return FromHostPath(hostPath); }

}  // namespace

SmallDrive::SmallDrive(unsigned kilobytes) {
  if (!UnderWine()) {
    why_ = "not under Wine: no host to mount a small drive on";
    return;
  }
  char letter = 0;
  // Tries T down to M and stops at the first letter that has no root.
  for (char c = 'T'; c >= 'M' && !letter; --c) {
    const std::string root = std::string(1, c) + ":\\";
    if (GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) letter = c;
  }
  if (!letter) {
    why_ = "no free drive letter";
    return;
  }
  hostFolder_ = "/tmp/dvdrive-" + std::to_string(GetCurrentProcessId()) + "-" + std::string(1, letter);
  // The entry is written in lower case, "t:" for T, as names on the host are case sensitive.
  link_ = std::string(1, static_cast<char>(letter - 'A' + 'a')) + ":";
  // RunOnHost puts the command inside double quotes, so the quotes here need a backslash to reach
  // the shell, which then expands the variables itself.
  const std::string prefix = "\\\"${WINEPREFIX:-$HOME/.wine}/dosdevices/" + link_ + "\\\"";
  const std::string mount = "mkdir -p " + hostFolder_ + " && mount -t tmpfs -o size=" + std::to_string(kilobytes) +
                            "k dvdrive " + hostFolder_;
  if (!Host(mount)) {
    why_ = "the host would not mount a tmpfs (this needs root on Linux)";
    Host("rmdir " + hostFolder_);
    // With nothing mounted, an empty name tells the destructor to leave the host alone.
    hostFolder_.clear();
    return;
  }
  if (!Host("ln -sn " + hostFolder_ + " " + prefix)) {
    why_ = "the drive letter could not be mapped in the Wine prefix";
    return;
  }
  const std::string root = std::string(1, letter) + ":\\";
  ULARGE_INTEGER free{};
  // More free space than the drive was given means that the letter shows some other file system.
  if (!GetDiskFreeSpaceExA(root.c_str(), &free, nullptr, nullptr) || free.QuadPart > kilobytes * 1024ull) {
    why_ = "Wine does not show the small drive as " + root;
    return;
  }
  root_ = root;
}

SmallDrive::~SmallDrive() {
  if (hostFolder_.empty()) return;
  if (!link_.empty()) Host("rm -f \\\"${WINEPREFIX:-$HOME/.wine}/dosdevices/" + link_ + "\\\"");
  Host("umount " + hostFolder_ + "; rmdir " + hostFolder_);
}

std::string HostPathOf(const std::string& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  // The length -1 counts the closing zero too, so even an empty path gives 1, and 0 can only mean
  // failure.
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length)) return {};
  char* host = unixName(wide.c_str());
  if (!host) return {};
  std::string named = host;
  HeapFree(GetProcessHeap(), 0, host);
  return named;
}

bool RunOnHost(const std::string& command) {
  // Wine runs a host program it is asked to start, but hands back no handle
  // to wait on: the shell leaves its status in a file instead.
  static unsigned runs = 0;
  const std::string status = "/tmp/dvdrive-" + std::to_string(GetCurrentProcessId()) + "-run" + std::to_string(++runs);
  // The status is written under another name and then renamed, so the loop below cannot read a
  // half-written file. The parentheses keep an `exit` in the command from skipping the echo.
  std::string line = "Z:\\bin\\sh -c \"(" + command + ") >/dev/null 2>&1; echo $? >" + status + ".part; mv " + status +
                     ".part " + status + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  // Waits up to 400 times 25 ms, about ten seconds. A command that takes longer counts as failed,
  // though it may still be running.
  for (int i = 0; i < 400; ++i) {
    if (const std::optional<std::string> code = ReadFile(Through(status))) {
      DeleteFileA(Through(status).c_str());
      // The file holds the status and a line end: "0" passes, "1" or "127" does not.
      return code->rfind("0", 0) == 0;
    }
    Sleep(25);
  }
  return false;
}

uint64_t SmallDrive::Free() const {
  ULARGE_INTEGER free{};
  return ready() && GetDiskFreeSpaceExA(root_.c_str(), &free, nullptr, nullptr) ? free.QuadPart : 0;
}

bool SmallDrive::LeaveFree(uint64_t bytes) {
  if (!ready()) return false;
  const uint64_t now = Free();
  if (now < bytes) return false;
  const std::string filler = root_ + "filler " + std::to_string(GetTickCount()) + ".bin";
  // A tmpfs hands out whole pages, so `bytes` has to fit them: with 4096-byte pages and 65536
  // free, asking for 8192 works, but asking for 100 uses up the last page and returns false.
  return WriteFile(filler, std::string(static_cast<size_t>(now - bytes), 'f')) && Free() == bytes;
}

}  // namespace drv
