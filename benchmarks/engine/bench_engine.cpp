// The file steps' engine (steps::Installation over winfile::FileStepsSystem,
// with the record and its seals) placing a payload's files and finishing,
// and placing half of them and cancelling, against the floor: the same files
// written from memory with CreateFile/WriteFile/CloseHandle, in the same run.
//
//   bench_engine.exe PAYLOAD_FOLDER WORK_FOLDER ROUNDS
//
// Each round prints its times; the last lines give the medians and ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "file_steps.h"
#include "win_file_steps.h"
#include "win_steps_journal.h"

namespace {

constexpr char kToken[] = "5A1B2C3D";

double NowMs() {
  static const double ticksPerMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / ticksPerMs;
}

struct PayloadFile {
  std::vector<std::string> folder;  // names below the payload folder
  std::string name;
  std::string relative;
  std::string bytes;
};

void ReadTree(const std::string& root, const std::vector<std::string>& folder, std::vector<PayloadFile>& files,
              std::vector<std::string>& folders) {
  std::string relative;
  for (const std::string& name : folder) relative += name + "\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folders.push_back(relative + name);
      std::vector<std::string> below = folder;
      below.push_back(name);
      ReadTree(root, below, files, folders);
    } else if (std::optional<std::string> bytes = drv::ReadFile(root + relative + name)) {
      files.push_back({folder, name, relative + name, std::move(*bytes)});
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The floor: `count` files written from memory, their folders first.
bool Floor(const std::string& dest, const std::vector<std::string>& folders, const std::vector<PayloadFile>& files,
           size_t count) {
  for (const std::string& folder : folders) CreateDirectoryA((dest + folder).c_str(), nullptr);
  size_t written = 0;
  for (size_t i = 0; i < count; ++i) {
    const PayloadFile& file = files[i];
    const HANDLE out = CreateFileA((dest + file.relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) continue;
    DWORD put = 0;
    written += WriteFile(out, file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &put, nullptr) &&
               put == file.bytes.size();
    CloseHandle(out);
  }
  return written == count;
}

struct EngineRun {
  double placeMs = 0;
  double endMs = 0;  // Finish or Cancel, the record closed
  bool ok = false;
};

// `count` files through the engine, then its normal end or Cancel.
EngineRun Engine(const std::string& dest, const std::string& temp, const std::vector<PayloadFile>& files,
                 size_t count, bool finish) {
  EngineRun run;
  const double start = NowMs();
  std::unique_ptr<winfile::StepsJournal> journal = winfile::StepsJournal::Create(temp, kToken);
  if (!journal) return run;
  winfile::FileStepsSystem fs;
  steps::Installation installation(fs, *journal, kToken);
  size_t placed = 0;
  for (size_t i = 0; i < count; ++i) {
    const int folder = installation.Folder(dest, files[i].folder);
    placed += folder >= 0 && installation.PlaceFile(folder, files[i].name, files[i].bytes) == steps::Failure::kNone;
  }
  const double middle = NowMs();
  const steps::Report report = finish ? installation.Finish() : installation.Cancel();
  const bool closed = journal->Close(report);
  const double end = NowMs();
  run.placeMs = middle - start;
  run.endMs = end - middle;
  run.ok = placed == count && closed && report.unsettled.empty();
  return run;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long CountFiles(const std::string& folder) {
  long files = 0;
  drv::WalkTree(folder, [&](const std::string&, const WIN32_FIND_DATAA& entry) {
    files += !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  });
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_engine PAYLOAD_FOLDER WORK_FOLDER ROUNDS\n");
    return 2;
  }
  std::string payload = argv[1];
  std::string work = argv[2];
  if (payload.back() != '\\') payload += '\\';
  if (work.back() != '\\') work += '\\';
  const int rounds = std::max(1, std::atoi(argv[3]));
  std::vector<PayloadFile> files;
  std::vector<std::string> folders;
  ReadTree(payload, {}, files, folders);
  if (files.empty()) {
    std::fprintf(stderr, "bench_engine: no files in %s\n", payload.c_str());
    return 1;
  }
  const size_t half = files.size() / 2;
  const std::string temp = work + "temp\\";
  drv::MakeFolders(temp);

  std::vector<double> floorMs, engineMs, finishMs, halfMs, cancelMs;
  bool ok = true;
  for (int round = 1; round <= rounds; ++round) {
    const std::string floorDest = work + "floor\\", engineDest = work + "engine\\", halfDest = work + "half\\";
    for (const std::string& dest : {floorDest, engineDest, halfDest}) {
      drv::RemoveTree(dest);
      drv::MakeFolders(dest);
    }
    // The engine and the floor take the first place in turn.
    double floorTime = 0;
    EngineRun whole;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (round % 2 == 1)) {
        const double start = NowMs();
        ok &= Floor(floorDest, folders, files, files.size());
        floorTime = NowMs() - start;
      } else {
        whole = Engine(engineDest, temp, files, files.size(), true);
        ok &= whole.ok && CountFiles(engineDest) == static_cast<long>(files.size());
      }
    }
    const EngineRun cancelled = Engine(halfDest, temp, files, half, false);
    ok &= cancelled.ok && CountFiles(halfDest) == 0;
    std::printf("round %d: floor ms=%.0f engine ms=%.0f (finish %.0f) half ms=%.0f cancel ms=%.0f\n", round,
                floorTime, whole.placeMs + whole.endMs, whole.endMs, cancelled.placeMs, cancelled.endMs);
    std::fflush(stdout);
    floorMs.push_back(floorTime);
    engineMs.push_back(whole.placeMs + whole.endMs);
    finishMs.push_back(whole.endMs);
    halfMs.push_back(cancelled.placeMs);
    cancelMs.push_back(cancelled.endMs);
    for (const std::string& dest : {floorDest, engineDest, halfDest}) drv::RemoveTree(dest);
  }
  const double floorMedian = Median(floorMs), engineMedian = Median(engineMs);
  std::printf("medians: files=%zu floor_ms=%.0f engine_ms=%.0f finish_ms=%.0f half_ms=%.0f cancel_ms=%.0f\n",
              files.size(), floorMedian, engineMedian, Median(finishMs), Median(halfMs), Median(cancelMs));
  std::printf("engine/floor=%.2f cancel/half=%.2f%s\n", floorMedian > 0 ? engineMedian / floorMedian : 0,
              Median(halfMs) > 0 ? Median(cancelMs) / Median(halfMs) : 0, ok ? "" : " (some runs failed)");
  drv::RemoveTree(temp);
  return ok ? 0 : 1;
}
