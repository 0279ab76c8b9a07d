// getbrightness, getdirection, getplayercoords: copy a fact of the game into
// the script variable the script names.
#include <string_view>

#include "args.h"
#include "commands.h"
#include "host.h"

namespace dv {

namespace {

// The word written for a facing; facings the engine should never report
// give an empty text, so the variable is still written.
std::string_view FacingWord(int32_t facing) {
  switch (facing) {
    case 1: return "South";
    case 2: return "West";
    case 3: return "North";
    case 4: return "East";
    default: return "";
  }
}

}  // namespace

void RunGetBrightness(ArgumentList& args) {
  const int32_t x = IntegerValue(args[0].view());
  const int32_t y = IntegerValue(args[1].view());
  const int32_t first = host::ReadBoardNumber(BoardNumber::kLight1, x, y, kBoardLayer);
  const int32_t second = host::ReadBoardNumber(BoardNumber::kLight2, x, y, kBoardLayer);
  const int32_t third = host::ReadBoardNumber(BoardNumber::kLight3, x, y, kBoardLayer);
  // Brightness is only defined where the three values agree.
  if (first == second && second == third) WriteIntegerVariable(args[2].view(), first);
}

void RunGetDirection(ArgumentList& args) {
  const int32_t facing = host::ReadCharacterNumber(CharacterNumber::kFacing, 0, 0);
  host::WriteTextVariable(args[0].view(), FacingWord(facing));
}

void RunGetPlayerCoords(ArgumentList& args) {
  const int32_t slot = IntegerValue(args[0].view());
  const int32_t x = host::ReadWorldNumber(WorldNumber::kPartyX, 0, slot);
  const int32_t y = host::ReadWorldNumber(WorldNumber::kPartyY, 0, slot);
  WriteIntegerVariable(args[1].view(), x);
  WriteIntegerVariable(args[2].view(), y);
}

}  // namespace dv
