#include "platform/pc/dos_name.h"

#include <gtest/gtest.h>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_test_dir.h"

namespace pc {
namespace {

using DosName = DosTestDir;

TEST_F(DosName, ExistingNamesAreFoundInAnyCase) {
  HostFile("Notes.txt");
  HostFile("Data/Patients.DAT");
  HostFile("Both/ab.txt");
  HostFile("Both/AB.TXT");
  HostFile("Three/x.dat");
  HostFile("Three/X.Dat");
  struct Case {
    const char* dos;
    NameUse use;
    uint16_t error;
    const char* host;  // relative to the test folder
  };
  const Case cases[] = {
      {"NOTES.TXT", NameUse::kExisting, 0, "Notes.txt"},
      {"notes.txt", NameUse::kExisting, 0, "Notes.txt"},
      {"DATA\\PATIENTS.DAT", NameUse::kExisting, 0, "Data/Patients.DAT"},
      {"data/patients.dat", NameUse::kExisting, 0, "Data/Patients.DAT"},
      {"BOTH\\AB.TXT", NameUse::kExisting, 0, "Both/AB.TXT"},  // the exact match wins
      {"Both\\ab.txt", NameUse::kExisting, 0, "Both/ab.txt"},
      {"Both\\Ab.Txt", NameUse::kExisting, kDosAccessDenied, ""},  // ambiguous: not guessed
      {"THREE\\X.DAT", NameUse::kExisting, kDosAccessDenied, ""},
      {"Data\\New.Dat", NameUse::kExisting, kDosFileNotFound, ""},
      {"Data\\New.Dat", NameUse::kCreate, 0, "Data/New.Dat"},  // spelled as given
      {"DATA\\PATIENTS.DAT", NameUse::kCreate, 0, "Data/Patients.DAT"},
      {"Nowhere\\X", NameUse::kCreate, kDosPathNotFound, ""},
      {"Notes.txt\\X", NameUse::kCreate, kDosPathNotFound, ""},
      {"DATA\\..\\.\\NOTES.TXT", NameUse::kExisting, 0, "Notes.txt"},
      {"DATA\\", NameUse::kExisting, 0, "Data"},
  };
  for (const Case& c : cases) {
    std::string host = "unchanged";
    EXPECT_EQ(ResolveDosName(c.dos, c.use, host), c.error) << c.dos;
    EXPECT_EQ(host, c.error ? "" : Host(c.host)) << c.dos;
  }
  std::string host;
  ASSERT_EQ(ResolveDosName(DosPathOfHost(Host("Data/Patients.DAT")), NameUse::kExisting, host), 0);
  EXPECT_EQ(host, Host("Data/Patients.DAT"));
}

TEST(DosNames, PrivateFileNames) {
  struct Case {
    const char* name;
    bool is_private;
  };
  const Case cases[] = {
      {"PATIENTS.DAT", true}, {"patients.ix", true},   {"C:\\ZEB\\PROVIDER.DAT", true},
      {"PROVIDER.DIA", true}, {"ARCHIVE.DAT", true},   {"archive.dat", true},
      {"PTRECNO", true},      {"SAVE.SAV", true},      {"PATIENTS.MSG", true},
      {"JUNK.SWP", true},     {"X/Y.SAV", true},       {"ARCHIVE.BAK", false},
      {"COMMFIG.DAT", false}, {"FORM1500.TXT", false}, {"PATIENTSX.DAT", false},
      {"OTHER.SWP", false},   {"SAV", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPrivateFileName(c.name), c.is_private) << c.name;
}

TEST(DosNames, WildcardTable) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "PATIENTS.DAT", true},
      {"*.*", "PTRECNO", true},
      {"*.*", "..", true},
      {"*", "PTRECNO", true},
      {"*", "A.TXT", false},
      {"*.DAT", "patients.dat", true},
      {"*.DAT", "PATIENTS.IX", false},
      {"P*.D*", "PROVIDER.DIA", true},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", ".TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"A?C.*", "AC.X", false},
      {"A?C.*", "ABC.X", true},
      {"A?C.*", "ABBC.X", false},
      {"*X.TXT", "ABC.TXT", true},  // DOS ignores what follows '*' in a part
      {"NOTES", "NOTES", true},
      {"NOTES", "NOTES.TXT", false},
      {"NOTES.", "NOTES", true},
      {"*.TX?", "A.TX", true},
      {"*.TX?", "A.TXTX", false},
      {"README.MD", "ReadMe.md", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosWildcardMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

using DriveMap = DosTestDir;

TEST_F(DriveMap, FloppyParametersAreTheStandardFormats) {
  struct Case {
    const char* kind;
    uint8_t media;
    uint16_t max_cluster, sectors_per_fat;
  };
  const Case cases[] = {
      {"fd360", 0xFD, 355, 2},
      {"fd720", 0xF9, 714, 3},
      {"fd1200", 0xF9, 2372, 7},
      {"fd1440", 0xF0, 2848, 9},
  };
  for (const Case& c : cases) {
    setenv("ZEB_DRIVE_B", (dir_ + "," + c.kind).c_str(), 1);
    setenv("ZEB_DRIVE_E", (dir_ + ",subst:B").c_str(), 1);
    ReloadDriveMap();
    for (char letter : {'B', 'E'}) {
      std::optional<DriveParams> p = GetDriveParams(letter);
      ASSERT_TRUE(p) << c.kind;
      EXPECT_EQ(p->media, c.media) << c.kind;
      EXPECT_EQ(p->dpb_media, c.media) << c.kind;
      EXPECT_EQ(p->max_cluster, c.max_cluster) << c.kind;
      EXPECT_EQ(p->sectors_per_fat, c.sectors_per_fat) << c.kind;
      EXPECT_EQ(p->fat_count, 2) << c.kind;
      EXPECT_EQ(p->dpb_drive, 1) << c.kind;  // E: stands for B:
    }
  }
  EXPECT_FALSE(GetDriveParams('Z'));
}

TEST_F(DriveMap, LettersKindsAndFreeSpace) {
  HostFile("dist/A.TXT");
  HostFile("target/x");
  setenv("ZEB_DRIVE_A", (Host("dist") + ",fd1440").c_str(), 1);
  setenv("ZEB_DRIVE_D", (Host("target") + ",fixed,free=12345").c_str(), 1);
  setenv("ZEB_DRIVE_E", (Host("target") + ",subst:A").c_str(), 1);
  setenv("ZEB_DRIVE_F", (Host("target") + ",subst:G").c_str(), 1);  // a cycle
  setenv("ZEB_DRIVE_G", (Host("target") + ",subst:F").c_str(), 1);
  ReloadDriveMap();
  EXPECT_EQ(DriveLetters(), (std::vector<char>{'A', 'C', 'D', 'E', 'F', 'G'}));
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_FALSE(GetDriveParams('F'));  // a cycle of substitutions ends
  uint64_t free = 0;
  ASSERT_EQ(DiskFree('D', free), 0);
  EXPECT_EQ(free, 12345u);
  EXPECT_EQ(DiskFree('Z', free), kDosInvalidDrive);
  ASSERT_EQ(DiskFree('C', free), 0);
  EXPECT_GT(free, 0u);

  std::string host;
  ASSERT_EQ(ResolveDosName("a:a.txt", NameUse::kExisting, host), 0);
  EXPECT_EQ(host, Host("dist/A.TXT"));
  EXPECT_EQ(DosPathOfHost(Host("dist/A.TXT")), "A:\\A.TXT");

  // Each drive keeps its own current directory; changing drives moves the process.
  HostFile("target/SUB/y");
  ASSERT_EQ(SetDriveCwd('D', Host("target/SUB")), 0);
  EXPECT_EQ(CurrentDrive(), 'C');
  ASSERT_EQ(ResolveDosName("D:Y", NameUse::kExisting, host), 0);
  EXPECT_EQ(host, Host("target/SUB/y"));
  ASSERT_EQ(SetCurrentDrive('D'), 0);
  EXPECT_EQ(CurrentDrive(), 'D');
  ASSERT_EQ(ResolveDosName("Y", NameUse::kExisting, host), 0);
  EXPECT_EQ(host, Host("target/SUB/y"));
  ASSERT_EQ(SetCurrentDrive('C'), 0);
  EXPECT_EQ(std::filesystem::current_path().string(), dir_);
  EXPECT_EQ(SetCurrentDrive('Z'), kDosInvalidDrive);

  std::string full;
  ASSERT_EQ(DosFullPath("d:new.txt", full), 0);
  EXPECT_EQ(full, "D:\\SUB\\NEW.TXT");
  ASSERT_EQ(DosFullPath("A:\\..\\a.txt", full), 0);
  EXPECT_EQ(full, "A:\\A.TXT");
  EXPECT_EQ(DosFullPath("D:NO\\X", full), kDosPathNotFound);

  // A current directory removed meanwhile gives way to the root.
  std::filesystem::remove_all(Host("target/SUB"));
  ASSERT_EQ(SetCurrentDrive('D'), 0);
  EXPECT_EQ(std::filesystem::current_path().string(), Host("target"));
  std::string cwd;
  ASSERT_EQ(DosGetCwd('D', cwd), 0);
  EXPECT_EQ(cwd, "\\");
  ASSERT_EQ(SetCurrentDrive('C'), 0);
  setenv("ZEB_DRIVE_C", "", 1);
  ReloadDriveMap();
  EXPECT_EQ(FindDrive('C'), nullptr);
}

}  // namespace
}  // namespace pc
