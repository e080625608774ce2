#include "platform/ui/line_entry.h"

#include <gtest/gtest.h>

#include "platform/ui/test_machine.h"

namespace ui {
namespace {

TEST(LineEntry, EditsAndAcceptsOrRefuses) {
  TestMachine m;
  std::string answer = "old";
  m.PushKeys("\x1b");
  EXPECT_FALSE(ReadStringEntry(1, 1, "Name: ", 10, 8, EntryLook{}, answer));
  EXPECT_EQ(answer, "old");
  m.PushKeys("\bX");
  m.PushKey(pc::key::kHome);
  m.PushKeys("a");
  m.PushKey(pc::key::kDel);
  m.PushKeys("123456789\r");  // at most 8 characters
  EXPECT_TRUE(ReadStringEntry(1, 1, "Name: ", 10, 8, EntryLook{}, answer));
  EXPECT_EQ(answer, "a12345lX");
  EXPECT_EQ(m.Row(1).substr(0, 14), "Name: a12345lX");
}

TEST(LineEntry, ChoicesTakeTheirLettersInEitherCase) {
  TestMachine m;
  m.PushKeys("xn");
  EXPECT_EQ(ReadChoiceEntry(1, 1, "Save? ", "YN", 'Y', EntryLook{}), 'N');
  m.PushKeys("\r");
  EXPECT_EQ(ReadChoiceEntry(1, 1, "Save? ", "YN", 'Y', EntryLook{}), 'Y');
  m.PushKeys("\x1b");
  EXPECT_EQ(ReadChoiceEntry(1, 1, "Save? ", "YNAQ", 'N', EntryLook{}), 0);
}

}  // namespace
}  // namespace ui
