// File blocks: the decisions about failures, damage, locking and heap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "keyfile/cache_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/index_check.h"
#include "keyfile/test_support.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/runtime.h"

namespace keyfile {
namespace {

std::string K(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", n);
  return text;
}

using BlocksTest = EngineTest;

TEST_F(BlocksTest, AChangeThatFailsHalfWayLeavesTheFileUnclean) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "D", 21, 1, Keys({{3, 0}}));
  for (int n = 1; n <= 62; ++n) InsertKey(f, 1, n, K(n));
  // The 63rd key splits the root leaf into a new page and then needs a new
  // root: its row cannot be written (calls: write of the leaf's row, write
  // of the root's row).
  pc::ArmDosFault(2, pc::DosFault::kShortWrite);
  InsertKey(f, 1, 63, K(63));
  EXPECT_EQ(IsamError, kErrShortWrite);
  // A refused insert afterwards changes nothing, but the block stays damaged.
  InsertKey(f, 1, 5, K(5));
  EXPECT_EQ(IsamError, kErrEntryPresent);
  CloseKeyedFile(f);
  EXPECT_EQ(IsamError, kErrClose);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(DiskFile("D").Unclean(), 1);
  OpenKeyedFile(f, "D");
  EXPECT_EQ(IsamError, kErrUnclean);
}

// The order of writes that lets an interrupted session always be found
// out: the unclean mark is on disk before any other write, and at the close
// the index is on disk before the header that calls the file clean.
TEST_F(BlocksTest, TheUncleanMarkAndTheCleanHeaderAreOrdered) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "Q", 21, 1, Keys({{3, 0}}));
  CloseKeyedFile(f);
  OpenKeyedFile(f, "Q");
  // The first change: the write of byte 20 (call 1), its commit (2).
  pc::ArmDosFault(2, pc::DosFault::kIoError);
  RecordRef ref = 0;
  InsertRecord(f, ref, Record(21, ""));
  EXPECT_EQ(IsamError, kErrDos);
  EXPECT_EQ(DosFunctionNumber, 0x45);
  EXPECT_EQ(std::filesystem::file_size("Q.DAT"), 21u);  // the record was not written
  InsertRecord(f, ref, Record(21, ""));
  ASSERT_TRUE(IsamSuccess);
  // The close: two probes (1, 2), then the index's commit (3).
  pc::ArmDosFault(3, pc::DosFault::kIoError);
  CloseKeyedFile(f);
  EXPECT_EQ(IsamError, kErrClose);
  EXPECT_EQ(DiskFile("Q").Unclean(), 1);
}

TEST_F(BlocksTest, RefusedChangesDoNotDamage) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "D", 21, 1, Keys({{3, 0}}));
  InsertKey(f, 1, 1, "A");
  InsertKey(f, 1, 2, "A");
  EXPECT_EQ(IsamError, kErrEntryPresent);
  RemoveKey(f, 1, 2, "B");
  EXPECT_EQ(IsamError, kErrEntryNotFound);
  InsertKey(f, 1, 2, "ABCD");
  EXPECT_EQ(IsamError, kErrKeyTooLong);
  // A failure before anything changed does not damage either: after a
  // reopen the first change's first call is the unclean mark's.
  CloseKeyedFile(f);
  OpenKeyedFile(f, "D");
  pc::ArmDosFault(1, pc::DosFault::kIoError);
  InsertKey(f, 1, 3, "C");
  EXPECT_EQ(IsamError, kErrDos);
  CloseKeyedFile(f);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(DiskFile("D").Check(), "");
}

