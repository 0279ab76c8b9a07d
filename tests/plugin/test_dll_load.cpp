// dvplugin.dll as the engine meets it: loaded with LoadLibrary, entry points
// found by ordinal and by name, driven through a small stdcall host table
// with real automation strings, and its version resource read back.
#include <windows.h>
#include <oleauto.h>

#include <cwctype>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin_exports.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds the DLL loaded for the life of the object. Pointers taken from it must not be called after
// that, as the destructor gives the module back. When no other load of the DLL is left, the next
// Library starts with fresh plug-in state.
struct Library {
  HMODULE module = LoadLibraryA(DV_PLUGIN_DLL);
  ~Library() {
    if (module) FreeLibrary(module);
  }
  // GetProcAddress takes an ordinal in place of a name when it is packed into the pointer's low
  // word, which the macro does.
  FARPROC ByOrdinal(int n) const { return GetProcAddress(module, MAKEINTRESOURCEA(n)); }
  template <typename Fn>
  Fn Entry(int n) const {
    // Nothing checks that Fn fits the function, so its parameters and calling convention must be
    // right. The step through void* keeps compilers from warning about a cast between unlike
    // function types. A missing ordinal stays null.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(ByOrdinal(n)));
  }
  FARPROC ByName(const char* name) const { return GetProcAddress(module, name); }
};

// ---- A small engine: variables, a line parser and a few game facts ----
struct MiniHost {
  std::vector<std::wstring> calls;
  std::vector<std::wstring> faults;
  std::map<std::wstring, double> numbers;
  std::map<std::wstring, std::wstring> texts;
  // Holds the texts handed to the plug-in. A deque does not move its elements when it grows at the
  // end, so pointers given out earlier stay good; a vector would move them, and short strings keep
  // their characters inside the object.
  std::deque<std::wstring> answers;
  int facing = 3;
  // The full slot of the latest ReadWorldNumber call, whose answer carries just its last digit.
  int32_t lastSlot = 0;
  std::wstring moveFolder;          // ReadPathSetting(15); (3) is empty
  std::vector<std::wstring> moves;  // the party member's move files, from 1
};
// The services have no parameter that could carry a host, so they find it here. It is null unless
// an ActiveHost exists, and they must not be called then.
MiniHost* g_host = nullptr;

