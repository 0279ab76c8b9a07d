// The file steps' engine (steps::Installation over winfile::FileStepsSystem,
// with the record and its seals) placing a payload's files and finishing,
// and placing half of them and cancelling, against the floor: the same files
// written from memory with CreateFile/WriteFile/CloseHandle, in the same run.
//
//   bench_engine.exe PAYLOAD_FOLDER WORK_FOLDER ROUNDS [--calls]
//
// Each round prints its times; the last lines give the medians and ratios.
// --calls also counts and times each call of the file-system interface and
// of the record, per kind of call, in the last round (where the time goes).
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
#include "bench_payload.h"
#include "win_steps_journal.h"

namespace {

constexpr char kToken[] = "5A1B2C3D";

// Time and count per kind of call, kept by the timing wrappers below.
struct CallTimes {
  std::map<std::string, std::pair<long, double>> byCall;  // count, ms
  void Add(const std::string& call, double ms) {
    auto& [count, total] = byCall[call];
    ++count;
    total += ms;
  }
  void Print(const char* what, size_t files) const {
    std::printf("calls (%s):\n", what);
    for (const auto& [call, times] : byCall) {
      std::printf("  %-13s %8ld calls %9.0f ms %7.1f us/call %7.1f us/file\n", call.c_str(), times.first,
                  times.second, times.first ? times.second * 1000.0 / times.first : 0.0,
                  files ? times.second * 1000.0 / files : 0.0);
    }
  }
};

// Where the wrappers put each call's time now (none: not counted).
struct Meter {
  CallTimes* current = nullptr;
};

template <typename Call>
auto Timed(const Meter* meter, const char* name, Call&& call) {
  CallTimes* times = meter ? meter->current : nullptr;
  if (!times) return call();
  const double start = bench::NowMs();
  auto result = call();
  times->Add(name, bench::NowMs() - start);
  return result;
}

class TimedFile final : public steps::NewFile {
 public:
  TimedFile(std::unique_ptr<steps::NewFile> inner, const Meter* times) : inner_(std::move(inner)), times_(times) {}
  steps::Failure RenameTo(const std::string& to) override {
    return Timed(times_, "RenameTo", [&] { return inner_->RenameTo(to); });
  }

 private:
  std::unique_ptr<steps::NewFile> inner_;
  const Meter* times_;
};

class TimedFolder final : public steps::Folder {
 public:
  TimedFolder(std::unique_ptr<steps::Folder> inner, const Meter* times) : inner_(std::move(inner)), times_(times) {}
  steps::FileId Id() const override { return inner_->Id(); }
  steps::Opened OpenChild(const std::string& name) override {
    steps::Opened opened = Timed(times_, "OpenChild", [&] { return inner_->OpenChild(name); });
    if (opened.folder) opened.folder = std::make_unique<TimedFolder>(std::move(opened.folder), times_);
    return opened;
  }
  steps::Failure MakeChild(const std::string& name) override {
    return Timed(times_, "MakeChild", [&] { return inner_->MakeChild(name); });
  }
  steps::Failure CreateNew(const std::string& name, const std::string& bytes, steps::Written& written) override {
    const steps::Failure failure = Timed(times_, "CreateNew", [&] { return inner_->CreateNew(name, bytes, written); });
    if (written.file) written.file = std::make_unique<TimedFile>(std::move(written.file), times_);
    return failure;
  }
  steps::Failure CreateWritten(const std::string& name, const steps::Writer& write, steps::Written& written) override {
    const steps::Failure failure =
        Timed(times_, "CreateWritten", [&] { return inner_->CreateWritten(name, write, written); });
    if (written.file) written.file = std::make_unique<TimedFile>(std::move(written.file), times_);
    return failure;
  }
  steps::Failure RenameNew(const std::string& from, const std::string& to) override {
    return Timed(times_, "RenameNew", [&] { return inner_->RenameNew(from, to); });
  }
  steps::Looked Look(const std::string& name) override {
    return Timed(times_, "Look", [&] { return inner_->Look(name); });
  }
  steps::Failure Remove(const std::string& name, const steps::Expect& expect) override {
    return Timed(times_, "Remove", [&] { return inner_->Remove(name, expect); });
  }

 private:
  std::unique_ptr<steps::Folder> inner_;
  const Meter* times_;
};

class TimedSystem final : public steps::FileSystem {
 public:
  explicit TimedSystem(const Meter* times) : times_(times) {}
  steps::Opened OpenRoot(const std::string& root) override {
    steps::Opened opened = Timed(times_, "OpenRoot", [&] { return inner_.OpenRoot(root); });
    if (opened.folder && times_) opened.folder = std::make_unique<TimedFolder>(std::move(opened.folder), times_);
    return opened;
  }

