// Reading a world from JSON: what each part fills in, and the messages for
// worlds the host cannot use.
#include <gtest/gtest.h>

#include <string>

#include "world.h"

namespace dv::engine {
namespace {

// The world uses each top-level key once, with values that differ from the defaults where
// possible, so a part that was skipped would show.
TEST(World, FillsEveryPart) {
  World world = ParseWorld(R"({
    "player": { "slot": 2, "facing": 4 },
    "target": { "party": 1 },
    "folders": { "special_moves": "sm\\" },
    "variables": { "n!": -1.5, "t$": "x" },
    "party": [ { "handle": "A", "x": 1, "y": -2, "inventory": ["i.itm"] } ],
    "enemy_files": { "e.ene": { "name": "E", "health": 9, "experience": 4 } },
    "enemies": [ { "handle": "H", "file": "e.ene", "gold": 3 } ],
    "item_files": { "i.itm": { "menu": 1, "battle": true } },
    "special_moves": { "m.spc": { "animation": "a.anm" } },
    "board": { "default": [4, 5, 6], "cells": [ { "x": 1, "y": 1, "layer": 3, "values": [7, 8, 9] } ] }
  })", "/w/");
  EXPECT_EQ(2, world.playerSlot);
  EXPECT_EQ(4, world.facing);
  EXPECT_FALSE(world.target.none);
  // The party has one member, yet target slot 1 is accepted: a target may point at an empty slot.
  EXPECT_FALSE(world.target.enemy);
  EXPECT_EQ(1, world.target.slot);
  EXPECT_EQ("/w/", world.gameFolder);  // the world file's folder unless told otherwise
  // The folder already ends in a separator, here a backslash, so none is added. It also stays
  // relative, unlike the game folder.
  EXPECT_EQ("sm\\", world.moveFolder);
  EXPECT_EQ(Value(-1.5), world.variables["n!"]);
  EXPECT_EQ(Value(std::string("x")), world.variables["t$"]);
  EXPECT_EQ("A", world.party[0].handle);
  EXPECT_EQ(-2, world.party[0].y);
  EXPECT_EQ(std::vector<std::string>{"i.itm"}, world.party[0].inventory);
  EXPECT_EQ("E", world.enemies[0].loaded.name);
  // The array is indexed by the enemy number's code: 0 is health, 12 experience and 13 gold.
  EXPECT_EQ(9, world.enemies[0].loaded.numbers[0]);
  EXPECT_EQ(4, world.enemies[0].loaded.numbers[12]);
  EXPECT_EQ(3, world.enemies[0].loaded.numbers[13]);  // the slot's own numbers come after its file
  // The slot holds its own copy of the file's figures, so its gold of 3 must not reach the entry
  // that other loads start from.
  EXPECT_EQ(0, world.enemyFiles["e.ene"].numbers[13]);
  EXPECT_EQ(1, world.itemFiles["i.itm"].battle);
  EXPECT_EQ("a.anm", world.specialMoves["m.spc"].animation);
  ASSERT_EQ(1u, world.board.size());
  EXPECT_EQ(3, world.board[0].layer);
  EXPECT_EQ(6, world.boardDefault[2]);
}

TEST(World, EmptyWorldHasDefaults) {
  World world = ParseWorld("{}", "");
  EXPECT_TRUE(world.target.none);
  // Facing starts at 1, not at 0 like the player slot.
  EXPECT_EQ(1, world.facing);
  EXPECT_EQ(0, world.playerSlot);
  EXPECT_EQ("", world.gameFolder);
  EXPECT_TRUE(world.variables.empty());
}

TEST(World, GameFolder) {
  // Relative folders hang below the world file's folder; a separator is added.
  EXPECT_EQ("/w/data/", ParseWorld(R"({"folders": {"game": "data"}})", "/w/").gameFolder);
  // The base is joined as it stands, backslashes included, and a folder that already ends in a
  // slash does not get a second one.
  EXPECT_EQ("C:\\w\\data/", ParseWorld(R"({"folders": {"game": "data/"}})", "C:\\w\\").gameFolder);
  EXPECT_EQ("/abs/", ParseWorld(R"({"folders": {"game": "/abs"}})", "/w/").gameFolder);
  // A drive letter makes a path absolute, so the base is dropped. The added separator is a forward
  // slash even after backslashes.
  EXPECT_EQ("D:\\games/", ParseWorld(R"({"folders": {"game": "D:\\games"}})", "/w/").gameFolder);
  EXPECT_EQ("/w/", ParseWorld(R"({"folders": {"game": ""}})", "/w/").gameFolder);
}

TEST(World, Mistakes) {
  // Each message starts with the path to the faulty place, with list positions counted from 0. The
  // value 4294967296 is 2 to the power 32: a whole number, but too large for 32 bits, so it gets a
  // message of its own. The lists of six members and five enemies are each one over the limit.
  struct Case {
    std::string json, message;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "world: must be an object"},
      {R"({"partey": []})", "world: unknown key \"partey\""},
      {R"({"party": [{}, {}, {}, {}, {}, {}]})", "party: must be a list of at most 5 members"},
      {R"({"party": [{"handle": 3}]})", "party[0].handle: must be a text"},
      {R"({"party": [{"x": 1.5}]})", "party[0].x: must be a whole number"},
      {R"({"party": [{"x": 4294967296}]})", "party[0].x: is out of range"},
      {R"({"party": [{"inventory": "a.itm"}]})", "party[0].inventory: must be a list of texts"},
      {R"({"enemies": [{"file": "none.ene"}]})", "enemies[0].file: names no enemy file: \"none.ene\""},
      {R"({"enemies": [{}, {}, {}, {}, {}]})", "enemies: must be a list of at most 4 enemies"},
      {R"({"variables": {"x!": [1]}})", "variables.x!: must be a number or a text"},
      {R"({"board": {"default": [1, 2]}})", "board.default: must be a list of 3 whole numbers"},
      {R"({"board": {"cells": [{"x": 1}]}})", "board.cells[0]: needs \"values\""},
      {R"({"target": {"enemy": 1, "party": 2}})", "target: must name one \"enemy\" or \"party\" slot"},
      {R"({"item_files": {"a.itm": {"menu": "yes"}}})", "item_files.a.itm.menu: must be a whole number"},
  };
  for (const Case& c : cases) {
    try {
      ParseWorld(c.json, "");
      // Reached when nothing was thrown. It records a failure without leaving the loop, so the
      // remaining rows still run.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const WorldError& e) {
      EXPECT_EQ(c.message, e.what()) << c.json;
    }
  }
}

TEST(World, LoadWorldNamesTheFile) {
  try {
    LoadWorld("no/such/world.json");
    ADD_FAILURE() << "a missing file was read";
  } catch (const WorldError& e) {
    // The expected text is wrapped in a std::string because two plain char pointers would be
    // compared by address.
    EXPECT_EQ(std::string("cannot open the world file \"no/such/world.json\""), e.what());
  }
}

// The last separator of either kind stays on the result, so a file name can be appended directly.
// A bare file name has no folder and gives an empty text.
TEST(World, FolderOf) {
  EXPECT_EQ("/a/b/", FolderOf("/a/b/w.json"));
  EXPECT_EQ("C:\\a\\", FolderOf("C:\\a\\w.json"));
  EXPECT_EQ("", FolderOf("w.json"));
  EXPECT_EQ("/", FolderOf("/w.json"));
}

}  // namespace
}  // namespace dv::engine
