// The programs' own includes, read from the sources as the compiler finds
// them: no circle anywhere; the shared layer (common/) includes nothing
// above it; the wizard's modules never include its windows; the launcher,
// the plug-in and the stand-ins never include the wizard. The wizard's
// files are printed floor by floor (a file stands above all it includes),
// the graph these rules hold for:
//   ctest --test-dir build/native -R IncludeGraph -V
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = DV_SOURCE_ROOT;
// Where a quoted include is looked for after the including file's own folder.
const std::vector<fs::path> kIncludeFolders = {kRoot / "wizard", kRoot / "common", kRoot / "plugin", kRoot / "launcher"};
const std::vector<std::string> kProgramFolders = {"common", "wizard", "launcher", "plugin", "outside"};

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".cpp";
}

// A file -> the files of the tree it includes, as paths below the root.
using Graph = std::map<std::string, std::set<std::string>>;

Graph ReadIncludes() {
  Graph graph;
  static const std::regex quoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const std::string& top : kProgramFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::string from = fs::relative(entry.path(), kRoot).generic_string();
      std::set<std::string>& to = graph[from];
      std::ifstream in(entry.path());
      std::string line;
      std::smatch match;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, match, quoted)) continue;
        std::vector<fs::path> places = {entry.path().parent_path()};
        places.insert(places.end(), kIncludeFolders.begin(), kIncludeFolders.end());
        for (const fs::path& place : places) {
          const fs::path found = place / match[1].str();
          if (fs::is_regular_file(found)) {
            to.insert(fs::relative(fs::weakly_canonical(found), kRoot).generic_string());
            break;
          }
        }
      }
    }
  }
  return graph;
}

bool Under(const std::string& path, const std::string& folder) { return path.rfind(folder, 0) == 0; }

// Every circle's first closing include, as "a -> b -> ... -> a".
std::vector<std::string> Circles(const Graph& graph) {
  std::vector<std::string> circles;
  std::map<std::string, int> state;  // 1 on the way, 2 done
  std::vector<std::string> way;
  std::function<void(const std::string&)> visit = [&](const std::string& file) {
    state[file] = 1;
    way.push_back(file);
    const auto out = graph.find(file);
    if (out != graph.end()) {
      for (const std::string& next : out->second) {
        if (state[next] == 1) {
          std::string text;
          for (auto at = std::find(way.begin(), way.end(), next); at != way.end(); ++at) text += *at + " -> ";
          circles.push_back(text + next);
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    }
    way.pop_back();
    state[file] = 2;
  };
  for (const auto& [file, _] : graph) {
    if (state[file] == 0) visit(file);
  }
  return circles;
}

// A file's floor: 1 for one that includes nothing of the tree, else one
// above the highest it includes. Only for a graph without circles.
int Floor(const Graph& graph, const std::string& file, std::map<std::string, int>& floors) {
  if (const auto known = floors.find(file); known != floors.end()) return known->second;
  int floor = 1;
  if (const auto out = graph.find(file); out != graph.end()) {
    for (const std::string& next : out->second) floor = std::max(floor, Floor(graph, next, floors) + 1);
  }
  return floors[file] = floor;
}

TEST(IncludeGraph, NoCircleAndNoIncludeUpward) {
  const Graph graph = ReadIncludes();
  ASSERT_GT(graph.count("wizard/modules/install_driver.cpp"), 0u) << "the sources were not found below " << kRoot;
  EXPECT_TRUE(graph.at("wizard/modules/install_driver.cpp").count("wizard/modules/install_driver.h"))
      << "the includes were not read";

  for (const std::string& circle : Circles(graph)) ADD_FAILURE() << "a circle of includes: " << circle;

  // Which folders a folder's files may not include.
  const std::vector<std::pair<std::string, std::vector<std::string>>> never = {
      {"common/", {"wizard/", "launcher/", "plugin/", "outside/"}},
      {"wizard/modules/", {"wizard/forms/", "wizard/main.cpp"}},
      {"launcher/", {"wizard/", "plugin/"}},
      {"plugin/", {"wizard/", "launcher/"}},
      {"outside/", {"wizard/", "launcher/", "plugin/"}},
  };
  for (const auto& [from, to] : graph) {
    for (const auto& [folder, higher] : never) {
      if (!Under(from, folder)) continue;
      for (const std::string& included : to) {
        for (const std::string& above : higher) {
          EXPECT_FALSE(Under(included, above)) << from << " includes " << included << ", above it";
        }
      }
    }
  }

  if (::testing::Test::HasFailure()) return;
  std::map<std::string, int> floors;
  std::map<int, std::vector<std::string>> byFloor;
  for (const auto& [file, _] : graph) {
    if (Under(file, "wizard/")) byFloor[Floor(graph, file, floors)].push_back(file);
  }
  std::cout << "The wizard's files, top floor first (a file stands above all it includes):\n";
  for (auto floor = byFloor.rbegin(); floor != byFloor.rend(); ++floor) {
    std::cout << "  floor " << floor->first << ":";
    for (const std::string& file : floor->second) std::cout << ' ' << file.substr(std::string("wizard/").size());
    std::cout << '\n';
  }
}

}  // namespace
