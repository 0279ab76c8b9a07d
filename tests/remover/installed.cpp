/*
 * Makes a small installation on disk through the steps engine and leaves the list a removal starts
 * from. Install creates the destination, places the payload in the order given, then the remover's
 * program, ends the installation and last writes the list from what the engine says it made. A
 * step that fails returns through Failed, which names the spot on stderr and gives the empty
 * string.
 */
#include "installed.h"

#include <cstdio>

#include "driver.h"
#include "file_steps.h"
#include "file_steps_list.h"
#include "path_text.h"
#include "win_removal_list.h"
#include "win_file_steps.h"

namespace rmt {
namespace {

// Accepts every line and keeps none, since nothing here reads a journal back.
struct Journal final : steps::Journal {
  bool Append(const steps::Line&) override { return true; }
};

// Gives the folders without the file's own name: "games\Ambrel2\story.txt" yields "games" and
// "Ambrel2", "readme.txt" yields nothing.
std::vector<std::string> FoldersOf(const std::string& relative) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t sep; (sep = relative.find('\\', start)) != std::string::npos; start = sep + 1) {
    names.push_back(relative.substr(start, sep - start));
  }
  return names;
}

// Says what could not be installed, for the test's log.
std::string Failed(const std::string& what) {
  std::fprintf(stderr, "the test's installation failed at %s\n", what.c_str());
  return {};
}

}  // namespace

Files Payload() {
  // The order matters: the stopped-removal test expects readme.txt, placed first, to be still
  // there.
  return {{"readme.txt", "read me"},
          {"maps\\m1.map", "map one"},
          {"games\\Ambrel2\\story.txt", "once upon a time"},
          {"games\\Ambrel2\\ambrel2.gam", "game"}};
}

std::string Install(const std::string& parent, const Files& files, const std::string& program,
                    const std::string& title) {
  winfile::FileStepsSystem fs;
  Journal journal;
  steps::Installation installation(fs, journal, "R1");
  const int destination = installation.Folder(parent, {"Dravik2"});
  if (destination < 0) return Failed("the destination");
  for (const auto& [relative, bytes] : files) {
    std::vector<std::string> names = FoldersOf(relative);
    names.insert(names.begin(), "Dravik2");
    const int folder = installation.Folder(parent, names);
    if (folder < 0) return Failed(relative + "'s folder");
    const std::string name = relative.substr(relative.rfind('\\') + 1);  // all of it when there is no "\\"
    const steps::Failure placed = installation.PlaceFile(folder, name, bytes);
    if (placed != steps::Failure::kNone) {
      return Failed(relative + " (" + std::to_string(static_cast<int>(placed)) + ")");
    }
  }
  // Read and placed after the payload; the check for a value comes first, so an unreadable program
  // is never dereferenced.
  const std::optional<std::string> programBytes = drv::ReadFile(program);
  if (!programBytes ||
      installation.PlaceFile(destination, winfile::kRemoverName, *programBytes) != steps::Failure::kNone) {
    return Failed(program);
  }
  if (!installation.Finish().ended) return Failed("the end");
  steps::ListPlaces places;
  places.destination = destination;
  const std::string dest = pathtext::WithTrailingSeparator(pathtext::Join(parent, "Dravik2"));
  if (!winfile::WriteRemovalList(dest, steps::ListOf(installation.Made(), places), title)) return Failed("the list");
  return dest;
}

}  // namespace rmt
