/*
 * Runs ExpandPayload on archives built in memory and compares the folder tree on the host before
 * and after. Release supplies a well-formed archive and Digest the matching checksum, so that a
 * case can get past the digest check and reach the checks behind it. One test follows two installs
 * in a row, one goes through the refusals, and one arms DOS faults in the middle of a write. The
 * unpacker writes to the current directory, so the fixture has to enter its practice folder before
 * a test runs.
 */
#include "installer/payload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "installer/sha256.h"
#include "installer/ustar_fixture.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_test_dir.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

std::string Digest(const std::string& archive) {
  return Sha256Hex(Sha256(archive));
}

// The practice folder "ZEB" inside the test folder is the current directory,
// so a name that climbs out of it would land in the test folder.
class PayloadTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    DosTestDir::SetUp();
    HostFile("ZEB/PATIENTS.DAT", "patients");
    // The folder must exist before it can be entered, so the patient file goes in first.
    fs::current_path(Host("ZEB"));
  }
  void TearDown() override {
    // The verify setting does not belong to the fixture object; left on, it would carry over into
    // the next test.
    pc::DosSetVerify(false);
    DosTestDir::TearDown();
  }
  // Every file and folder under the test folder.
  std::set<std::string> Tree() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      names.insert(fs::relative(e.path(), dir_).string());
    return names;
  }
};

// zeb4 comes first, so its header fills bytes 0 to 511 and its data starts at 512; the offsets
// used in the tests below depend on this order.
UstarFixture Release(const std::string& zeb4) {
  UstarFixture a;
  a.Add("zeb4", zeb4)
      .Add("zeblink", "link")
      .Add("release.frm", "form")
      .Add("PTINTAKE.FRM", "intake");
  return a;
}

TEST_F(PayloadTest, ReplacesProgramsAndWritesOnlyAbsentTemplates) {
  HostFile("ZEB/RELEASE.FRM", "the practice's own");
  const std::string v1 = Release("v1").Bytes();
  ASSERT_EQ(ExpandPayload(v1, Digest(v1)).status, PayloadStatus::kExpanded);
  EXPECT_EQ(HostText("ZEB/zeb4"), "v1");
  EXPECT_EQ(HostText("ZEB/zeblink"), "link");
  EXPECT_EQ(HostText("ZEB/PTINTAKE.FRM"), "intake");
  EXPECT_EQ(HostText("ZEB/RELEASE.FRM"), "the practice's own");
  // DOS names ignore case, so RELEASE.FRM counts as the template already being there; a second
  // file in lower case would mean the lookup had missed it.
  EXPECT_FALSE(fs::exists(Host("ZEB/release.frm")));
  EXPECT_EQ(HostMode("ZEB/zeb4"), 0755u);
  EXPECT_EQ(HostText("ZEB/PATIENTS.DAT"), "patients");

  // Stands for the practice editing a template between two installs: the second run must replace
  // zeb4 but keep this text.
  std::ofstream(Host("ZEB/PTINTAKE.FRM")) << "changed";
  const std::string v2 = Release("v2").Bytes();
  ASSERT_EQ(ExpandPayload(v2, Digest(v2)).status, PayloadStatus::kExpanded);
  EXPECT_EQ(HostText("ZEB/zeb4"), "v2");
  EXPECT_EQ(HostText("ZEB/PTINTAKE.FRM"), "changed");
  // The exact set also shows that no .$$$ file outlived its rename.
  EXPECT_EQ(Tree(), (std::set<std::string>{"ZEB", "ZEB/PATIENTS.DAT", "ZEB/RELEASE.FRM",
                                           "ZEB/PTINTAKE.FRM", "ZEB/zeb4", "ZEB/zeblink"}));
}

