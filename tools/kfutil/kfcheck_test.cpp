// The checker against files built here from the format's tables, and a table
// of damaged files that it must reject with a clear message.
#include "tools/kfutil/kfcheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "tools/kfutil/key_layout.h"

namespace kfcheck {
namespace {

using ::testing::HasSubstr;

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, int16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// A sound keyed file: 72 records of 32 bytes, record 5 deleted; key 1 (length
// 3, unique) holds "001".."072", key 2 (length 1, duplicates) "A" for even and
// "B" for odd record numbers. Each key is a two-level tree: leaf page 1, leaf
// page 2, the root on page 3 with one item, and page 4 freed.
struct SoundFile {
  static constexpr int32_t kRecordLength = 32;
  static constexpr int32_t kRecords = 72;
  static constexpr int32_t kDeleted = 5;
  static constexpr int kLengths[2] = {3, 1};

  std::vector<uint8_t> data, index;

  int32_t PageSizeOf(int k) const { return PageSize(kLengths[k - 1]); }
  size_t Offset(int k) const { return k == 1 ? 0 : PageSizeOf(1); }
  size_t RowSize() const { return PageSizeOf(1) + PageSizeOf(2); }
  size_t PageAt(int k, int32_t page) const { return page * RowSize() + Offset(k); }
  size_t ItemAt(int k, int32_t page, int i) const {  // i from 1
    return PageAt(k, page) + 6 + (i - 1) * (kLengths[k - 1] + 9);
  }

  SoundFile() {
    data.assign((kRecords + 1) * kRecordLength, 0);
    Put32(data, 0, kDeleted);  // first free
    Put32(data, 4, 1);         // free count
    Put32(data, 8, kRecords);  // record count
    Put32(data, 12, kRecordLength);
    Put32(data, 16, 2);  // key count
    for (int32_t n = 1; n <= kRecords; ++n) data[n * kRecordLength + 4] = static_cast<uint8_t>(n);
    Put32(data, kDeleted * kRecordLength, -1);  // end of the free chain

    index.assign(5 * RowSize(), 0);
    for (int k = 1; k <= 2; ++k) {
      std::vector<std::pair<std::string, int32_t>> entries;
      for (int32_t n = 1; n <= kRecords; ++n) {
        if (n == kDeleted) continue;
        char text[4];
        std::snprintf(text, sizeof text, "%03d", n);
        entries.emplace_back(k == 1 ? std::string(text) : std::string(n % 2 ? "B" : "A"), n);
      }
      std::sort(entries.begin(), entries.end());
      const size_t h = Offset(k);
      Put32(index, h, 4);  // first free page
      Put32(index, h + 4, 1);
      Put32(index, h + 8, 4);  // page count
      Put32(index, h + 12, PageSizeOf(k));
      Put32(index, h + 16, 3);  // root
      index[h + 20] = k == 2;
      Put32(index, h + 22, static_cast<int32_t>(entries.size()));
      const int split = 35;  // leaf 1: entries 0..34, root: entry 35, leaf 2: the rest
      auto put_item = [&](int32_t page, int i, const std::pair<std::string, int32_t>& e,
                          int32_t child) {
        const size_t at = ItemAt(k, page, i);
        Put32(index, at, e.second);
        Put32(index, at + 4, child);
        index[at + 8] = static_cast<uint8_t>(e.first.size());
        std::copy(e.first.begin(), e.first.end(), index.begin() + at + 9);
      };
      Put16(index, PageAt(k, 1), split);
      for (int i = 0; i < split; ++i) put_item(1, i + 1, entries[i], 0);
      const int rest = static_cast<int>(entries.size()) - split - 1;
      Put16(index, PageAt(k, 2), static_cast<int16_t>(rest));
      for (int i = 0; i < rest; ++i) put_item(2, i + 1, entries[split + 1 + i], 0);
      Put16(index, PageAt(k, 3), 1);
      Put32(index, PageAt(k, 3) + 2, 1);  // leftmost child
      put_item(3, 1, entries[split], 2);
      Put32(index, PageAt(k, 4), -1);  // freed page: end of the chain
    }
  }

