// The one rule for names that the plug-in, the wizard and the archive
// library share: devices in every spelling, bare file names, and relative
// paths that stay below their folder.
#include <gtest/gtest.h>

#include <string>

#include "names.h"

namespace {

// Checks the shared name rules against tables of examples: each test runs its own table through
// one predicate of names.h and compares the verdicts. The tables lean on each other. COM1 is true
// as a device in the first and therefore false as a file name, as an entry path and as the last
// part of a full path, while COM10 is false in the first and so passes as a plain name in the next
// two. A mismatch does not stop the loop, so one run reports every wrong row. The tests share no
// state.
struct Case {
  // A std::string rather than a plain pointer, so that a row can hold a zero byte:
  // std::string("a\0b", 3) keeps all three.
  std::string name;
  // The verdict of the predicate under test, so its sense changes: true for "NUL" in the first
  // table means it is a device, which the later tables refuse.
  bool accepted;
};

TEST(Names, DevicesInEverySpelling) {
  // What counts is the part before the first dot or colon, without its trailing blanks: "nul .dll"
  // and "com1 :" are devices, "x.NUL" and " NUL" are not. COM and LPT need exactly one digit from
  // 1 to 9 or one of the bytes B9, B2, B3, so the two-byte "COM\xC2\xB9" stays an ordinary name.
  const Case cases[] = {
      {"NUL", true},         {"nul", true},          {"Nul.txt", true},       {"NUL.", true},
      {"NUL ", true},        {"nul .dll", true},     {"NUL.tar.gz", true},    {"CON", true},
      {"con.dll", true},     {"AUX", true},          {"prn.txt", true},       {"COM1", true},
      {"com9.dll", true},    {"LPT1", true},         {"lpt9.x", true},        {"CONIN$", true},
      {"conout$.txt", true}, {"COM1...", true},      {"COM1 . .", true},      {"COM1:", true},
      {"nul:", true},        {"NUL:.txt", true},     {"com1 :", true},        {"LPT3:x", true},
      {"COM\xB9", true},     {"com\xB2", true},      {"COM\xB3.txt", true},   {"lpt\xB9", true},
      {"LPT\xB2.dat", true}, {"Lpt\xB3 .x", true},   {"COM\xB9:", true},
      {"", false},           {"COM10", false},       {"LPT0", false},         {"COM0", false},
      {"CONSOLE.DLL", false}, {"x.NUL", false},      {"nullx.dll", false},    {" NUL", false},
      {"COM", false},        {"LPT", false},         {"COM\xB4", false},      {"COM\xC2\xB9", false},
      {"COM\xB9\xB9", false}, {"CLOCK", false},      {"a:NUL", false},        {"data", false},
  };
  // The quotes in the message make blanks visible, which tell "NUL " from " NUL".
  for (const Case& c : cases) EXPECT_EQ(names::IsDeviceName(c.name), c.accepted) << '"' << c.name << '"';
}

TEST(Names, BareFileNamesStayInTheirFolder) {
  // A final dot or blank is refused because Windows drops it, so "a.dll." would reach the file
  // a.dll under another spelling. A leading blank or leading dots stay part of the name, hence "
  // VBRun60.exe" and "..a" pass.
  const Case cases[] = {
      {"a.dll", true},          {"MSVBVM60.DLL", true},     {" VBRun60.exe", true},  {"a b.ocx", true},
      {"no extension", true},   {"a.dll.", false},    {"a.dll ", false}, {"a. ", false},           {"..a", true},           {"nullx.dll", true},
      {"COM10", true},          {"LPT0", true},             {"CONSOLE.DLL", true},   {"x.NUL", true},
      {"\xE9t\xE9.txt", true},  {"COM\xB4", true},
      {"", false},              {".", false},               {"..", false},           {"...", false},
      {". .", false},           {" ", false},               {"a\\b.dll", false},     {"a/b.dll", false},
      {"..\\evil.dll", false},  {"x\\..\\..\\evil.dll", false}, {"C:evil.dll", false}, {"C:\\evil.dll", false},
      {"\\\\server\\share\\x", false}, {"a:b", false},    {"a*.dll", false},       {"a?.dll", false},
      {"a<b", false},           {"a>b", false},             {"a|b", false},          {"a\"b", false},
      {"a\tb", false},          {std::string("a\0b", 3), false}, {"a.txt:stream", false},
      {"NUL", false},           {"nul", false},             {"Nul.txt", false},      {"NUL.", false},
      {"NUL ", false},          {"nul .dll", false},        {"NUL.tar.gz", false},   {"CON", false},
      {"con.dll", false},       {"AUX", false},             {"prn.txt", false},      {"COM1", false},
      {"com9.dll", false},      {"LPT1", false},            {"lpt9.x", false},       {"CONIN$", false},
      {"conout$.txt", false},   {"COM1...", false},         {"COM1:", false},        {"nul:", false},
      {"NUL:.txt", false},      {"COM\xB9.txt", false},     {"LPT\xB2.dat", false},  {"lpt\xB3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names::IsBareFileName(c.name), c.accepted) << '"' << c.name << '"';
}

TEST(Names, EntryPathsStayBelowTheirFolder) {
  // Both slashes separate, and the parts are judged one by one: "COM1/inside.txt" fails for its
  // folder. A ".." part is refused even where the path would stay inside, as in "a\\..\\b.txt",
  // and so are look-alikes such as ".. " and "...". Empty and single-dot parts lead nowhere and
  // pass.
  const Case cases[] = {
      {"readme.txt", true},       {"data/maps/a.map", true},  {"data\\maps\\a.map", true},
      {"a..b.txt", true},         {"..a", true},              {"a/.hidden", true},
      {"./a.txt", true},          {"dir//a.txt", true},       {"folder/", true},
      {"a..b/c", true},           {"...x", true},             {"a/ . /b", true},
      {"COM10", true},            {"com0.txt", true},         {"console.txt", true},
      {"data/prn2", true},        {"COM\xB4/x", true},
      {"", false},                {"..", false},              {"../evil.txt", false},
      {"..\\evil.txt", false},    {"a/../../evil.txt", false}, {"a\\..\\b.txt", false},
      {"a/..", false},            {"a/.. /b", false},         {"a/.../b", false},
      {"a\\. .\\b", false},       {"a/..\\b", false},         {"\\evil.txt", false},
      {"/etc/passwd", false},     {"\\\\server\\share\\x", false}, {"//server/share/x", false},
      {"C:evil.txt", false},      {"C:\\Windows\\evil.dll", false}, {"z:/tmp/evil", false},
      {"a/b:c", false},           {"a.txt:stream", false},    {"data/COM1:", false},
      {"nul:", false},            {"COM1", false},            {"data/PRN", false},
      {"LPT1.dat", false},        {"aux.txt", false},         {"nul ", false},
      {"Con.tar.gz", false},      {"conout$", false},         {"COM1/inside.txt", false},
      {"COM\xB9.txt", false},     {"data/LPT\xB2.dat", false}, {"com\xB3/x", false},
      {"a/b?.txt", false},        {"a*/b", false},            {"a/b\x01", false},
      {"a|b/c", false},  {"bin/dravik.exe.", false}, {"bin./dravik.exe", false}, {"bin /dravik.exe", false}, {"readme.txt ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names::IsSafeEntryPath(c.name), c.accepted) << '"' << c.name << '"';
}

// Paths the system's full-path call gives back as they are, and paths it
// would change (or that only the system can read right).
TEST(Names, PathsAlreadyInTheSystemsFullForm) {
  // False does not mean a bad path, just one that has to go through the system's call:
  // "c:\\Games\\" lacks the capital drive letter, and "C:Games" depends on the drive's current
  // folder. A short name such as PROGRA~1 passes, since the full-path call does not expand it.
  const Case cases[] = {
      {"C:\\", true},                 {"C:\\Games\\Dravik2\\", true},  {"C:\\Games\\Dravik2\\bin\\dravik.exe", true},
      {"Z:\\a b\\c.d.e", true},      {"C:\\PROGRA~1\\x", true},
      {"c:\\Games\\", false},       {"C:/Games/", false},             {"C:\\Games\\\\Dravik2\\", false},
      {"C:\\Games\\.\\x", false},  {"C:\\Games\\..\\x", false},  {"C:\\Games.\\x", false},
      {"C:\\Games \\x", false},     {"C:\\bin\\dravik.exe.", false}, {"C:\\dev\\COM1", false},
      {"C:\\nul.txt", false},        {"\\\\server\\share\\x", false}, {"C:Games", false},
      {"C:", false},                  {"Games\\x", false},            {"C:\\a:b", false},
      {"C:\\caf\xE9\\x", false},   {"C:\\a\\b\x01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names::IsInSystemFullForm(c.name), c.accepted) << '"' << c.name << '"';
}

}  // namespace