TEST_F(BlocksTest, ADirtyPageWhoseWriteFailsIsKept) {
  Reserve(8);
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "V", 21, 1, Keys({{3, 0}}));
  for (int n = 1; n <= 600; n += 2) InsertKey(f, 1, n, K(n));
  for (int n = 600; n >= 2; n -= 2) InsertKey(f, 1, n, K(n));  // many dirty leaves
  ASSERT_TRUE(IsamSuccess);
  // Every miss now has a dirty victim; the first victim write fails.
  pc::ArmDosFault(1, pc::DosFault::kIoError);
  RecordRef ref = 0;
  KeyString key;
  for (int n = 1; n <= 600 && IsamSuccess; n += 97) {
    key = K(n);
    FindKeyAtLeast(f, 1, ref, key);
  }
  EXPECT_EQ(IsamError, kErrDos);
  CloseKeyedFile(f);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  const DiskFile disk("V");
  EXPECT_EQ(disk.Check(), "");
  EXPECT_EQ(disk.Tree(1).entries, 600);
}

TEST_F(BlocksTest, AClosedBlocksPagesAreNeverServedToAnother) {
  FileBlock* b = nullptr;
  CreateKeyedFile(b, "B", 21, 1, Keys({{3, 0}}));
  InsertKey(b, 1, 2, "BBB");
  CloseKeyedFile(b);
  FileBlock* a = nullptr;
  CreateKeyedFile(a, "A", 21, 1, Keys({{3, 0}}));
  InsertKey(a, 1, 1, "AAA");
  // Calls 1 and 2 probe the two names; the flush's first write fails.
  pc::ArmDosFault(3, pc::DosFault::kIoError);
  CloseKeyedFile(a);
  EXPECT_EQ(IsamError, kErrClose);
  OpenKeyedFile(b, "B");  // may take the freed block's memory
  ASSERT_TRUE(IsamSuccess) << IsamError;
  RecordRef ref = 0;
  KeyString key;
  FindKeyAtLeast(b, 1, ref, key);
  EXPECT_EQ(key.str(), "BBB");
  EXPECT_EQ(ref, 2);
}

TEST_F(BlocksTest, ReleasingTheCacheOrInitialisingKeepsOpenBlocksChanges) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "P", 21, 1, Keys({{3, 0}}));
  for (int n = 1; n <= 100; ++n) InsertKey(f, 1, n, K(n));
  ReleaseBufferPages();
  Reserve(8);
  RecordRef ref = 0;
  KeyString key = K(100);
  FindKeyAtLeast(f, 1, ref, key);
  EXPECT_EQ(ref, 100);
  InsertKey(f, 1, 101, K(101));
  InitKeyedFiles(false);  // closes the block
  EXPECT_EQ(DiskFile("P").Check(), "");
  EXPECT_EQ(DiskFile("P").Tree(1).entries, 101);
  Reserve(8);
}

TEST_F(BlocksTest, TwoOpenBlocksNeverShareAPage) {
  Reserve(8);
  FileBlock* a = nullptr;
  FileBlock* b = nullptr;
  CreateKeyedFile(a, "A", 21, 1, Keys({{4, 0}}));
  CreateKeyedFile(b, "B", 21, 1, Keys({{4, 0}}));
  for (int n = 1; n <= 200; ++n) {
    InsertKey(a, 1, n, K(n).insert(0, 1, 'A'));
    InsertKey(b, 1, n, K(n).insert(0, 1, 'B'));
  }
  RecordRef ref = 0;
  KeyString key;
  for (int n = 1; n <= 200; n += 13) {
    for (FileBlock* f : {a, b}) {
      const std::string wanted = (f == a ? "A" : "B") + K(n);
      key = wanted;
      FindKeyAtLeast(f, 1, ref, key);
      EXPECT_EQ(key.str(), wanted);
      EXPECT_EQ(ref, n);
    }
  }
}

