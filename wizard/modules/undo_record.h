// The record of an installation in progress: what it is about to change,
// one line per change, written before the change, so that a later run can
// undo what an interrupted one did. Each line carries a CRC-32 of its own
// text: a line damaged on disk, cut short or typed by hand does not read.
// Windows-free: the lines are text, the times plain numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wiz {

// What one line says.
enum class RecordKind {
  kBegin,   // an installation starts: its start time (FILETIME units) and its token
  kRoot,    // a folder it may write: the destination, the system folder, the desktop
  kFolder,  // a folder that was not there and is about to be made
  kNew,     // a file that was not there and is about to be made
  kAside,   // a file that was there (its size and last-write time), about to be
            // moved aside under `aside`
  kMade,    // what the installation left at `path`: its size and last-write time
  kDone,    // the installation ended: only what was kept aside remains to go
  kFolderAside,  // a folder that was there, about to be moved aside whole under
                 // `aside` (both in folder form) and made again empty
  kKept,    // the earlier file of a failed entry stays at `aside`: it is the user's
            // file now, and the end of the installation leaves it there
};

enum class RootRole { kDestination, kSystem, kDesktop };

struct RecordLine {
  RecordKind kind = RecordKind::kBegin;
  std::string path;    // every kind but kBegin and kDone
  std::string aside;   // kAside, kFolderAside, kKept
  RootRole role = RootRole::kDestination;  // kRoot
  uint64_t time = 0;   // kBegin: start; kMade, kAside: last write
  uint64_t size = 0;   // kMade, kAside
  std::optional<uint32_t> sum;  // kMade: the CRC-32 of the content, where it was known
  std::string token;   // kBegin: 32 hexadecimal digits, drawn at random for this installation
};

// One line of the record file, ending in "\n". Paths with a tab or a line
// end cannot be recorded (Windows names hold neither): nullopt.
std::optional<std::string> EncodeRecordLine(const RecordLine& line);

// The whole record as read back.
struct RecordReading {
  std::vector<RecordLine> lines;
  // Empty when every line read cleanly. Otherwise what was wrong; `lines`
  // is then empty, except that a last line cut short (no line end: the
  // write in flight when the machine stopped) only ends the lines before it.
  std::string problem;
  bool cutShort = false;  // the last line was cut short; `lines` hold the rest
};
RecordReading ReadRecord(std::string_view text);

// The file name of the record in the user's temporary folder, where the
// next start of the wizard looks whatever destination was chosen.
inline constexpr char kRecordFileName[] = "Dravik2 installation.record";

// The seal an installation leaves in each folder it changes (the
// destination, the system folder, the desktop): its begin line, then a copy
// of every line about a path in that folder, written before the record's.
// The record in the temporary folder, which any program of the user can
// write, is acted on only as far as the seals agree with it; a seal can be
// written only by a program that may write that folder.
// "~dvseal<tag>.tmp", the tag the first 8 digits of the token, as in the
// names of the kept copies ("~dvkept<tag>_<n>.tmp", undo_plan.h) and of the
// file-steps engine (common/file_steps.h).
std::string SealFileName(std::string_view token);
bool IsTokenText(std::string_view token);

}  // namespace wiz
