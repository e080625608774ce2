// The journal: replay of hand-built journals at open, and save mode, whose
// every failed operation is undone.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include "keyfile/index_check.h"
#include "keyfile/test_support.h"
#include "platform/pc/dos_fault.h"

namespace keyfile {
namespace {

void Append16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Append32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A page image of key 1 (key length 3) holding one-letter keys in a leaf:
// item count, key number, upper half of the leftmost child, the items, page
// number, leftmost child.
std::vector<uint8_t> LeafImage(uint16_t key_number, int32_t page,
                               std::vector<std::pair<char, int32_t>> items) {
  std::vector<uint8_t> v;
  Append16(v, static_cast<uint16_t>(items.size()));
  Append16(v, key_number);
  Append16(v, 0);
  for (auto [c, record] : items) {
    Append32(v, record);
    Append32(v, 0);
    v.push_back(1);
    v.push_back(static_cast<uint8_t>(c));
    v.push_back(0);
    v.push_back(0);
  }
  Append32(v, page);
  Append32(v, 0);
  return v;
}

// A header image of key k: 1000, k, the 26-byte KeyHeader, the chain link.
std::vector<uint8_t> KeyHeaderImage(uint16_t k, int32_t pages, int32_t page_size, int32_t root,
                                    int32_t entries, int32_t link) {
  std::vector<uint8_t> v;
  Append16(v, 1000);
  Append16(v, k);
  Append32(v, 0xFFFFFFFF);
  Append32(v, 0);
  Append32(v, pages);
  Append32(v, page_size);
  Append32(v, root);
  v.push_back(0);
  v.push_back(0);
  Append32(v, entries);
  Append32(v, link);
  return v;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

std::vector<std::string> KeysOf(const DiskTree& t) {
  std::vector<std::string> keys;
  for (const DiskItem& i : t.entries_in_order) keys.push_back(i.key);
  return keys;
}

class JournalTest : public EngineTest {
 protected:
  // J holds A and B under key 1; then C is added, so that the file on disk
  // is the state after an operation whose before-images a journal holds.
  void SetUp() override {
    EngineTest::SetUp();
    FileBlock* f = nullptr;
    CreateKeyedFile(f, "J", 24, 1, Keys({{3, 0}}));
    InsertKey(f, 1, 1, "A");
    InsertKey(f, 1, 2, "B");
    InsertKey(f, 1, 3, "C");
    CloseKeyedFile(f);
    ASSERT_TRUE(IsamSuccess);
  }
  const std::vector<uint8_t> kBefore =
      Concat({{0}, LeafImage(1, 1, {{'A', 1}, {'B', 2}}), KeyHeaderImage(1, 1, 750, 1, 2, -2)});
};

TEST_F(JournalTest, OpenReplaysTheImagesAndDeletesTheJournal) {
  WriteBytes("J.DIA", kBefore);
  FileBlock* f = nullptr;
  OpenKeyedFile(f, "J");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_FALSE(std::filesystem::exists("J.DIA"));
  CloseKeyedFile(f);
  const DiskFile disk("J");
  EXPECT_EQ(disk.Check(), "");
  EXPECT_EQ(KeysOf(disk.Tree(1)), (std::vector<std::string>{"A", "B"}));
}

TEST_F(JournalTest, ReplayCases) {
  const std::vector<uint8_t> after = FileBytes("J.IX");
  const struct {
    const char* what;
    std::vector<uint8_t> journal;
    int16_t code;
    std::vector<std::string> keys;  // after the open
  } cases[] = {
      {"one byte replays nothing", {0}, 0, {"A", "B", "C"}},
      {"an end mark after the entries", Concat({kBefore, {0xD0, 0x07}}), 0, {"A", "B"}},
      {"cut in the middle of the header image",
       std::vector<uint8_t>(kBefore.begin(), kBefore.end() - 10),
       0,
       {"A", "B"}},
      {"a kind of 999", Concat({{0}, {0xE7, 0x03}}), kErrJournal, {"A", "B", "C"}},
      {"a page image of key 2",
       Concat({{0}, LeafImage(2, 1, {{'A', 1}})}),
       kErrJournal,
       {"A", "B", "C"}},
      {"a page image of page 0",
       Concat({{0}, LeafImage(1, 0, {{'A', 1}})}),
       kErrJournal,
       {"A", "B", "C"}},
      {"a page image beyond the rows",
       Concat({{0}, LeafImage(1, 9, {{'A', 1}})}),
       kErrJournal,
       {"A", "B", "C"}},
      {"a header image of another page size",
       Concat({{0}, KeyHeaderImage(1, 1, 688, 1, 2, -2)}),
       kErrJournal,
       {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("J.IX", after);
    WriteBytes("J.DIA", c.journal);
    FileBlock* f = nullptr;
    OpenKeyedFile(f, "J");
    EXPECT_EQ(IsamError, c.code);
    if (c.code == 0) {
      EXPECT_FALSE(std::filesystem::exists("J.DIA"));
      CloseKeyedFile(f);
    } else {
      EXPECT_EQ(f, nullptr);
      EXPECT_TRUE(std::filesystem::exists("J.DIA"));
    }
    EXPECT_EQ(KeysOf(DiskFile("J").Tree(1)), c.keys);
  }
}

// Whatever DOS call of the replay fails, the journal is cut only after the
// restored files are on disk: a failed open leaves the journal whole or the
// file already restored, and the next open ends the job.
TEST_F(JournalTest, AFailingReplayKeepsWhatItNeeds) {
  const std::vector<uint8_t> after = FileBytes("J.IX");
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    WriteBytes("J.IX", after);
    WriteBytes("J.DIA", kBefore);
    pc::ArmDosFault(n, pc::DosFault::kIoError);
    FileBlock* f = nullptr;
    OpenKeyedFile(f, "J");
    const bool fired = pc::DosFaultFired();
    pc::ResetDosCallCount();
    if (IsamSuccess) {
      CloseKeyedFile(f);
    } else {
      const bool whole = FileBytes("J.DIA") == kBefore;
      const bool restored = KeysOf(DiskFile("J").Tree(1)) == std::vector<std::string>{"A", "B"};
      EXPECT_TRUE(whole || restored);
      OpenKeyedFile(f, "J");
      ASSERT_TRUE(IsamSuccess) << IsamError;
      CloseKeyedFile(f);
    }
    EXPECT_FALSE(std::filesystem::exists("J.DIA"));
    EXPECT_EQ(KeysOf(DiskFile("J").Tree(1)), (std::vector<std::string>{"A", "B"}));
    if (!fired) break;
  }
}

TEST_F(JournalTest, SaveModeKeepsAOneByteJournalWhileOpen) {
  FileBlock* f = nullptr;
  OpenKeyedFileJournaled(f, "J");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(FileBytes("J.DIA"), std::vector<uint8_t>{0});
  RecordRef ref = 0;
  InsertRecord(f, ref, Record(24, "x"));
  InsertKey(f, 1, ref, "D");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(FileBytes("J.DIA"), std::vector<uint8_t>{0});
  // The headers on disk are current after every operation.
  EXPECT_EQ(DiskFile("J").Tree(1).entries, 4);
  EXPECT_EQ(DiskFile("J").RecordCount(), 1);
  CloseKeyedFile(f);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_FALSE(std::filesystem::exists("J.DIA"));
  EXPECT_EQ(DiskFile("J").Check(), "");
}

TEST_F(JournalTest, AJournalThatCannotBeOpenedIsNotReplaced) {
  WriteBytes("J.DIA", kBefore);
  std::filesystem::permissions("J.DIA", std::filesystem::perms::owner_read);
  FileBlock* f = nullptr;
  OpenKeyedFileJournaled(f, "J");
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(FileBytes("J.DIA"), kBefore);
}

// A header image of the data file: 1000, 0, first free, free count, record
// count, record length, key count, a 0 byte, the five bytes that carry no
// meaning in the format, the chain link.
std::vector<uint8_t> DataHeaderImage(int32_t first_free, int32_t free, int32_t records,
                                     int32_t length, std::vector<uint8_t> spare) {
  std::vector<uint8_t> v;
  Append16(v, 1000);
  Append16(v, 0);
  for (int32_t x : {first_free, free, records, length, 1}) Append32(v, static_cast<uint32_t>(x));
  v.push_back(0);
  v.insert(v.end(), spare.begin(), spare.end());
  Append32(v, static_cast<uint32_t>(-2));
  return v;
}

// A removal in save mode names the removed record in the data header image
// (the byte 52h, then the record number, in the five free bytes). The replay
// puts that record's first four bytes back to 0 while they hold what the
// removal writes there, the image's first free, whole or cut short; bytes of
// any other meaning leave the record alone, and the header is restored
// always.
TEST_F(EngineTest, ReplayOfARemovalPutsTheRecordBackInUse) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "R", 24, 1, Keys({{3, 0}}));
  RecordRef ref = 0;
  for (int n = 1; n <= 4; ++n) InsertRecord(f, ref, Record(24, "r"));
  RemoveRecord(f, 2);  // record 2 now holds -1, the end of the chain
  CloseKeyedFile(f);
  ASSERT_TRUE(IsamSuccess);
  const std::vector<uint8_t> removed = FileBytes("R.DAT");
  using Bytes = std::vector<uint8_t>;
  const Bytes kLink = {0xFF, 0xFF, 0xFF, 0xFF}, kInUse = {0, 0, 0, 0};
  const struct {
    const char* what;
    Bytes on_disk;  // record 2's first four bytes when the journal is replayed
    Bytes spare;
    Bytes after;
  } cases[] = {
      {"the removal's link", kLink, {0x52, 2, 0, 0, 0}, kInUse},
      {"the link cut short", {0xFF, 0xFF, 0, 0}, {0x52, 2, 0, 0, 0}, kInUse},
      {"the link never written", kInUse, {0x52, 2, 0, 0, 0}, kInUse},
      {"no record named", kLink, {0, 0, 0, 0, 0}, kLink},
      {"another tag", kLink, {0x53, 2, 0, 0, 0}, kLink},
      {"a record beyond the count", kLink, {0x52, 5, 0, 0, 0}, kLink},
      {"record 0", kLink, {0x52, 0, 0, 0, 0}, kLink},
      {"bytes the removal did not write", {7, 0, 0, 0}, {0x52, 2, 0, 0, 0}, {7, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> dat = removed;
    std::copy(c.on_disk.begin(), c.on_disk.end(), dat.begin() + 2 * 24);
    WriteBytes("R.DAT", dat);
    WriteBytes("R.DIA", Concat({{0}, DataHeaderImage(-1, 0, 4, 24, c.spare)}));
    OpenKeyedFile(f, "R");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    CloseKeyedFile(f);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_FALSE(std::filesystem::exists("R.DIA"));
    const std::vector<uint8_t> now = FileBytes("R.DAT");
    EXPECT_EQ(Bytes(now.begin() + 48, now.begin() + 52), c.after);
    const DiskFile disk("R");
    EXPECT_EQ(disk.RecordCount(), 4);
    EXPECT_EQ(disk.FreeCount(), 0);
    if (c.after == kInUse) {
      EXPECT_EQ(disk.Check(), "");
    }
  }
}

// The logical content of a closed file: key 1's entries and the record
// counts.
struct Content {
  std::vector<std::pair<std::string, int32_t>> entries;
  int32_t records, free;
  bool operator==(const Content&) const = default;
};

void PrintTo(const Content& c, std::ostream* os) {
  *os << c.entries.size() << " entries, " << c.records << " records, " << c.free << " free";
  if (!c.entries.empty()) *os << ", first " << c.entries[0].first << "/" << c.entries[0].second;
}

Content ContentOf(const std::string& base) {
  const DiskFile disk(base);
  Content c{{}, disk.RecordCount(), disk.FreeCount()};
  for (const DiskItem& i : disk.Tree(1).entries_in_order) c.entries.emplace_back(i.key, i.record);
  return c;
}

std::string K(int n) {
  char text[16];  // room for any int, so that no build can warn of truncation
  std::snprintf(text, sizeof text, "%03d", n);
  return text;
}

struct SweepCase {
  const char* name;
  int keys;     // entries of key 1 before, 1..keys
  int removed;  // then keys..keys-removed+1 are removed again
  std::function<void(FileBlock*)> op;
  int16_t undone;
};

const SweepCase kSweeps[] = {
    {"insert that splits the root", 62, 0, [](FileBlock* f) { InsertKey(f, 1, 63, K(63)); },
     kErrUndoneInsertKey},
    // Two pages on the free chain; the split takes only the first of them.
    {"insert that splits the root beside a free chain", 63, 1,
     [](FileBlock* f) { InsertKey(f, 1, 63, K(63)); }, kErrUndoneInsertKey},
    {"removal that merges and shrinks", 63, 0, [](FileBlock* f) { RemoveKey(f, 1, 1, K(1)); },
     kErrUndoneRemoveKey},
    {"insert of a record from the chain", 63, 0,
     [](FileBlock* f) {
       RecordRef r = 0;
       InsertRecord(f, r, Record(24, "new"));
     },
     kErrUndoneInsertRecord},
    {"removal of a record", 63, 0, [](FileBlock* f) { RemoveRecord(f, 2); },
     kErrUndoneRemoveRecord},
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.name;
}

// Every DOS call of the operation fails in turn. In save mode a failed
// operation leaves the file as it was before; in normal mode the file is
// either sound or left unclean, never clean and damaged.
class SweepTest : public EngineTest, public ::testing::WithParamInterface<SweepCase> {
 protected:
  void Build(const SweepCase& c) {
    FileBlock* f = nullptr;
    CreateKeyedFile(f, "W", 24, 1, Keys({{3, 0}}));
    for (int n = 1; n <= c.keys; ++n) InsertKey(f, 1, n, K(n));
    for (int n = c.keys; n > c.keys - c.removed; --n) RemoveKey(f, 1, n, K(n));
    RecordRef r = 0;
    for (int n = 1; n <= 4; ++n) InsertRecord(f, r, Record(24, "r"));
    RemoveRecord(f, 3);
    CloseKeyedFile(f);
    ASSERT_TRUE(IsamSuccess);
    std::filesystem::copy_file("W.DAT", "BASE.DAT");
    std::filesystem::copy_file("W.IX", "BASE.IX");
  }
  void Restore() {
    std::filesystem::copy_file("BASE.DAT", "W.DAT",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file("BASE.IX", "W.IX",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove("W.DIA");
  }
};

TEST_P(SweepTest, SaveModeUndoesEveryFailedOperation) {
  const SweepCase& c = GetParam();
  Build(c);
  const Content before = ContentOf("W");
  FileBlock* f = nullptr;
  OpenKeyedFileJournaled(f, "W");
  pc::ResetDosCallCount();
  c.op(f);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const uint64_t calls = pc::DosCallCount();
  CloseKeyedFile(f);
  const Content after = ContentOf("W");
  ASSERT_NE(before, after);
  int undone = 0;
  for (uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    Restore();
    OpenKeyedFileJournaled(f, "W");
    ASSERT_TRUE(IsamSuccess);
    pc::ArmDosFault(n, pc::DosFault::kIoError);
    c.op(f);
    const bool ok = IsamSuccess;
    const int16_t code = IsamError;
    pc::ResetDosCallCount();
    CloseKeyedFile(f);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(DiskFile("W").Check(), "");
    // A failure once the operation stood whole (its cut journal could not
    // be committed) leaves nothing to undo and is no failure of it.
    if (ok) {
      EXPECT_EQ(ContentOf("W"), after);
    } else {
      ++undone;
      EXPECT_EQ(code, c.undone);
      EXPECT_EQ(ContentOf("W"), before);
    }
  }
  EXPECT_GT(undone, 0);
}

TEST_P(SweepTest, NormalModeIsSoundOrUnclean) {
  const SweepCase& c = GetParam();
  Build(c);
  FileBlock* f = nullptr;
  OpenKeyedFile(f, "W");
  pc::ResetDosCallCount();
  c.op(f);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  CloseKeyedFile(f);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const uint64_t calls = pc::DosCallCount();
  for (const pc::DosFault fault : {pc::DosFault::kIoError, pc::DosFault::kShortWrite}) {
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      Restore();
      OpenKeyedFile(f, "W");
      ASSERT_TRUE(IsamSuccess) << IsamError;
      pc::ArmDosFault(n, fault);
      c.op(f);
      CloseKeyedFile(f);
      pc::ResetDosCallCount();
      const DiskFile disk("W");
      if (disk.Unclean() == 0) {
        EXPECT_EQ(disk.Check(), "");
      }
      if (f != nullptr) CloseKeyedFile(f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, SweepTest, ::testing::ValuesIn(kSweeps), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace keyfile
