// Runs one wizard procedure that shows a message or ends the program, so
// tests can watch it from outside:
//   wizard_probe read FOLDER         ReadSetupInformation of FOLDER as the
//                                    source folder; when it returns, writes
//                                    what it read to FOLDER\probe.out and
//                                    exits 2
//   wizard_probe ask CAPTION TEXT    MsgBox(TEXT, Yes/No with an error icon
//                                    asked for, CAPTION; "-" for none); exits
//                                    with the answer
//   wizard_probe owned TEXT          shows a window "Probe owner", then
//                                    MsgBox(TEXT) with OK; exits with the answer
//   wizard_probe throw KIND          shows a window "Probe thrower" whose
//                                    guarded window procedure (KIND "memory"
//                                    or "other") or guarded subclass procedure
//                                    (KIND "subclass") throws on a posted
//                                    message; exits 3 if the loop ever ends
//   wizard_probe archive             the start-up check of the archive library
//                                    beside the program; exits 42 when it
//                                    lets the program go on
#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>

#include "forms/formkit.h"
#include "modules/MODULE11.h"
#include "modules/archive.h"

namespace {

int Read(const std::string& folder) {
  const std::string sourceFolder = wiz::EnsureTrailingBackslash(folder);
  const wiz::SetupInformation info = wiz::ReadSetupInformation(sourceFolder);
  std::string out = "title=" + info.title + "\r\ndest=" + info.defaultDestFolder +
                    "\r\nlast=" + std::to_string(info.lastIndex) + "\r\n";
  for (int i = 0; i <= info.lastIndex; ++i) out += "file=" + info.systemFiles[i] + "\r\n";
  HANDLE f = CreateFileA((sourceFolder + "probe.out").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (f != INVALID_HANDLE_VALUE) {
    WriteFile(f, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    CloseHandle(f);
  }
  return 2;
}

int Ask(const std::string& caption, const std::string& text) {
  const unsigned flags = MB_YESNO | MB_ICONHAND;
  return caption == "-" ? wiz::MsgBox(text, flags) : wiz::MsgBox(text, flags, caption);
}

int Owned(const std::string& text) {
  HWND owner = CreateWindowExA(0, "STATIC", "Probe owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!owner) return -2;
  SetForegroundWindow(owner);
  SetActiveWindow(owner);
  const int answer = wiz::MsgBox(text, MB_OK);
  DestroyWindow(owner);
  return answer;
}

constexpr UINT kThrowNow = WM_APP + 1;

LRESULT CALLBACK ThrowingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kThrowNow && wp == 0) throw std::bad_alloc();
  if (msg == kThrowNow && wp == 1) throw std::runtime_error("probe");
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ThrowingSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == kThrowNow) throw std::bad_alloc();
  return DefSubclassProc(hwnd, msg, wp, lp);
}

int Throw(const std::string& kind) {
  const HINSTANCE inst = GetModuleHandleA(nullptr);
  const bool subclass = kind == "subclass";
  const WNDPROC proc = subclass ? DefWindowProcA : wiz::form::Guarded<ThrowingProc>;
  if (!wiz::form::RegisterFormClass(inst, "ProbeThrower", proc, GetSysColorBrush(COLOR_BTNFACE))) return -2;
  HWND hwnd = CreateWindowExA(0, "ProbeThrower", "Probe thrower", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                              200, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return -2;
  if (subclass) SetWindowSubclass(hwnd, wiz::form::GuardedSubclass<ThrowingSubclass>, 1, 0);
  PostMessageA(hwnd, kThrowNow, kind == "other" ? 1 : 0, 0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 3;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string mode = __argc > 1 ? __argv[1] : "";
  if (mode == "read" && __argc == 3) return Read(__argv[2]);
  if (mode == "ask" && __argc == 4) return Ask(__argv[2], __argv[3]);
  if (mode == "owned" && __argc == 3) return Owned(__argv[2]);
  if (mode == "throw" && __argc == 3) return Throw(__argv[2]);
  if (mode == "archive" && __argc == 2) {
    wiz::CheckArchiveLibrary();
    return 42;
  }
  return -1;
}
