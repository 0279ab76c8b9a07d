// The room check before an installation writes anything.
#include <gtest/gtest.h>

#include "modules/room.h"

namespace wiz {
namespace {

TEST(Room, VolumeOfAPath) {
  // A drive comes back as an upper-case letter with a backslash, a share with both its names and a
  // final backslash. The doubled separator in "\\server\\x" leaves the share name empty, so there
  // is no volume.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"c:\\Dravik2\\a.txt", "C:\\"}, {"D:/x", "D:\\"}, {"\\\\server\\share\\a\\b", "\\\\server\\share\\"},
      {"//server/share", "\\\\server\\share\\"}, {"\\\\server\\\\x", ""}, {"\\\\server", ""}, {"a.txt", ""},
      {"1:\\x", ""}, {"\\\\\\x", ""}, {"", ""}};
  for (const auto& [path, volume] : cases) EXPECT_EQ(VolumeOf(path), volume) << path;
}

TEST(Room, EachVolumeNeedsItsFilesInWholeClustersAndTheMargin) {
  const std::vector<RoomDemand> demands = {{"C:\\Dravik2\\a", 1}, {"C:\\Dravik2\\b", 4096}, {"C:\\Dravik2\\c", 4097},
                                           {"D:\\windows\\system32\\x.dll", 10}};
  // Sizes round up to whole clusters of 4096: 1 byte takes one, 4096 exactly one and 4097 two. The
  // margin is added once for the volume, not for each file.
  const uint64_t cNeeds = kRoomMargin + 4096 + 4096 + 8192;
  const auto facts = [&](uint64_t cFree, uint64_t dFree) {
    return [=](const std::string& volume) -> std::optional<VolumeFacts> {
      if (volume == "C:\\") return VolumeFacts{cFree, 4096};
      return VolumeFacts{dFree, 512};
    };
  };
  // Exactly the needed room is enough; one byte less on each volume makes both short.
  EXPECT_TRUE(RoomShortfalls(demands, facts(cNeeds, kRoomMargin + 512)).empty());
  const std::vector<VolumeRoom> short_ = RoomShortfalls(demands, facts(cNeeds - 1, kRoomMargin + 511));
  ASSERT_EQ(short_.size(), 2u);
  EXPECT_EQ(short_[0].volume, "C:\\");
  EXPECT_EQ(short_[0].needed, cNeeds);
  EXPECT_EQ(short_[0].free, cNeeds - 1);
  EXPECT_EQ(short_[1].volume, "D:\\");
  EXPECT_EQ(short_[1].needed, kRoomMargin + 512);
}

TEST(Room, UnknownVolumesAndHugeSizesAreHandled) {
  const auto unknown = [](const std::string&) -> std::optional<VolumeFacts> { return std::nullopt; };
  // A volume that gives no facts is never reported, however large the demand.
  EXPECT_TRUE(RoomShortfalls({{"C:\\a", UINT64_MAX}}, unknown).empty());
  // A cluster size of 0 must not be divided by, and the two sizes must stop at the largest number
  // instead of wrapping to a small one that would seem to fit.
  const auto full = [](const std::string&) -> std::optional<VolumeFacts> { return VolumeFacts{UINT64_MAX - 1, 0}; };
  const std::vector<VolumeRoom> short_ = RoomShortfalls({{"C:\\a", UINT64_MAX}, {"C:\\b", UINT64_MAX}}, full);
  ASSERT_EQ(short_.size(), 1u);
  EXPECT_EQ(short_[0].needed, UINT64_MAX);
}

TEST(Room, TheMessageSaysWhatIsNeededAndWhatIsFree) {
  EXPECT_EQ(SizeText(0), "0 bytes");
  EXPECT_EQ(SizeText(1023), "1023 bytes");
  EXPECT_EQ(SizeText(1024), "1 KB");
  EXPECT_EQ(SizeText(1025), "2 KB");
  // Kilobytes round up to whole numbers, larger units show one decimal: 87241523 / 1048576 is just
  // under 83.2.
  EXPECT_EQ(SizeText(87241523), "83.2 MB");
  EXPECT_EQ(SizeText(3ull << 30), "3.0 GB");
  EXPECT_EQ(NoRoomMessage({{"C:\\", 87241523, 10485760}}),
            "There is not enough room for the installation!\rC:\\ needs 83.2 MB and has 10.0 MB free.");
}

}  // namespace
}  // namespace wiz
