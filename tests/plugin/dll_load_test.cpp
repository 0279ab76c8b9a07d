// dvplugin.dll as the engine meets it: loaded with LoadLibrary, entry points
// found by ordinal and by name, driven through the recording host's stdcall
// table with real automation strings, and its version resource read back.
#include <windows.h>
#include <oleauto.h>

#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin_exports.h"
#include "recording_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using dvtest::RecordingHost;
using dvtest::Units;

// Owns the module from construction to destruction. It must not be copied, because both copies
// would free the same handle. A failed load leaves module null, which the tests check before they
// go on.
struct Library {
  HMODULE module = LoadLibraryA(DV_PLUGIN_DLL);
  ~Library() {
    if (module) FreeLibrary(module);
  }
  // MAKEINTRESOURCEA puts the number into the low word of the pointer, which is how GetProcAddress
  // tells an ordinal from a name.
  FARPROC ByOrdinal(int n) const { return GetProcAddress(module, MAKEINTRESOURCEA(n)); }
  template <typename Fn>
  Fn Entry(int n) const {
    // The step through void* avoids the warning some compilers give for a direct cast between
    // function pointers of different signatures.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(ByOrdinal(n)));
  }
  FARPROC ByName(const char* name) const { return GetProcAddress(module, name); }
};

// lib has to stay the first member: members are initialised in the order they are declared, so the
// module is loaded before the entry points are looked up in it, and it is freed last.
struct Plugin {
  Library lib;
  DVPlugInitFn init = lib.Entry<DVPlugInitFn>(1);
  FunctionPtrFn functionPtr = lib.Entry<FunctionPtrFn>(2);
  DVPlugBeginFn begin = lib.Entry<DVPlugBeginFn>(3);
  DVPlugQueryFn query = lib.Entry<DVPlugQueryFn>(4);
  DVPlugExecuteFn execute = lib.Entry<DVPlugExecuteFn>(5);
  DVPlugEndFn end = lib.Entry<DVPlugEndFn>(6);
  // To be asserted before any entry point is called, since each pointer is null when its ordinal
  // was not found.
  bool complete() const { return lib.module && init && functionPtr && begin && query && execute && end; }
};

TEST(PluginDllLoad, LoadsAndFindsTheSixEntryPointsByOrdinalAndName) {
  Library lib;
  ASSERT_NE(lib.module, nullptr) << "LoadLibrary(" << DV_PLUGIN_DLL << ") failed: " << GetLastError();
  // Ordered by ordinal: names[0] belongs to ordinal 1. The engine finds entry points by number, so
  // this order is part of the interface.
  const char* names[] = {"DVPlugInit", "FunctionPtr", "DVPlugBegin", "DVPlugQuery", "DVPlugExecute", "DVPlugEnd"};
  for (int ordinal = 1; ordinal <= 6; ++ordinal) {
    FARPROC byOrdinal = lib.ByOrdinal(ordinal);
    EXPECT_NE(byOrdinal, nullptr) << ordinal;
    // Equal addresses prove that number and name lead to the same function.
    EXPECT_EQ(byOrdinal, lib.ByName(names[ordinal - 1])) << names[ordinal - 1];
  }
  // There must be no seventh export, and the stdcall-decorated forms of the names must not be
  // exported either.
  EXPECT_EQ(lib.ByOrdinal(7), nullptr);
  EXPECT_EQ(lib.ByName("_DVPlugInit@8"), nullptr);
  EXPECT_EQ(lib.ByName("DVPlugInit@8"), nullptr);
}

TEST(PluginDllLoad, FailsCleanlyForAMissingFile) {
  HMODULE missing = LoadLibraryA("Z:\\no\\such\\folder\\dvplugin.dll");
  EXPECT_EQ(missing, nullptr);
  // Only reached with a module if the load succeeded against expectation; it is then released so
  // later tests are not affected.
  if (missing) FreeLibrary(missing);
}

