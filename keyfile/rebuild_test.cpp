// The rebuild against its promises: a table of damaged inputs whose results
// the independent checker reads back, the duplicate log's bytes, the progress
// routine and the abort, the end of the program in the middle of a run, and a
// fault at every DOS call of a run.
#include "keyfile/rebuild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "keyfile/test_support.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/drive_map.h"
#include "platform/pc/runtime.h"
#include "tools/kfutil/kfcheck.h"

namespace keyfile {
namespace {

namespace fs = std::filesystem;

// Records of 40 bytes: the in-use mark, a name of 10 characters (key 1) and a
// group of 4 (key 2), both padded with blanks; the keys are taken without the
// padding.
constexpr int32_t kLength = 40;
constexpr size_t kTextBytes = 14;

std::string Trimmed(std::span<const uint8_t> bytes) {
  std::string s(bytes.begin(), bytes.end());
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string BuildKey(std::span<const uint8_t> record, int16_t key) {
  return key == 1 ? Trimmed(record.subspan(4, 10)) : Trimmed(record.subspan(14, 4));
}

KeyDefinitions RebuildKeys(bool unique_groups = false) {
  KeyDefinitions keys{};
  keys[0] = {10, 0};
  keys[1] = {4, static_cast<uint8_t>(unique_groups ? 0 : 1)};
  return keys;
}

// The record bytes of a text; the whole record as the log dumps it.
std::string RecordBytes(const std::string& text) {
  const std::vector<uint8_t> r = Record(kLength, text);
  return std::string(r.begin(), r.end());
}

std::string LogEntry(const std::string& key, int k, const std::string& text) {
  return "Key " + key + "\r\nwith the number " + std::to_string(k) +
         " duplicate!\r\nData record - Dump follows\r\n\r\n" + RecordBytes(text) + "\r\n";
}

class RebuildTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    RebuildProgressProc = nullptr;
    RebuildAbort = false;
    RebuildSkipKey = 0;
    RebuildAddEmptyKeys = true;
  }

