// Test driver for end-to-end tests of Win32 programs: start a program with a
// chosen folder and environment, find its windows and message boxes, read and
// press their controls, look at pixels, and handle scratch folders and files.
//
// Everything here works from outside the program under test, the way a user
// or an accessibility tool would: only real child windows can be read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace drv {

// --- Handles -------------------------------------------------------------

// Owns one kernel handle; closes it once.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  OwnedHandle(OwnedHandle&& o) noexcept : h_(o.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& o) noexcept;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle();
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE Release();

 private:
  HANDLE h_ = nullptr;
};

// --- Processes -------------------------------------------------------------

// One change of the child's environment: set NAME to a value, or remove it.
struct EnvChange {
  std::string name;
  std::optional<std::string> value;  // nullopt removes the variable
};
inline EnvChange SetEnv(std::string name, std::string value) { return {std::move(name), std::move(value)}; }
inline EnvChange UnsetEnv(std::string name) { return {std::move(name), std::nullopt}; }

// A started program. A test that ends early must not leave it behind, so the
// destructor ends a program that is still running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(OwnedHandle process, OwnedHandle thread, DWORD id)
      : process_(std::move(process)), thread_(std::move(thread)), id_(id) {}
  static ChildProcess Failed(DWORD error);
  ChildProcess(ChildProcess&&) noexcept = default;
  ChildProcess& operator=(ChildProcess&&) noexcept = default;
  ~ChildProcess();

  bool started() const { return static_cast<bool>(process_); }
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_.get(); }
  // Error of CreateProcessA when the start failed.
  DWORD startError() const { return start_error_; }

  // True once the program has ended (waits up to timeoutMs).
  bool WaitForExit(DWORD timeoutMs);
  bool Running() const;
  // The exit code once the program has ended; nullopt while it runs.
  std::optional<DWORD> ExitCode() const;
  void Terminate();

 private:
  OwnedHandle process_;
  OwnedHandle thread_;
  DWORD id_ = 0;
  DWORD start_error_ = 0;
};

// Starts `commandLine` (the program is found as CreateProcessA finds it) in
// `folder` (empty: the caller's folder) with the caller's environment plus
// `env`. Check started() for the outcome.
ChildProcess StartProcess(const std::string& commandLine, const std::string& folder = {},
                          const std::vector<EnvChange>& env = {});

// The same, as a user's desktop starts a program: with no console to share
// (the test programs run in one), so every console program it starts in
// turn gets one of its own unless it asks for none.
ChildProcess StartAsFromDesktop(const std::string& commandLine, const std::string& folder = {},
                                const std::vector<EnvChange>& env = {});

// Starts, waits up to timeoutMs and gives the exit code; nullopt when the
// program did not start or did not end in time (it is then ended).
std::optional<DWORD> RunToEnd(const std::string& commandLine, const std::string& folder = {},
                              const std::vector<EnvChange>& env = {}, DWORD timeoutMs = 60000);

// Builds a command-line token for a path or argument, quoted when it
// contains a blank or tab.
std::string Quote(const std::string& arg);

// --- Windows -----------------------------------------------------------------

constexpr DWORD kDefaultWaitMs = 20000;

// What a top-level window must match; empty fields and pid 0 match anything.
struct WindowQuery {
  std::string caption;    // exact window text
  std::string className;  // exact class name, e.g. "#32770" for dialogs
  DWORD pid = 0;          // owning process
  bool visibleOnly = true;
};

std::vector<HWND> FindTopLevelWindows(const WindowQuery& query);
// Polls until a matching top-level window exists; nullptr on time-out.
HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs = kDefaultWaitMs);
// Polls until no matching top-level window is left; false on time-out.
bool WaitForNoWindow(const WindowQuery& query, DWORD timeoutMs = kDefaultWaitMs);

