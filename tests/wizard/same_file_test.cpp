// Whether two paths name one file: the rule alone, with the facts a system
// would give it.
#include <gtest/gtest.h>

#include "modules/same_file.h"

namespace {

using wiz::FileFacts;
using wiz::FileIdentity;

// The key folds ASCII letter case, both separators, doubled separators, "." and ".." parts and the
// dots and blanks that end a part. ".." never climbs above the root, so "C:\..\..\x.dll" is
// "C:\x.dll", and for a network path the root includes the share.
TEST(PathKey, SpellingsOfOnePathGiveOneKey) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM32\\x.dll", "c:\\windows\\system32\\X.DLL", true},
      {"C:\\Windows\\System32\\", "C:\\Windows\\System32", true},
      {"C:/Windows//System32/x.dll", "C:\\Windows\\System32\\x.dll", true},
      {"C:\\Windows\\.\\Temp\\..\\System32\\x.dll", "C:\\Windows\\System32\\x.dll", true},
      {"C:\\Windows\\System32\\x.dll. .", "C:\\Windows\\System32\\x.dll", true},
      {"C:\\Windows.\\System32 \\x.dll", "C:\\Windows\\System32\\x.dll", true},
      {"C:\\..\\..\\x.dll", "C:\\x.dll", true},
      {"\\\\server\\share\\..\\x.dll", "\\\\SERVER\\SHARE\\x.dll", true},
      {"//server/share/x.dll", "\\\\server\\share\\x.dll", true},
      // Different files.
      {"C:\\Windows\\System32\\x.dll", "D:\\Windows\\System32\\x.dll", false},
      {"C:\\Windows\\System32\\x.dll", "C:\\Windows\\System\\x.dll", false},
      {"C:\\Windows\\System32\\x.dll", "C:\\Windows\\System32\\x.dl", false},
      {"C:\\a\\ b.dll", "C:\\a\\b.dll", false},  // leading blanks count
      {"\\\\server\\share\\x.dll", "\\\\server\\other\\x.dll", false},
      {"\\\\server\\share\\..\\x.dll", "\\\\server\\x.dll", false},  // ".." stays on the share
      // Beyond ASCII the caller folds, as its code page has it.
      {"C:\\Spiele\\\xC4.dll", "C:\\Spiele\\\xE4.dll", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::PathKey(c.a) == wiz::PathKey(c.b), c.same)
        << c.a << " and " << c.b << ": " << wiz::PathKey(c.a) << " / " << wiz::PathKey(c.b);
  }
  // The slashes turn round, the "." part goes, the final ". " is cut and the letters become
  // capitals.
  EXPECT_EQ(wiz::PathKey("c:/windows/./system32/x.dll. "), "C:\\WINDOWS\\SYSTEM32\\X.DLL");
  // A final separator is dropped even after a drive, so the key of a root is no usable path.
  EXPECT_EQ(wiz::PathKey("C:\\"), "C:");
}

TEST(SameFile, IdentityFirstThenTheFullPath) {
  // The first number stands for the volume, the second for the file on it; both must match, since
  // 77 may occur on each volume.
  const FileIdentity one{0x1234, 77}, other{0x1234, 78}, otherVolume{0x9999, 77};
  struct Case {
    const char* name;
    // Equal identities settle it at once. Otherwise equal path keys do, even against differing
    // identities or with one or both lacking. Two empty paths are no match, so knowing nothing
    // means not the same.
    FileFacts a, b;
    bool same;
  } cases[] = {
      {"one identity, other spellings", {one, "C:\\PROGRA~1\\x.dll"}, {one, "C:\\Program Files\\x.dll"}, true},
      {"one identity, no path known", {one, ""}, {one, ""}, true},
      {"other files", {one, "C:\\a\\x.dll"}, {other, "C:\\b\\x.dll"}, false},
      {"same number on another volume", {one, "C:\\a\\x.dll"}, {otherVolume, "D:\\a\\x.dll"}, false},
      // One path always names one file, whatever the identities said.
      {"one path, identities differ", {one, "C:\\a\\x.dll"}, {other, "c:\\A\\X.DLL"}, true},
      {"one path, nothing there", {std::nullopt, "C:\\a\\x.dll"}, {std::nullopt, "C:\\A\\x.dll"}, true},
      {"one path, one answered", {one, "C:\\a\\x.dll"}, {std::nullopt, "C:\\a\\x.dll"}, true},
      {"other paths, one answered", {one, "C:\\a\\x.dll"}, {std::nullopt, "C:\\b\\x.dll"}, false},
      {"nothing known", {std::nullopt, ""}, {std::nullopt, ""}, false},
  };
  // Both orders are tried because a fact may be missing on one side only.
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::SameFile(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(wiz::SameFile(c.b, c.a), c.same) << c.name << " (the other way round)";
  }
}

}  // namespace
