// Runs one MODULE11 procedure that shows a message or ends the program, so
// tests can watch it from outside:
//   module11_probe read FOLDER       ReadSetupInformation with SourceFolder =
//                                    FOLDER; when it returns, writes what it
//                                    read to FOLDER\probe.out and exits 2
//   module11_probe ask CAPTION TEXT  MsgBox(TEXT, Yes/No with an error icon
//                                    asked for, CAPTION; "-" for none); exits
//                                    with the answer
//   module11_probe owned TEXT        shows a window "Probe owner", then
//                                    MsgBox(TEXT) with OK; exits with the answer
#include <windows.h>

#include <string>

#include "MODULE11.h"

namespace {

int Read(const std::string& folder) {
  wiz::SourceFolder = wiz::EnsureTrailingBackslash(folder);
  wiz::ReadSetupInformation();
  std::string out = "title=" + wiz::SetupTitle + "\r\ndest=" + wiz::DefaultDestFolder +
                    "\r\nlast=" + std::to_string(wiz::SystemFileLast) + "\r\n";
  for (int i = 0; i <= wiz::SystemFileLast; ++i) out += "file=" + wiz::SystemFileList[i] + "\r\n";
  HANDLE f = CreateFileA((wiz::SourceFolder + "probe.out").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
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

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string mode = __argc > 1 ? __argv[1] : "";
  if (mode == "read" && __argc == 3) return Read(__argv[2]);
  if (mode == "ask" && __argc == 4) return Ask(__argv[2], __argv[3]);
  if (mode == "owned" && __argc == 3) return Owned(__argv[2]);
  return -1;
}
