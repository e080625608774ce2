#include "shell/drive_class.h"

#include <gtest/gtest.h>

#include "platform/pc/dos_test_dir.h"

namespace shell {
namespace {

TEST(DriveClass, MediaAndParameterBlockRules) {
  struct Case {
    const char* what;
    pc::DriveParams p;  // media, dpb drive, dpb media, FATs, highest cluster, sectors per FAT
    DriveClassCode code;
  } cases[] = {
      {"360 KB", {0xFD, 2, 0xFD, 2, 355, 2}, kDrive360},
      {"FDh without 2 sectors per FAT", {0xFD, 2, 0xFD, 2, 355, 3}, kDriveOtherRemovable},
      {"720 KB", {0xF9, 2, 0xF9, 2, 714, 3}, kDrive720},
      {"720 KB, 1 sector per cluster", {0xF9, 2, 0xF9, 2, 1423, 5}, kDrive720},
      {"1.2 MB", {0xF9, 2, 0xF9, 2, 2372, 7}, kDrive1200},
      {"1.44 MB", {0xF0, 2, 0xF0, 2, 2848, 9}, kDrive1440},
      {"F0h of another size", {0xF0, 2, 0xF0, 2, 2847, 9}, kDriveUnclassified},
      {"other floppy", {0xFE, 2, 0xFE, 2, 316, 1}, kDriveOtherFloppy},
      {"FFh: the block's media byte", {0xFF, 2, 0xF8, 2, 316, 1}, kDriveFixed},
      {"fixed", {0xF8, 2, 0xF8, 2, 65517, 256}, kDriveFixed},
      {"one FAT before the media", {0xF8, 2, 0xF8, 1, 500, 2}, kDriveRam},
      {"another drive's block", {0xF8, 0, 0xF8, 1, 500, 2}, kDriveSubstituted},
      {"below F9h", {0xF4, 2, 0xF4, 2, 4000, 12}, kDriveUnclassified},
  };
  for (const Case& c : cases) {
    char subst = 0;
    EXPECT_EQ(ClassOfParams(2, c.p, subst), c.code) << c.what;
    EXPECT_EQ(subst, c.code == kDriveSubstituted ? 'A' : 0) << c.what;
  }
  char subst = 0;
  EXPECT_EQ(ClassOfParams(2, std::nullopt, subst), kDriveInvalid);
}

class FloppyDrives : public pc::DosTestDir {};

// Substituted drives are followed to the drive they stand for, also through
// a chain; a drive that is not there, or a letter that is none, is no floppy.
TEST_F(FloppyDrives, FollowSubstitutions) {
  for (auto [letter, value] : {std::pair{'A', ",fd360"},
                               {'C', ""},
                               {'D', ",subst:A"},
                               {'E', ",subst:D"},
                               {'F', ",subst:C"},
                               {'G', ",ram"},
                               {'H', ",other"},
                               {'I', ",floppy"},
                               {'J', ",removable"}})
    setenv((std::string("ZEB_DRIVE_") + letter).c_str(), (dir_ + value).c_str(), 1);
  pc::ReloadDriveMap();
  char subst = 0;
  EXPECT_EQ(DriveClass('d', subst), kDriveSubstituted);
  EXPECT_EQ(subst, 'A');
  for (auto [letter, floppy] : {std::pair{'A', true},
                                {'C', false},
                                {'D', true},
                                {'E', true},
                                {'F', false},
                                {'G', false},
                                {'H', false},
                                {'I', true},
                                {'J', false},
                                {'Q', false},
                                {'1', false}})
    EXPECT_EQ(IsFloppyDrive(letter), floppy) << letter;
}

}  // namespace
}  // namespace shell
