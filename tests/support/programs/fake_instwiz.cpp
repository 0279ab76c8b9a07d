// Recording stand-in for a program that another program runs (the wizard,
// the runtime installer, even the command interpreter). It appends one line
// to "runs.log" in its current folder:
//   program file name TAB arguments TAB current folder TAB start TAB end
//   TAB full path of the program file TAB process id TAB main thread id
// (times in 100 ns since 1601), so a test sees what ran, in which order, with
// which arguments and where. Environment knobs for tests:
//   FAKE_RUN_DELAY_MS  stay this long before recording the end and leaving
//   FAKE_EXIT_CODE     exit code (default 0)
#include <windows.h>

#include <cstdlib>
#include <string>

#include "run_record.h"

namespace {

std::string Variable(const char* name) {
  char value[64] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  namespace rr = run_record;
  const std::uint64_t start = rr::Now();
  const std::string delay = Variable("FAKE_RUN_DELAY_MS");
  if (!delay.empty()) Sleep(static_cast<DWORD>(std::strtoul(delay.c_str(), nullptr, 10)));
  const std::string self = rr::ModulePath();
  rr::AppendLine("runs.log", rr::FileNameOf(self) + "\t" + rr::ArgumentsOf(GetCommandLineA()) + "\t" +
                                 rr::CurrentFolder() + "\t" + std::to_string(start) + "\t" + std::to_string(rr::Now()) +
                                 "\t" + self + "\t" + std::to_string(GetCurrentProcessId()) + "\t" +
                                 std::to_string(GetCurrentThreadId()) + "\r\n");
  const std::string code = Variable("FAKE_EXIT_CODE");
  return code.empty() ? 0 : static_cast<int>(std::strtol(code.c_str(), nullptr, 10));
}
