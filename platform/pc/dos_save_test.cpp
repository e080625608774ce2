#include "platform/pc/dos_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/pc/dos_test_dir.h"

namespace pc {
namespace {

using DosSaveTest = DosTestDir;

TEST_F(DosSaveTest, ReplaceTakesTheNameOverAnExistingFile) {
  HostFile("NEW.TMP", "new");
  HostFile("NOTES.TXT", "old");
  EXPECT_EQ(DosReplaceFile("new.tmp", "NOTES.TXT"), 0);
  EXPECT_EQ(HostText("NOTES.TXT"), "new");
  EXPECT_FALSE(std::filesystem::exists(Host("NEW.TMP")));
  EXPECT_EQ(DosReplaceFile("GONE.TMP", "NOTES.TXT"), kDosFileNotFound);
}

TEST_F(DosSaveTest, ALinkIsASecondNameAndNeverReplaces) {
  HostFile("NOTES.TXT", "old");
  HostFile("TAKEN.BAK", "other");
  EXPECT_EQ(DosLinkFile("NOTES.TXT", "NOTES.BAK"), 0);
  EXPECT_TRUE(DosSameFile("notes.bak", "NOTES.TXT"));
  EXPECT_EQ(DosLinkFile("NOTES.TXT", "TAKEN.BAK"), kDosAccessDenied);
  EXPECT_EQ(HostText("TAKEN.BAK"), "other");
  EXPECT_FALSE(DosSameFile("TAKEN.BAK", "NOTES.TXT"));
  EXPECT_FALSE(DosSameFile("MISSING", "NOTES.TXT"));
}

TEST_F(DosSaveTest, KindsAndPermissions) {
  HostFile("PLAIN", "x");
  std::filesystem::create_directory(Host("FOLDER"));
  ASSERT_EQ(mkfifo(Host("PIPE").c_str(), 0600), 0);
  FileKind kind;
  EXPECT_EQ(DosFileKind("PLAIN", kind), 0);
  EXPECT_EQ(kind, FileKind::kRegular);
  for (const char* other : {"FOLDER", "PIPE"}) {
    EXPECT_EQ(DosFileKind(other, kind), 0);
    EXPECT_EQ(kind, FileKind::kOther) << other;
  }
  EXPECT_EQ(DosFileKind("MISSING", kind), kDosFileNotFound);
  EXPECT_EQ(DosSetPermissions("PLAIN", 0640), 0);
  uint32_t mode = 0;
  EXPECT_EQ(DosGetPermissions("PLAIN", mode), 0);
  EXPECT_EQ(mode, 0640u);
}

}  // namespace
}  // namespace pc
