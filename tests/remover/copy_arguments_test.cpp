// The command line of the remover's copy in the temporary folder, and the
// copies' names: only a line the remover made starts a removal elsewhere,
// and only its own copies are cleared away.
#include "copy_arguments.h"

#include <gtest/gtest.h>

namespace rem {
namespace {

TEST(CopyArguments, ALineTheRemoverMadeReadsBackAsItWasMade) {
  const struct {
    const char* folder;
    const char* read;
  } cases[] = {
      {"C:\\Program Files\\Dravik2\\", "C:\\Program Files\\Dravik2\\"},
      {"D:\\a  b\\c", "D:\\a  b\\c\\"},
      {"\\\\server\\share\\Games\\", "\\\\server\\share\\Games\\"},
  };
  for (const auto& c : cases) {
    const std::string line = CopyCommandLine("C:\\Temp\\~dvremove0000abcd.exe", c.folder, 4242);
    EXPECT_EQ(ParseCopyArguments(line), (CopyArguments{c.read, 4242})) << line;
  }
}

TEST(CopyArguments, AnyOtherLineIsTheUserStartingTheRemover) {
  const char* lines[] = {
      "\"C:\\Dravik2\\Uninstall.exe\"",
      "C:\\Dravik2\\Uninstall.exe",
      "\"x.exe\" /from \"Dravik2\\\" /after 12",           // no full path
      "\"x.exe\" /from \"C:\\Dravik2\\\" /after",           // no process
      "\"x.exe\" /from \"C:\\Dravik2\\\" /after 12x",       // no number
      "\"x.exe\" /from \"C:\\Dravik2\\\" /after -1",
      "\"x.exe\" /from \"C:\\Dravik2\\ /after 12",          // a quote left open
      "\"x.exe\" /from \"C:\\Dravik2\\\"x /after 12",       // text after a closing quote
      "\"x.exe\" /after 12 /from \"C:\\Dravik2\\\"",        // another order
      "\"x.exe\" /from \"C:\\Dravik2\\\" /after 12 extra",
      "\"x.exe\" /from \"C:\\Dravik2\\\" /after 99999999999999999999999",
  };
  for (const char* line : lines) EXPECT_FALSE(ParseCopyArguments(line)) << line;
}

TEST(CopyArguments, OnlyTheRemoversOwnCopiesCountAsCopies) {
  EXPECT_TRUE(IsCopyName(CopyName(0)));
  EXPECT_TRUE(IsCopyName(CopyName(0xdeadbeef)));
  EXPECT_EQ(CopyName(0x1a2b), "~dvremove00001a2b.exe");
  EXPECT_TRUE(IsCopyName("~DVREMOVE00001A2B.EXE"));
  for (const char* name : {"~dvremove1a2b.exe", "~dvremove00001a2g.exe", "~dvremove00001a2b.exe.txt",
                           "~dvremove00001a2b.tmp", "dvremove00001a2b.exe", "~dvremove00001a2b0.exe", ""}) {
    EXPECT_FALSE(IsCopyName(name)) << name;
  }
}

}  // namespace
}  // namespace rem
