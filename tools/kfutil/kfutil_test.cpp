// kfutil as a program: gen makes a file through the engine, and stat, verify
// and dump read it back through the independent checker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/dos_test_dir.h"
#include "tools/kfutil/gen.h"
#include "tools/kfutil/key_layout.h"
#include "tools/kfutil/kfcheck.h"

namespace {

using ::testing::HasSubstr;

class KfutilTest : public pc::DosTestDir {
 protected:
  // Runs kfutil with `args` in the test folder; its output in `out`.
  int Run(const std::string& args, std::string& out) {
    const std::string command = std::string(KFUTIL_BINARY) + " " + args + " >out.txt 2>&1";
    const int status = std::system(command.c_str());
    out = HostText("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(KfutilTest, GenStatVerifyDump) {
  std::string out;
  ASSERT_EQ(Run("gen PAT 300 42", out), 0) << out;
  ASSERT_EQ(Run("stat PAT", out), 0) << out;
  EXPECT_THAT(out, HasSubstr("record length  2247\n"));
  EXPECT_THAT(out, HasSubstr("key count      2\n"));
  EXPECT_THAT(out, HasSubstr("record count   300\n"));
  EXPECT_THAT(out, HasSubstr("live count     300\n"));
  EXPECT_THAT(out, HasSubstr("unclean        0\n"));
  EXPECT_THAT(out, HasSubstr("key 1: key length 30, duplicates 0, entries 300,"));
  EXPECT_THAT(out, HasSubstr("key 2: key length 2, duplicates 1, entries 300,"));
  EXPECT_THAT(out, HasSubstr("depth 2\n"));

  ASSERT_EQ(Run("verify PAT", out), 0) << out;
  EXPECT_EQ(out, "PAT: sound, each key the one the patients layout builds from its record\n");

  // Key 2 lists the providers in order, each provider's patients by record
  // number; each line's key is the provider number held in its record.
  ASSERT_EQ(Run("dump PAT 2", out), 0) << out;
  std::istringstream lines(out);
  std::string line, last;
  int count = 0;
  std::ifstream data(Host("PAT.DAT"), std::ios::binary);
  for (; std::getline(lines, line); ++count) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string key = line.substr(0, tab);
    const long record = std::stol(line.substr(tab + 1));
    char stored[3] = {};
    data.seekg(record * kfutil::kPatientRecordLength + kfutil::kProviderOffset);
    data.read(stored, 3);
    EXPECT_EQ(key, std::string(stored + 1, 2));
    char sortable[16];
    std::snprintf(sortable, sizeof sortable, "%s%08ld", key.c_str(), record);
    EXPECT_LT(last, sortable);
    last = sortable;
  }
  EXPECT_EQ(count, 300);

  ASSERT_EQ(Run("dump PAT 1", out), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 300);
}

TEST_F(KfutilTest, VerifyNamesWhatIsWrong) {
  std::string out;
  ASSERT_EQ(Run("gen PAT 10 1", out), 0) << out;
  EXPECT_EQ(Run("dump PAT 3", out), 1);
  EXPECT_THAT(out, HasSubstr("there is no key 3"));
  EXPECT_EQ(Run("dump PAT x", out), 2);
  {
    std::fstream f(Host("PAT.DAT"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8);
    f.put(11);  // record count 11 for a file of 10 records
  }
  EXPECT_EQ(Run("verify PAT", out), 1);
  EXPECT_THAT(out, HasSubstr("the data file is 24717 bytes, shorter than its 12 records of 2247"));
  EXPECT_EQ(Run("verify NOSUCH", out), 1);
  EXPECT_EQ(out, "NOSUCH.DAT: cannot open: DOS error 2 (file not found)\n");
}

// 200 damaged copies of a generated file, each with one key of key 1 that no
// longer matches its record: a byte of the key changed in its index page, or
// the record's last name emptied. Each is reported; the tree stays well
// formed in most of them, so only the key check can tell.
TEST_F(KfutilTest, VerifyFindsEveryKeyThatNoLongerMatchesItsRecord) {
  constexpr int kPatients = 200;
  std::string failure;
  ASSERT_TRUE(kfutil::GeneratePatients("PAT", kPatients, 9, failure)) << failure;
  const std::string data = HostText("PAT.DAT"), index = HostText("PAT.IX");
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  kfcheck::FileInfo info;
  std::vector<std::string> problems;
  {
    kfcheck::MemorySource d(bytes(data)), x(bytes(index));
    ASSERT_TRUE(kfcheck::ReadInfo({&d, &x, nullptr}, info, problems));
  }
  kfcheck::VerifyOptions options;
  options.layout = kfcheck::LayoutOfFile(info);
  ASSERT_NE(options.layout, nullptr);

  kfutil::PatientMaker maker(9);
  std::vector<kfutil::Patient> patients;
  for (int i = 0; i < kPatients; ++i) patients.push_back(maker.Next());
  std::mt19937 random(200);
  int tree_sound = 0;
  for (int round = 0; round < 200; ++round) {
    std::string d = data, x = index;
    const kfutil::Patient& p = patients[random() % kPatients];
    if (round % 2 == 0) {
      const size_t at = x.find(p.name_key);  // each name is in the index once
      ASSERT_NE(at, std::string::npos);
      x[at + random() % p.name_key.size()] ^= static_cast<char>(1 + random() % 255);
    } else {
      d[p.number * kfutil::kPatientRecordLength + kfutil::kLastNameOffset] = 0;
    }
    kfcheck::MemorySource ds(bytes(d)), xs(bytes(x));
    EXPECT_THAT(kfcheck::Verify({&ds, &xs, nullptr}, options), ::testing::Not(::testing::IsEmpty()))
        << "round " << round << ", patient " << p.number;
    tree_sound += kfcheck::Verify({&ds, &xs, nullptr}).empty();
  }
  RecordProperty("sound_without_the_key_check", tree_sound);
}

}  // namespace