// Takes a copy of an incoming automation string and notes misuse in faults instead of stopping, so
// the tests check faults at their end. wcslen stops at the first zero, so a zero inside the text
// counts as a length mismatch too.
std::wstring Own(const dv::Unit16* s) {
  const wchar_t* w = reinterpret_cast<const wchar_t*>(s);
  if (!w) {
    g_host->faults.push_back(L"null automation string");
    return L"";
  }
  // Real automation strings carry their length; it must match the text.
  if (SysStringLen(const_cast<BSTR>(w)) != wcslen(w)) g_host->faults.push_back(L"length prefix mismatch");
  return w;
}
dv::HostText Answer(std::wstring text) {
  g_host->answers.push_back(std::move(text));
  // The pointer goes into the stored string and stays good until the host is gone; it is not an
  // automation string and has no length prefix.
  return reinterpret_cast<dv::HostText>(g_host->answers.back().c_str());
}
// Cuts at each comma and trims spaces, with no regard for quotes. "a, ,b" gives three parts, the
// middle one empty.
std::vector<std::wstring> Split(const std::wstring& list) {
  std::vector<std::wstring> parts;
  // A blank list has no arguments; without this line the loop would report one empty part.
  if (list.find_first_not_of(L' ') == std::wstring::npos) return parts;
  std::wstring current;
  // The added comma makes the loop store the last part as well.
  for (wchar_t c : list + L",") {
    if (c == L',') {
      const size_t a = current.find_first_not_of(L' '), b = current.find_last_not_of(L' ');
      parts.push_back(a == std::wstring::npos ? L"" : current.substr(a, b - a + 1));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return parts;
}

dv::HostText __stdcall ParseCommandName(dv::AutoString line) {
  std::wstring text = Own(line);
  g_host->calls.push_back(L"ParseCommandName");
  std::wstring name = text.substr(text.find_first_not_of(L'#') == std::wstring::npos ? text.size()
                                                                                      : text.find_first_not_of(L'#'));
  // Without a "(" find gives npos, and substr then keeps the whole name. "#GetDirection(d$)" ends
  // up as "getdirection".
  name = name.substr(0, name.find(L'('));
  for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return Answer(name);
}
dv::HostText __stdcall ParseArgumentList(dv::AutoString line) {
  std::wstring text = Own(line);
  g_host->calls.push_back(L"ParseArgumentList");
  // Runs from the first "(" to the last ")", so brackets inside an argument stay in the list.
  const size_t open = text.find(L'('), close = text.rfind(L')');
  if (open == std::wstring::npos || close == std::wstring::npos || close < open) return Answer(L"");
  return Answer(text.substr(open + 1, close - open - 1));
}
int32_t __stdcall CountArguments(dv::AutoString list) {
  g_host->calls.push_back(L"CountArguments");
  return static_cast<int32_t>(Split(Own(list)).size());
}
dv::HostText __stdcall ArgumentAt(dv::AutoString list, int32_t n) {
  g_host->calls.push_back(L"ArgumentAt");
  const auto parts = Split(Own(list));
  // Arguments are numbered from 1, and a number outside the list gives the empty text.
  return Answer(n >= 1 && static_cast<size_t>(n) <= parts.size() ? parts[n - 1] : L"");
}
int32_t __stdcall ArgumentType(dv::AutoString argument) {
  const std::wstring a = Own(argument);
  g_host->calls.push_back(L"ArgumentType(" + a + L")");
  if (!a.empty() && a.back() == L'!') return dv::kArgNum;
  // Digits and minus signs alone make a number. Everything else, the empty text and names ending
  // in "$" included, is a literal.
  if (!a.empty() && a.find_first_not_of(L"-0123456789") == std::wstring::npos) return dv::kArgNum;
  return dv::kArgLit;
}
void __stdcall ShowDebugText(dv::AutoString text) { g_host->calls.push_back(L"ShowDebugText(" + Own(text) + L")"); }
double __stdcall ReadNumberVariable(dv::AutoString name) {
  const std::wstring n = Own(name);
  g_host->calls.push_back(L"ReadNumberVariable(" + n + L")");
  // Reading an unknown name adds it with the value 0.
  return g_host->numbers[n];
}
dv::HostText __stdcall ReadTextVariable(dv::AutoString name) {
  const std::wstring n = Own(name);
  g_host->calls.push_back(L"ReadTextVariable(" + n + L")");
  // Reading an unknown name adds it as an empty text, so an entry in texts proves a write only for
  // names that were not read.
  return Answer(g_host->texts[n]);
}
void __stdcall WriteNumberVariable(dv::AutoString name, double value) {
  const std::wstring n = Own(name);
  g_host->calls.push_back(L"WriteNumberVariable(" + n + L")");
  g_host->numbers[n] = value;
}
void __stdcall WriteTextVariable(dv::AutoString name, dv::AutoString value) {
  const std::wstring n = Own(name);
  g_host->calls.push_back(L"WriteTextVariable(" + n + L")");
  g_host->texts[n] = Own(value);
}
int32_t __stdcall ReadWorldNumber(dv::WorldNumber code, int32_t index, int32_t slot) {
  g_host->calls.push_back(L"ReadWorldNumber");
  g_host->lastSlot = slot;
  // Packs the arguments into the answer, so that a test can tell from the stored value which call
  // made it: code 5, index 0, slot 2 gives 502. The remainder keeps a huge slot from overflowing
  // the sum.
  return static_cast<int32_t>(code) * 100 + index * 10 + slot % 10;
}
int32_t __stdcall ReadCharacterNumber(dv::CharacterNumber code, int32_t, int32_t) {
  g_host->calls.push_back(L"ReadCharacterNumber");
  return code == dv::CharacterNumber::kFacing ? g_host->facing : 0;
}

// This service and the two after it leave no entry in calls, so the exact call lists in the tests
// say nothing about them.
dv::HostText __stdcall ReadWorldText(dv::WorldText code, int32_t, int32_t slot) {
  return Answer(code == dv::WorldText::kPartyHandle && slot == 0 ? L"Hero" : L"");
}
dv::HostText __stdcall ReadCharacterText(dv::CharacterText code, int32_t index, int32_t) {
  const bool listed = code == dv::CharacterText::kSpecialMoveFile && index >= 1 &&
                      static_cast<size_t>(index) <= g_host->moves.size();
  // Past the end of moves the answer is empty, which ends the plug-in's walk through the entries.
  return Answer(listed ? g_host->moves[index - 1] : L"");
}
dv::HostText __stdcall ReadPathSetting(dv::PathSetting code) {
  // The whole path comes from the game folder setting and the other one is empty, so joining the
  // two gives moveFolder itself.
  return Answer(code == dv::PathSetting::kGameFolder ? g_host->moveFolder : L"");
}

std::vector<void*> Table() {
  // A service that is not put in below stays null in the table.
  std::vector<void*> t(dv::kHostTableSize, nullptr);
  dv::PutService<dv::kParseCommandName>(t.data(), &ParseCommandName);
  dv::PutService<dv::kParseArgumentList>(t.data(), &ParseArgumentList);
  dv::PutService<dv::kCountArguments>(t.data(), &CountArguments);
  dv::PutService<dv::kArgumentAt>(t.data(), &ArgumentAt);
  dv::PutService<dv::kArgumentType>(t.data(), &ArgumentType);
  dv::PutService<dv::kShowDebugText>(t.data(), &ShowDebugText);
  dv::PutService<dv::kReadNumberVariable>(t.data(), &ReadNumberVariable);
  dv::PutService<dv::kReadTextVariable>(t.data(), &ReadTextVariable);
  dv::PutService<dv::kWriteNumberVariable>(t.data(), &WriteNumberVariable);
  dv::PutService<dv::kWriteTextVariable>(t.data(), &WriteTextVariable);
  dv::PutService<dv::kReadWorldNumber>(t.data(), &ReadWorldNumber);
  dv::PutService<dv::kReadCharacterNumber>(t.data(), &ReadCharacterNumber);
  dv::PutService<dv::kReadWorldText>(t.data(), &ReadWorldText);
  dv::PutService<dv::kReadCharacterText>(t.data(), &ReadCharacterText);
  dv::PutService<dv::kReadPathSetting>(t.data(), &ReadPathSetting);
  return t;
}

struct Plugin {
  // Must stay the first member: members are initialized in the order of their declaration, and the
  // pointers below are looked up in the loaded module.
  Library lib;
  DVPlugInitFn init = lib.Entry<DVPlugInitFn>(1);
  FunctionPtrFn functionPtr = lib.Entry<FunctionPtrFn>(2);
  DVPlugBeginFn begin = lib.Entry<DVPlugBeginFn>(3);
  DVPlugQueryFn query = lib.Entry<DVPlugQueryFn>(4);
  DVPlugExecuteFn execute = lib.Entry<DVPlugExecuteFn>(5);
  DVPlugEndFn end = lib.Entry<DVPlugEndFn>(6);
  // To be asserted before the first call, since an entry point that was not found is a null
  // pointer.
  bool complete() const { return lib.module && init && functionPtr && begin && query && execute && end; }
};

// The host the services answer for while a test runs; no test leaves the
// services pointing at a host that is gone, however it ends.
struct ActiveHost {
  MiniHost host;
  ActiveHost() { g_host = &host; }
  ~ActiveHost() { g_host = nullptr; }
  // g_host points into this very object; the destructor of a copy would clear it while the
  // original is still in use.
  ActiveHost(const ActiveHost&) = delete;
  ActiveHost& operator=(const ActiveHost&) = delete;
};

// The plug-in given this file's host table, as the engine starts it.
void Start(const Plugin& p, std::vector<void*>& table) {
  // The table belongs to the caller, so the pointer given to init is still good after Start has
  // returned.
  table = Table();
  p.init(table.data(), static_cast<int32_t>(table.size()));
}

TEST(PluginDllLoad, LoadsAndFindsTheSixEntryPointsByOrdinalAndName) {
  Library lib;
  ASSERT_NE(lib.module, nullptr) << "LoadLibrary(" << DV_PLUGIN_DLL << ") failed: " << GetLastError();
  const char* names[] = {"DVPlugInit", "FunctionPtr", "DVPlugBegin", "DVPlugQuery", "DVPlugExecute", "DVPlugEnd"};
  for (int ordinal = 1; ordinal <= 6; ++ordinal) {
    FARPROC byOrdinal = lib.ByOrdinal(ordinal);
    EXPECT_NE(byOrdinal, nullptr) << ordinal;
    // Both ways of looking up must lead to the same function, which ties each ordinal to its name.
    EXPECT_EQ(byOrdinal, lib.ByName(names[ordinal - 1])) << names[ordinal - 1];
  }
  // The ordinals end at 6.
  EXPECT_EQ(lib.ByOrdinal(7), nullptr);
  // On 32-bit Windows a stdcall function with 8 bytes of parameters gets the decorated name
  // _DVPlugInit@8. The DLL has to export the plain name instead, without either decorated form.
  EXPECT_EQ(lib.ByName("_DVPlugInit@8"), nullptr);
  EXPECT_EQ(lib.ByName("DVPlugInit@8"), nullptr);
}

TEST(PluginDllLoad, FailsCleanlyForAMissingFile) {
  HMODULE missing = LoadLibraryA("Z:\\no\\such\\folder\\dvplugin.dll");
  // Null is the sign of failure that Library's destructor and complete() rely on.
  EXPECT_EQ(missing, nullptr);
  if (missing) FreeLibrary(missing);
}

TEST(PluginDllLoad, RunsScriptLinesThroughAStdcallHostTable) {
  Plugin p;
  ASSERT_TRUE(p.complete());
  ActiveHost active;
  MiniHost& host = active.host;

  // Depends on a freshly loaded DLL that has no host table yet: the line is answered with 0 and no
  // service is called.
  EXPECT_EQ(p.execute("#getdirection(d$)"), 0) << "before DVPlugInit";
  EXPECT_THAT(host.calls, IsEmpty());

  std::vector<void*> table = Table();
  EXPECT_EQ(p.init(table.data(), static_cast<int32_t>(table.size())), 1);
  p.begin();
  EXPECT_EQ(p.functionPtr(0x7654321), 0x7654321);
  EXPECT_EQ(p.query("getplayercoords"), 1);
  // Query compares the case exactly. In a script line the case does not matter, because the host's
  // ParseCommandName lowers the name first.
  EXPECT_EQ(p.query("GetPlayerCoords"), 0);

  host.numbers[L"slot!"] = 2.9;
  EXPECT_EQ(p.execute("#getplayercoords(slot!, px!, py!)"), 1);
  // The slot 2.9 was cut to 2 on its way to the host.
  EXPECT_EQ(host.numbers[L"px!"], 502.0);  // ReadWorldNumber(5, 0, 2)
  EXPECT_EQ(host.numbers[L"py!"], 602.0);
  EXPECT_THAT(host.calls, ::testing::Contains(L"ReadNumberVariable(slot!)"));

  host.facing = 3;
  EXPECT_EQ(p.execute("#getdirection(d$)"), 1);
  EXPECT_EQ(host.texts[L"d$"], L"North");

  host.calls.clear();
  // A wrong number of arguments still counts as handled and answers 1. The command stops after the
  // count and reports the error, without looking at a single argument.
  EXPECT_EQ(p.execute("#getdirection(a$, b$)"), 1);
  EXPECT_THAT(host.calls, ElementsAre(L"ParseCommandName", L"ParseArgumentList", L"CountArguments",
                                      L"ShowDebugText(Error: #GetDirection required 1 data elements!)"));

  host.calls.clear();
  // An unknown name answers 0 right after the name is parsed, before the argument list is asked
  // for.
  EXPECT_EQ(p.execute("#nosuchcommand(1)"), 0);
  EXPECT_THAT(host.calls, ElementsAre(L"ParseCommandName"));

  // A text with bytes above 0x7F reaches the host as the units 0xFF80..0xFFFF.
  EXPECT_EQ(p.execute("#getdirection(caf\xE9$)"), 1);
  EXPECT_EQ(host.texts.count(std::wstring(L"caf") + static_cast<wchar_t>(0xFFE9) + L"$"), 1u);

  // A table too short for getdirection's services: not handled, nothing called.
  host.calls.clear();
  // The first 25 entries still hold ParseCommandName, as the one recorded call below shows.
  std::vector<void*> shortTable(table.begin(), table.begin() + 25);
  std::vector<void*> none(dv::kHostTableSize, nullptr);
  // The table of nulls goes in first, so that no service from the earlier full table can stand in
  // for an entry the short one lacks.
  p.init(none.data(), static_cast<int32_t>(none.size()));
  p.init(shortTable.data(), static_cast<int32_t>(shortTable.size()));
  EXPECT_EQ(p.execute("#getdirection(d$)"), 0);
  EXPECT_THAT(host.calls, ElementsAre(L"ParseCommandName"));

  p.end();
  // Covers each string the services received in this test, as faults is never cleared on the way.
  EXPECT_THAT(host.faults, IsEmpty());
}

// Sends the values through the built DLL and its stdcall services. The slot that reaches the host
// must be the value cut toward zero and reduced to its low 32 bits, or 0 where it does not fit 64
// bits.
TEST(PluginDllLoad, NumericVariablesAreCutTheSameWayOn32BitWindows) {
  Plugin p;
  ASSERT_TRUE(p.complete());
  ActiveHost active;
  MiniHost& host = active.host;
  std::vector<void*> table;
  Start(p, table);
  const struct {
    double value;
    int32_t slot;
  } cases[] = {
      {2.9, 2},          {-2.9, -2},        {0.4, 0},           {4294967296.0 + 5, 5},
      {-2147483649.0, 2147483647},          {2147483648.0, INT32_MIN},
      {9223372036854775808.0, 0},           {-9223372036854775808.0, 0},
      {9223372036854774784.0, -1024},       {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0}, {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases) {
    host.numbers[L"s!"] = c.value;
    // None of the cases expects 12345, so a line that never reaches ReadWorldNumber cannot pass on
    // the slot left by the case before.
    host.lastSlot = 12345;
    EXPECT_EQ(p.execute("#getplayercoords(s!, px!, py!)"), 1);
    EXPECT_EQ(host.lastSlot, c.slot) << c.value;
  }
  EXPECT_THAT(host.faults, IsEmpty());
}

// Goes character by character with no code page. Where char is signed, a byte above 0x7F becomes
// 0xFF80..0xFFFF, the same units the plug-in itself makes.
std::wstring Widened(const std::string& narrow) { return std::wstring(narrow.begin(), narrow.end()); }

// A folder of move files in the temporary folder, removed with what the test
// puts there even when the test stops early.
struct MoveFolder {
  std::string path;  // ends with "\\"
  ~MoveFolder() {
    // Windows removes a folder only when it is empty, so the contents go first. A failed call is
    // ignored, which covers a test that stopped before making everything. Anything else put into
    // the folder has to be added here, or the folder stays behind.
    DeleteFileA((path + "a.spc").c_str());
    RemoveDirectoryA((path + "folder.spc").c_str());
    RemoveDirectoryA(path.c_str());
  }
};

// Special-move files as Windows opens them: a regular file is read, while
// device names, a folder and a named pipe whose server never writes count as
// files that cannot be opened, and none of them makes the line wait.
TEST(PluginDllLoad, ReadsOnlyRegularFilesOnDiskAsMoveFiles) {
  Plugin p;
  ASSERT_TRUE(p.complete());
  ActiveHost active;
  MiniHost& host = active.host;
  std::vector<void*> table;
  Start(p, table);

  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  // The process id keeps test programs that run at the same time out of each other's folder and
  // pipe.
  const std::string tag = "dvplugin-moves-" + std::to_string(GetCurrentProcessId());
  // Made before the folder itself, so that a failing assertion further down still cleans up.
  // GetTempPathA gives a path that already ends with a backslash.
  const MoveFolder moves{std::string(temp) + tag + "\\"};
  const std::string& folder = moves.path;
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  {
    // CREATE_NEW fails if the file is already there. A share mode of 0 shuts out other opens while
    // this handle lives, so it must be closed before the plug-in reads the file.
    HANDLE f = CreateFileA((folder + "a.spc").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    const std::string lines = "m\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n1\r\n1\r\n";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(f, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr));
    CloseHandle(f);
  }
  ASSERT_TRUE(CreateDirectoryA((folder + "folder.spc").c_str(), nullptr));

  host.moveFolder = Widened(folder);
  // The same good file stands first and last. Its second listing shows that the entries between
  // were passed over and did not end the list.
  host.moves = {L"a.spc", L"CON.spc", L"nul.spc", L"COM1.spc", L"LPT1.spc", L"AUX .spc", L"conin$.spc",
                L"folder.spc", L"a.spc"};
  EXPECT_EQ(p.execute("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_EQ(host.texts[L"Hero[menuspecialmove]1$"], L"a.spc");
  EXPECT_EQ(host.texts[L"Hero[menuspecialmove]2$"], L"a.spc");
  // Two readable files give the numbers 1 and 2 without a gap. A third name would mean that a
  // device or the folder was taken for a move file.
  EXPECT_EQ(host.texts.count(L"Hero[menuspecialmove]3$"), 0u);

  // A pipe whose name the device rule cannot know: the type of what opened decides.
  const std::string pipeName = tag + ".spc";
  HANDLE pipe = CreateNamedPipeA(("\\\\.\\pipe\\" + pipeName).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // Clears the names from the first half, so that the check for an empty map speaks for this line
  // alone.
  host.texts.clear();
  // Folder and move name together give the path of the pipe created above. Its server end stays
  // open and silent, so an attempt to read from it would not return.
  host.moveFolder = L"\\\\.\\pipe\\";
  host.moves = {Widened(pipeName)};
  EXPECT_EQ(p.execute("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_THAT(host.texts, IsEmpty());
  CloseHandle(pipe);

  EXPECT_THAT(host.faults, IsEmpty());
}

std::string VersionString(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return "<none>";
  return std::string(value);
}

TEST(PluginDllVersion, CarriesTheVersionResource) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(DV_PLUGIN_DLL, &handle);
  // A size of 0 means that the DLL has no version resource or could not be read.
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(DV_PLUGIN_DLL, 0, size, info.data()));

  // Will point into info, so info has to stay unchanged while fixed is in use.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each half packs two numbers of 16 bits: 0x00010000 is 1.0 and 0x00000001 is 0.1, together
  // version 1.0.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  // The texts are stored apart from the fixed numbers above, so a version change has to be made in
  // both places and in both sets of checks.
  EXPECT_EQ(VersionString(info, "FileVersion"), "1.0.0.1");
  EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0.0.1");
  EXPECT_EQ(VersionString(info, "FileDescription"), "dvplugin DLL");
  EXPECT_EQ(VersionString(info, "InternalName"), "dvplugin");
  EXPECT_EQ(VersionString(info, "ProductName"), "dvplugin Dynamic Link Library");
}

}  // namespace
