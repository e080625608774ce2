#include "platform/pc/keys.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// Key words from the PC keyboard's published scan-code tables.
TEST(Keys, CharactersGiveTheirKeysScanCode) {
  struct Case {
    uint8_t ch;
    KeyWord word;
  } cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'z', 0x2C7A},  {'1', 0x0231},  {'!', 0x0221},
      {'0', 0x0B30},  {' ', 0x3920},  {'/', 0x352F},  {'?', 0x353F},  {'~', 0x297E},
      {'\\', 0x2B5C}, {'\r', 0x1C0D}, {'\t', 0x0F09}, {0x1B, 0x011B}, {0x7F, 0x0E08},
      {0x03, 0x2E03}, {0x11, 0x1011}, {0x13, 0x1F13}, {0x1A, 0x2C1A}, {0x08, 0x2308},
      {0x0A, 0x1C0A}, {0x1C, 0x0000}, {0x82, 0x0082}, {0xC4, 0x00C4},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyForChar(c.ch), c.word) << int(c.ch);
}

TEST(Keys, AltKeys) {
  EXPECT_EQ(AltKeyFor('x'), key::kAltX);
  EXPECT_EQ(AltKeyFor('D'), key::kAltD);
  EXPECT_EQ(AltKeyFor('1'), key::kAlt1);
  EXPECT_EQ(AltKeyFor('0'), key::kAlt0);
  EXPECT_EQ(AltKeyFor('='), key::kAltEquals);
  EXPECT_EQ(AltKeyFor('.'), std::nullopt);
}

TEST(Keys, NamesReadAndWriteBack) {
  struct Case {
    const char* name;
    KeyWord word;
  } cases[] = {
      {"F1", 0x3B00},        {"F10", 0x4400},        {"F11", 0x8500},       {"Shift-F1", 0x5400},
      {"Ctrl-F2", 0x5F00},   {"Alt-F2", 0x6900},     {"Alt-F12", 0x8C00},   {"Ctrl-PgUp", 0x8400},
      {"Ctrl-PgDn", 0x7600}, {"Ctrl-Left", 0x7300},  {"Home", 0x4700},      {"Del", 0x5300},
      {"Alt-X", 0x2D00},     {"Ctrl-A", 0x1E01},     {"Ctrl-Z", 0x2C1A},    {"Enter", 0x1C0D},
      {"Esc", 0x011B},       {"Ctrl-Break", 0x0000}, {"Shift-Tab", 0x0F00}, {"q", 0x1071},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromName(c.name), c.word) << c.name;
    EXPECT_EQ(KeyName(c.word), c.name);
  }
  EXPECT_EQ(KeyFromName("ctrl-f2"), key::kCtrlF2);
  EXPECT_EQ(KeyFromName("3b00"), key::kF1);
  EXPECT_EQ(KeyName(0xEF00), "EF00");
  EXPECT_EQ(KeyFromName("F13"), std::nullopt);
  EXPECT_EQ(KeyFromName("Hyper-Q"), std::nullopt);
}

}  // namespace
}  // namespace pc
