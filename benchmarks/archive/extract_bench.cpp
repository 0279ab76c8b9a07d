// Times ExtractArchive with the progress window against the same extraction
// with no window, alternating the two so that both meet the same file system.
//   archive_bench ARCHIVE WORKFOLDER [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/statusbar.h"
#include "modules/dvzip.h"

namespace {

struct NoDisplay final : wiz::ProgressDisplay {
  void Show() override {}
  void setStatus(int, const std::string&) override {}
  void Unload() override {}
};

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(folder + name + "\\");
      } else {
        DeleteFileA((folder + name).c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double TimeExtraction(wiz::ProgressDisplay& display, const std::string& archive, const std::string& dest) {
  CreateDirectoryA(dest.c_str(), nullptr);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  wiz::ExtractArchive(wiz::DvzipLibrary(), display, archive, dest);
  QueryPerformanceCounter(&end);
  RemoveTree(dest);
  return Seconds(start, end);
}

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
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  NoDisplay none;
  wiz::statusbar::ProgressWindow progressWindow;
  std::vector<double> withWindow, withoutWindow;
  TimeExtraction(none, archive, work + "warmup\\");  // file system caches, library loaded
  for (int round = 0; round < rounds; ++round) {
    withoutWindow.push_back(TimeExtraction(none, archive, work + "plain\\"));
    withWindow.push_back(TimeExtraction(progressWindow, archive, work + "window\\"));
  }
  wiz::ArchiveLibrary& library = wiz::DvzipLibrary();
  library.Open(archive);
  const int entries = library.GetFileCount().value_or(0);
  library.Close();

  const double plain = Median(withoutWindow), window = Median(withWindow);
  std::printf("entries: %d, rounds: %d (median of each)\n", entries, rounds);
  std::printf("without window: %.3f s\n", plain);
  std::printf("with window:    %.3f s\n", window);
  std::printf("window per entry: %.0f us of %.0f us\n", entries ? (window - plain) / entries * 1e6 : 0.0,
              entries ? plain / entries * 1e6 : 0.0);
  std::printf("ratio:          %.3f (aim <= 1.1)\n", window / plain);
  return 0;
}
