// Stand-in for the runtime installer "VBRun60.exe": installs nothing, shows
// nothing, and leaves a trace of each run in "VBRun60.log" beside itself,
// one line per run:
//   program file name TAB arguments TAB current folder TAB time TAB time
//   TAB full path of the program file
// (times in 100 ns since 1601), then ends with exit code 0.
#include <windows.h>

#include <string>

#include "run_record.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  namespace rr = run_record;
  const std::string self = rr::ModulePath();
  const std::string time = std::to_string(rr::Now());
  const std::string folder = self.substr(0, self.size() - rr::FileNameOf(self).size());
  rr::AppendLine(folder + "VBRun60.log", rr::FileNameOf(self) + "\t" + rr::ArgumentsOf(GetCommandLineA()) + "\t" +
                                             rr::CurrentFolder() + "\t" + time + "\t" + time + "\t" + self + "\r\n");
  return 0;
}
