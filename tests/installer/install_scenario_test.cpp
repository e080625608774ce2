// ZEBINST driven through the headless machine: the form typed as a user would,
// a source drive A and a target drive C mapped to folders of the test, and
// the files and texts the install leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "installer/install.h"
#include "installer/install_screen.h"
#include "installer/sha256.h"
#include "installer/ustar_fixture.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/drive_map.h"
#include "platform/pc/headless.h"
#include "platform/ui/entry_screen.h"
#include "tests/shell/golden.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using shell_test::CheckGolden;
using shell_test::GoldenOf;

// The headless machine, which also keeps the screen as it was when the
// program first waited for a key: the form as the user first sees it.
class InstallMachine : public pc::Headless {
 public:
  void WaitInput(int timeout_ms, bool must, int extra_fd) override {
    if (first_text_.empty()) {
      first_text_ = DumpText();
      first_attrs_ = DumpAttrs();
    }
    pc::Headless::WaitInput(timeout_ms, must, extra_fd);
  }
  std::string FirstScreen() const { return GoldenOf(first_text_, first_attrs_); }

 private:
  std::string first_text_, first_attrs_;
};

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

UstarFixture Distribution() {
  UstarFixture a;
  a.Add("zeb4", "#!/bin/sh\necho zeb4\n")
      .Add("release.frm", "release")
      .Add("PTINTAKE.FRM", "intake");
  return a;
}

const std::string kBlanks(32, ' ');
const std::string kTypeZeb4 = kBlanks + "\nType ZEB4 to RUN the program...  \n" + kBlanks + "\n";

class InstallScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("zebinst." + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "A");
    fs::create_directories(root_ / "C");
    fs::current_path(root_);
    UseArchive(Distribution().Bytes());
    MapDrives((root_ / "A").string(), (root_ / "C").string());
    pc::ResetDosCallCount();
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    pc::DosSetVerify(false);
    pc::ResetDosCallCount();
    unsetenv("ZEB_DRIVE_A");
    unsetenv("ZEB_DRIVE_C");
    pc::ReloadDriveMap();
    fs::permissions(root_ / "C", fs::perms::owner_all);
    fs::remove_all(root_);
  }
  static void MapDrives(const std::string& a, const std::string& c) {
    if (a.empty())
      unsetenv("ZEB_DRIVE_A");
    else
      setenv("ZEB_DRIVE_A", a.c_str(), 1);
    setenv("ZEB_DRIVE_C", c.c_str(), 1);
    pc::ReloadDriveMap();
  }
  // ZEB.EXE on drive A, and the digest the installer takes for it.
  void UseArchive(const std::string& archive, const std::string& digest = {}) {
    Write(root_ / "A" / "ZEB.EXE", archive);
    digest_ = digest.empty() ? Sha256Hex(Sha256(archive)) : digest;
  }
  InstallEnd Run() { return Install(digest_); }
  // Every file and folder under the test's root.
  std::set<std::string> Tree() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      names.insert(fs::relative(e.path(), root_).string());
    return names;
  }

  InstallMachine machine_;
  fs::path root_, old_cwd_;
  std::string digest_;
};

