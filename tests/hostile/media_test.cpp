// Hostile installation media: each case damages one thing on the medium and
// states what the user must see; RunCase checks what every case shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "modules/licence_text.h"
#include "hostile_case.h"

namespace hostile {
namespace {

std::vector<Entry> SmallArchive() {
  return {{"readme.txt", "Dravik Development System 2.1\r\n"},
          {"data/maps/start.map", std::string(3000, 'M')},
          {"Dravik.exe", BinaryBytes(5000, 7)}};
}

Prepared WithZip(e2e::Medium& m, const std::string& zipBytes) {
  Put(m, "zip.zip", zipBytes);
  return {};
}

// A text box holds no zero byte: what comes after one is never shown.
std::string WithoutZeros(std::string bytes) {
  for (char& c : bytes)
    if (c == '\0') c = '0';
  return bytes;
}

// The licence box's length for a file: every line closed by a carriage
// return and a line feed, a line ending at a carriage return (a line feed
// right after it belongs to the line end).
size_t LicenceBoxLength(const std::string& file) {
  size_t length = 0;
  bool open = false;  // a line has characters not yet closed
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\r') {
      length += 2;
      open = false;
      if (i + 1 < file.size() && file[i + 1] == '\n') ++i;
    } else {
      ++length;
      open = true;
    }
  }
  return open ? length + 2 : length;
}

// A name as the closing message lists it: 60 characters at the most, no
// line breaks or other control characters.
std::string ShownName(std::string name) {
  if (name.size() > 60) name = name.substr(0, 57) + "...";
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return name;
}

bool InDestination(const e2e::Medium& m, const std::string& name) { return drv::PathExists(m.defaultDest() + name); }

// --- setup.inf ----------------------------------------------------------------------

Case SetupInfOf10MB() {
  return {"setup.inf of 10 MB", Ending::kUnreadableSetup, {},
          [](e2e::Medium& m) {
            std::vector<std::string> names;
            size_t size = 0;
            for (int i = 0; size < 10u << 20; ++i) {
              names.push_back("SHARED" + std::to_string(1000000 + i) + ".DLL");
              size += names.back().size() + 2;
            }
            Put(m, "setup.inf", SetupInf(kTitle, m.defaultDest(), names));
            return Prepared{};
          },
          [](const e2e::Medium&, const Outcome& out) { EXPECT_EQ(out.question, kQuestion); }};
}

// The launcher asks with the first 254 characters; the wizard shows the whole
// title and installs.
Case SetupInfWithTitleOf10MB() {
  static const std::string title = [] {
    std::string t;
    while (t.size() < 10u << 20) t += "Dravik Development System " + std::to_string(t.size()) + " ";
    return t;
  }();
  return {"setup.inf with a title of 10 MB", Ending::kComplete, SmallArchive(),
          [](e2e::Medium& m) {
            Put(m, "setup.inf", SetupInf(title, m.defaultDest()));
            return WithZip(m, MakeStoredZip(SmallArchive()).bytes);
          },
          [](const e2e::Medium& m, const Outcome& out) {
            EXPECT_EQ(out.question, "Do you wish to install " + title.substr(0, 254) + "?");
            EXPECT_EQ(out.title.size(), title.size()) << "the start screen shows the whole title";
            for (const Entry& e : SmallArchive()) EXPECT_TRUE(InDestination(m, e.name)) << e.name;
          },
          600000};
}

// Files of 1536 MB whose zero bytes are never written. The launcher reads its
// first line only; the wizard refuses the file from its first 16 MB.
constexpr uint64_t kHugeFileSize = uint64_t{3} << 29;

Case SetupInfOf1536MBOfZeroBytes() {
  return {"setup.inf of 1536 MB of zero bytes", Ending::kUnreadableSetup, {},
          [](e2e::Medium& m) {
            EXPECT_TRUE(drv::WriteFileOfSize(m / "setup.inf", "", kHugeFileSize));
            return Prepared{};
          },
          // The title stops at the first zero byte.
          [](const e2e::Medium&, const Outcome& out) { EXPECT_EQ(out.question, "Do you wish to install ?"); }};
}

