// A stand-in archive library that lacks ZIPTest and ZIPOpen: what a wrong or
// outdated dvzip.dll looks like to the wizard.
#include <cstdint>
#include <cstring>

extern "C" {

__declspec(dllexport) int32_t __stdcall ZIPGetFileCount() { return 3; }

__declspec(dllexport) int32_t __stdcall ZIPGetFile(int32_t index, char* buffer) {
  static const char* const names[] = {"one.txt", "two/2.txt", "three.txt"};
  if (index < 0 || index > 2) return -1;
  std::memcpy(buffer, names[index], std::strlen(names[index]));
  return static_cast<int32_t>(std::strlen(names[index]));
}

__declspec(dllexport) int32_t __stdcall ZIPClose() { return 1; }

}  // extern "C"