TEST(PluginDllLoad, RunsScriptLinesThroughAStdcallHostTable) {
  Plugin p;
  ASSERT_TRUE(p.complete());

  // No host exists yet, so the line has to be refused without any table to call into.
  EXPECT_EQ(p.execute("#getdirection(d$)"), 0) << "before DVPlugInit";

  // The host is given the init function of the loaded DLL, so its table goes there and not to a
  // copy of the plug-in linked into the test.
  RecordingHost host(p.init);
  EXPECT_THAT(host.calls, IsEmpty());
  EXPECT_EQ(host.Install(), 1);
  p.begin();
  EXPECT_EQ(p.functionPtr(0x7654321), 0x7654321);
  EXPECT_EQ(p.query("getplayercoords"), 1);
  EXPECT_EQ(p.query("GetPlayerCoords"), 0);

  // 2.9 is cut to 2, so the coordinates set for slot 2 are the ones expected.
  host.SetNumber("slot!", 2.9);
  host.worldNumbers[{dv::WorldNumber::kPartyX, 0, 2}] = 502;
  host.worldNumbers[{dv::WorldNumber::kPartyY, 0, 2}] = 602;
  EXPECT_EQ(p.execute("#getplayercoords(slot!, px!, py!)"), 1);
  EXPECT_EQ(host.Number("px!"), 502.0);  // the party member in slot 2
  EXPECT_EQ(host.Number("py!"), 602.0);
  EXPECT_THAT(host.calls, ::testing::Contains("ReadNumberVariable(slot!)"));

  host.characterNumbers[{dv::CharacterNumber::kFacing, 0, 0}] = 3;
  EXPECT_EQ(p.execute("#getdirection(d$)"), 1);
  EXPECT_EQ(host.Text("d$"), "North");

  host.Clear();
  EXPECT_EQ(p.execute("#getdirection(a$, b$)"), 1);
  EXPECT_THAT(host.calls, ElementsAre("ParseCommandName(#getdirection(a$, b$))",
                                      "ParseArgumentList(#getdirection(a$, b$))", "CountArguments(a$, b$)",
                                      "ShowDebugText(Error: #GetDirection required 1 data elements!)"));

  host.Clear();
  EXPECT_EQ(p.execute("#nosuchcommand(1)"), 0);
  EXPECT_THAT(host.calls, ElementsAre("ParseCommandName(#nosuchcommand(1))"));

  // A text with bytes above 0x7F reaches the host as the units 0xFF80..0xFFFF.
  EXPECT_EQ(p.execute("#getdirection(caf\xE9$)"), 1);
  // The byte 0xE9 is -23 as a signed char; widened with its sign to 16 bits it becomes 0xFFE9, not
  // the 0x00E9 of the letter.
  EXPECT_EQ(host.texts.count(u"caf\uFFE9$"), 1u);

  // A table too short for getdirection's services: not handled, nothing called.
  host.Clear();
  host.Install(dv::kParseCommandName + 1);
  EXPECT_EQ(p.execute("#getdirection(d$)"), 0);
  EXPECT_THAT(host.calls, ElementsAre("ParseCommandName(#getdirection(d$))"));

  p.end();
  EXPECT_THAT(host.faults, IsEmpty());
}

TEST(PluginDllLoad, NumericVariablesAreCutTheSameWayOn32BitWindows) {
  Plugin p;
  ASSERT_TRUE(p.complete());
  RecordingHost host(p.init);
  // The value is cut to a 64-bit integer and its low 32 bits are kept. 4294967301 is 2^32 + 5 and
  // gives 5; -2147483649 gives 0x7FFFFFFF, or 2147483647; 2^63 - 1024 ends in 0xFFFFFC00, or
  // -1024. Values that do not fit in 64 bits, NaN and the infinities give 0.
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
    host.SetNumber("s!", c.value);
    host.Clear();
    EXPECT_EQ(p.execute("#getplayercoords(s!, px!, py!)"), 1);
    const std::vector<std::string> reads = host.CallsTo("ReadWorldNumber");
    // back() on an empty list is undefined, so the test stops here if no read was made.
    ASSERT_FALSE(reads.empty()) << c.value;
    EXPECT_EQ(reads.back(), "ReadWorldNumber(PartyY,0," + std::to_string(c.slot) + ")")
        << c.value;
  }
  EXPECT_THAT(host.faults, IsEmpty());
}

