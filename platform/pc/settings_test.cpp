#include "platform/pc/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "platform/pc/drive_map.h"

namespace pc {
namespace {

// Sets one variable for the scope of a case.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedSetting() { ::unsetenv(name_); }

 private:
  const char* name_;
};

TEST(Settings, GoodValuesAndDefaults) {
  EXPECT_EQ(VideoModeSetting(), 3);
  EXPECT_TRUE(MouseSetting());
  EXPECT_EQ(HeapKbSetting(), 368u);
  EXPECT_EQ(EmsKbSetting(), 1024u);
  struct Case {
    const char* name;
    const char* value;
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"ZEB_VIDEO", "7", [] { return VideoModeSetting() == 7; }},
      {"ZEB_VIDEO", "", [] { return VideoModeSetting() == 3; }},
      {"ZEB_MOUSE", "Off", [] { return !MouseSetting(); }},
      {"ZEB_MOUSE", "1", [] { return MouseSetting(); }},
      {"ZEB_HEAP_KB", "64", [] { return HeapKbSetting() == 64; }},
      {"ZEB_HEAP_KB", "1024", [] { return HeapKbSetting() == 1024; }},
      {"ZEB_EMS_KB", "0", [] { return EmsKbSetting() == 0; }},
      {"ZEB_EMS_KB", "32768", [] { return EmsKbSetting() == 32768; }},
  };
  for (const Case& c : cases) {
    ScopedSetting s(c.name, c.value);
    EXPECT_TRUE(c.holds()) << c.name << "=" << c.value;
  }
}

// Each bad value stops the program with a message that names the setting
// and what it allows.
TEST(SettingsDeathTest, BadValuesStopTheProgramWithTheirMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = ::testing::TempDir();
  struct Case {
    const char* name;
    std::string value;
    const char* message;  // a regular expression
  };
  const Case cases[] = {
      {"ZEB_HEAP_KB", "abc", "ZEB_HEAP_KB=abc: .*whole number from 64 to 1024"},
      {"ZEB_HEAP_KB", "-5", "ZEB_HEAP_KB=-5: .*from 64 to 1024"},
      {"ZEB_HEAP_KB", "2000", "ZEB_HEAP_KB=2000: .*from 64 to 1024"},
      {"ZEB_HEAP_KB", "0", "ZEB_HEAP_KB=0: .*from 64 to 1024"},
      {"ZEB_HEAP_KB", "99999999999999999999", "ZEB_HEAP_KB=9+: .*from 64 to 1024"},
      {"ZEB_EMS_KB", "abc", "ZEB_EMS_KB=abc: .*from 0 to 32768"},
      {"ZEB_EMS_KB", "99999", "ZEB_EMS_KB=99999: .*from 0 to 32768"},
      {"ZEB_VIDEO", "9", "ZEB_VIDEO=9: .*3 .*or 7"},
      {"ZEB_MOUSE", "abc", "ZEB_MOUSE=abc: .*on .*or off"},
      {"ZEB_DRIVE_C", "/surely/not/here",
       "ZEB_DRIVE_C=/surely/not/here: \"/surely/not/here\" is not a folder that exists"},
      {"ZEB_DRIVE_D", dir + ",bogus",
       "ZEB_DRIVE_D=.*,bogus: \"bogus\" is not a drive kind; .*fd1440"},
      {"ZEB_DRIVE_D", dir + ",free=lots", "ZEB_DRIVE_D=.*: \"free=lots\" is not a number"},
      {"ZEB_DRIVE_D", dir + ",subst:1", "ZEB_DRIVE_D=.*: \"subst:1\" is not a drive kind"},
      {"ZEB_DRIVE_D", ",fd360", "ZEB_DRIVE_D=,fd360: \"\" is not a folder"},
  };
  for (const Case& c : cases) {
    ScopedSetting s(c.name, c.value);
    EXPECT_EXIT(CheckSettings(), ::testing::ExitedWithCode(1),
                std::string("^Bad setting ") + c.message)
        << c.name << "=" << c.value;
  }
}

}  // namespace
}  // namespace pc
