// makeshortcut.exe LINK_FILE TARGET [DESCRIPTION]
// Writes a Windows shortcut (.lnk) to TARGET through the shell's own
// IShellLink, for the sample installation medium.
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

// Releases its interface when it goes out of scope. It cannot be copied, since a second owner
// would release the same reference twice.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p) p->Release();
  }
};

struct ComApartment {
  HRESULT hr = CoInitialize(nullptr);
  ~ComApartment() {
    // S_FALSE, for a thread already initialised, is a success too and needs its own
    // CoUninitialize.
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

std::wstring Wide(const char* text) {
  // The length -1 makes n count the terminating null, so "ab" gives 3 and the result holds that
  // null as a character; use it through c_str().
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: makeshortcut LINK_FILE TARGET [DESCRIPTION]\n");
    return 2;
  }
  // Declared before the interface pointers, so it is destroyed after they have been released.
  ComApartment com;
  if (FAILED(com.hr)) return 1;
  ComPtr<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link.p)))) {
    std::printf("makeshortcut: no shell link object\n");
    return 1;
  }
  link.p->SetPath(argv[2]);
  std::string folder = argv[2];
  // "C:\a\b.exe" gives "C:\a\". Without a backslash, npos + 1 wraps to 0 and the folder is empty.
  folder = folder.substr(0, folder.find_last_of('\\') + 1);
  link.p->SetWorkingDirectory(folder.c_str());
  if (argc > 3) link.p->SetDescription(argv[3]);
  ComPtr<IPersistFile> file;
  if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) ||
      FAILED(file.p->Save(Wide(argv[1]).c_str(), TRUE))) {
    std::printf("makeshortcut: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