// A fetch that is told where a page was seen last takes the buffer only
// when it still holds that very page: of this block, this key, this number.
TEST_F(BlocksTest, AFetchHintNamingAnotherPageIsNotTaken) {
  Reserve(8);
  FileBlock* a = nullptr;
  FileBlock* b = nullptr;
  // Key 1 of each file and key 2 of A are one page numbered 1; A's key 1
  // also has a page 2, its second leaf after the split.
  CreateKeyedFile(a, "A", 21, 2, Keys({{4, 0}, {4, 0}}));
  CreateKeyedFile(b, "B", 21, 1, Keys({{4, 0}}));
  for (int n = 1; n <= 63; ++n) InsertKey(a, 1, n, K(n).insert(0, 1, 'A'));
  InsertKey(a, 2, 1, "A2");
  InsertKey(b, 1, 1, "B1");
  ASSERT_TRUE(IsamSuccess);
  auto buffer_of = [](FileBlock* f, int32_t page, int k) {
    return FetchPage(*f, page, k).buffer();
  };
  const struct {
    const char* what;
    int hint;
  } cases[] = {
      {"another block's page of the same number", buffer_of(b, 1, 1)},
      {"another key's page of the same number", buffer_of(a, 1, 2)},
      {"another page of the same key", buffer_of(a, 2, 1)},
      {"no buffer", -1},
      {"beyond the buffers", 8},
  };
  for (const auto& c : cases) {
    int hint = c.hint;
    PagePin pin = FetchPage(*a, 1, 1, hint);
    ASSERT_TRUE(pin) << c.what;
    EXPECT_EQ(pin.buffer(), hint) << c.what;
    EXPECT_EQ(ItemRecord(PageLayout(4).Item(pin.image(), 1)), 1) << c.what;
    EXPECT_EQ(PageLayout::Count(pin.image()), 31) << c.what;
  }
}

TEST_F(BlocksTest, EraseAndTheSingleUserOperations) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "X", 21, 1, Keys({{3, 0}}));
  CloseKeyedFile(f);
  WriteBytes("X.DIA", {0});
  EraseKeyedFile("X");
  EXPECT_TRUE(IsamSuccess);
  for (const char* name : {"X.DAT", "X.IX", "X.DIA"}) EXPECT_FALSE(std::filesystem::exists(name));
  EraseKeyedFile("X");
  EXPECT_EQ(IsamError, kErrFileNotFound);
  EXPECT_EQ(GetNetworkType(), 0);
  EXPECT_FALSE(FileBlockLocked(nullptr));
  EXPECT_EQ(PollFileChange(nullptr, 1), 3);
  BeginUpdateLock();
  EXPECT_TRUE(IsamSuccess);
}

TEST_F(BlocksTest, TheExitStepClosesOpenBlocks) {
  StartKeyedFileEngine();
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "E", 21, 1, Keys({{3, 0}}));
  InsertKey(f, 1, 1, "A");
  pc::RunExitProcs();
  EXPECT_EQ(DiskFile("E").Check(), "");
  EXPECT_EQ(DiskFile("E").Tree(1).entries, 1);
}

TEST_F(BlocksTest, OpenAndCloseRefusals) {
  FileBlock* f = nullptr;
  OpenKeyedFile(f, "NONE");
  EXPECT_EQ(IsamError, kErrFileNotFound);
  EXPECT_EQ(ErrorClass(), IsamClassNotFound);
  CreateKeyedFile(f, "O", 21, 1, Keys({{3, 0}}));
  FileBlock* same = f;
  OpenKeyedFile(same, "O");
  EXPECT_EQ(IsamError, kErrAlreadyOpen);
  // A second block on the same file would give out the same numbers twice.
  FileBlock* second = nullptr;
  OpenKeyedFile(second, "O");
  EXPECT_EQ(IsamError, kErrLocked);
  EXPECT_EQ(ErrorClass(), IsamClassLock);
  EXPECT_EQ(second, nullptr);
  CloseKeyedFile(f);
  EXPECT_TRUE(IsamSuccess);
  CloseKeyedFile(f);
  EXPECT_EQ(IsamError, kErrNotOpen);
  // A drive that is not ready at the close leaves the block open for a retry.
  OpenKeyedFile(f, "O");
  pc::ArmDosFault(1, pc::DosFault::kDriveNotReady);
  CloseKeyedFile(f);
  EXPECT_EQ(IsamError, kErrDriveNotReady);
  EXPECT_NE(f, nullptr);
  CloseKeyedFile(f);
  EXPECT_TRUE(IsamSuccess);
  std::filesystem::remove("O.IX");
  OpenKeyedFile(f, "O");
  EXPECT_EQ(IsamError, kErrUnclean);
  const std::string long_name(70, 'N');
  CreateKeyedFile(f, long_name, 21, 0, {});
  EXPECT_EQ(IsamError, kErrPathNotFound);
  CreateKeyedFile(f, "nodir/X", 21, 0, {});
  EXPECT_EQ(IsamError, kErrPathNotFound);
}