TEST_F(InstallScenario, TheDefaultsInstallFromAIntoCZeb) {
  machine_.PushKey(pc::key::kEsc);
  InstallEnd end = Run();
  EXPECT_EQ(CheckGolden("entry_screen", machine_.FirstScreen()), "");
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_FALSE(end.run_error);
  EXPECT_EQ(end.transcript,
            "    \n   New Directory Created...    \n"
            "   Copying ZEB.EXE to SubDir...Program Expanded...\n" +
                kTypeZeb4);
  EXPECT_EQ(Read(root_ / "C/ZEB/zeb4"), "#!/bin/sh\necho zeb4\n");
  EXPECT_EQ(fs::status(root_ / "C/ZEB/zeb4").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  EXPECT_EQ(Read(root_ / "C/ZEB/release.frm"), "release");
  EXPECT_EQ(Read(root_ / "C/ZEB/PTINTAKE.FRM"), "intake");
  EXPECT_EQ(Tree(), (std::set<std::string>{"A", "A/ZEB.EXE", "C", "C/ZEB", "C/ZEB/zeb4",
                                           "C/ZEB/release.frm", "C/ZEB/PTINTAKE.FRM"}));
  // The screen after the pause: the three lines alone.
  EXPECT_GE(machine_.VirtualMs(), 4000u);
  EXPECT_EQ(machine_.Row(1), kBlanks + std::string(48, ' '));
  EXPECT_EQ(machine_.Row(2).substr(0, 33), "Type ZEB4 to RUN the program...  ");
  EXPECT_EQ(machine_.Row(4), std::string(80, ' '));
  EXPECT_TRUE(pc::DosVerify());  // switched on, and left on
}

// What picture "A" does with each byte typed: the stored byte, or refused.
TEST(InstallPicture, CaseTable) {
  std::string table;
  for (int ch = 0; ch < 256; ++ch) {
    std::optional<uint8_t> stored = ui::PictureAccepts('A', static_cast<uint8_t>(ch));
    char line[32];
    if (stored)
      std::snprintf(line, sizeof line, "%02X -> %02X\n", ch, *stored);
    else
      std::snprintf(line, sizeof line, "%02X refused\n", ch);
    table += line;
  }
  EXPECT_EQ(CheckGolden("picture_a", table), "");
}

TEST_F(InstallScenario, TypingIntoTheForm) {
  using namespace pc::key;
  struct Case {
    const char* what;
    std::vector<pc::KeyWord> keys;  // Esc follows
    std::string to_drive, subdir;
    size_t bells;
  };
  const auto k = [](std::string_view text) {
    std::vector<pc::KeyWord> keys;
    for (char c : text) keys.push_back(pc::KeyForChar(static_cast<uint8_t>(c)));
    return keys;
  };
  const auto cat = [](std::vector<pc::KeyWord> a, const std::vector<pc::KeyWord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"a digit and a backslash ring the bell", cat(cat({kTab}, k("1\\")), {kTab}), "C", "ZEB", 2},
      {"a name left with Esc in its field is not used", cat({kTab, kTab}, k("NEW")), "C", "ZEB", 0},
      {"a name left for another field is used", cat(cat({kTab, kTab}, k("new")), {kEnter}), "C",
       "NEW", 0},
      {"trailing blanks are dropped", cat(cat({kTab, kTab}, k("AB  ")), {kEnter}), "C", "AB", 0},
      {"'..' rings the bell and the form comes again",
       cat(cat(cat(cat({kTab, kTab}, k("..")), {kEnter, kEsc, kTab, kTab}), k("X")), {kEnter}), "C",
       "X", 1},
      {"'.' too",
       cat(cat(cat(cat({kTab, kTab}, k(".")), {kEnter, kEsc, kTab, kTab}), k("Y")), {kEnter}), "C",
       "Y", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t bells_before = machine_.Beeps().size();
    for (pc::KeyWord key : c.keys) machine_.PushKey(key);
    machine_.PushKey(kEsc);
    InstallEnd end = Run();
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(ToDrive, c.to_drive);
    EXPECT_EQ(SubDirName, c.subdir);
    EXPECT_TRUE(fs::exists(root_ / "C" / c.subdir / "zeb4"));
    ASSERT_EQ(machine_.Beeps().size() - bells_before, c.bells);
    for (size_t i = bells_before; i < machine_.Beeps().size(); ++i) {
      EXPECT_EQ(machine_.Beeps()[i].hz, 700);
      EXPECT_EQ(machine_.Beeps()[i].ms, 100u);
    }
  }
}

TEST_F(InstallScenario, ASecondInstallKeepsTheFormsAndThePracticeFiles) {
  machine_.PushKey(pc::key::kEsc);
  ASSERT_EQ(Run().exit_code, 0);
  Write(root_ / "C/ZEB/release.frm", "our own letter");
  Write(root_ / "C/ZEB/PATIENTS.DAT", "patients");
  UseArchive(UstarFixture().Add("zeb4", "new zeb4").Add("release.frm", "new").Bytes());
  machine_.PushKey(pc::key::kEsc);
  InstallEnd end = Run();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.transcript,
            "Cannot create directory\n"
            "    \n   Copying ZEB.EXE to SubDir...Program Expanded...\n" +
                kTypeZeb4);
  EXPECT_EQ(Read(root_ / "C/ZEB/zeb4"), "new zeb4");
  EXPECT_EQ(Read(root_ / "C/ZEB/release.frm"), "our own letter");
  EXPECT_EQ(Read(root_ / "C/ZEB/PATIENTS.DAT"), "patients");
  EXPECT_FALSE(fs::exists(root_ / "C/ZEB/ZEB.EXE"));
}

