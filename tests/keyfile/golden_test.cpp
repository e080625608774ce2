// The engine's files against fixtures written by hand from the format's
// tables: a new file, a file after a known sequence of inserts and removes,
// and journals that the open replays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "keyfile/test_support.h"
#include "tests/keyfile/hexfixture.h"
#include "tools/kfutil/gen.h"
#include "tools/kfutil/kfcheck.h"

namespace kftest {
namespace {

using namespace keyfile;

class GoldenTest : public EngineTest {
 protected:
  std::string Match(const std::string& file, const std::string& fixture) {
    EXPECT_TRUE(std::filesystem::exists(Host(file))) << file;
    return MatchHex(FileBytes(Host(file)), LoadHex(fixture));
  }
  void Put(const std::string& file, const std::string& fixture) {
    WriteBytes(Host(file), Concrete(LoadHex(fixture)));
  }
  // The checker finds the hand-built files sound.
  static std::vector<std::string> CheckFixture(const std::string& dat, const std::string& ix) {
    kfcheck::MemorySource d(Concrete(LoadHex(dat))), x(Concrete(LoadHex(ix)));
    return kfcheck::Verify({&d, &x, nullptr});
  }
};

TEST_F(GoldenTest, NewPatientsFile) {
  FileBlock* block = nullptr;
  CreateKeyedFile(block, "PATIENTS", kfutil::kPatientRecordLength, 2, kfutil::PatientKeys());
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Match("PATIENTS.DAT", "patients_open.DAT.hex"), "");
  EXPECT_EQ(Match("PATIENTS.IX", "patients_open.IX.hex"), "");
  CloseKeyedFile(block);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Match("PATIENTS.DAT", "patients_created.DAT.hex"), "");
  EXPECT_EQ(Match("PATIENTS.IX", "patients_created.IX.hex"), "");
  EXPECT_THAT(CheckFixture("patients_created.DAT.hex", "patients_created.IX.hex"),
              ::testing::IsEmpty());
}

TEST_F(GoldenTest, NewFileWithoutKeysHasNoIndex) {
  HostFile("NOKEYS.IX", "left from before");
  FileBlock* block = nullptr;
  CreateKeyedFile(block, "NOKEYS", 21, 0, KeyDefinitions{});
  ASSERT_TRUE(IsamSuccess) << IsamError;
  CloseKeyedFile(block);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Match("NOKEYS.DAT", "nokeys_created.DAT.hex"), "");
  EXPECT_FALSE(std::filesystem::exists(Host("NOKEYS.IX")));
}

TEST_F(GoldenTest, InsertsAndRemoves) {
  FileBlock* block = nullptr;
  CreateKeyedFile(block, "SEQ", 24, 2, Keys({{4, 0}, {1, 1}}));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  auto insert = [&](const char* name, const char* provider, RecordRef expected) {
    RecordRef ref = 0;
    InsertRecord(block, ref, Record(24, name));
    ASSERT_TRUE(IsamSuccess) << IsamError;
    ASSERT_EQ(ref, expected);
    InsertKey(block, 1, ref, name);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    InsertKey(block, 2, ref, provider);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  };
  auto remove = [&](const char* name, const char* provider, RecordRef ref) {
    RemoveKey(block, 1, ref, name);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    RemoveKey(block, 2, ref, provider);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    RemoveRecord(block, ref);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  };
  insert("ANNA", "2", 1);
  insert("BERT", "1", 2);
  insert("CARL", "2", 3);
  insert("DORA", "1", 4);
  remove("BERT", "1", 2);
  insert("EMIL", "2", 2);
  remove("DORA", "1", 4);
  CloseKeyedFile(block);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Match("SEQ.DAT", "sequence.DAT.hex"), "");
  EXPECT_EQ(Match("SEQ.IX", "sequence.IX.hex"), "");
  EXPECT_THAT(CheckFixture("sequence.DAT.hex", "sequence.IX.hex"), ::testing::IsEmpty());
}

TEST_F(GoldenTest, EmptiedTreeFreesItsPage) {
  FileBlock* block = nullptr;
  CreateKeyedFile(block, "FREED", 21, 1, Keys({{1, 0}}));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  RecordRef ref = 0;
  InsertRecord(block, ref, Record(21, "freed-record-data"));
  InsertKey(block, 1, ref, "Z");
  RemoveKey(block, 1, ref, "Z");
  RemoveRecord(block, ref);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  CloseKeyedFile(block);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Match("FREED.DAT", "freed.DAT.hex"), "");
  EXPECT_EQ(Match("FREED.IX", "freed.IX.hex"), "");
  EXPECT_THAT(CheckFixture("freed.DAT.hex", "freed.IX.hex"), ::testing::IsEmpty());
}

