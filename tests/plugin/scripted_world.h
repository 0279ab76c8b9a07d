// Test data shared by the plug-in tests: a scratch folder for special-move
// files and a scripted game world in which every command runs to its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recording_host.h"

namespace dvtest {

// A scratch folder removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // ends with "/"
  void Write(std::string_view relative, std::string_view content) const;

 private:
  std::string path_;
};

// The lines of a special-move file, numbered from 1.
std::string MoveFile(std::vector<std::string> lines);
// A move file with the five numbers the plug-in reads.
std::string MoveFile(int power, int cost, int drain, int menu, int battle);

// The special-move folder is <dir>/moves/ (the game folder and the move folder).
void PointMoveFolderAt(RecordingHost& host, const TempDir& dir);

// Party: slot 0 "Hero", slot 1 "Mage"; enemies: slot 0 "Orc", slot 1 "Bat";
// items, equipment, board, facing, move files "fire.spc" and "ice.spc" with
// animation and status effect, and the party members' variables.
void SetUpRichWorld(RecordingHost& host, const TempDir& dir);

// One line per command (two for usespecialmove) that runs to its end in the
// rich world.
struct FullLine {
  const char* command;
  const char* line;
};
const std::vector<FullLine>& FullLines();

}  // namespace dvtest