  // F.DAT and F.IX through the engine, key 1 allowing duplicates so that a
  // later rebuild with a unique key 1 has some to refuse; `removed` are
  // deleted after all are in.
  void MakeFile(const std::vector<std::string>& texts, const std::vector<RecordRef>& removed = {}) {
    KeyDefinitions keys = RebuildKeys();
    keys[0].duplicates = 1;
    FileBlock* f = nullptr;
    CreateKeyedFile(f, "F", kLength, 2, keys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (const std::string& t : texts) {
      RecordRef ref = 0;
      const std::vector<uint8_t> r = Record(kLength, t);
      InsertRecord(f, ref, r);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      for (int16_t k = 1; k <= 2; ++k) {
        InsertKey(f, k, ref, KeyString(BuildKey(r, k)));
        ASSERT_TRUE(IsamSuccess) << IsamError;
      }
    }
    for (RecordRef ref : removed) {
      std::vector<uint8_t> r(kLength);
      ReadRecord(f, ref, r);
      for (int16_t k = 1; k <= 2; ++k) RemoveKey(f, k, ref, KeyString(BuildKey(r, k)));
      RemoveRecord(f, ref);
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    CloseKeyedFile(f);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }

  void Rebuild(std::string_view name = "F", bool unique_groups = false) {
    RebuildKeyedFile(name, kLength, 2, RebuildKeys(unique_groups), BuildKey);
  }

  // "text|text|..." of the records of a data-format file whose first four
  // bytes are 0, in record order, read from its bytes; "-" for the others.
  static std::string Records(const std::string& path) {
    const std::vector<uint8_t> bytes = FileBytes(path);
    std::string out;
    for (size_t at = kLength; at + kLength <= bytes.size(); at += kLength) {
      const bool live = GetI32(&bytes[at]) == 0;
      if (!out.empty()) out += '|';
      out += live ? Trimmed({&bytes[at + 4], kTextBytes}) : "-";
    }
    return out;
  }

  // "key:record key:record ..." of key k as the independent checker walks it.
  static std::string Entries(int k) {
    kfcheck::MemorySource data(FileBytes("F.DAT"));
    kfcheck::MemorySource index(FileBytes("F.IX"));
    std::vector<std::string> problems;
    std::string out;
    kfcheck::WalkKey(
        {&data, &index, nullptr}, k,
        [&](std::span<const uint8_t> key, int32_t record) {
          if (!out.empty()) out += ' ';
          out += kfcheck::EscapeKey(key) + ":" + std::to_string(record);
        },
        problems);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    return out;
  }

  static std::vector<std::string> Problems(bool records_indexed) {
    kfcheck::MemorySource data(FileBytes("F.DAT"));
    kfcheck::MemorySource index(FileBytes("F.IX"));
    return kfcheck::Verify({&data, &index, nullptr}, {records_indexed});
  }

  // Drive D: is the folder d of the test folder, so that a rename from C:
  // to D: fails as one across drives does.
  void MapDriveD() {
    fs::create_directory("d");
    setenv("ZEB_DRIVE_D", Host("d").c_str(), 1);
    pc::ReloadDriveMap();
  }

  // The live records and each key's entries with the record named by its key
  // 1: what a second run must give again, though it numbers records anew.
  static std::string Logical() {
    const std::vector<uint8_t> bytes = FileBytes("F.DAT");
    std::string out;
    for (size_t at = kLength; at + kLength <= bytes.size(); at += kLength) {
      if (GetI32(&bytes[at]) != 0) continue;
      out += (out.empty() ? "" : "|") + Trimmed({&bytes[at + 4], kTextBytes});
    }
    for (int k = 1; k <= 2; ++k) {
      out += " /";
      std::istringstream entries(Entries(k));
      std::string entry;
      while (entries >> entry) {
        const size_t colon = entry.rfind(':');
        const size_t at = std::stoul(entry.substr(colon + 1)) * kLength;
        out += ' ';
        out += entry.substr(0, colon + 1);
        out += BuildKey(std::span<const uint8_t>(bytes).subspan(at, kLength), 1);
      }
    }
    return out;
  }

  // The files of the test folder, "A.DAT B.IX ...".
  static std::string Files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }
};

const std::vector<std::string> kFive = {"DAVIS     A", "ADAMS     B", "EVANS     A", "BAKER     C",
                                        "CLARK     B"};

struct Case {
  const char* name;
  std::vector<std::string> texts;
  std::vector<RecordRef> removed;
  std::function<void(RebuildTest&)> before;  // the damage, or settings
  std::string block_name = "F";
  bool unique_groups = false;
  // Expected afterwards.
  std::string records{};  // of F.DAT
  std::string key1{}, key2{};
  std::string log{};  // F.MSG, absent when empty
  bool records_indexed = true;
};

const std::string kFiveRecords = "DAVIS     A|ADAMS     B|EVANS     A|BAKER     C|CLARK     B";
const std::string kFiveKey1 = "ADAMS:2 BAKER:4 CLARK:5 DAVIS:1 EVANS:3";
const std::string kFiveKey2 = "A:1 A:3 B:2 B:5 C:4";

void Corrupt(const std::string& path, size_t at, const std::string& bytes) {
  std::vector<uint8_t> b = FileBytes(path);
  if (b.size() < at + bytes.size()) b.resize(at + bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = static_cast<uint8_t>(bytes[i]);
  WriteBytes(path, b);
}

const Case kCases[] = {
    {"Clean", kFive, {}, nullptr, "F", false, kFiveRecords, kFiveKey1, kFiveKey2},
    {"Unclean",
     kFive,
     {},
     [](RebuildTest&) { Corrupt("F.DAT", 20, "\x01"); },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    {"IndexMissing",
     kFive,
     {},
     [](RebuildTest&) { fs::remove("F.IX"); },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    {"IndexDamaged",
     kFive,
     {},
     [](RebuildTest&) { Corrupt("F.IX", 0, std::string(3000, '\x5A')); },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    {"DataHeaderDamaged",
     kFive,
     {},
     [](RebuildTest&) { Corrupt("F.DAT", 0, "garbage!garbage"); },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    // The second SMITH in record order goes, and is dumped whole.
    {"DuplicateUnderUniqueKey",
     {"SMITH     A", "JONES     B", "SMITH     C", "BROWN     A"},
     {},
     nullptr,
     "F",
     false,
     "SMITH     A|JONES     B|-|BROWN     A",
     "BROWN:4 JONES:2 SMITH:1",
     "A:1 A:4 B:2",
     // The five lines, the dump being the whole record as it is stored.
     "Key SMITH\r\n"
     "with the number 1 duplicate!\r\n"
     "Data record - Dump follows\r\n"
     "\r\n" +
         std::string("\0\0\0\0SMITH     C", 15) + std::string(25, '\0') + "\r\n"},
    // A duplicate under key 2 loses its key 1 entry too.
    {"DuplicateUnderSecondKey",
     {"SMITH     A", "JONES     B", "YOUNG     A"},
     {},
     nullptr,
     "F",
     true,
     "SMITH     A|JONES     B|-",
     "JONES:2 SMITH:1",
     "A:1 B:2",
     LogEntry("A", 2, "YOUNG     A")},
    // An earlier log is kept; the new entry follows it.
    {"LogIsAppendedTo",
     {"SMITH     A", "SMITH     B"},
     {},
     [](RebuildTest&) { Corrupt("F.MSG", 0, "earlier\r\n"); },
     "F",
     false,
     "SMITH     A|-",
     "SMITH:1",
     "A:1",
     "earlier\r\n" + LogEntry("SMITH", 1, "SMITH     B")},
    {"DeletedRecordsRenumbered",
     kFive,
     {1, 3, 5},
     nullptr,
     "F",
     false,
     "ADAMS     B|BAKER     C",
     "ADAMS:1 BAKER:2",
     "B:1 C:2"},
    {"OnlySaveCopy",
     kFive,
     {},
     [](RebuildTest&) { fs::rename("F.DAT", "F.SAV"); },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    // The save copy wins over a data file beside it.
    {"SaveCopyBesideDataFile",
     kFive,
     {},
     [](RebuildTest&) {
       fs::copy_file("F.DAT", "F.SAV");
       Corrupt("F.DAT", kLength, std::string(5 * kLength, 'x'));
     },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    {"SaveCopyNamedApart",
     kFive,
     {},
     nullptr,
     "F;F;ELSE",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    // On another drive the save copy is a copy, and the index goes first.
    {"SaveCopyOnAnotherDrive",
     kFive,
     {},
     [](RebuildTest& t) { t.MapDriveD(); },
     "F;F;D:ELSE",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    {"TrailingPartialRecordDropped",
     kFive,
     {},
     [](RebuildTest&) { Corrupt("F.DAT", 6 * kLength, "\0\0\0\0ZULU"); },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     kFiveKey2},
    {"NoRecords", {}, {}, nullptr, "F", false, "", "", ""},
    {"SkipKey",
     kFive,
     {},
     [](RebuildTest&) { RebuildSkipKey = 2; },
     "F",
     false,
     kFiveRecords,
     kFiveKey1,
     "",
     "",
     false},
    {"EmptyKeysLeftOut",
     {"DAVIS     A", "ADAMS", "EVANS     A"},
     {},
     [](RebuildTest&) { RebuildAddEmptyKeys = false; },
     "F",
     false,
     "DAVIS     A|ADAMS|EVANS     A",
     "ADAMS:2 DAVIS:1 EVANS:3",
     "A:1 A:3",
     "",
     false},
    {"EmptyKeysInserted",
     {"DAVIS     A", "ADAMS", "EVANS     A"},
     {},
     nullptr,
     "F",
     false,
     "DAVIS     A|ADAMS|EVANS     A",
     "ADAMS:2 DAVIS:1 EVANS:3",
     ":2 A:1 A:3"},
};

class RebuildCaseTest : public RebuildTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RebuildCaseTest, RebuildsAFileTheCheckerFindsSound) {
  const Case& c = GetParam();
  MakeFile(c.texts, c.removed);
  if (c.before) c.before(*this);
  Rebuild(c.block_name, c.unique_groups);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(RebuildSkipKey, 0);

  EXPECT_EQ(Problems(c.records_indexed), std::vector<std::string>{});
  EXPECT_EQ(Records("F.DAT"), c.records);
  EXPECT_EQ(Entries(1), c.key1);
  EXPECT_EQ(Entries(2), c.key2);
  EXPECT_FALSE(fs::exists("F.SAV"));
  EXPECT_FALSE(fs::exists("ELSE.SAV"));
  EXPECT_FALSE(fs::exists("d/ELSE.SAV"));
  if (c.log.empty()) {
    EXPECT_FALSE(fs::exists("F.MSG"));
  } else {
    EXPECT_EQ(HostText("F.MSG"), c.log);
    if (c.before == nullptr) {
      EXPECT_EQ(HostMode("F.MSG"), 0600u);
    }
  }
  // The engine opens the result cleanly.
  FileBlock* f = nullptr;
  OpenKeyedFile(f, "F");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  CloseKeyedFile(f);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RebuildCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RebuildTest, RefusalsChangeNothing) {
  MakeFile(kFive);
  fs::rename("F.DAT", "F.OLD");
  const std::string before = Files();
  struct Refusal {
    int32_t length;
    int16_t key_count;
    int16_t error;
  };
  for (const Refusal& r :
       {Refusal{kLength, 2, IsamNoSaveCopy}, Refusal{65536, 2, IsamRecordTooLong},
        Refusal{20, 2, kErrRecordLength}, Refusal{kLength, 101, kErrKeyCount},
        Refusal{kLength, 3, kErrKeyLength}}) {
    RebuildKeyedFile("F", r.length, r.key_count, RebuildKeys(), BuildKey);
    EXPECT_FALSE(IsamSuccess);
    EXPECT_EQ(IsamError, r.error);
    EXPECT_EQ(Files(), before);
  }
  // With DATA.DAT back the same bad arguments still move nothing.
  fs::rename("F.OLD", "F.DAT");
  RebuildKeyedFile("F", kLength, 3, RebuildKeys(), BuildKey);
  EXPECT_EQ(IsamError, kErrKeyLength);
  EXPECT_FALSE(fs::exists("F.SAV"));
}

// An opener that holds the file (another process, which the lock keeps out
// the same way) would go on writing into the moved data file and into the
// new index: the rebuild is refused and moves nothing.
TEST_F(RebuildTest, RefusedWhileTheFileIsOpen) {
  MakeFile(kFive);
  FileBlock* held = nullptr;
  OpenKeyedFile(held, "F");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  Rebuild();
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(IsamError, kErrLocked);
  EXPECT_EQ(Files(), "F.DAT F.IX");
  RecordRef ref = 0;
  const std::vector<uint8_t> r = Record(kLength, "FORD      D");
  InsertRecord(held, ref, r);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  for (int16_t k = 1; k <= 2; ++k) InsertKey(held, k, ref, KeyString(BuildKey(r, k)));
  CloseKeyedFile(held);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Problems(true), std::vector<std::string>{});
  EXPECT_EQ(Records("F.DAT"), kFiveRecords + "|FORD      D");
}

TEST_F(RebuildTest, ProgressSeesEveryRecordOfBothPhases) {
  MakeFile({"DAVIS     A", "ADAMS     B", "DAVIS     C", "EVANS     A"}, {2});
  std::vector<std::string> calls;
  RebuildProgressProc = [&](int16_t k, int32_t count, int32_t written,
                            std::span<const uint8_t> record) {
    calls.push_back(std::to_string(k) + "/" + std::to_string(count) + "/" +
                    std::to_string(written) + "/" + BuildKey(record, 1));
  };
  Rebuild();
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // Record 2 of the old file was deleted: read, not written. The second DAVIS
  // is refused under key 1 and, taken out, is skipped under key 2.
  EXPECT_EQ(calls, (std::vector<std::string>{"0/1/1/DAVIS", "0/2/1/DAVIS", "0/3/2/DAVIS",
                                             "0/4/3/EVANS", "1/1/1/DAVIS", "1/2/1/DAVIS",
                                             "1/3/2/EVANS", "2/1/1/DAVIS", "2/3/2/EVANS"}));
}

TEST_F(RebuildTest, TheRebuiltPairIsOwnerOnly) {
  MakeFile({"DAVIS     A"});
  for (const char* name : {"F.DAT", "F.IX"}) fs::permissions(name, fs::perms(0640));
  Rebuild();
  ASSERT_TRUE(IsamSuccess) << IsamError;
  for (const char* name : {"F.DAT", "F.IX"}) {
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::mask, fs::perms(0600)) << name;
  }
}

// The worker reorganises: records of another length, through the caller's
// convert routine, which may leave records out.
TEST_F(RebuildTest, WorkerConvertsToANewRecordLength) {
  MakeFile(kFive, {2});
  constexpr int32_t kNewLength = 48;
  RebuildKeyedFileWorker("F", kNewLength, 2, RebuildKeys(), kLength, BuildKey,
                         [](std::span<const uint8_t> old_record, std::span<uint8_t> new_record) {
                           if (GetI32(old_record.data()) != 0 || old_record[4] == 'D') return false;
                           std::fill(new_record.begin(), new_record.end(), 0);
                           std::copy(old_record.begin(), old_record.end(), new_record.begin());
                           std::copy_n("NEW!", 4, new_record.begin() + kLength);
                           return true;
                         });
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Problems(true), std::vector<std::string>{});
  const std::vector<uint8_t> bytes = FileBytes("F.DAT");
  ASSERT_EQ(bytes.size(), 4u * kNewLength);
  EXPECT_EQ(GetI32(&bytes[12]), kNewLength);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(std::string(&bytes[r * kNewLength + kLength], &bytes[r * kNewLength + kLength + 4]),
              "NEW!");
  }
  EXPECT_EQ(Entries(1), "BAKER:2 CLARK:3 EVANS:1");
}

// Where the progress routine acts: the phase's key and the count.
struct Moment {
  int16_t key;
  int32_t count;
};
const Moment kMoments[] = {{0, 1}, {0, 5}, {1, 1}, {1, 4}, {2, 5}};

// After an abort or an exit in the middle, only the save copy is left, with
// every record; the next open misses the data file, and a new run rebuilds.
void ExpectOnlySaveCopyAndRecover(RebuildTest& t, const std::string& records) {
  EXPECT_EQ(RebuildTest::Files(), "F.SAV");
  EXPECT_EQ(RebuildTest::Records("F.SAV"), records);
  FileBlock* f = nullptr;
  OpenKeyedFile(f, "F");
  EXPECT_EQ(IsamError, kErrFileNotFound);
  RebuildProgressProc = nullptr;
  t.Rebuild();
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(RebuildTest::Records("F.DAT"), records);
  EXPECT_EQ(RebuildTest::Entries(1), kFiveKey1);
}

TEST_F(RebuildTest, AbortLeavesOnlyTheSaveCopy) {
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(testing::Message() << "key " << m.key << " count " << m.count);
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    MakeFile(kFive);
    int calls_after_abort = 0;
    RebuildProgressProc = [&](int16_t k, int32_t count, int32_t, std::span<const uint8_t>) {
      if (RebuildAbort) ++calls_after_abort;
      if (k == m.key && count == m.count) RebuildAbort = true;
    };
    Rebuild();
    EXPECT_FALSE(IsamSuccess);
    EXPECT_EQ(IsamError, IsamRebuildAborted);
    EXPECT_EQ(calls_after_abort, 0);
    ExpectOnlySaveCopyAndRecover(*this, kFiveRecords);
  }
}

TEST_F(RebuildTest, ProgramEndInTheMiddleLeavesOnlyTheSaveCopy) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(testing::Message() << "key " << m.key << " count " << m.count);
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    MakeFile(kFive);
    RebuildProgressProc = [&](int16_t k, int32_t count, int32_t, std::span<const uint8_t>) {
      if (k == m.key && count == m.count) pc::Halt(255);  // as Ctrl-Break does
    };
    EXPECT_EXIT(Rebuild(), ::testing::ExitedWithCode(255), "");
    ExpectOnlySaveCopyAndRecover(*this, kFiveRecords);
  }
}

// A fault at each DOS call of a run, in turn: the run succeeds, or it fails
// before moving anything, or it leaves only the save copy; a second run then
// always gives the file a fault-free run gives.
TEST_F(RebuildTest, FaultAtEveryDosCall) {
  const std::vector<std::string> texts = {"DAVIS     A", "ADAMS     B", "SMITH     A",
                                          "BAKER     C", "SMITH     B", "CLARK     B"};
  MakeFile(texts, {2});
  const std::vector<uint8_t> data = FileBytes("F.DAT");
  const std::vector<uint8_t> index = FileBytes("F.IX");
  const auto restore = [&] {
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    WriteBytes("F.DAT", data);
    WriteBytes("F.IX", index);
  };
  restore();
  pc::ResetDosCallCount();
  Rebuild();
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const uint64_t calls = pc::DosCallCount();
  const std::string expected = Logical();
  ASSERT_EQ(expected,
            "DAVIS     A|SMITH     A|BAKER     C|CLARK     B / BAKER:BAKER CLARK:CLARK "
            "DAVIS:DAVIS SMITH:SMITH / A:DAVIS A:SMITH B:CLARK C:BAKER");

  for (pc::DosFault fault :
       {pc::DosFault::kIoError, pc::DosFault::kShortWrite, pc::DosFault::kDriveNotReady}) {
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at call " << n);
      restore();
      pc::ArmDosFault(n, fault);
      Rebuild();
      const bool fired = pc::DosFaultFired();
      const bool ok = IsamSuccess;
      const int16_t error = IsamError;
      pc::ResetDosCallCount();
      if (ok) {
        EXPECT_EQ(Files(), "F.DAT F.IX" + std::string(fs::exists("F.MSG") ? " F.MSG" : ""));
        EXPECT_EQ(Problems(true), std::vector<std::string>{});
        EXPECT_EQ(Logical(), expected);
        continue;
      }
      ASSERT_TRUE(fired) << error;
      if (fs::exists("F.SAV")) {
        EXPECT_FALSE(fs::exists("F.DAT")) << error;
        EXPECT_FALSE(fs::exists("F.IX")) << error;
      } else {
        EXPECT_EQ(FileBytes("F.DAT"), data) << error;
        EXPECT_EQ(FileBytes("F.IX"), index) << error;
      }
      Rebuild();
      ASSERT_TRUE(IsamSuccess) << IsamError;
      EXPECT_EQ(Logical(), expected);
    }
  }
}

}  // namespace
}  // namespace keyfile
