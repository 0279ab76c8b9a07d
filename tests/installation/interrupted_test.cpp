// The wizard ended in the middle of a copy (killed, as the task manager
// ends it): the file it was writing is gone, and a file of that name that
// was there before is still whole. What a power cut leaves also depends on
// what the disk had written, which a killed process does not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "e2e_steps.h"

namespace e2e {
namespace {

// Large enough that unpacking it takes a while, small as an archive (zeros).
constexpr size_t kBigSize = 192u << 20;

std::optional<uint64_t> SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// Names in dest other than the archive's: the temporaries that setup and the
// archive library write beside a file before it replaces it, or to learn
// whether the folder can be written to.
std::vector<std::string> Strangers(const std::string& dest) {
  std::vector<std::string> names = drv::ListFolder(dest);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return n == "small.txt" || n == "big.bin"; }),
              names.end());
  return names;
}

// Some bytes in, as for a new file: the temporary has been marked
// provisional by then (the create call and the mark are two calls, and an
// end between them is not what this test is about).
bool WritingBesideBigBin(const std::string& dest) {
  for (const std::string& name : Strangers(dest)) {
    if (name.rfind(".dvzip-", 0) != 0) continue;
    const std::optional<uint64_t> size = SizeOf(dest + name);
    if (size && *size > 0) return true;
  }
  return false;
}

TEST(InterruptedInstallation, AnEntryCutShortLeavesNoPartialFile) {
  struct Case {
    const char* name;
    bool oldFileThere;
  };
  for (const Case c : {Case{"a new file", false}, Case{"a file that was there before", true}}) {
    SCOPED_TRACE(c.name);
    MediumPlan plan;
    plan.archive = {{"small.txt", "a small file\r\n"}, {"big.bin", std::string(kBigSize, '\0')}};
    Medium medium(plan);
    const std::string dest = medium.defaultDest();
    const std::string oldBytes = "the file as an earlier installation left it\r\n";
    if (c.oldFileThere) {
      ASSERT_TRUE(drv::MakeFolders(dest));
      ASSERT_TRUE(drv::WriteFile(dest + "big.bin", oldBytes));
    }

    auto s = Session::Direct(medium);
    ASSERT_TRUE(s->started());
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    ASSERT_TRUE(s->InstallConfirmed(browse));

    // Caught while big.bin is being written: under its own name when it is
    // new, beside the old one otherwise.
    bool caught = false;
    const DWORD start = GetTickCount();
    while (!caught && GetTickCount() - start < kWaitMs && !s->WizardEnded(0)) {
      if (c.oldFileThere) {
        caught = WritingBesideBigBin(dest);
      } else {
        // Some bytes in: the file has been marked provisional by then.
        const std::optional<uint64_t> size = SizeOf(dest + "big.bin");
        caught = size && *size > 0 && *size < kBigSize;
      }
    }
    ASSERT_TRUE(caught) << "never saw big.bin being written";
    ASSERT_TRUE(s->KillWizard());

    EXPECT_EQ(drv::ReadFile(dest + "small.txt"), std::optional<std::string>("a small file\r\n"));
    if (c.oldFileThere) {
      EXPECT_EQ(drv::ReadFile(dest + "big.bin"), std::optional<std::string>(oldBytes));
    } else {
      EXPECT_FALSE(SizeOf(dest + "big.bin")) << "big.bin is left with " << SizeOf(dest + "big.bin").value_or(0) << " bytes";
    }
    EXPECT_EQ(Strangers(dest), std::vector<std::string>{});
  }
}

// The temporaries of this wizard in a folder that have some bytes in them.
bool CopyingInto(const std::string& folder, DWORD wizardPid) {
  WIN32_FIND_DATAA found{};
  const std::string pattern = folder + "~dv" + std::to_string(wizardPid) + "_*.tmp";
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool writing = false;
  do {
    writing = writing || found.nFileSizeLow > 0 || found.nFileSizeHigh > 0;
  } while (!writing && FindNextFileA(search, &found));
  FindClose(search);
  return writing;
}

TEST(InterruptedInstallation, ASharedFileCutShortLeavesNothingNewInTheSystemFolder) {
  struct Case {
    const char* name;
    bool oldFileThere;  // and "Yes" answers the question about it
  };
  for (const Case c : {Case{"a new shared file", false}, Case{"a shared file that was there before", true}}) {
    SCOPED_TRACE(c.name);
    const std::string name = UniqueSharedName("big.dll");
    MediumPlan plan;
    plan.setupEntries = {name};
    plan.sharedFiles = {{name, std::string(kBigSize, 'S')}};
    Medium medium(plan);
    const std::string oldBytes = "the shared file as an earlier installation left it\r\n";
    if (c.oldFileThere) {
      medium.PlaceInSystemFolder(name, oldBytes);
    } else {
      medium.CleanUpSystemFile(name);
    }
    const std::vector<std::string> before = drv::ListFolder(SystemFolder());

    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    ASSERT_TRUE(s->InstallConfirmed(browse));
    if (c.oldFileThere) {
      HWND prompt = s->Window(kFileExistsCaption);
      ASSERT_TRUE(prompt);
      ASSERT_TRUE(drv::PressButton(prompt, "Yes"));
    }
    bool caught = false;
    const DWORD start = GetTickCount();
    while (!caught && GetTickCount() - start < kWaitMs && !s->WizardEnded(0)) {
      caught = CopyingInto(SystemFolder(), s->wizardPid());
    }
    ASSERT_TRUE(caught) << "never saw " << name << " being copied";
    ASSERT_TRUE(s->KillWizard());

    const std::vector<std::string> after = drv::ListFolder(SystemFolder());
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added, std::vector<std::string>{}) << "left in the system folder";
    if (c.oldFileThere) {
      EXPECT_EQ(drv::ReadFile(SystemFolder() + name), std::optional<std::string>(oldBytes));
    }
  }
}

}  // namespace
}  // namespace e2e