// Each archive is refused after the copy: the text, exit code 1, the copy
// erased, and nothing else written, the practice's files included.
TEST_F(InstallScenario, ABadArchiveIsRefusedAndChangesNothing) {
  const std::string good = Distribution().Bytes();
  const std::string good_digest = Sha256Hex(Sha256(good));
  std::string changed = good;
  changed[520] ^= 1;
  struct Case {
    const char* what;
    std::string archive;
    bool own_digest;  // else the distribution's: the digest check refuses it
    const char* why;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, 1024), false,
       "ZEB.EXE is damaged or is not the archive of this installer."},
      {"one byte changed", changed, false,
       "ZEB.EXE is damaged or is not the archive of this installer."},
      {"../x", Distribution().Add("../x", "x").Bytes(), true,
       "ZEB.EXE holds a file that the installer does not take."},
      {"/etc/x", Distribution().Add("/etc/x", "x").Bytes(), true,
       "ZEB.EXE holds a file that the installer does not take."},
      {"a symlink", Distribution().Add("zeblink", "", '2').Bytes(), true,
       "ZEB.EXE holds a file that the installer does not take."},
      {"a device", Distribution().Add("zeblink", "", '3').Bytes(), true,
       "ZEB.EXE holds a file that the installer does not take."},
      {"an extra member", Distribution().Add("PATIENTS.DAT", "").Bytes(), true,
       "ZEB.EXE holds a file that the installer does not take."},
      {"not an archive", std::string(2048, 'x'), true, "ZEB.EXE is not a readable archive."},
  };
  Write(root_ / "C/ZEB/PATIENTS.DAT", "patients");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseArchive(c.archive, c.own_digest ? "" : good_digest);
    const std::set<std::string> before = Tree();
    machine_.PushKey(pc::key::kEsc);
    InstallEnd end = Run();
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_FALSE(end.run_error);
    EXPECT_EQ(end.transcript,
              "Cannot create directory\n    \n"
              "   Copying ZEB.EXE to SubDir...Error expanding ZEB.EXE\n" +
                  std::string(c.why) + "\n");
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(Read(root_ / "C/ZEB/PATIENTS.DAT"), "patients");
    EXPECT_EQ(Read(root_ / "A/ZEB.EXE"), c.archive);
  }
  EXPECT_FALSE(fs::exists("/etc/x"));
}

TEST_F(InstallScenario, DrivesAndDisksThatFail) {
  struct Case {
    const char* what;
    std::string drive_a, drive_c;  // "-": as the fixture maps it
    std::function<void(const fs::path& root)> prepare;
    int exit_code;
    bool run_error;
    std::string transcript;
    std::set<std::string> tree;  // under the root, after
  };
  const std::string a = (root_ / "A").string(), c = (root_ / "C").string();
  const std::string copying =
      "    \n   New Directory Created...    \n"
      "   Copying ZEB.EXE to SubDir...";
  const Case cases[] = {
      {"no ZEB.EXE on the source drive",
       a,
       c,
       [](const fs::path& r) { fs::remove(r / "A/ZEB.EXE"); },
       2,
       true,
       "    \n   New Directory Created...",
       {"A", "C", "C/ZEB"}},
      {"the source drive is not mapped",
       "",
       c,
       nullptr,
       0,
       false,
       "    \n   New Directory Created...Drive is Not Responding...\n",
       {"A", "A/ZEB.EXE", "C", "C/ZEB"}},
      {"the target drive is not mapped",
       a,
       "",
       nullptr,
       0,
       false,
       "Drive C: not responding; call ZEB support\n"
       "at the number on your distribution disks.\n",
       {"A", "A/ZEB.EXE", "C"}},
      {"the target drive is read-only",
       a,
       c,
       [](const fs::path& r) {
         fs::permissions(r / "C", fs::perms::owner_read | fs::perms::owner_exec);
       },
       3,
       true,
       "Cannot create directory\n",
       {"A", "A/ZEB.EXE", "C"}},
      {"the target disk fills during the copy",
       a,
       c,
       [](const fs::path&) { pc::ArmDosFault(1, pc::DosFault::kShortWrite); },
       101,
       true,
       copying,
       {"A", "A/ZEB.EXE", "C", "C/ZEB"}},
      {"a verify after a write fails",
       a,
       c,
       [](const fs::path&) { pc::ArmDosFault(1, pc::DosFault::kBadReadBack); },
       29,
       true,
       copying,
       {"A", "A/ZEB.EXE", "C", "C/ZEB"}},
      {"the source is the target",
       (root_ / "C/ZEB").string(),
       c,
       [](const fs::path& r) { Write(r / "C/ZEB/ZEB.EXE", Read(r / "A/ZEB.EXE")); },
       5,
       true,
       "Cannot create directory\n",
       {"A", "A/ZEB.EXE", "C", "C/ZEB", "C/ZEB/ZEB.EXE"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::permissions(root_ / "C", fs::perms::owner_all);
    fs::remove_all(root_ / "C");
    fs::create_directories(root_ / "C");
    UseArchive(Distribution().Bytes());
    if (k.prepare) k.prepare(root_);
    MapDrives(k.drive_a, k.drive_c);
    machine_.PushKey(pc::key::kEsc);
    InstallEnd end = Run();
    pc::ResetDosCallCount();
    EXPECT_EQ(end.exit_code, k.exit_code);
    EXPECT_EQ(end.run_error, k.run_error);
    EXPECT_EQ(end.transcript, k.transcript);
    EXPECT_EQ(Tree(), k.tree);
    if (k.exit_code == 5) {
      EXPECT_EQ(Read(root_ / "C/ZEB/ZEB.EXE"), Distribution().Bytes());
    }
  }
}

}  // namespace
}  // namespace installer