std::string GetClassNameOf(HWND hwnd);
DWORD ProcessOf(HWND hwnd);
// The file name of a running program ("cmd.exe"); "" when it cannot be asked.
std::string ProgramNameOf(DWORD pid);
// A window for a failure message: its caption, class and program.
std::string DescribeWindow(HWND hwnd);

// --- The window in front ------------------------------------------------------
// Polls until the foreground window belongs to one of `pids`. nullopt when it
// does; otherwise the window that was in front at the end (nullptr: none),
// so a failure can say whose window took the place.
std::optional<HWND> OtherWindowInFront(const std::vector<DWORD>& pids, DWORD timeoutMs = kDefaultWaitMs);

// Every window that comes in front while it lives, however briefly: a
// thread of its own looks every millisecond, so a window of another program
// that the system brings in front for a moment is seen too.
class ForegroundWatch {
 public:
  ForegroundWatch();
  ~ForegroundWatch();
  ForegroundWatch(const ForegroundWatch&) = delete;
  ForegroundWatch& operator=(const ForegroundWatch&) = delete;
  // Descriptions (DescribeWindow) of the windows seen in front so far that
  // belong to none of `pids`, in the order they came.
  std::vector<std::string> Others(const std::vector<DWORD>& pids) const;

 private:
  struct Seen {
    HWND window;
    DWORD pid;
    std::string description;
  };
  static DWORD WINAPI Run(void* self);
  std::vector<Seen> seen_;
  CRITICAL_SECTION lock_;
  volatile LONG stop_ = 0;
  OwnedHandle thread_;
};

// Direct children of `parent` (not grandchildren), in Z order.
std::vector<HWND> ChildWindows(HWND parent);
// First direct child matching class (empty: any) and text (empty: any);
// button texts match with or without their "&" accelerator marks.
HWND FindChild(HWND parent, const std::string& className, const std::string& text = {});
HWND FindChildById(HWND parent, int id);

// Window text through WM_GETTEXT / WM_SETTEXT, which also reach other processes.
std::string GetText(HWND hwnd);
bool SetText(HWND hwnd, const std::string& text);

// Clicks a button with BM_CLICK. The message is posted, so a click that opens
// a modal window of the other program does not block the test.
bool ClickButton(HWND button);
bool PressButton(HWND parent, const std::string& text);  // by caption, "&" ignored
bool PressButtonById(HWND parent, int id);

// --- The keyboard ------------------------------------------------------------
// Keys typed through the system's input queue (SendInput), as a user types
// them: they reach the foreground window, at its focused control, and take
// the same way through the program's message loop as real keys.

// Makes `window` the foreground window and waits until it is; false on time-out.
bool MakeForeground(HWND window, DWORD timeoutMs = kDefaultWaitMs);
// Presses and releases one key (virtual-key code), with `modifier` (VK_SHIFT,
// VK_MENU for Alt, …; 0 for none) held down around it.
bool TypeKey(WORD key, WORD modifier = 0);
// The control that has the keyboard focus in the thread of `window`, or nullptr.
HWND FocusIn(HWND window);
// Polls until `control` has the keyboard focus in its thread; false on time-out.
bool WaitForFocus(HWND control, DWORD timeoutMs = kDefaultWaitMs);

// --- Message boxes ----------------------------------------------------------

struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::string caption;
  std::string text;                  // the message's static text
  std::vector<std::string> buttons;  // button captions in Z order, "&" removed
  std::string defaultButton;         // caption of the button drawn as the default
  bool hasIcon = false;              // a visible icon control is shown
};

// Reads a message box (a "#32770" dialog) that is already found.
MessageBoxInfo ReadMessageBox(HWND box);
// Waits for a message box with this caption (pid 0: of any process).
std::optional<MessageBoxInfo> WaitForMessageBox(const std::string& caption, DWORD pid = 0,
                                                DWORD timeoutMs = kDefaultWaitMs);

// --- Pixels and screenshots ---------------------------------------------------

