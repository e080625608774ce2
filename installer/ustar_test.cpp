/*
 * Tests the ustar reader on archives from the host's tar, which show that it agrees with a real
 * writer, and on fixture archives damaged at known offsets. Each test gets its own temporary
 * folder, whose subfolder "in" is what Tar packs. The host must have a tar that knows the ustar
 * and gnu formats.
 */
#include "installer/ustar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "installer/ustar_fixture.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

class UstarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zeb_ustar." + std::to_string(std::random_device{}()));
    fs::create_directories(dir_ / "in");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // An archive that GNU tar writes of the folder "in".
  std::string Tar(const std::string& format) {
    // Packing "." from inside the folder makes every member name start with "./", which the
    // lookups below rely on.
    const std::string command = "tar --format=" + format + " -cf '" + (dir_ / "a.tar").string() +
                                "' -C '" + (dir_ / "in").string() + "' .";
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return a string.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir_ / "a.tar", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(UstarTest, ReadsWhatTarWrites) {
  std::ofstream(dir_ / "in" / "zeb4", std::ios::binary) << std::string(1000, 'z');
  std::ofstream(dir_ / "in" / "empty", std::ios::binary);
  // With "./" before it and "/" after it the folder's path is 101 bytes, one more than the name
  // field holds.
  const std::string deep(98, 'd');  // longer than the name field: split into the prefix
  fs::create_directories(dir_ / "in" / deep);
  std::ofstream(dir_ / "in" / deep / "f.txt", std::ios::binary) << "x";
  fs::create_symlink("zeb4", dir_ / "in" / "link");

  const std::string archive = Tar("ustar");  // the members' data are views into it
  std::vector<UstarMember> members;
  ASSERT_EQ(ReadUstar(archive, members), UstarError::kNone);
  // Keyed by name because tar stores a folder's entries in whatever order the file system lists
  // them.
  std::map<std::string, UstarMember> by_name;
  for (const UstarMember& m : members) by_name[m.name] = m;
  ASSERT_EQ(by_name.count("./zeb4"), 1u);
  EXPECT_EQ(by_name["./zeb4"].type, '0');
  EXPECT_EQ(by_name["./zeb4"].data, std::string(1000, 'z'));
  EXPECT_EQ(by_name["./empty"].data, "");
  EXPECT_EQ(by_name["./" + deep + "/f.txt"].data, "x");
  EXPECT_EQ(by_name["./" + deep + "/"].type, '5');
  EXPECT_EQ(by_name["./link"].type, '2');
  EXPECT_EQ(by_name["./link"].data, "");
}

TEST_F(UstarTest, RefusesDamage) {
  // Layout: a's header at 0, its 700 bytes padded to 1024 from 512 on, b's header at 1536, b's
  // data at 2048, and the end blocks from 2560 to 3584. The cuts below are taken from these
  // offsets.
  const std::string good = UstarFixture().Add("a", std::string(700, 'a')).Add("b", "b").Bytes();
  std::vector<UstarMember> members;
  ASSERT_EQ(ReadUstar(good, members), UstarError::kNone);
  ASSERT_EQ(members.size(), 2u);

  std::string bad_sum = good;
  // Byte 10 is padding in the name field; going from 0 to 1 it leaves the name as it was but makes
  // the sum one more than the stored one.
  bad_sum[10] ^= 1;
  std::string bad_magic = good;
  // Byte 262 is the NUL that closes the magic; the GNU format has a blank there too.
  bad_magic[262] = ' ';
  std::string bad_size = good;
  bad_size[124] = '9';
  struct Case {
    const char* what;
    std::string archive;
    UstarError error;
  };
  const Case cases[] = {
      {"empty", "", UstarError::kTruncated},
      {"cut in a member's data", good.substr(0, 1024), UstarError::kTruncated},
      {"cut in a header", good.substr(0, 1536 + 100), UstarError::kTruncated},
      {"one end block", good.substr(0, good.size() - 512), UstarError::kTruncated},
      {"checksum", bad_sum, UstarError::kBadHeader},
      {"magic", bad_magic, UstarError::kBadHeader},
      {"size not octal", bad_size, UstarError::kBadHeader},
      {"the GNU format", Tar("gnu"), UstarError::kBadHeader},
  };
  // The vector is reused from case to case, as ReadUstar empties it first.
  for (const Case& c : cases) EXPECT_EQ(ReadUstar(c.archive, members), c.error) << c.what;
}

}  // namespace
}  // namespace installer