 private:
  winfile::FileStepsSystem inner_;
  const Meter* times_;
};

class TimedJournal final : public steps::Journal {
 public:
  TimedJournal(steps::Journal& inner, const Meter* times) : inner_(inner), times_(times) {}
  bool Append(const steps::Line& line) override {
    return Timed(times_, "Append", [&] { return inner_.Append(line); });
  }

 private:
  steps::Journal& inner_;
  const Meter* times_;
};

// A payload file placed by the engine: the folder names below the payload
// folder and its own name, from its relative path.
struct PayloadFile {
  std::vector<std::string> folder;
  std::string name;
  std::string relative;
  std::string bytes;
};

std::vector<PayloadFile> ByFolder(std::vector<bench::PayloadFile> read) {
  std::vector<PayloadFile> files;
  files.reserve(read.size());
  for (bench::PayloadFile& file : read) {
    PayloadFile placed;
    size_t start = 0;
    for (size_t sep; (sep = file.relative.find('\\', start)) != std::string::npos; start = sep + 1) {
      placed.folder.push_back(file.relative.substr(start, sep - start));
    }
    placed.name = file.relative.substr(start);
    placed.relative = std::move(file.relative);
    placed.bytes = std::move(file.bytes);
    files.push_back(std::move(placed));
  }
  return files;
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
// `times`: where each call's time goes (placing and the end apart), or null.
EngineRun Engine(const std::string& dest, const std::string& temp, const std::vector<PayloadFile>& files,
                 size_t count, bool finish, CallTimes* placing = nullptr, CallTimes* ending = nullptr) {
  EngineRun run;
  const double start = bench::NowMs();
  std::unique_ptr<winfile::StepsJournal> journal = winfile::StepsJournal::Create(temp, kToken);
  if (!journal) return run;
  Meter meter{placing};
  TimedSystem fs(&meter);
  TimedJournal timedJournal(*journal, &meter);
  steps::Installation installation(fs, timedJournal, kToken);
  size_t placed = 0;
  for (size_t i = 0; i < count; ++i) {
    const int folder = installation.Folder(dest, files[i].folder);
    placed += folder >= 0 && installation.PlaceFile(folder, files[i].name, files[i].bytes) == steps::Failure::kNone;
  }
  const double middle = bench::NowMs();
  meter.current = ending;
  const steps::Report report = finish ? installation.Finish() : installation.Cancel();
  const bool closed = journal->Close(report);
  const double end = bench::NowMs();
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
  const bool calls = argc == 5 && std::string(argv[4]) == "--calls";
  if (argc != 4 && !calls) {
    std::fprintf(stderr, "usage: bench_engine PAYLOAD_FOLDER WORK_FOLDER ROUNDS [--calls]\n");
    return 2;
  }
  std::string payload = argv[1];
  std::string work = argv[2];
  if (payload.back() != '\\') payload += '\\';
  if (work.back() != '\\') work += '\\';
  const int rounds = std::max(1, std::atoi(argv[3]));
  bench::Payload read = bench::ReadPayload(payload);
  const std::vector<std::string> folders = std::move(read.folders);
  const std::vector<PayloadFile> files = ByFolder(std::move(read.files));
  if (files.empty()) {
    std::fprintf(stderr, "bench_engine: no files in %s\n", payload.c_str());
    return 1;
  }
  const size_t half = files.size() / 2;
  const std::string temp = work + "temp\\";
  drv::MakeFolders(temp);

  std::vector<double> floorMs, engineMs, finishMs, halfMs, cancelMs;
  bool ok = true;
  CallTimes placing, ending;  // the last round's whole run, with --calls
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
        const double start = bench::NowMs();
        ok &= Floor(floorDest, folders, files, files.size());
        floorTime = bench::NowMs() - start;
      } else {
        whole = Engine(engineDest, temp, files, files.size(), true, calls && round == rounds ? &placing : nullptr,
                       calls && round == rounds ? &ending : nullptr);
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
  if (calls) {
    placing.Print("placing every file, last round", files.size());
    ending.Print("the normal end, last round", files.size());
  }
  const double floorMedian = Median(floorMs), engineMedian = Median(engineMs);
  std::printf("medians: files=%zu floor_ms=%.0f engine_ms=%.0f finish_ms=%.0f half_ms=%.0f cancel_ms=%.0f\n",
              files.size(), floorMedian, engineMedian, Median(finishMs), Median(halfMs), Median(cancelMs));
  std::printf("engine/floor=%.2f cancel/half=%.2f%s\n", floorMedian > 0 ? engineMedian / floorMedian : 0,
              Median(halfMs) > 0 ? Median(cancelMs) / Median(halfMs) : 0, ok ? "" : " (some runs failed)");
  drv::RemoveTree(temp);
  return ok ? 0 : 1;
}