TEST_F(PayloadTest, RefusesAnArchiveBeforeWritingAnything) {
  const std::string good = Release("v1").Bytes();
  std::string changed = good;
  // Offset 600 lies in the block after zeb4's header, so no header field changes and the archive
  // still parses: only the digest tells the two apart.
  changed[600] ^= 0x20;  // one byte of zeb4's data
  struct Case {
    const char* what;
    std::string archive;
    std::string digest;  // empty: the archive's own
    PayloadStatus status;
  };
  // The cut at 1500 falls inside the second header, which starts at 1024 and needs 512 bytes. With
  // the digest of the whole archive it is refused as a wrong digest, since that check runs first;
  // with its own digest it gets as far as the reader, which finds it damaged.
  const Case cases[] = {
      {"one byte changed", changed, Digest(good), PayloadStatus::kWrongDigest},
      {"truncated", good.substr(0, 1500), Digest(good), PayloadStatus::kWrongDigest},
      {"truncated, matching digest", good.substr(0, 1500), "", PayloadStatus::kDamaged},
      {"../x", Release("v1").Add("../x", "x").Bytes(), "", PayloadStatus::kBadMember},
      {"/etc/x", Release("v1").Add("/etc/x", "x").Bytes(), "", PayloadStatus::kBadMember},
      {"a folder in the name", UstarFixture().Add("sub/zeb4", "x").Bytes(), "",
       PayloadStatus::kBadMember},
      {"a symlink", UstarFixture().Add("zeb4", "x").Add("zeblink", "", '2').Bytes(), "",
       PayloadStatus::kBadMember},
      {"a hard link", UstarFixture().Add("zeb4", "x").Add("zeblink", "", '1').Bytes(), "",
       PayloadStatus::kBadMember},
      {"a device", UstarFixture().Add("zeb4", "x").Add("zeblink", "", '3').Bytes(), "",
       PayloadStatus::kBadMember},
      {"a folder", UstarFixture().Add("zeb4", "x").Add("zeblink", "", '5').Bytes(), "",
       PayloadStatus::kBadMember},
      {"an extra member", Release("v1").Add("PATIENTS.DAT", "x").Bytes(), "",
       PayloadStatus::kBadMember},
      {"zeb4 twice", Release("v1").Add("zeb4", "again").Bytes(), "", PayloadStatus::kBadMember},
      {"no zeb4", UstarFixture().Add("zeblink", "x").Bytes(), "", PayloadStatus::kMissingProgram},
  };
  // One snapshot serves all the cases, because none of them may write anything.
  const std::set<std::string> before = Tree();
  for (const Case& c : cases) {
    const std::string digest = c.digest.empty() ? Digest(c.archive) : c.digest;
    EXPECT_EQ(ExpandPayload(c.archive, digest).status, c.status) << c.what;
    EXPECT_EQ(Tree(), before) << c.what;
  }
  EXPECT_EQ(HostText("ZEB/PATIENTS.DAT"), "patients");
}

TEST_F(PayloadTest, AFailedWriteLeavesNoTemporaryFile) {
  const std::string a = Release("v1").Bytes();
  // The write takes fewer bytes than asked, which WriteFile turns into 101, and Install then
  // erases zeb4.$$$.
  pc::ArmDosFault(1, pc::DosFault::kShortWrite);
  PayloadResult r = ExpandPayload(a, Digest(a));
  EXPECT_EQ(r.status, PayloadStatus::kWriteFailed);
  EXPECT_EQ(r.dos_error, 101);
  // With verify on, the bad read-back comes out as a DOS write fault, a different error that must
  // lead to the same clean-up.
  pc::DosSetVerify(true);
  pc::ArmDosFault(1, pc::DosFault::kBadReadBack);
  r = ExpandPayload(a, Digest(a));
  EXPECT_EQ(r.status, PayloadStatus::kWriteFailed);
  EXPECT_EQ(r.dos_error, pc::kDosWriteFault);
  EXPECT_EQ(Tree(), (std::set<std::string>{"ZEB", "ZEB/PATIENTS.DAT"}));
}

}  // namespace
}  // namespace installer
