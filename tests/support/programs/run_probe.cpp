// A 32-bit program for the tests of scripts/run-win32.sh, in three modes:
//   run_probe print CODE   writes its pointer width, whether it runs on 64-bit
//                          Windows (a 32-bit process there is redirected),
//                          and the file note.txt of its current folder to
//                          stdout, a line to stderr, and exits with CODE
//   run_probe window       shows a window filled with one colour and writes
//                          the colour read back from the screen at its centre
//   run_probe hang         writes one line and never ends
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr COLORREF kFill = RGB(0x00, 0x80, 0xff);

int Print(int code) {
  std::ifstream note("note.txt");
  std::stringstream text;
  text << note.rdbuf();
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  std::cout << "pointer bits " << sizeof(void*) * 8 << "\n"
            << "on 64-bit Windows " << (wow64 || sizeof(void*) == 8 ? "yes" : "no") << "\n"
            << "note: " << (note ? text.str() : std::string("(no note.txt here)")) << "\n";
  std::cerr << "probe: to stderr\n";
  return code;
}

LRESULT CALLBACK Paint(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH brush = CreateSolidBrush(kFill);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

int Window() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = Paint;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "run_probe";
  if (!RegisterClassA(&cls)) return 3;
  HWND window = CreateWindowA("run_probe", "run_probe", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                              nullptr, nullptr, cls.hInstance, nullptr);
  if (!window) {
    std::cout << "no window (error " << GetLastError() << ")\n";
    return 3;
  }
  UpdateWindow(window);
  // Let the X server map and draw it before reading the screen back.
  const DWORD until = GetTickCount() + 1500;
  MSG msg;
  while (GetTickCount() < until) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  HDC screen = GetDC(nullptr);
  const COLORREF seen = GetPixel(screen, 200, 150);
  ReleaseDC(nullptr, screen);
  DestroyWindow(window);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", GetRValue(seen), GetGValue(seen), GetBValue(seen));
  std::cout << "window pixel " << hex << "\n";
  return seen == kFill ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "print") == 0) return Print(std::atoi(argv[2]));
  if (argc >= 2 && std::strcmp(argv[1], "window") == 0) return Window();
  if (argc >= 2 && std::strcmp(argv[1], "hang") == 0) {
    std::cout << "hanging" << std::endl;
    Sleep(INFINITE);
  }
  std::cerr << "usage: run_probe print CODE | window | hang\n";
  return 2;
}