Case SetupInfOf1536MBAfterItsLines() {
  return {"setup.inf of 1536 MB after its first lines", Ending::kUnreadableSetup, {},
          [](e2e::Medium& m) {
            EXPECT_TRUE(drv::WriteFileOfSize(m / "setup.inf", SetupInf(kTitle, m.defaultDest(), {"A.DLL"}),
                                             kHugeFileSize));
            return Prepared{};
          },
          [](const e2e::Medium&, const Outcome& out) { EXPECT_EQ(out.question, kQuestion); }};
}

Case SetupInfWith52Names() {
  return {"setup.inf with 52 names", Ending::kUnreadableSetup, {},
          [](e2e::Medium& m) {
            std::vector<std::string> names;
            for (int i = 0; i < 52; ++i) names.push_back("FILE" + std::to_string(i) + ".DLL");
            Put(m, "setup.inf", SetupInf(kTitle, m.defaultDest(), names));
            return Prepared{};
          },
          [](const e2e::Medium&, const Outcome& out) { EXPECT_EQ(out.question, kQuestion); }};
}

Case SetupInfWithBareLineFeeds() {
  return {"setup.inf with bare line feeds only", Ending::kUnreadableSetup, {},
          [](e2e::Medium& m) {
            Put(m, "setup.inf", "Dravik 2.1\n" + m.defaultDest() + "\nA.DLL\nB.DLL\n");
            return Prepared{};
          },
          // The launcher still reads its first line, up to the first line feed.
          [](const e2e::Medium&, const Outcome& out) {
            EXPECT_EQ(out.question, "Do you wish to install Dravik 2.1?");
          }};
}

// --- Binary bytes in every data file ----------------------------------------------------

Case BinaryBytesEverywhere() {
  static const std::string sharedName = e2e::UniqueSharedName("bin.dll");
  // A title of every byte value but NUL and the carriage return that ends it.
  std::string title;
  for (int b = 1; b < 256; ++b)
    if (b != '\r') title += static_cast<char>(b);
  std::string oddName = BinaryBytes(300, 3);
  oddName.erase(std::remove(oddName.begin(), oddName.end(), '\r'), oddName.end());
  return {"binary bytes in every file", Ending::kNotComplete, {},
          [=](e2e::Medium& m) {
            Put(m, "setup.inf", SetupInf(title, m.defaultDest(), {oddName, sharedName}));
            Put(m, sharedName, BinaryBytes(4096, 11));
            m.CleanUpSystemFile(sharedName);
            Put(m, "eula.txt", WithoutZeros(BinaryBytes(64 << 10, 5)));
            Put(m, "zip.zip", BinaryBytes(100 << 10, 9));
            Put(m, "Dravik.lnk", BinaryBytes(2000, 13));
            Put(m, "Ambrel2.lnk", BinaryBytes(2000, 17));
            return Prepared{{sharedName}, nullptr};
          },
          [=](const e2e::Medium&, const Outcome& out) {
            // The launcher's title ends at the first line feed.
            EXPECT_EQ(out.question, "Do you wish to install " + title.substr(0, title.find('\n')) + "?");
            EXPECT_EQ(out.title.size(), title.size()) << "the start screen shows the whole title";
            EXPECT_EQ(out.licenceLength, LicenceBoxLength(WithoutZeros(BinaryBytes(64 << 10, 5))));
            EXPECT_EQ(drv::ReadFile(e2e::SystemFolder() + sharedName), BinaryBytes(4096, 11));
            EXPECT_EQ(drv::ReadFile(e2e::DesktopFolder() + "Dravik2.lnk"), BinaryBytes(2000, 13));
            EXPECT_EQ(drv::ReadFile(e2e::DesktopFolder() + "Ambrel2.lnk"), BinaryBytes(2000, 17));
            EXPECT_EQ(out.fileExistsPrompts, 0);
            // The name of binary bytes is no bare file name; the archive is no archive.
            EXPECT_EQ(out.messages.back(), NotComplete({"zip.zip could not be read: nothing was unpacked from it.",
                                                        "1 file was not installed:", ShownName(oddName)}));
          }};
}