// With every file handle taken, a create or an open is refused as "too many
// files" (9901), also where the name is found by a case-insensitive search of
// its folder: never as a missing path or file, which a caller would answer by
// creating the file anew.
TEST_F(BlocksTest, NoFreeHandleIsTooManyFilesOnEveryPath) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "lower", 21, 1, Keys({{3, 0}}));
  CloseKeyedFile(f);
  ASSERT_TRUE(IsamSuccess);
  WriteBytes("lower.dia", {0});
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit few = limit;
  few.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  EXPECT_EQ(errno, EMFILE);
  CreateKeyedFile(f, "NEW", 21, 1, Keys({{3, 0}}));
  const int16_t create = IsamError;
  OpenKeyedFile(f, "LOWER");
  const int16_t open_other_case = IsamError;
  OpenKeyedFile(f, "lower");
  const int16_t open = IsamError;
  // Handles for the data and index files only: the search for a journal
  // stored under another case must not take it for absent, or the
  // interrupted operation it holds would never be undone.
  for (int i = 0; i < 2; ++i) {
    close(taken.back());
    taken.pop_back();
  }
  OpenKeyedFile(f, "lower");
  const int16_t open_beside_journal = IsamError;
  for (int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_EQ(create, kErrTooManyFiles);
  EXPECT_EQ(open_other_case, kErrTooManyFiles);
  EXPECT_EQ(open, kErrTooManyFiles);
  EXPECT_EQ(open_beside_journal, kErrTooManyFiles);
  EXPECT_EQ(f, nullptr);
  EXPECT_FALSE(std::filesystem::exists("NEW.DAT"));
}

TEST_F(BlocksTest, CreateRefusals) {
  FileBlock* f = nullptr;
  const struct {
    const char* what;
    int32_t length;
    int16_t keys;
    uint8_t key_length;
    int16_t code;
  } cases[] = {{"record length 20", 20, 0, 1, kErrRecordLength},
               {"key count -1", 21, -1, 1, kErrKeyCount},
               {"key count 101", 21, 101, 1, kErrKeyCount},
               {"key length 0", 21, 1, 0, kErrKeyLength},
               {"key length 31", 21, 2, 31, kErrKeyLength}};
  for (const auto& c : cases) {
    KeyDefinitions d{};
    d[0] = {5, 0};
    d[std::clamp(c.keys - 1, 0, 99)].length = c.key_length;
    CreateKeyedFile(f, "X", c.length, c.keys, d);
    EXPECT_EQ(IsamError, c.code) << c.what;
    EXPECT_EQ(f, nullptr) << c.what;
    EXPECT_FALSE(std::filesystem::exists("X.DAT")) << c.what;
    EXPECT_FALSE(std::filesystem::exists("X.IX")) << c.what;
  }
}