struct Replay {
  const char* name;
  const char* journal;
  const char* data_after;   // the data file after the open (and close)
  const char* index_after;  // the index file after the open (and close)
  int16_t open_error;
  int journal_entries;  // as the checker reads them; -1: it refuses the journal
};

const Replay kReplays[] = {
    {"restore", "replay_restore.DIA.hex", "replay_base.DAT.hex", "replay_restore.IX.hex", 0, 2},
    {"end_mark", "replay_end.DIA.hex", "replay_end.DAT.hex", "replay_base.IX.hex", 0, 2},
    {"partial", "replay_partial.DIA.hex", "replay_base.DAT.hex", "replay_partial.IX.hex", 0, 1},
    {"one_byte", "replay_one_byte.DIA.hex", "replay_base.DAT.hex", "replay_base.IX.hex", 0, 0},
    {"damaged", "replay_damaged.DIA.hex", "replay_base.DAT.hex", "replay_base.IX.hex", kErrJournal,
     -1},
};

class ReplayTest : public GoldenTest, public ::testing::WithParamInterface<Replay> {};

TEST_P(ReplayTest, NormalOpenReplaysAndDeletesTheJournal) {
  const Replay& r = GetParam();
  Put("R.DAT", "replay_base.DAT.hex");
  Put("R.IX", "replay_base.IX.hex");
  Put("R.DIA", r.journal);
  FileBlock* block = nullptr;
  OpenKeyedFile(block, "R");
  EXPECT_EQ(IsamError, r.open_error);
  if (r.open_error == 0) {
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Host("R.DIA")));
    CloseKeyedFile(block);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  } else {
    EXPECT_EQ(block, nullptr);
  }
  EXPECT_EQ(Match("R.DAT", r.data_after), "");
  EXPECT_EQ(Match("R.IX", r.index_after), "");
}

TEST_P(ReplayTest, SaveModeOpenReplaysAndKeepsOneByte) {
  const Replay& r = GetParam();
  Put("R.DAT", "replay_base.DAT.hex");
  Put("R.IX", "replay_base.IX.hex");
  Put("R.DIA", r.journal);
  FileBlock* block = nullptr;
  OpenKeyedFileJournaled(block, "R");
  EXPECT_EQ(IsamError, r.open_error);
  if (r.open_error == 0) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(FileBytes(Host("R.DIA")), std::vector<uint8_t>{0});
  } else {
    EXPECT_EQ(block, nullptr);
  }
  EXPECT_EQ(Match("R.DAT", r.data_after), "");
  EXPECT_EQ(Match("R.IX", r.index_after), "");
  CloseKeyedFile(block);
}

TEST_P(ReplayTest, CheckerReadsTheJournal) {
  const Replay& r = GetParam();
  kfcheck::MemorySource d(Concrete(LoadHex("replay_base.DAT.hex")));
  kfcheck::MemorySource x(Concrete(LoadHex("replay_base.IX.hex")));
  kfcheck::MemorySource j(Concrete(LoadHex(r.journal)));
  kfcheck::FileInfo info;
  std::vector<std::string> problems;
  ASSERT_TRUE(kfcheck::ReadInfo({&d, &x, nullptr}, info, problems));
  std::vector<kfcheck::JournalEntry> entries;
  const bool read = kfcheck::ReadJournal(j, info, entries, problems);
  if (r.journal_entries < 0) {
    EXPECT_FALSE(read);
    ASSERT_FALSE(problems.empty());
    EXPECT_THAT(problems[0], ::testing::HasSubstr("entry kind 999"));
    return;
  }
  ASSERT_TRUE(read);
  EXPECT_EQ(static_cast<int>(entries.size()), r.journal_entries);
  // A journal longer than its byte 0 is an interrupted operation.
  const std::vector<std::string> verdict = kfcheck::Verify({&d, &x, &j});
  EXPECT_EQ(verdict.empty(), j.Size() == 1);
}

INSTANTIATE_TEST_SUITE_P(Journals, ReplayTest, ::testing::ValuesIn(kReplays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kftest