// --- eula.txt -------------------------------------------------------------------------------

// A licence too long for the box shows its first whole lines and then, after
// an empty line, the note that the rest is in eula.txt.
std::string CutLicence(const std::string& shownLines) {
  return shownLines + "\r\n" + wiz::kLicenceCutNote + "\r\n";
}

Case EulaOf50MB() {
  static const std::string line = "You may install this product on as many machines as you like. \r\n";
  return {"eula.txt of 50 MB", Ending::kComplete, SmallArchive(),
          [](e2e::Medium& m) {
            std::string eula;
            eula.reserve((50u << 20) + line.size());
            while (eula.size() < 50u << 20) eula += line;
            Put(m, "eula.txt", eula);
            return WithZip(m, MakeStoredZip(SmallArchive()).bytes);
          },
          [](const e2e::Medium& m, const Outcome& out) {
            // Every line whose carriage return lies within the box's share of the file.
            std::string shown;
            for (size_t i = 0; i < (wiz::kLicenceShownLimit + 1) / line.size(); ++i) shown += line;
            const std::string& box = out.licenceText;
            EXPECT_TRUE(box == CutLicence(shown))
                << box.size() << " characters, ending " << box.substr(box.size() - std::min<size_t>(box.size(), 200));
            for (const Entry& e : SmallArchive()) EXPECT_TRUE(InDestination(m, e.name)) << e.name;
          }};
}

Case EulaOf1536MBOfZeroBytes() {
  return {"eula.txt of 1536 MB of zero bytes", Ending::kComplete, SmallArchive(),
          [](e2e::Medium& m) {
            EXPECT_TRUE(drv::WriteFileOfSize(m / "eula.txt", "", kHugeFileSize));
            return WithZip(m, MakeStoredZip(SmallArchive()).bytes);
          },
          [](const e2e::Medium& m, const Outcome& out) {
            EXPECT_EQ(out.licenceText, CutLicence(""));
            for (const Entry& e : SmallArchive()) EXPECT_TRUE(InDestination(m, e.name)) << e.name;
          }};
}

// --- zip.zip --------------------------------------------------------------------------------

// Without its directory at the end, nothing of the archive can be listed.
Case ZipTruncated(const char* name, size_t cut) {
  return {name, Ending::kNotComplete, SmallArchive(),
          [cut](e2e::Medium& m) { return WithZip(m, Truncated(MakeStoredZip(SmallArchive()), cut)); },
          [](const e2e::Medium& m, const Outcome& out) {
            EXPECT_EQ(out.messages.back(), NotComplete({"zip.zip could not be read: nothing was unpacked from it."}));
            EXPECT_EQ(FilesBelow(m.defaultDest()).size(), 1u);  // the log alone
          }};
}

Case ZipMissing() {
  return {"zip.zip missing", Ending::kNotComplete, {},
          [](e2e::Medium& m) {
            EXPECT_TRUE(DeleteFileA((m / "zip.zip").c_str()));
            return Prepared{};
          },
          [](const e2e::Medium& m, const Outcome& out) {
            EXPECT_EQ(out.messages.back(), NotComplete({"zip.zip could not be read: nothing was unpacked from it."}));
            EXPECT_TRUE(drv::IsFolder(m.defaultDest()));
          }};
}

Case ZipWithWrongCrc() {
  return {"zip.zip with a wrong CRC", Ending::kNotComplete, SmallArchive(),
          [](e2e::Medium& m) { return WithZip(m, WithWrongCrc(MakeStoredZip(SmallArchive()), 1)); },
          [](const e2e::Medium& m, const Outcome& out) {
            EXPECT_EQ(out.messages.back(), NotComplete({"1 file was not installed:", "data/maps/start.map"}));
            EXPECT_TRUE(InDestination(m, "readme.txt"));
            EXPECT_FALSE(InDestination(m, "data\\maps\\start.map")) << "the damaged entry was written";
            EXPECT_TRUE(InDestination(m, "Dravik.exe")) << "entries after the damaged one were skipped";
          }};
}

