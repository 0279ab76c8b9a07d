/*
 * Types keys through the system's input queue and polls for the foreground window and the keyboard
 * focus. Both change asynchronously, in threads of other programs, so the waiting functions ask
 * again until the state is reached or the time is up.
 */
#include <vector>

#include "driver.h"

namespace drv {

namespace {
INPUT KeyInput(WORD key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0));  // MAPVK_VK_TO_VSC
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

GUITHREADINFO ThreadInfo(HWND window) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  // A failed query counts as no focus.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui)) gui.hwndFocus = nullptr;
  return gui;
}

// Polls `done` every 20 ms until it holds or the time is up.
template <class Done>
bool PollUntil(Done done, DWORD timeoutMs) {
  for (const DWORD start = GetTickCount();; Sleep(20)) {
    if (done()) return true;
    // Unsigned subtraction stays right when the tick count wraps to 0. The condition is tested
    // first, so a time-out of 0 still gets one look.
    if (GetTickCount() - start >= timeoutMs) return false;
  }
}
}  // namespace

bool MakeForeground(HWND window, DWORD timeoutMs) {
  return PollUntil(
      [&] {
        if (GetForegroundWindow() == window) return true;
        // The system may refuse this, so success is judged by the next look.
        SetForegroundWindow(window);
        return false;
      },
      timeoutMs);
}

bool TypeKey(WORD key, WORD modifier) {
  std::vector<INPUT> keys;
  if (modifier) keys.push_back(KeyInput(modifier, false));
  keys.push_back(KeyInput(key, false));
  keys.push_back(KeyInput(key, true));
  // Released last, so the key goes down and up with the modifier held.
  if (modifier) keys.push_back(KeyInput(modifier, true));
  return SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)) == keys.size();
}

HWND FocusIn(HWND window) { return ThreadInfo(window).hwndFocus; }

bool WaitForFocus(HWND control, DWORD timeoutMs) {
  return control && PollUntil([&] { return FocusIn(control) == control; }, timeoutMs);
}

}  // namespace drv