// A folder of move files in the temporary folder, removed with what the test
// puts there even when the test stops early.
struct MoveFolder {
  std::string path;  // ends with "\\"
  ~MoveFolder() {
    // RemoveDirectoryA removes only empty folders, so the contents go first and the folder itself
    // last. Calls for things that were not created just fail, which does no harm here.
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
  RecordingHost host(p.init);
  host.SetPartyHandle(0, "Hero");
  const auto kMoveFile = dv::CharacterText::kSpecialMoveFile;
  // Replaces the whole list of move files, numbering the entries from 1 in the order given.
  const auto listMoves = [&](std::initializer_list<std::string_view> files) {
    host.characterTexts.clear();
    int32_t index = 1;
    for (std::string_view file : files) host.SetCharacterText(kMoveFile, index++, 0, file);
  };

  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  // The process id keeps test runs that share the temporary folder from meeting in the same
  // subfolder or pipe name.
  const std::string tag = "dvplugin-moves-" + std::to_string(GetCurrentProcessId());
  const MoveFolder moves{std::string(temp) + tag + "\\"};
  const std::string& folder = moves.path;
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  {
    HANDLE f = CreateFileA((folder + "a.spc").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    const std::string lines = "m\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n1\r\n1\r\n";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(f, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr));
    // The file was opened without sharing, so the plug-in could not open it until this handle is
    // closed.
    CloseHandle(f);
  }
  ASSERT_TRUE(CreateDirectoryA((folder + "folder.spc").c_str(), nullptr));

  host.pathSettings[dv::PathSetting::kGameFolder] = Units(folder);
  // Only the first and the last entry are regular files. The last one shows that the listing goes
  // on after the refused names, and that a file named twice is listed twice.
  listMoves({"a.spc", "CON.spc", "nul.spc", "COM1.spc", "LPT1.spc", "AUX .spc", "conin$.spc", "folder.spc", "a.spc"});
  EXPECT_EQ(p.execute("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_EQ(host.Text("Hero[menuspecialmove]1$"), "a.spc");
  // The ninth entry gets number 2: refused files use up no number, so the menu has no gaps.
  EXPECT_EQ(host.Text("Hero[menuspecialmove]2$"), "a.spc");
  EXPECT_FALSE(host.HasText("Hero[menuspecialmove]3$"));

  // A pipe whose name the device rule cannot know: the type of what opened decides.
  const std::string pipeName = tag + ".spc";
  HANDLE pipe = CreateNamedPipeA(("\\\\.\\pipe\\" + pipeName).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // Removes the menu variables of the first listing, so the empty check below speaks only for the
  // pipe.
  host.texts.clear();
  // With this prefix as the game folder, folder plus file name is the full name of the pipe, so
  // the plug-in really opens it. The server end stays open until after the line has run.
  host.pathSettings[dv::PathSetting::kGameFolder] = Units("\\\\.\\pipe\\");
  listMoves({pipeName});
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
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(DV_PLUGIN_DLL, 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The path "\\" asks for the fixed part of the resource. The pointer returned leads into info,
  // so info must live as long as fixed is used.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each value packs two 16-bit parts: 0x00010000 is 1.0 and 0x00000001 is 0.1, together 1.0.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  // These texts are stored apart from the numbers above, so a version change has to be made in
  // both places, and in this test.
  EXPECT_EQ(VersionString(info, "FileVersion"), "1.0.0.1");
  EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0.0.1");
  EXPECT_EQ(VersionString(info, "FileDescription"), "dvplugin DLL");
  EXPECT_EQ(VersionString(info, "InternalName"), "dvplugin");
  EXPECT_EQ(VersionString(info, "ProductName"), "dvplugin Dynamic Link Library");
}

}  // namespace