std::vector<Entry> LongNameArchive() {
  return {{"first.txt", "first"},
          {std::string(1000, 'x'), "a name of 1,000 characters"},
          {std::string(400, 'y'), "a name that fills the buffer"},
          {[] {
             std::string deep;
             while (deep.size() < 1000) deep += "folder/";
             return deep + "deep.txt";
           }(),
           "1,000 characters of folders"},
          {"last.txt", "last"}};
}

Case ZipWithLongNames() {
  return {"zip.zip with names of 1,000 characters", Ending::kNotComplete, LongNameArchive(),
          [](e2e::Medium& m) { return WithZip(m, MakeStoredZip(LongNameArchive()).bytes); },
          [](const e2e::Medium& m, const Outcome& out) {
            // Names over 400 characters cannot be read; one of 400 is no file name here.
            EXPECT_EQ(out.messages.back(),
                      NotComplete({"3 files were not installed:", "entry 2 of zip.zip", std::string(57, 'y') + "...",
                                   "entry 4 of zip.zip"}));
            EXPECT_TRUE(InDestination(m, "first.txt"));
            EXPECT_TRUE(InDestination(m, "last.txt")) << "the long names stopped the unpacking";
          }};
}

const std::vector<std::string>& EscapingNames() {
  static const std::vector<std::string> names = {
      "../escape1.txt", "..\\escape2.txt", "../../escape3.txt", "a/../../escape4.txt",
      "/escape5.txt", "\\escape6.txt", "C:\\escape7.txt", "C:escape8.txt", "c:/escape9.txt",
      "../../../../../../../../../../escape10.txt", ".. /escape11.txt", "\\\\?\\C:\\escape12.txt"};
  return names;
}

std::vector<Entry> EscapingArchive() {
  std::vector<Entry> entries{{"inside.txt", "inside"}};
  for (const std::string& n : EscapingNames()) entries.push_back({n, "escaped through " + n});
  entries.push_back({"also inside.txt", "also inside"});
  return entries;
}

Case ZipWithEscapingNames() {
  return {"zip.zip whose names escape the destination", Ending::kNotComplete, EscapingArchive(),
          [](e2e::Medium& m) { return WithZip(m, MakeStoredZip(EscapingArchive()).bytes); },
          [](const e2e::Medium& m, const Outcome& out) {
            std::vector<std::string> lines{"12 files were not installed:"};
            lines.insert(lines.end(), EscapingNames().begin(), EscapingNames().begin() + 10);
            lines.push_back("and 2 more");
            EXPECT_EQ(out.messages.back(), NotComplete(lines));
            EXPECT_TRUE(InDestination(m, "inside.txt"));
            EXPECT_TRUE(InDestination(m, "also inside.txt"));
            // Where the names point, beyond the places the watch lists.
            char temp[MAX_PATH] = {};
            GetTempPathA(MAX_PATH, temp);
            for (int i = 1; i <= 12; ++i) {
              const std::string file = "escape" + std::to_string(i) + ".txt";
              for (const std::string& folder : {std::string(temp), std::string("C:\\"), m.folder(),
                                                std::string("C:\\users\\"), e2e::SystemFolder()}) {
                EXPECT_FALSE(drv::PathExists(folder + file)) << folder + file;
              }
            }
          }};
}

// Names that Windows takes for devices wherever they stand, in their plain,
// superscript ("COM\xB9": COM and the ANSI superscript one) and ":" spellings:
// unpacking them must neither write to a device nor leave a file or a folder
// of that name.
std::vector<Entry> DeviceNameArchive() {
  return {{"first.txt", "first"}, {"NUL", "to the null device"},     {"CON", "to the console"},
          {"COM1", "to a serial port"}, {"aux.txt", "to the auxiliary device"}, {"data/PRN", "to a printer"},
          {"LPT1.dat", "to a printer port"}, {"COM\xB9.txt", "to a serial port"},
          {"data/COM1:", "to a serial port"}, {"nul:", "to the null device"}, {"last.txt", "last"}};
}