// A journal left from an earlier file goes with the create; one that cannot
// be removed fails the create rather than being replayed onto the new file.
TEST_F(BlocksTest, CreateRemovesAStaleJournalOrFails) {
  FileBlock* f = nullptr;
  WriteBytes("S.DIA", {0x01, 0x02});
  CreateKeyedFile(f, "S", 21, 1, Keys({{3, 0}}));
  ASSERT_TRUE(IsamSuccess);
  EXPECT_FALSE(std::filesystem::exists("S.DIA"));
  CloseKeyedFile(f);

  std::filesystem::create_directory("T.DIA");
  std::filesystem::create_directory("T.DIA/keep");
  CreateKeyedFile(f, "T", 21, 1, Keys({{3, 0}}));
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(f, nullptr);
  EXPECT_FALSE(std::filesystem::exists("T.DAT"));
  EXPECT_FALSE(std::filesystem::exists("T.IX"));
}

// Also over files of wider modes that stood there before.
TEST_F(BlocksTest, FilesAreCreatedForTheOwnerOnly) {
  const std::filesystem::perms owner_only =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  for (bool existing : {false, true}) {
    if (existing) {
      for (const char* name : {"M.DAT", "M.IX", "M.DIA"}) {
        std::filesystem::remove(name);
        WriteBytes(name, {0});
        std::filesystem::permissions(name, std::filesystem::perms(0666));
      }
      std::filesystem::permissions("M.IX", std::filesystem::perms(06640));
    }
    FileBlock* f = nullptr;
    CreateKeyedFile(f, "M", 21, 1, Keys({{3, 0}}));
    ASSERT_TRUE(IsamSuccess) << IsamError;
    CloseKeyedFile(f);
    OpenKeyedFileJournaled(f, "M");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (const char* name : {"M.DAT", "M.IX", "M.DIA"}) {
      const auto perms = std::filesystem::status(name).permissions();
      EXPECT_EQ(perms & std::filesystem::perms::mask, owner_only) << name << " " << existing;
    }
    CloseKeyedFile(f);
  }
}

// Damaged structures read from disk are refused before they are used.
TEST_F(BlocksTest, DamagedFilesAreRefused) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "Z", 24, 1, Keys({{3, 0}}));
  RecordRef ref = 0;
  for (int n = 1; n <= 3; ++n) InsertRecord(f, ref, Record(24, "r"));
  for (int n = 1; n <= 70; ++n) InsertKey(f, 1, n, K(n));
  RemoveRecord(f, 2);
  CloseKeyedFile(f);
  const std::vector<uint8_t> dat = FileBytes("Z.DAT"), ix = FileBytes("Z.IX");
  const int32_t row = 750;
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)> damage;
    std::function<void(FileBlock*)> use;
    int16_t code;
  } cases[] = {
      {"record length below 21", [](auto& d, auto&) { PutI32(d.data() + 12, 20); }, nullptr,
       kErrUnclean},
      {"free count above the record count", [](auto& d, auto&) { PutI32(d.data() + 4, 9); },
       nullptr, kErrUnclean},
      {"page size of no key length", [](auto&, auto& i) { PutI32(i.data() + 12, 627); }, nullptr,
       kErrPageSize},
      {"page size of key length 31", [](auto&, auto& i) { PutI32(i.data() + 12, 2486); }, nullptr,
       kErrPageSize},
      {"key count 101", [](auto& d, auto&) { PutI32(d.data() + 16, 101); }, nullptr,
       kErrKeyCountInFile},
      {"a live record on the record chain", [](auto& d, auto&) { PutI32(d.data() + 0, 1); },
       [](FileBlock* b) {
         RecordRef r = 0;
         InsertRecord(b, r, Record(24, "n"));
       },
       kErrDamaged},
      {"a page of 0 items", [&](auto&, auto& i) { PutI16(i.data() + row, 0); },
       [](FileBlock* b) { HasKeyAndRef(b, 1, 1, "001"); }, kErrDamaged},
      {"a page of 63 items", [&](auto&, auto& i) { PutI16(i.data() + row, 63); },
       [](FileBlock* b) { HasKeyAndRef(b, 1, 1, "001"); }, kErrDamaged},
      {"a key longer than its length", [&](auto&, auto& i) { i[row + 6 + 8] = 4; },
       [](FileBlock* b) { HasKeyAndRef(b, 1, 1, "001"); }, kErrDamaged},
      {"a child beyond the page count",
       [&](auto&, auto& i) {
         const int32_t root = GetI32(i.data() + 16);
         PutI32(i.data() + root * row + 2, 99);
       },
       [](FileBlock* b) { HasKeyAndRef(b, 1, 1, "001"); }, kErrDamaged},
      {"a child cycle",
       [&](auto&, auto& i) {
         const int32_t root = GetI32(i.data() + 16);
         PutI32(i.data() + root * row + 2, root);
       },
       [](FileBlock* b) { HasKeyAndRef(b, 1, 1, "001"); }, kErrDamaged},
      {"a page of 0 items found by a change before it changes anything",
       [&](auto&, auto& i) { PutI16(i.data() + row, 0); },
       [](FileBlock* b) { InsertKey(b, 1, 4, "000"); }, kErrDamaged},
      {"a truncated index", [&](auto&, auto& i) { i.resize(row + 100); },
       [](FileBlock* b) { HasKeyAndRef(b, 1, 1, "001"); }, kErrShortRead},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> d = dat, i = ix;
    c.damage(d, i);
    WriteBytes("Z.DAT", d);
    WriteBytes("Z.IX", i);
    OpenKeyedFile(f, "Z");
    if (c.use == nullptr) {
      EXPECT_EQ(IsamError, c.code) << c.what;
      EXPECT_EQ(f, nullptr) << c.what;
      continue;
    }
    ASSERT_TRUE(IsamSuccess) << c.what << ": " << IsamError;
    c.use(f);
    EXPECT_EQ(IsamError, c.code) << c.what;
    // Damage found is recorded, so that the next open offers the rebuild.
    CloseKeyedFile(f);
    EXPECT_EQ(IsamError, kErrClose) << c.what;
    OpenKeyedFile(f, "Z");
    EXPECT_EQ(IsamError, kErrUnclean) << c.what;
  }
}

