#include "platform/ui/input.h"

#include <gtest/gtest.h>

#include "platform/pc/keyboard.h"
#include "platform/ui/test_machine.h"

namespace ui {
namespace {

TEST(InputTest, WaitingKeyOrPressStaysForTheNextRead) {
  TestMachine machine;
  EXPECT_FALSE(KeyOrButtonWaiting(true));
  machine.PushClick(5, 7, pc::kRightButton);
  EXPECT_TRUE(KeyOrButtonWaiting(true));
  EXPECT_TRUE(KeyOrButtonWaiting(true));
  EXPECT_EQ(ReadKeyOrButton(true), kRightButtonKey);
  EXPECT_EQ(ButtonRow(), 5);
  EXPECT_EQ(ButtonCol(), 7);
  machine.PushKeys("a");
  while (machine.PendingSteps() > 1) KeyOrButtonWaiting(true);  // the release
  EXPECT_TRUE(KeyOrButtonWaiting(true));
  EXPECT_EQ(ReadKeyOrButton(true), pc::KeyForChar('a'));
}

TEST(InputTest, WithoutTheMouseOnlyKeysCount) {
  TestMachine machine;
  machine.PushClick(5, 7);
  EXPECT_FALSE(KeyOrButtonWaiting(false));
  EXPECT_FALSE(KeyOrButtonWaiting(false));  // the release
  machine.PushKey(pc::key::kF1);
  EXPECT_TRUE(KeyOrButtonWaiting(false));
  EXPECT_EQ(pc::ReadKey(), pc::key::kF1);
}

}  // namespace
}  // namespace ui