Case ZipWithDeviceNames() {
  return {"zip.zip with device names", Ending::kNotComplete, DeviceNameArchive(),
          [](e2e::Medium& m) { return WithZip(m, MakeStoredZip(DeviceNameArchive()).bytes); },
          [](const e2e::Medium& m, const Outcome& out) {
            EXPECT_EQ(out.messages.back(),
                      NotComplete({"9 files were not installed:", "NUL", "CON", "COM1", "aux.txt", "data/PRN",
                                   "LPT1.dat", "COM\xB9.txt", "data/COM1:", "nul:"}));
            std::vector<std::string> names;
            for (const auto& file : FilesBelow(m.defaultDest())) names.push_back(file.first);
            EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "install.log", "last.txt"}));
            EXPECT_FALSE(drv::PathExists(m.defaultDest() + "data")) << "a folder made for a refused entry";
          }};
}

// --- Shared files -----------------------------------------------------------------------

// A shared file that is read-only in the system folder, and one that another
// program holds open: the prompt shows for both (a file that cannot be read
// is still there), Yes to the prompt replaces the read-only file only where
// the platform lets a program write it (Wine run as root does), and the held
// file cannot be replaced and is reported; neither is ever left damaged.
Case SharedFilesReadOnlyOrLocked() {
  static const std::string readOnly = e2e::UniqueSharedName("ro.dll");
  static const std::string locked = e2e::UniqueSharedName("lk.dll");
  static const std::string fresh = e2e::UniqueSharedName("new.dll");
  // Holds the locked file open and puts the read-only file back to normal at
  // the end, so that the medium can remove both.
  struct Held {
    HANDLE h = INVALID_HANDLE_VALUE;
    bool readOnlyWritable = false;
    ~Held() {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      SetFileAttributesA((e2e::SystemFolder() + readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  };
  static std::weak_ptr<Held> current;
  return {"shared files read-only or locked in the system folder", Ending::kNotComplete, SmallArchive(),
          [](e2e::Medium& m) {
            for (const std::string& n : {readOnly, locked, fresh}) Put(m, n, "new " + n);
            Put(m, "setup.inf", SetupInf(kTitle, m.defaultDest(), {readOnly, locked, fresh}));
            auto held = std::make_shared<Held>();
            current = held;
            const std::string system = e2e::SystemFolder();
            m.PlaceInSystemFolder(readOnly, "old read-only");
            m.PlaceInSystemFolder(locked, "old locked");
            m.CleanUpSystemFile(fresh);
            SetFileAttributesA((system + readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
            HANDLE probe = CreateFileA((system + readOnly).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
            held->readOnlyWritable = probe != INVALID_HANDLE_VALUE;
            if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
            held->h = CreateFileA((system + locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(held->h, INVALID_HANDLE_VALUE) << "cannot hold the file open";
            Put(m, "zip.zip", MakeStoredZip(SmallArchive()).bytes);
            // The read-only file may change only where it can be written.
            std::set<std::string> shared{fresh};
            if (held->readOnlyWritable) shared.insert(readOnly);
            return Prepared{shared, held};
          },
          [](const e2e::Medium& m, const Outcome& out) {
            EXPECT_EQ(out.fileExistsPrompts, 2) << "both files are there, readable or not";
            const std::string system = e2e::SystemFolder();
            EXPECT_EQ(drv::ReadFile(system + fresh), "new " + fresh);
            const bool writable = current.lock()->readOnlyWritable;
            EXPECT_EQ(drv::ReadFile(system + readOnly), writable ? "new " + readOnly : "old read-only");
            EXPECT_EQ(out.messages.back(), writable ? NotComplete({"1 file was not installed:", locked})
                                                    : NotComplete({"2 files were not installed:", readOnly, locked}));
            for (const Entry& e : SmallArchive()) EXPECT_TRUE(InDestination(m, e.name)) << e.name;
          }};
}

// Names that would be joined into paths outside the system folder, device
// names (a superscript and a ":" spelling among them) and a file the medium
// lacks: each is reported, none is written. The medium holds a file of the
// superscript name, so only the name rule keeps it out of the system folder.
Case SharedNamesThatCannotBeCopied() {
  static const std::string up = e2e::UniqueSharedName("up.dll");
  static const std::string twoUp = e2e::UniqueSharedName("twoup.dll");
  static const std::string missing = e2e::UniqueSharedName("missing.dll");
  static const std::string fresh = e2e::UniqueSharedName("ok.dll");
  static const std::vector<std::string> refused = {"..\\" + up, "x\\..\\..\\" + twoUp, "NUL", "com1.dll",
                                                   "COM1:", "LPT\xB2.dat"};
  return {"setup.inf naming shared files that cannot be copied", Ending::kNotComplete, SmallArchive(),
          [](e2e::Medium& m) {
            std::vector<std::string> names = refused;
            names.push_back(missing);
            names.push_back(fresh);
            Put(m, "setup.inf", SetupInf(kTitle, m.defaultDest(), names));
            // Where the climbing names find their sources.
            for (const std::string& n : {up, twoUp}) EXPECT_TRUE(drv::WriteFile(m.Scratch(n), "escaped " + n));
            Put(m, "com1.dll", "a device name");
            Put(m, "LPT\xB2.dat", "a device name");
            Put(m, fresh, "new " + fresh);
            m.CleanUpSystemFile(fresh);
            Put(m, "zip.zip", MakeStoredZip(SmallArchive()).bytes);
            return Prepared{{fresh}, nullptr};
          },
          [](const e2e::Medium& m, const Outcome& out) {
            std::vector<std::string> lines{"7 files were not installed:"};
            lines.insert(lines.end(), refused.begin(), refused.end());
            lines.push_back(missing);
            EXPECT_EQ(out.messages.back(), NotComplete(lines));
            EXPECT_EQ(drv::ReadFile(e2e::SystemFolder() + fresh), "new " + fresh);
            for (const std::string& n : {up, twoUp}) {
              for (const std::string& folder : {std::string("C:\\"), std::string("C:\\windows\\"), m.defaultDest()})
                EXPECT_FALSE(drv::PathExists(folder + n)) << folder + n;
            }
            for (const Entry& e : SmallArchive()) EXPECT_TRUE(InDestination(m, e.name)) << e.name;
          }};
}

// --- The archive library itself ------------------------------------------------------------

Case LibraryOfBinaryBytes() {
  return {"dvzip.dll of binary bytes", Ending::kLibraryUnusable, {},
          [](e2e::Medium& m) {
            Put(m, "dvzip.dll", BinaryBytes(64 << 10, 21));
            return Prepared{};
          },
          {}};
}

class HostileMedia : public ::testing::TestWithParam<Case> {};

TEST_P(HostileMedia, EndsAsTheWizardsRulesSay) { RunCase(GetParam()); }

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Media, HostileMedia,
                         ::testing::Values(SetupInfOf10MB(), SetupInfWithTitleOf10MB(), SetupInfOf1536MBOfZeroBytes(),
                                           SetupInfOf1536MBAfterItsLines(), SetupInfWith52Names(),
                                           SetupInfWithBareLineFeeds(), BinaryBytesEverywhere(), EulaOf50MB(),
                                           EulaOf1536MBOfZeroBytes(), ZipMissing(),
                                           ZipTruncated("zip.zip truncated at its end", 60),
                                           ZipTruncated("zip.zip truncated in its data", 5000),
                                           ZipWithWrongCrc(), ZipWithLongNames(), ZipWithEscapingNames(),
                                           ZipWithDeviceNames(),
                                           SharedFilesReadOnlyOrLocked(), SharedNamesThatCannotBeCopied(),
                                           LibraryOfBinaryBytes()),
                         CaseName);

}  // namespace
}  // namespace hostile