// A page is checked when it is first read in an open block, and trusted
// afterwards while the block holds its lock, also once the engine has written
// it; a new open checks every page again.
TEST_F(BlocksTest, APageIsCheckedAgainAfterTheNextOpen) {
  Reserve(8);
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "W", 24, 1, Keys({{3, 0}}));
  for (int n = 1; n <= 400; ++n) InsertKey(f, 1, n, K(n));
  CloseKeyedFile(f);
  OpenKeyedFile(f, "W");
  InsertKey(f, 1, 999, "000");  // reads and checks the root and the first leaf, changes the leaf
  ASSERT_TRUE(IsamSuccess);
  ResetKeyCursor(f, 1);
  RecordRef ref = 0;
  KeyString value;
  do StepToNextKey(f, 1, ref, value);  // more leaves than buffers: the first leaf is written
  while (IsamSuccess);
  ASSERT_EQ(IsamError, kErrNoNextKey);
  EXPECT_TRUE(HasKeyAndRef(f, 1, 999, "000"));  // the written leaf, read back
  CloseKeyedFile(f);
  // Every page but the root is damaged while the file is closed.
  std::vector<uint8_t> ix = FileBytes("W.IX");
  const int32_t row = 750, root = GetI32(ix.data() + 16), pages = GetI32(ix.data() + 8);
  for (int32_t p = 1; p <= pages; ++p) {
    if (p != root) PutI16(ix.data() + p * row, 63);
  }
  WriteBytes("W.IX", ix);
  OpenKeyedFile(f, "W");
  ASSERT_TRUE(IsamSuccess);
  EXPECT_FALSE(HasKeyAndRef(f, 1, 999, "000"));
  EXPECT_EQ(IsamError, kErrDamaged);
  CloseKeyedFile(f);
}

