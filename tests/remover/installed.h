// A small installation made through the file steps' engine, as the wizard
// makes one, with the list it leaves: the remover's tests start from it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rmt {

// The files the installation places below its destination, by relative path.
using Files = std::vector<std::pair<std::string, std::string>>;

// Installs `files` into `parent` + "Dravik2\" (made by the installation),
// with the remover's program from `program` among them, and writes the list
// titled `title`. Answers the destination, ending in "\"; "" on a failure.
std::string Install(const std::string& parent, const Files& files, const std::string& program,
                    const std::string& title = "Dravik Test");

// The default payload: a readme, a map, a game with its story.
Files Payload();

}  // namespace rmt
