#include "screens.h"

#include <cstdio>

#include "driver.h"

namespace shots {
namespace {

std::string shotFolder;
std::string programName = "shots";
std::string namePrefix;
int shotNumber = 0;
bool otherInFront = false;

// How long a window just shown may take to come to the front.
constexpr DWORD kFrontSettleMs = 10000;

// The screenshot is what a person sees only while `expected` is in front:
// says which window is in front instead, and the run fails.
void CheckInFront(HWND expected, const std::string& name) {
  const DWORD start = GetTickCount();
  while (GetForegroundWindow() != expected && IsWindow(expected) && GetTickCount() - start < kFrontSettleMs) Sleep(20);
  HWND front = GetForegroundWindow();
  if (front == expected || !IsWindow(expected)) return;  // gone: its screenshot says so
  otherInFront = true;
  std::printf("%s: FAILED: for the screenshot \"%s\" %s should be in front, but %s is\n", programName.c_str(),
              name.c_str(), drv::DescribeWindow(expected).c_str(), drv::DescribeWindow(front).c_str());
}

}  // namespace

void Start(const std::string& folder, const std::string& program, const std::string& prefix) {
  shotFolder = WithBackslash(folder);
  programName = program;
  namePrefix = prefix;
  drv::MakeFolders(shotFolder);
}

void Shot(const std::string& name, HWND expected, DWORD settleMs) {
  if (expected) CheckInFront(expected, name);
  Sleep(settleMs);
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d-", ++shotNumber);
  const std::string path = shotFolder + namePrefix + prefix + name + ".bmp";
  std::printf("%s: %s%s\n", programName.c_str(), drv::SaveScreenshot(path) ? "screenshot " : "NO screenshot ",
              path.c_str());
  std::fflush(stdout);
}

bool OtherWasInFront() { return otherInFront; }

int Fail(const char* what) {
  std::printf("%s: FAILED: %s\n", programName.c_str(), what);
  Shot("failure", nullptr);
  return 1;
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace shots
