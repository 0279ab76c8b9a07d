// Shows one message box and exits with the answer, so the driver's own tests
// have a box to find:  msgbox_probe CAPTION TEXT FLAGS   ("\r" in TEXT is a
// carriage return, FLAGS a decimal MB_ value).
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string Unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '\\' && p[1] == 'r') {
      out.push_back('\r');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 4) return -1;
  const std::string text = Unescape(__argv[2]);
  const auto flags = static_cast<UINT>(std::strtoul(__argv[3], nullptr, 10));
  return MessageBoxA(nullptr, text.c_str(), __argv[1], flags);
}
