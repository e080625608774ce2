#include "platform/ui/colours.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(Colours, MonoMemberOnlyInTheBlackAndWhiteAndMonochromeModes) {
  struct Case {
    int mode;
    uint8_t expected;
  };
  const ColourPair pair{0x1B, 0x07};
  for (Case c : {Case{0, 0x07}, Case{1, 0x1B}, Case{2, 0x07}, Case{3, 0x1B}, Case{4, 0x1B},
                 Case{6, 0x1B}, Case{7, 0x07}}) {
    EXPECT_EQ(Pick(pair, c.mode), c.expected) << "mode " << c.mode;
  }
}

TEST(Colours, SlotsCountFromOne) {
  ColourSet set{};
  set[0] = {0x1B, 0x07};
  set[30] = {0x4F, 0x70};
  EXPECT_EQ(Slot(set, kTextColour), (ColourPair{0x1B, 0x07}));
  EXPECT_EQ(Slot(set, kMouseColour), (ColourPair{0x4F, 0x70}));
}

}  // namespace
}  // namespace ui
