/*
 * Splits PATH into folders, lines up the places where a program may be, and words the messages for
 * a program or folder that cannot be used. RunThroughInterpreter walks the same split folders to
 * find the interpreter itself, so a change to the splitting affects both searches.
 */
#include "program_search.h"

#include "path_text.h"

namespace launcher {

std::vector<std::string> PathFolders(std::string_view pathValue) {
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= pathValue.size()) {
    size_t end = pathValue.find(';', start);
    if (end == std::string_view::npos) end = pathValue.size();
    if (end > start) folders.emplace_back(pathValue.substr(start, end - start));
    // Steps over the ';', or past the end after the last part, which stops the loop. In "A;;B" the
    // parts start at 0, 2 and 3, and the empty one at 2 is dropped.
    start = end + 1;
  }
  return folders;
}

std::vector<std::string> InterpreterSearchOrder(std::string_view currentFolder, std::string_view pathValue,
                                                std::string_view name) {
  // Duplicates stay: a current folder that PATH names too is tried twice.
  std::vector<std::string> places{pathtext::Join(currentFolder, name)};
  for (const std::string& folder : PathFolders(pathValue)) places.push_back(pathtext::Join(folder, name));
  return places;
}

std::string ProgramMissingMessage(std::string_view name, std::string_view currentFolder) {
  std::string text = "Setup cannot start ";
  text.append(name);
  text += ": the file is not on the installation medium.\rThe medium's folder is ";
  text.append(currentFolder);
  text += "\rPlease copy the whole installation medium again, then start launcher.exe there.";
  return text;
}

std::string FolderNotSpelledMessage(std::string_view folderAsSpelled) {
  std::string text =
      "Setup cannot run from this folder: its name holds letters that this system's language settings cannot "
      "spell, so the installation files in it cannot be found.\rThe folder is ";
  text.append(folderAsSpelled);
  text += "\rPlease copy the installation medium to a folder whose name uses only plain letters, such as "
          "C:\\Dravik2 Setup\\, and start launcher.exe there.";
  return text;
}

}  // namespace launcher
