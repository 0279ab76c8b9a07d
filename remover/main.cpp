// Uninstall.exe: takes the product off again. Started by the user from the
// installation's folder, it starts its copy in the temporary folder and
// ends, so that its own program can go too; the copy asks, removes, and
// tells what it did.
#include <windows.h>

#include <exception>
#include <string>

#include "copy_arguments.h"
#include "modules/MODULE11.h"
#include "modules/install_log.h"
#include "modules/paths.h"
#include "path_text.h"
#include "removal_driver.h"
#include "removal_run.h"
#include "removal_text.h"
#include "removal_window.h"
#include "self_copy.h"

namespace {

std::string ProgramPath() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

std::string Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return wiz::LogTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

// The log in the temporary folder, under its name or, where a file has
// that, one beside it; "" when none could be written.
std::string WriteLog(const std::string& temp, const std::string& text) {
  for (int n = 0; n < 100; ++n) {
    const std::string name =
        n == 0 ? std::string(rem::kLogFileName) : "Dravik2 removal (" + std::to_string(n + 1) + ").log";
    const std::string path = temp + name;
    winfile::Handle file{
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return {};
    }
    DWORD put = 0;
    if (WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size()) {
      return path;
    }
    file.Close();
    DeleteFileA(path.c_str());
    return {};
  }
  return {};
}

int Remove(const std::string& folder, const std::string& self, const std::string& temp) {
  const steps::ListText list = rem::ReadList(folder);
  if (!list.problem.empty()) {
    wiz::MsgBox(rem::kNoListMessage, MB_OK, rem::kCaption);
    return 1;
  }
  rem::WindowDialogue user;
  rem::RemovalDriver driver(user);
  user.CancelWith([&driver] { driver.CancelClicked(); });
  const rem::RemovalEnd end = driver.Run(
      list.title,
      [&](const steps::RemovalProgress& progress, const steps::RemovalStop& stop) {
        return rem::RemoveInstallation(folder, self, progress, stop);
      },
      [&](const std::string& text) { return WriteLog(temp, text); }, Now(), folder);
  return end == rem::RemovalEnd::kLeft ? 2 : 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    const std::string self = ProgramPath();
    const std::string temp = wiz::GetTempFolder();
    rem::SweepCopies(temp, self);
    if (const std::optional<rem::CopyArguments> copy = rem::ParseCopyArguments(GetCommandLineA())) {
      rem::WaitForStarter(copy->after);
      return Remove(copy->folder, self, temp);
    }
    const std::string folder = pathtext::FolderOf(self);
    if (rem::StartCopy(self, folder, temp)) return 0;
    // No copy could run: the removal runs from here, and its program stays.
    return Remove(folder, self, temp);
  } catch (...) {
    wiz::EndAfterUnexpectedFailure(std::current_exception());
  }
}
