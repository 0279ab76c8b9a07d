// The list of what an installation that ended normally made, for its
// removal (file_steps_remove.h): the destination, the desktop and the system
// folder as roots known by their identity, the folders below the
// destination with whether the installation made them, and every file it
// placed that stayed, with the stamp it was written with. Windows-free.
//
// As text it takes the record's form (file_steps_record.h: each line with
// a CRC-32 of its own) under a first line and kind words of its own, so
// that neither a record nor any line of one reads as a list, nor the
// reverse:
//
//   "<crc32> dvlist1[\t<title>]\n"
//   "<crc32> <root|dir|file>\t<number>\t<parent>\t<role>\t<made>\t<volume>\t<id>\t<size>\t<written>\t<name>\n"
//
// The list lies in the destination, where any program of the user can
// write it: it is hostile input. The removal acts only where the file
// system shows, at the moment of acting, what a line names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_steps.h"

namespace steps {

enum class ListKind : std::uint8_t {
  kRoot,    // folder `number` is a root of role `role`, known by `stamp.id`; `name`: its path, for messages only
  kFolder,  // folder `number` is `name` in folder `parent`, known by `stamp.id`; `made`: the installation made it
  kFile,    // the file `name` in folder `parent`, as `stamp` when the installation placed it
};

enum class ListRole : std::uint8_t {
  kDestination,  // the folder the list lies in: every file and folder the removal may touch is below it
  kDesktop,      // the shortcuts, by their two names only
  kSystem,       // shared files: named, never removed (other programs may use them)
};

struct ListLine {
  ListKind kind = ListKind::kFile;
  int number = -1;  // roots and folders
  int parent = -1;  // folders: the folder they are in; files: their folder
  ListRole role = ListRole::kDestination;  // roots
  bool made = false;                       // roots and folders
  std::string name;
  Stamp stamp;  // roots and folders: the id; files: the whole stamp
  bool operator==(const ListLine&) const = default;
};

// The engine's folder numbers of the three roots (Installation::Folder's
// answers); -1 where the installation has none.
struct ListPlaces {
  int destination = -1;
  int desktop = -1;
  int system = -1;
};

// The list of Installation::Made()'s lines: the three roots, the folders
// below the destination in their order, and the files in them, on the
// desktop and in the system folder. Nothing above the destination or
// elsewhere is listed. Empty when there is no destination.
std::vector<ListLine> ListOf(const std::vector<Line>& made, const ListPlaces& places);

// Over an earlier installation of itself: a folder (the destination too)
// that the earlier list says was made, found by this installation under the
// same name with the same identity, is listed as made, so that a removal
// takes it once it is empty. The earlier list is read like any list: it
// can only make an empty folder below the destination go.
void CarryMadeFolders(std::vector<ListLine>& list, const std::vector<ListLine>& earlier);

// The whole text; nullopt when a name holds a tab or a line end.
// `title`, the product's as its setup information names it, goes in the
// first line, for the remover's question.
std::optional<std::string> EncodeList(const std::vector<ListLine>& lines, std::string_view title = {});

struct ListText {
  std::vector<ListLine> lines;
  std::string problem;  // empty when every line read; otherwise what was wrong, and no lines
  std::string title;    // the product's, from the first line
};
// Reads only what it would write itself, whole or not at all: a list is
// written beside and renamed over, never cut short.
ListText DecodeList(std::string_view text);

}  // namespace steps