  std::vector<std::string> Verify(const KeyLayout* layout = nullptr) const {
    MemorySource d(data), x(index);
    VerifyOptions options;
    options.layout = layout;
    return kfcheck::Verify({&d, &x, nullptr}, options);
  }
};

// The keys of SoundFile as its records give them: key 1 the record's byte 4
// in three digits, key 2 "A" when it is even, else "B".
const KeyLayout kSoundLayout{"sound",
                             SoundFile::kRecordLength,
                             {{3, false}, {1, true}},
                             [](std::span<const uint8_t> record, int key) {
                               char text[4];
                               std::snprintf(text, sizeof text, "%03d", record[4]);
                               return key == 1 ? std::string(text)
                                               : std::string(record[4] % 2 ? "B" : "A");
                             }};

TEST(KfcheckTest, SoundFileVerifiesAndReads) {
  SoundFile f;
  EXPECT_THAT(f.Verify(), ::testing::IsEmpty());
  MemorySource d(f.data), x(f.index);
  FileInfo info;
  std::vector<std::string> problems;
  ASSERT_TRUE(ReadInfo({&d, &x, nullptr}, info, problems));
  EXPECT_EQ(info.live(), 71);
  ASSERT_EQ(info.keys.size(), 2u);
  EXPECT_EQ(info.keys[0].key_length, 3);
  EXPECT_EQ(info.keys[1].key_length, 1);
  EXPECT_EQ(info.keys[0].depth, 2);
  std::vector<int32_t> refs;
  std::string keys;
  ASSERT_TRUE(WalkKey(
      {&d, &x, nullptr}, 2,
      [&](std::span<const uint8_t> key, int32_t r) {
        keys.append(key.begin(), key.end());
        refs.push_back(r);
      },
      problems));
  ASSERT_EQ(refs.size(), 71u);
  EXPECT_EQ(keys, std::string(36, 'A') + std::string(35, 'B'));
  EXPECT_EQ(refs[0], 2);
  EXPECT_EQ(refs[35], 72);
  EXPECT_EQ(refs[36], 1);
  EXPECT_EQ(refs[38], 7);  // record 5 is deleted
}

// The live count of a damaged header is the difference of what it holds,
// however far apart the two counts lie.
TEST(KfcheckTest, LiveCountOfAnyHeader) {
  SoundFile f;
  Put32(f.data, 8, INT32_MIN);  // record count
  Put32(f.data, 4, 1);          // free count
  MemorySource d(f.data), x(f.index);
  FileInfo info;
  std::vector<std::string> problems;
  EXPECT_FALSE(ReadInfo({&d, &x, nullptr}, info, problems));
  EXPECT_EQ(info.live(), int64_t{INT32_MIN} - 1);
}

struct Damage {
  const char* name;
  void (*apply)(SoundFile&);
  const char* message;
};

const Damage kDamages[] = {
    {"page size 627", [](SoundFile& f) { Put32(f.index, 12, 627); }, "page size 627"},
    {"page size for key length 31",
     [](SoundFile& f) { Put32(f.index, f.Offset(2) + 12, PageSize(31)); }, "page size 2486"},
    {"item count 0", [](SoundFile& f) { Put16(f.index, f.PageAt(1, 1), 0); },
     "page 1 holds 0 items"},
    {"item count 63", [](SoundFile& f) { Put16(f.index, f.PageAt(2, 2), 63); },
     "page 2 holds 63 items"},
    {"leaf below 31 items", [](SoundFile& f) { Put16(f.index, f.PageAt(1, 2), 30); },
     "page 2 holds 30 items (a page other than the root holds 31 to 62)"},
    {"keys out of order in a page",
     [](SoundFile& f) {
       std::swap(f.index[f.ItemAt(1, 1, 3) + 11], f.index[f.ItemAt(1, 1, 4) + 11]);
     },
     "page 1 items 3 and 4 are out of order"},
    {"same key twice in a unique key",
     [](SoundFile& f) { f.index[f.ItemAt(1, 1, 4) + 11] = f.index[f.ItemAt(1, 1, 3) + 11]; },
     "carry the same key in a key without duplicates"},
    {"duplicates out of record order",
     [](SoundFile& f) { Put32(f.index, f.ItemAt(2, 1, 2), 1000); },
     "key 2: page 1 items 2 and 3 are out of order"},
    {"keys out of order across pages", [](SoundFile& f) { f.index[f.ItemAt(1, 3, 1) + 10] = '0'; },
     "page 1 item 35 is out of order"},
    {"free page chain cycle", [](SoundFile& f) { Put32(f.index, f.PageAt(1, 4), 4); },
     "free page chain returns to 4 (a cycle)"},
    {"free record chain cycle",
     [](SoundFile& f) { Put32(f.data, SoundFile::kDeleted * SoundFile::kRecordLength, 5); },
     "free record chain returns to 5 (a cycle)"},
    {"index cut short", [](SoundFile& f) { f.index.pop_back(); },
     "shorter than its 5 rows of 1376 bytes"},
    {"index cut inside row 0", [](SoundFile& f) { f.index.resize(760); },
     "the header of key 2 at offset 750 is cut off"},
    {"data cut short", [](SoundFile& f) { f.data.resize(f.data.size() - 1); },
     "shorter than its 73 records of 32 bytes"},
    {"entry count", [](SoundFile& f) { Put32(f.index, 22, 70); },
     "tree holds 71 entries, the header counts 70"},
    {"entry names a deleted record", [](SoundFile& f) { Put32(f.index, f.ItemAt(1, 1, 1), 5); },
     "names record 5, which is deleted"},
    {"entry names no record", [](SoundFile& f) { Put32(f.index, f.ItemAt(1, 1, 1), 99); },
     "names record 99, outside records 1 to 72"},
    {"a live record indexed twice", [](SoundFile& f) { Put32(f.index, f.ItemAt(1, 1, 1), 2); },
     "record 2 is indexed more than once"},
    {"a lost page",
     [](SoundFile& f) {
       Put32(f.index, 0, -1);
       Put32(f.index, 4, 0);
     },
     "1 pages (first page 4) are neither in the tree nor on the free chain"},
    {"a freed page in the tree", [](SoundFile& f) { Put32(f.index, f.PageAt(1, 4), 3); },
     "page 3 is in the tree and on the free page chain"},
    {"key length above the key's", [](SoundFile& f) { f.index[f.ItemAt(1, 2, 1) + 8] = 4; },
     "page 2 item 1 has key length 4, above the key's 3"},
    {"child outside the pages", [](SoundFile& f) { Put32(f.index, f.PageAt(1, 3) + 2, 9); },
     "page 3 has child 9 at item 0, outside pages 1 to 4"},
    {"child cycle", [](SoundFile& f) { Put32(f.index, f.ItemAt(1, 3, 1) + 4, 3); },
     "page 3 is reached twice in the tree"},
    {"inner item without a child", [](SoundFile& f) { Put32(f.index, f.ItemAt(1, 3, 1) + 4, 0); },
     "page 3 has child 0 at item 1, outside pages 1 to 4"},
    {"leaf with a child", [](SoundFile& f) { Put32(f.index, f.ItemAt(1, 2, 5) + 4, 1); },
     "leaf page 2 has child 1 at item 5"},
    {"unclean", [](SoundFile& f) { f.data[20] = 1; }, "marked unclean"},
    {"record length below 21", [](SoundFile& f) { Put32(f.data, 12, 20); },
     "record length 20 is below 21"},
    {"key count above 100", [](SoundFile& f) { f.data[16] = 101; }, "key count 101 is above 100"},
    {"free count against the chain", [](SoundFile& f) { Put32(f.data, 4, 2); },
     "free record chain holds 1, the header counts 2"},
    {"a deleted record off the chain",
     [](SoundFile& f) { Put32(f.data, 9 * SoundFile::kRecordLength, -1); },
     "1 records (first record 9) are off the free chain"},
    {"root outside the pages", [](SoundFile& f) { Put32(f.index, 16, 5); },
     "root 5 lies outside pages 0 to 4"},
    {"header bytes of row 0", [](SoundFile& f) { f.index[100] = 1; }, "byte 100 is not 0"},
};

class KfcheckDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(KfcheckDamageTest, IsRejectedWithItsMessage) {
  SoundFile f;
  GetParam().apply(f);
  const std::vector<std::string> problems = f.Verify();
  ASSERT_FALSE(problems.empty());
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_THAT(all, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Table, KfcheckDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// What the format leaves free, and what an undone append leaves behind: a
// row or a record past the counts that the undo restored.
struct Allowance {
  const char* name;
  void (*apply)(SoundFile&);
};

const Allowance kAllowances[] = {
    {"IndexRowPastTheLargestPageCount",
     [](SoundFile& f) { f.index.resize(f.index.size() + f.RowSize(), 0x5A); }},
    {"RecordPastTheRecordCount",
     [](SoundFile& f) { f.data.resize(f.data.size() + SoundFile::kRecordLength, 0x33); }},
    {"BytesAfterThePagesLastItem", [](SoundFile& f) { f.index[f.ItemAt(1, 3, 2)] = 0xEE; }},
    {"ReservedByteOfAKeyHeader", [](SoundFile& f) { f.index[f.Offset(2) + 21] = 7; }},
    {"KeyCountAboveItsLowByte", [](SoundFile& f) { f.data[17] = 1; }},
    {"DuplicatesFlagOtherThanOne", [](SoundFile& f) { f.index[f.Offset(2) + 20] = 9; }},
    {"FreedPageAfterItsLink", [](SoundFile& f) { f.index[f.PageAt(1, 4) + 4] = 0x77; }},
    {"DeletedRecordAfterItsLink",
     [](SoundFile& f) { f.data[SoundFile::kDeleted * SoundFile::kRecordLength + 4] = 0x44; }},
};

class KfcheckAllowanceTest : public ::testing::TestWithParam<Allowance> {};

TEST_P(KfcheckAllowanceTest, IsSound) {
  SoundFile f;
  GetParam().apply(f);
  EXPECT_THAT(f.Verify(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, KfcheckAllowanceTest, ::testing::ValuesIn(kAllowances),
                         [](const auto& info) { return std::string(info.param.name); });

// Journals for the sound file, built from the entry tables: the kind word,
// then the entry as the replay reads it.
std::vector<uint8_t> PageImage(uint8_t key_low, uint8_t key_high) {
  // One item of key 1 (length 3): record 7, no child, key "007"; page 1.
  std::vector<uint8_t> e(2 + 2 + 2 + 12 + 8, 0);
  Put16(e, 0, 1);
  e[2] = key_low;
  e[3] = key_high;
  Put32(e, 6, 7);
  e[6 + 8] = 3;
  std::copy_n("007", 3, e.begin() + 6 + 9);
  Put32(e, 18, 1);  // page number, then the leftmost child 0
  return e;
}

// A header image of key k whose fields are the sound file's as they stand,
// `change` applied to the 26 image bytes.
std::vector<uint8_t> HeaderImage(int16_t k, int32_t link,
                                 void (*change)(std::vector<uint8_t>&) = nullptr) {
  SoundFile f;
  std::vector<uint8_t> image(26, 0);
  if (k == 0) {
    std::copy_n(f.data.begin(), 16, image.begin());
    Put32(image, 16, 2);  // the key count as i32, then a 0 byte and 5 bytes of no meaning
  } else {
    std::copy_n(f.index.begin() + static_cast<long>(f.Offset(k)), 26, image.begin());
  }
  if (change != nullptr) change(image);
  std::vector<uint8_t> e(34, 0);
  Put16(e, 0, 1000);
  Put16(e, 2, k);
  std::copy(image.begin(), image.end(), e.begin() + 4);
  Put32(e, 30, link);
  return e;
}

struct JournalCase {
  const char* name;
  std::vector<uint8_t> entry;
  const char* problem;  // null: the journal is read, one entry
};

const JournalCase kJournals[] = {
    // Only the low byte of a page image's key number is taken.
    {"KeyNumberHighByteIgnored", PageImage(1, 0x7F), nullptr},
    {"PageImageOfNoKey", PageImage(3, 0), "page image of key 3"},
    {"KeyHeaderImage", HeaderImage(1, -2), nullptr},
    {"DataHeaderImageWithLink", HeaderImage(0, -1), nullptr},
    {"KeyHeaderImageWithLink", HeaderImage(2, -1), nullptr},
    {"KeyPageSizeNotTheKeys",
     HeaderImage(1, -2, [](std::vector<uint8_t>& h) { Put32(h, 12, PageSize(4)); }),
     "page size 812"},
    {"RecordLengthNotTheFiles",
     HeaderImage(0, -2, [](std::vector<uint8_t>& h) { Put32(h, 12, 33); }), "record length 33"},
    {"KeyCountNotTheFiles", HeaderImage(0, -2, [](std::vector<uint8_t>& h) { Put32(h, 16, 3); }),
     "key count 3"},
    {"FreeChainHeadOutsideThePages",
     HeaderImage(1, -2, [](std::vector<uint8_t>& h) { Put32(h, 0, 9); }),
     "first free 9 is neither -1 nor within 1 to 4"},
    {"RootOutsideThePages", HeaderImage(2, -2, [](std::vector<uint8_t>& h) { Put32(h, 16, 5); }),
     "root 5"},
    {"LinkWithoutAChainHead",
     HeaderImage(1, 3,
                 [](std::vector<uint8_t>& h) {
                   Put32(h, 0, -1);
                   Put32(h, 4, 0);
                 }),
     "chain link 3"},
    {"LinkOutsideTheRecords", HeaderImage(0, 73), "chain link 73"},
};

class KfcheckJournalTest : public ::testing::TestWithParam<JournalCase> {};

TEST_P(KfcheckJournalTest, ReadsWhatTheReplayTakesAndRefusesTheRest) {
  SoundFile f;
  MemorySource d(f.data), x(f.index);
  FileInfo info;
  std::vector<std::string> problems;
  ASSERT_TRUE(ReadInfo({&d, &x, nullptr}, info, problems));
  std::vector<uint8_t> bytes = {0};
  bytes.insert(bytes.end(), GetParam().entry.begin(), GetParam().entry.end());
  std::vector<JournalEntry> entries;
  const bool read = ReadJournal(MemorySource(bytes), info, entries, problems);
  if (GetParam().problem == nullptr) {
    EXPECT_TRUE(read) << (problems.empty() ? "" : problems[0]);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, GetParam().entry[2]);
    return;
  }
  EXPECT_FALSE(read);
  ASSERT_FALSE(problems.empty());
  EXPECT_THAT(problems[0], HasSubstr(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(Table, KfcheckJournalTest, ::testing::ValuesIn(kJournals),
                         [](const auto& info) { return std::string(info.param.name); });

// A journal beside the sound file: with an image in it the next open undoes
// an operation, so the files as they stand are not the file; with none (a
// partial first entry, or only the end mark) the open just cuts it.
TEST(KfcheckTest, JournalWithImagesIsAnInterruptedOperation) {
  struct Journal {
    const char* name;
    std::vector<uint8_t> bytes;
    bool sound;
  };
  std::vector<uint8_t> with_image = {0};
  const std::vector<uint8_t> image = PageImage(1, 0);
  with_image.insert(with_image.end(), image.begin(), image.end());
  std::vector<uint8_t> image_then_end = with_image;
  image_then_end.insert(image_then_end.end(), {0xD0, 0x07});
  const Journal journals[] = {
      {"one byte", {0}, true},
      {"partial first entry", {0, 0x01, 0x00, 0x01}, true},
      {"only the end mark", {0, 0xD0, 0x07}, true},
      {"a page image", with_image, false},
      {"a page image and the end mark", image_then_end, false},
      {"kind 999", {0, 0xE7, 0x03}, false},
  };
  for (const Journal& j : journals) {
    SCOPED_TRACE(j.name);
    SoundFile f;
    MemorySource d(f.data), x(f.index), dia(j.bytes);
    const std::vector<std::string> problems = Verify({&d, &x, &dia});
    EXPECT_EQ(problems.empty(), j.sound) << (problems.empty() ? "" : problems[0]);
  }
}

// Random damage never crashes the checker (the sanitizer build watches this);
// it reads every count and offset before it uses them.
TEST(KfcheckTest, RandomDamageIsReportedNotFollowed) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    SoundFile f;
    std::vector<uint8_t>& target = round % 3 == 0 ? f.data : f.index;
    const int hits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < hits; ++i)
      target[random() % target.size()] = static_cast<uint8_t>(random());
    if (round % 7 == 0) target.resize(random() % (target.size() + 1));
    MemorySource d(f.data), x(f.index);
    std::vector<std::string> problems = Verify({&d, &x, nullptr});
    problems.clear();
    WalkKey(
        {&d, &x, nullptr}, 1 + round % 2, [](std::span<const uint8_t>, int32_t) {}, problems);
  }
}

// A key no longer the one its record gives is damage, however well the tree
// and the records stand apart: each changed key byte of every entry and each
// changed key field of every record is reported.
TEST(KfcheckTest, EveryKeyIsHeldAgainstItsRecord) {
  const SoundFile sound;
  ASSERT_THAT(sound.Verify(&kSoundLayout), ::testing::IsEmpty());
  for (int32_t n = 1; n <= SoundFile::kRecords; ++n) {
    if (n == SoundFile::kDeleted) continue;
    SoundFile f;
    f.data[n * SoundFile::kRecordLength + 4] ^= 0x40;
    EXPECT_THAT(f.Verify(&kSoundLayout), ::testing::Not(::testing::IsEmpty())) << "record " << n;
  }
  for (int k = 1; k <= 2; ++k) {
    for (int32_t page = 1; page <= 3; ++page) {
      const int items = sound.index[sound.PageAt(k, page)];
      for (int i = 1; i <= items; ++i) {
        for (int c = 0; c < SoundFile::kLengths[k - 1]; ++c) {
          SoundFile f;
          f.index[f.ItemAt(k, page, i) + 9 + c] ^= 0x01;
          EXPECT_THAT(f.Verify(&kSoundLayout), ::testing::Not(::testing::IsEmpty()))
              << "key " << k << " page " << page << " item " << i << " byte " << c;
        }
      }
    }
  }

  SoundFile f;
  f.index[f.ItemAt(2, 1, 1) + 9] = '@';  // "A" of record 2: still in order
  EXPECT_THAT(f.Verify(), ::testing::IsEmpty());
  EXPECT_THAT(
      f.Verify(&kSoundLayout),
      ::testing::ElementsAre(
          "key 2: page 1 item 1 holds the key \"@\" for record 2, whose record gives \"A\""));

  const KeyLayout longer{"longer", SoundFile::kRecordLength, {{4, false}, {1, true}}, nullptr};
  EXPECT_THAT(sound.Verify(&longer),
              ::testing::ElementsAre("the file is not of the layout longer: record length 32, 2 "
                                     "keys of lengths 4 and 1"));
}

// The keys of the practice program's files from their record bytes: names
// without trailing blanks, upper-cased (the umlauts too), padded or cut to 20
// and 10; the provider number as stored.
TEST(KfcheckTest, PatientAndTherapistKeysFromTheirRecords) {
  struct Case {
    int32_t record_length;
    int first, last, provider;  // offsets of the counted strings
    std::string first_name, last_name, provider_number;
    std::string key1;
  };
  const Case cases[] = {
      {2247, 11, 27, 8, "anna", "smith", "3 ", "SMITH               ANNA      "},
      {2247, 11, 27, 8, "Jo  ", " de la Cruz ", "1", " DE LA CRUZ         JO        "},
      {2247, 11, 27, 8, "Bartholomew", "Oppenheimer-Schwarzberg", "8 ",
       "OPPENHEIMER-SCHWARZBBARTHOLOME"},
      {2247, 11, 27, 8, "\x84\x94\x81", "m\x81ller", "2 ",
       "M\x9ALLER              \x8E\x99\x9A       "},
      {318, 4, 20, 103, "ruth", "o'neil", "5 ", "O'NEIL              RUTH      "},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record(static_cast<size_t>(c.record_length), 0);
    const auto put = [&](int at, const std::string& text) {
      record[at] = static_cast<uint8_t>(text.size());
      std::copy(text.begin(), text.end(), record.begin() + at + 1);
    };
    put(c.first, c.first_name);
    put(c.last, c.last_name.substr(0, c.record_length == 318 ? 15 : 20));
    put(c.provider, c.provider_number);
    const int lengths[] = {30, 2};
    const KeyLayout* layout = FindKeyLayout(c.record_length, 2, lengths);
    ASSERT_NE(layout, nullptr) << c.record_length;
    EXPECT_EQ(layout->key_of(record, 1), c.key1) << layout->name << " " << c.last_name;
    EXPECT_EQ(layout->key_of(record, 2), c.provider_number) << layout->name;
  }
}

TEST(KfcheckTest, EscapesWhatIsNotPrintable) {
  const uint8_t key[] = {'A', ' ', 0x00, 0x7F, 0xE9, '\\', 'z'};
  EXPECT_EQ(EscapeKey(key), "A \\x00\\x7F\\xE9\\x5Cz");
}

}  // namespace
}  // namespace kfcheck
