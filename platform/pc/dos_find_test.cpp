#include "platform/pc/dos_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_test_dir.h"

namespace pc {
namespace {

class DosFind : public DosTestDir {
 protected:
  // Every name the search reports, joined by blanks; or "error N".
  std::string Names(const std::string& mask, uint8_t attr) {
    SearchRec rec;
    uint16_t e = DosFindFirst(mask, attr, rec);
    if (e) return "error " + std::to_string(e);
    std::string out;
    while (e == 0) {
      out += (out.empty() ? "" : " ") + rec.name;
      e = DosFindNext(rec);
    }
    EXPECT_EQ(e, kDosNoMoreFiles);
    EXPECT_EQ(DosFindNext(rec), kDosNoMoreFiles);
    return out;
  }
};

TEST_F(DosFind, WildcardsAndAttributes) {
  HostFile("patients.dat", "12345");
  HostFile("PATIENTS.IX");
  HostFile("PTRECNO");
  HostFile("Notes.txt");
  HostFile("Sub/INNER.TXT");
  int h = -1;
  ASSERT_EQ(DosCreate("JUNK.SWP", kAttrHidden | kAttrSystem, h), 0);
  DosClose(h);
  ASSERT_EQ(DosCreate("HID.TXT", kAttrHidden, h), 0);
  DosClose(h);
  ASSERT_EQ(DosCreate("RO.TXT", kAttrReadOnly, h), 0);
  DosClose(h);
  setenv("ZEB_DRIVE_Q", Host("Sub").c_str(), 1);
  ReloadDriveMap();

  struct Case {
    const char* mask;
    uint8_t attr;
    const char* names;
  };
  const Case cases[] = {
      {"*.*", 0, "NOTES.TXT PATIENTS.DAT PATIENTS.IX PTRECNO RO.TXT"},
      {"*.*", kAttrArchive | kAttrReadOnly, "NOTES.TXT PATIENTS.DAT PATIENTS.IX PTRECNO RO.TXT"},
      {"*.*", kAttrHidden, "HID.TXT NOTES.TXT PATIENTS.DAT PATIENTS.IX PTRECNO RO.TXT"},
      {"*.*", kAttrHidden | kAttrSystem,
       "HID.TXT JUNK.SWP NOTES.TXT PATIENTS.DAT PATIENTS.IX PTRECNO RO.TXT"},
      {"*.*", kAttrDirectory, ". .. NOTES.TXT PATIENTS.DAT PATIENTS.IX PTRECNO RO.TXT SUB"},
      {"*", 0, "PTRECNO"},
      {"PATIENTS.*", 0, "PATIENTS.DAT PATIENTS.IX"},
      {"provider.dat", 0, "error 18"},
      {"*.TXT", kAttrVolume, "error 18"},
      {"SUB\\*.*", kAttrDirectory, ". .. INNER.TXT"},
      {"sub/*.txt", 0, "INNER.TXT"},
      {"Q:*.*", kAttrDirectory, "INNER.TXT"},  // a drive's root has no "." and ".."
      {"Q:\\*.*", 0, "INNER.TXT"},
      {"NONE\\*.*", 0, "error 3"},
      {"Z:*.*", 0, "error 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.mask, c.attr), c.names) << c.mask;

  SearchRec rec;
  ASSERT_EQ(DosFindFirst("PATIENTS.DAT", 0, rec), 0);
  EXPECT_EQ(rec.size, 5u);
  EXPECT_EQ(rec.attr, 0);
  ASSERT_EQ(DosFindFirst("RO.TXT", 0, rec), 0);
  EXPECT_EQ(rec.attr, kAttrReadOnly);
}

}  // namespace
}  // namespace pc
