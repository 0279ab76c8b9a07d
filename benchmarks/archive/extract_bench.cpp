// Times ExtractArchive with the progress window against the same extraction
// with no window, alternating the two so that both meet the same file system.
//   archive_bench ARCHIVE WORKFOLDER [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/statusbar.h"
#include "modules/archive.h"

namespace {

// The baseline display: ExtractArchive drives it through the same interface as the real window, so
// the two timings differ by what the window's operations cost.
struct NoDisplay final : wiz::ProgressDisplay {
  void Show() override {}
  void setStatus(int, const std::string&) override {}
  void Unload() override {}
};

// Deletes depth first, because RemoveDirectoryA takes away only an empty folder. `folder` must end
// in a backslash: the pattern and the names are appended to it directly. Failures are ignored, so
// a file in use stays behind together with its folder.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // Without this the recursion would enter the folder itself and its parent. In a do-while,
      // `continue` goes to the condition, so the search still moves on.
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(folder + name + "\\");
      } else {
        DeleteFileA((folder + name).c_str());
      }
    } while (FindNextFileA(search, &found));
    // Closed before the folder is removed, since an open search can hold on to the folder.
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// Subtracts as integers before converting, so large counter values lose no precision. At
// 10,000,000 ticks a second, 25,000 ticks give 0.0025 s.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The progress window with a clock around each of its operations: the time
// spent inside it is steadier than the difference of two extractions on a
// busy machine.
struct TimedWindow final : wiz::ProgressDisplay {
  wiz::statusbar::ProgressWindow window;
  double seconds = 0;        // inside any of its operations
  double statusSeconds = 0;  // inside setStatus alone
  double showSeconds = 0;    // inside Show and Unload: what a run pays once

  // Adds the interval to `seconds` and also returns it for the caller's own sum, so `seconds`
  // stays the total of `statusSeconds` and `showSeconds`.
  template <typename Call>
  double Timed(Call call) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    call();
    QueryPerformanceCounter(&end);
    seconds += Seconds(start, end);
    return Seconds(start, end);
  }
  void Show() override { showSeconds += Timed([&] { window.Show(); }); }
  void setStatus(int sPercent, const std::string& text) override {
    statusSeconds += Timed([&] { window.setStatus(sPercent, text); });
  }
  void Unload() override { showSeconds += Timed([&] { window.Unload(); }); }
};

// The clock covers ExtractArchive alone; making and removing `dest` stay outside it. The removal
// lets the next run start without the earlier files. CreateDirectoryA makes only the last level,
// so the work folder must exist beforehand.
double TimeExtraction(wiz::ProgressDisplay& display, const std::string& archive, const std::string& dest) {
  CreateDirectoryA(dest.c_str(), nullptr);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  wiz::ExtractArchive(wiz::DvzipLibrary(), display, archive, dest);
  QueryPerformanceCounter(&end);
  RemoveTree(dest);
  return Seconds(start, end);
}

// Sorts its own copy. `v` must not be empty; for an even count the upper middle is taken, so of
// four values the third smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: archive_bench ARCHIVE WORKFOLDER [ROUNDS]\n");
    return 2;
  }
  const std::string archive = argv[1];
  std::string work = argv[2];
  if (work.back() != '\\') work += '\\';
  // Text that is no number gives 0 from atoi and is raised to 1, so Median has a value to pick.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  NoDisplay none;
  std::vector<double> withWindow, withoutWindow, insideWindow, insideStatus, insideShow;
  TimeExtraction(none, archive, work + "warmup\\");  // file system caches, library loaded
  for (int round = 0; round < rounds; ++round) {
    withoutWindow.push_back(TimeExtraction(none, archive, work + "plain\\"));
    // A new one each round, so its sums start from zero.
    TimedWindow timed;
    withWindow.push_back(TimeExtraction(timed, archive, work + "window\\"));
    insideWindow.push_back(timed.seconds);
    insideStatus.push_back(timed.statusSeconds);
    insideShow.push_back(timed.showSeconds);
  }
  wiz::ArchiveLibrary& library = wiz::DvzipLibrary();
  library.Open(archive);
  // A count that cannot be read becomes 0, and the per-entry figures below then print 0 instead of
  // dividing by it.
  const int entries = library.GetFileCount().value_or(0);
  library.Close();

  const double plain = Median(withoutWindow), window = Median(withWindow), inside = Median(insideWindow);
  std::printf("entries: %d, rounds: %d (median of each)\n", entries, rounds);
  std::printf("without window: %.3f s\n", plain);
  std::printf("with window:    %.3f s\n", window);
  // With medians of 2.000 s and 2.080 s over 400 entries this prints 200 us of 5000 us. Noise can
  // make the first figure negative.
  std::printf("window per entry: %.0f us of %.0f us\n", entries ? (window - plain) / entries * 1e6 : 0.0,
              entries ? plain / entries * 1e6 : 0.0);
  const double status = Median(insideStatus);
  std::printf("inside the window: %.3f s, of which setStatus %.3f s (%.0f us per entry), Show and Unload %.3f s\n",
              inside, status, entries ? status / entries * 1e6 : 0.0, Median(insideShow));
  std::printf("ratio:          %.3f (aim <= 1.05)\n", window / plain);
  // Needs no second extraction's time: 2.000 s plain and 0.060 s inside give 1.030.
  std::printf("ratio from the time inside the window: %.3f\n", (plain + inside) / plain);
  return 0;
}