// 32-bit top-down pixels copied from the screen or a device context.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
  COLORREF At(int x, int y) const;    // as RGB(r, g, b)
};

// Copies a rectangle of a device context. From a window's own DC this is what
// the window painted, whatever lies on top of it on the screen.
std::optional<Image> CaptureDc(HDC source, const RECT& rect);
// A window's client area as the window painted it, read through its own DC.
std::optional<Image> CapturePainted(HWND hwnd);
// Copies a rectangle of the screen (as shown, so other windows on top count).
std::optional<Image> CaptureScreenRect(const RECT& screenRect);
std::optional<Image> CaptureScreen();
// The client area of a window, in client coordinates.
std::optional<Image> CaptureClient(HWND hwnd);
// One pixel of a window's client area, read from the screen.
std::optional<COLORREF> ClientPixel(HWND hwnd, int x, int y);

bool SaveBmp(const Image& image, const std::string& path);
bool SaveScreenshot(const std::string& path);

// --- Files and folders ---------------------------------------------------------

// A new empty folder under the temporary folder, removed with its contents
// at the end of its life. path() ends with a backslash.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "dvt");
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

bool RemoveTree(const std::string& path);  // a file or a folder with all it holds
bool MakeFolders(const std::string& path);  // every missing folder along the path
bool WriteFile(const std::string& path, const std::string& bytes);
bool AppendFile(const std::string& path, const std::string& bytes);
// Writes `bytes`, then makes the file `size` bytes long by moving its end:
// the zero bytes after them are never written, so a file of gigabytes
// costs no disk where the file system keeps files sparse.
bool WriteFileOfSize(const std::string& path, const std::string& bytes, uint64_t size);
std::optional<std::string> ReadFile(const std::string& path);
bool CopyFileTo(const std::string& from, const std::string& to);
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
// Names of a folder's own entries (files and folders), sorted.
std::vector<std::string> ListFolder(const std::string& folder);
// Every entry below `folder` down to `depth` levels (1: the folder's own
// entries), each folder before what it holds: `visit` gets the entry's path
// relative to `folder`, with "\" separators, and what FindFirstFile found.
using TreeVisitor = std::function<void(const std::string& relative, const WIN32_FIND_DATAA& entry)>;
void WalkTree(const std::string& folder, const TreeVisitor& visit,
              int depth = std::numeric_limits<int>::max());

// Every entry below `folder`, one line each: its relative path, attributes,
// and for a file its size, last-write time and bytes; for comparing a tree
// before and after.
std::vector<std::string> TreeSnapshot(const std::string& folder);
// The same down to `depth` levels, with the bytes only of the files that
// `withBytes` picks: a folder of hundreds of megabytes (the system folder)
// is compared by size and time, and byte for byte where it matters.
using EntryFilter = std::function<bool(const std::string& relative, const WIN32_FIND_DATAA& entry)>;
std::vector<std::string> TreeSnapshot(const std::string& folder, const EntryFilter& withBytes, int depth);

// "Z:\..." for a host path "/...", as Wine shows the host file system.
std::string FromHostPath(const std::string& hostPath);
// Folder of the running test program, ending with a backslash.
std::string ProgramFolder();
std::string CurrentFolder();  // ends with a backslash
std::string EnvironmentValue(const std::string& name);  // "" when unset

// --- Run logs of the recording stand-ins --------------------------------------

// One line of a run log written by fake_instwiz.exe or VBRun60.exe:
// program file name, arguments after the program token, current folder,
// start and end time (100 ns since 1601), full path of the program file,
// and (from the recorder only) its process and main thread ids.
struct RunRecord {
  std::string program;
  std::string arguments;
  std::string folder;  // as the program saw it, without a trailing backslash
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string modulePath;
  DWORD processId = 0;
  DWORD threadId = 0;
};
// nullopt when the file is missing; malformed lines are returned with what
// could be read.
std::optional<std::vector<RunRecord>> ReadRunLog(const std::string& path);

}  // namespace drv