TEST_F(BlocksTest, TooLittleHeap) {
  pc::Heap& heap = pc::DosHeap();
  // Leaves a largest free block of `bytes` and nothing else.
  std::vector<std::pair<void*, uint32_t>> taken;
  auto squeeze = [&](uint32_t bytes) {
    void* keep = bytes ? heap.GetMem(bytes) : nullptr;
    while (heap.MaxAvail() >= pc::Heap::kGranule) {
      const uint32_t size = std::min(heap.MaxAvail(), uint32_t{65520});
      taken.emplace_back(heap.GetMem(size), size);
    }
    if (keep) heap.FreeMem(keep, bytes);
  };
  auto release = [&] {
    for (auto [p, size] : taken) heap.FreeMem(p, size);
    taken.clear();
  };
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "H", 21, 100, [] {
    KeyDefinitions d{};
    for (auto& k : d) k = {1, 0};
    return d;
  }());
  CloseKeyedFile(f);
  const uint32_t block = static_cast<uint32_t>(sizeof(FileBlock));
  const struct {
    const char* what;
    uint32_t leave;
    std::function<void()> call;
    int16_t code;
  } cases[] = {
      {"no block at create", block - 8,
       [&] {
         CreateKeyedFile(f, "N", 21, 1, Keys({{3, 0}}));
       },
       kErrNoHeapBlockCreate},
      {"no descriptors at create", block + 1000, [&] { CreateKeyedFile(f, "N", 21, 100, {}); },
       kErrNoHeapDescriptorsCreate},
      {"no block at open", block - 8, [&] { OpenKeyedFile(f, "H"); }, kErrNoHeapBlockOpen},
      {"no descriptors at open", block + 1000, [&] { OpenKeyedFile(f, "H"); },
       kErrNoHeapDescriptorsOpen},
      {"no copy buffer", 2040, [&] { CopyDosFile("H.DAT", "COPY.DAT", false); }, kErrPositionScale},
  };
  for (const auto& c : cases) {
    squeeze(c.leave);
    c.call();
    release();
    EXPECT_EQ(IsamError, c.code) << c.what;
    EXPECT_EQ(f, nullptr) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists("N.DAT"));
  // Fewer than 8 buffers: none are kept, and the count says how many fitted.
  ReleaseBufferPages();
  const uint32_t before = heap.MemAvail();
  EXPECT_EQ(ReserveBufferPages(ReserveFor(7)), 7);
  EXPECT_EQ(IsamError, kErrNoBuffers);
  EXPECT_EQ(heap.MemAvail(), before);
  // The cache takes all the heap but the reserve, and no more than that.
  const int32_t reserve = 5000;
  EXPECT_GE(ReserveBufferPages(reserve), 8);
  EXPECT_GE(heap.MemAvail(), static_cast<uint32_t>(reserve));
  EXPECT_LT(heap.MemAvail(), static_cast<uint32_t>(reserve + kPageBufferBytes + 8));
  ReleaseBufferPages();
  // Without a cache a key operation cannot run.
  OpenKeyedFile(f, "H");
  ASSERT_TRUE(IsamSuccess);
  InsertKey(f, 1, 1, "A");
  EXPECT_EQ(IsamError, kErrNoBuffers);
  CloseKeyedFile(f);
}

// The second opener is another process (a child forked by the death-test
// machinery), which exits with 3 when its open is refused with 10330.
TEST_F(BlocksTest, AnotherProcessCannotOpenAnOpenFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "L", 21, 1, Keys({{3, 0}}));
  auto open_in_child = [] {
    FileBlock* g = nullptr;
    OpenKeyedFile(g, "L");
    std::_Exit(IsamError == kErrLocked ? 3 : IsamSuccess ? 0 : 4);
  };
  EXPECT_EXIT(open_in_child(), ::testing::ExitedWithCode(3), "");
  CloseKeyedFile(f);
  EXPECT_EXIT(open_in_child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace keyfile
