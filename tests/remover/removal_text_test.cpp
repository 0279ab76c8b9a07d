// What the remover tells the user and writes in its log, from what the
// removal did: each thing that stays is named with why, and a removal is
// called complete only when nothing the installation made is left to do.
#include "removal_text.h"

#include <gtest/gtest.h>

namespace rem {
namespace {

using steps::Removed;

// The folder must end with its separator, because the texts show folder and name run together. The
// reason is given only for refused entries, where it appears in parentheses.
steps::RemovalTell Told(Removed what, std::string folder, std::string name, std::string reason = {}) {
  steps::RemovalTell tell;
  tell.what = what;
  tell.folderPath = std::move(folder);
  tell.name = std::move(name);
  tell.reason = std::move(reason);
  return tell;
}

TEST(RemovalText, TheQuestionNamesTheProductAsTheLauncherDoes) {
  // The title goes into the question unchanged, version number included.
  EXPECT_EQ(QuestionFor("Dravik Development System 2.1"), "Do you wish to remove Dravik Development System 2.1?");
}

// Each row fixes the whole message: counts, singular or plural, the order of the sections and the
// "\r" breaks. In the first, one removed file and one removed folder add up to 2. In the second,
// the file already gone is not counted, so 1 remains. Shared, changed and kept entries still allow
// "Complete"; a cancelled run, a refused line or a waiting file does not.
TEST(RemovalText, AClosingMessageSaysWhatWentAndNamesWhatStaysAndWhy) {
  const std::string dest = "C:\\Program Files\\Dravik2\\";
  const struct {
    const char* row;
    std::vector<steps::RemovalTell> told;
    bool stopped;
    std::string expected;
  } cases[] = {
      {"clean, the shared files named",
       {Told(Removed::kRemoved, dest, "a.txt"), Told(Removed::kFolderRemoved, dest, "maps"),
        Told(Removed::kShared, "C:\\windows\\system32\\", "COMDLG32.OCX")},
       false,
       "Removal Complete!!!\r2 files and folders were removed.\r1 shared file stays, since other programs may use "
       "it:\rC:\\windows\\system32\\COMDLG32.OCX\rThe log is C:\\Temp\\Dravik2 removal.log"},
      {"a file the user changed and a folder with a saved game stay, on purpose",
       {Told(Removed::kRemoved, dest, "a.txt"), Told(Removed::kAlreadyGone, dest, "b.txt"),
        Told(Removed::kChanged, dest + "maps\\", "m1.map"), Told(Removed::kFolderKept, dest, "games")},
       false,
       "Removal Complete!!!\r1 file or folder was removed.\r1 file stays, since it was changed after the "
       "installation:\rC:\\Program Files\\Dravik2\\maps\\m1.map\r1 folder stays, since it holds files the "
       "installation did not make:\rC:\\Program Files\\Dravik2\\games\rThe log is C:\\Temp\\Dravik2 removal.log"},
      {"cancelled part way",
       {Told(Removed::kRemoved, dest, "a.txt")},
       true,
       "Removal Not Complete!!!\r1 file or folder was removed.\rThe removal was cancelled: the rest stays "
       "installed. Run the removal again to finish it.\rThe log is C:\\Temp\\Dravik2 removal.log"},
      {"refused lines and a file that waits make it incomplete",
       {Told(Removed::kRefused, "C:\\windows\\", "win.ini", "outside the installation's folder"),
        Told(Removed::kWaiting, dest, "held.dll")},
       false,
       "Removal Not Complete!!!\r0 files and folders were removed.\r1 file could not be reached now; run the "
       "removal again later to remove it:\rC:\\Program Files\\Dravik2\\held.dll\r1 line of the installation's list "
       "names nothing the removal may touch:\rC:\\windows\\win.ini (outside the installation's folder)\rThe log is "
       "C:\\Temp\\Dravik2 removal.log"},
  };
  for (const auto& c : cases) {
    // The untouched reason stays empty here, so the message takes its ordinary form with counts.
    steps::Removal removal;
    removal.told = c.told;
    removal.stopped = c.stopped;
    EXPECT_EQ(ClosingMessage(removal, "C:\\Temp\\Dravik2 removal.log"), c.expected) << c.row;
  }
}

// The heading counts all 13 files, but only f0 to f9 are named, and "and 3 more" stands for f10 to
// f12.
TEST(RemovalText, ALongListIsCutAfterTenNamesAndALineBreakInANameIsShownAsSuch) {
  steps::Removal removal;
  for (int i = 0; i < 13; ++i) removal.told.push_back(Told(Removed::kChanged, "C:\\D\\", std::string("f").append(std::to_string(i))));
  // A kept folder is listed apart from the changed files, so their cut does not hide it.
  removal.told.push_back(Told(Removed::kFolderKept, "C:\\D\\", "odd\rname"));
  const std::string text = ClosingMessage(removal, "");
  EXPECT_NE(text.find("13 files stay, since they were changed after the installation:\rC:\\D\\f0\r"),
            std::string::npos);
  EXPECT_NE(text.find("C:\\D\\f9\rand 3 more\r"), std::string::npos);
  EXPECT_EQ(text.find("C:\\D\\f10"), std::string::npos);
  // "\r" ends a line in the message, so one inside a name would look like a second entry; a "?"
  // takes its place.
  EXPECT_NE(text.find("C:\\D\\odd?name"), std::string::npos);
  // The empty log path selects this ending instead of "The log is ...". The 25 characters are the
  // break and the 24 of the sentence, which proves that nothing follows it.
  EXPECT_EQ(text.substr(text.size() - 25), "\rNo log could be written.");
}

TEST(RemovalText, AListThatIsNotThisFoldersTouchesNothingAndSaysWhy) {
  steps::Removal removal;
  // A reason set here replaces the count of removed entries; the message adds the full stop after
  // it, so the reason carries none.
  removal.untouched = "the list was written for another folder";
  EXPECT_EQ(ClosingMessage(removal, "C:\\Temp\\r.log"),
            "Removal Not Complete!!!\rNothing was removed: the list was written for another folder.\rThe log is "
            "C:\\Temp\\r.log");
}

// Unlike the closing message, the log names removed files too, one by one in the order they were
// told, and breaks its lines with "\r\n". The word for the outcome is padded to 12 columns so that
// the paths line up. The start time is passed in as text, which keeps the expected log the same on
// every run.
TEST(RemovalText, TheLogHasALineForEverythingTheRemovalNamed) {
  steps::Removal removal;
  removal.told = {Told(Removed::kRemoved, "C:\\D\\", "a.txt"), Told(Removed::kChanged, "C:\\D\\", "b.txt"),
                  Told(Removed::kRefused, "C:\\W\\", "x.dll", "outside the installation's folder")};
  // Adds the last line, which stands for the whole run and so has no path.
  removal.stopped = true;
  EXPECT_EQ(RemovalLog(removal, "2027-01-05 10:00:00", "C:\\D\\"),
            "Removal of the installation in C:\\D\\\r\nStarted 2027-01-05 10:00:00\r\n\r\n"
            "removed     C:\\D\\a.txt\r\n"
            "changed     C:\\D\\b.txt\r\n"
            "refused     C:\\W\\x.dll (outside the installation's folder)\r\n"
            "cancelled: the rest stays installed\r\n");
}

}  // namespace
}  // namespace rem
