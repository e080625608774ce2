/*
 * Checks a keyed file by reading its raw bytes and describes what it finds wrong as lines of text.
 * ReadInfoInto decodes the headers first, and the later steps index arrays and compute offsets
 * with the counts, sizes and roots it has bounded. Verify then looks at the unclean mark and the
 * journal, builds a table of live and deleted records from the free chain, and has CheckKey hold
 * each tree against that table. WalkKey runs the same tree walk with a visitor and without the
 * table. Problems go through a Sink, which limits how many lines are stored.
 */
#include "tools/kfutil/kfcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/kfutil/key_layout.h"

namespace kfcheck {
namespace {

// A tree deeper than this cannot be real: with at least 31 items per page
// below the root, eight levels already hold more entries than record numbers exist.
constexpr int kDepthLimit = 40;
// Beyond this many problems a file is plainly wrecked; the rest are counted.
constexpr size_t kProblemLimit = 60;

// The result is signed: bytes FF FF give -1, so callers test the lower bound as well as the upper.
int16_t Le16(const uint8_t* p) {
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before its shift, since a byte of 80h or more shifted by 24 as
// an int would not fit. FF FF FF FF gives -1, the end mark of the free chains.
int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// Cuts the result at 255 characters. The arguments reach snprintf unconverted and must match the
// format exactly, hence the casts to long where a 64-bit value goes with %ld.
std::string Fmt(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Stores problems until the list holds kProblemLimit lines, counting those that were there before
// this sink, and merely counts the rest. It keeps a reference to the list, which must outlive it.
class Sink {
 public:
  explicit Sink(std::vector<std::string>& out) : out_(out) {}
  ~Sink() {
    // This line is added past the limit: of 63 problems, 60 are stored and it counts the other 3.
    if (dropped_ > 0) out_.push_back(Fmt("... and %ld more problems", static_cast<long>(dropped_)));
  }
  void Add(std::string text) {
    if (out_.size() < kProblemLimit) {
      out_.push_back(std::move(text));
    } else {
      ++dropped_;
    }
  }

 private:
  std::vector<std::string>& out_;
  int64_t dropped_ = 0;
};

// Key order: unsigned bytes over the shorter length, the shorter first on a
// common prefix, and with duplicates allowed the record number (signed) last.
struct Entry {
  // Points into the page buffer of the TreeWalk::Page call that made the entry, or into whatever
  // else the maker read; the entry owns no bytes.
  const uint8_t* key = nullptr;
  int length = 0;
  int32_t record = 0;
};

// "AAZ" sorts before "AB", and "AB" before "ABC". Two entries "AB" for records 5 and 9 give -1
// with duplicates and 0 without.
int Compare(const Entry& a, const Entry& b, bool duplicates) {
  int common = std::min(a.length, b.length);
  int c = common > 0 ? std::memcmp(a.key, b.key, static_cast<size_t>(common)) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  if (!duplicates || a.record == b.record) return 0;
  return a.record < b.record ? -1 : 1;
}

// Page n of every key lies in row n, side by side, and row 0 holds the headers. With keys of
// lengths 30 and 2 the pages take 2424 and 688 bytes and a row 3112, so page 3 of key 2 starts at
// 3 x 3112 + 2424 = 11760.
int64_t PagePosition(const FileInfo& info, const KeyInfo& key, int32_t page) {
  return static_cast<int64_t>(page) * info.row_size + key.section_offset;
}

enum class Record : uint8_t { kLive, kDeleted };
// One mark per page serves both the free chain and the tree, so a page claimed by both, or twice
// by one, is noticed.
enum class PageUse : uint8_t { kUnseen, kTree, kFree };

// One walk over a key's tree: structure, fill, order, depth and, when the
// record table is given, the records the entries name.
class TreeWalk {
 public:
  // `k` is 1-based, and `use` needs page_count + 1 elements because page numbers index it
  // directly. The walk keeps references, so the arguments must outlive it.
  TreeWalk(const KeyedFiles& files, const FileInfo& info, int k, std::vector<PageUse>& use,
           Sink& sink)
      : files_(files), info_(info), key_(info.keys[k - 1]), k_(k), use_(use), sink_(sink) {}

  // Indexed by record number, element 0 unused. Null, as WalkKey leaves it, skips the checks on
  // the records that the entries name.
  const std::vector<Record>* records = nullptr;
  // When false, several entries of the key may name the same record.
  bool records_indexed_once = true;
  const KeyLayout* layout = nullptr;  // with `records`: keys built from the records
  const EntryVisitor* visit = nullptr;
  int64_t entries = 0;
  // Cleared by Fail even when the sink merely counts the text, so it holds whatever the problem
  // limit does.
  bool sound = true;

  void Run() {
    // A root of 0 is an empty tree. The root page has no parent keys to lie between, so both
    // bounds are null.
    if (key_.root != 0) Page(key_.root, 1, nullptr, nullptr);
  }

 private:
  // Returns nothing, so that `return Fail(...)` gives up the page or entry at hand, while a plain
  // call reports and carries on.
  void Fail(std::string text) {
    sound = false;
    sink_.Add(Fmt("key %d: ", k_) + text);
  }

  // Checks one page, then takes its children and items in turn, which yields the entries in key
  // order. `low` and `high` are the ancestors' items on either side, null at the outer edges of
  // the tree. An unreadable page or an impossible item count, key length or child ends the descent
  // here; wrong order, fill or depth is reported and the walk goes on.
  void Page(int32_t page, int level, const Entry* low, const Entry* high) {
    if (level > kDepthLimit) return Fail(Fmt("the tree is deeper than %d levels", kDepthLimit));
    // The mark is tested before the page is read, so links that lead back up the tree end here
    // instead of recursing. The number is within the array: ReadInfoInto bounds the root, and the
    // child check below bounds the rest.
    if (use_[page] == PageUse::kTree)
      return Fail(Fmt("page %d is reached twice in the tree", page));
    if (use_[page] == PageUse::kFree) {
      return Fail(Fmt("page %d is in the tree and on the free page chain", page));
    }
    use_[page] = PageUse::kTree;
    std::vector<uint8_t> bytes(static_cast<size_t>(key_.page_size));
    if (!files_.index->ReadAt(PagePosition(info_, key_, page), bytes)) {
      return Fail(Fmt("page %d cannot be read", page));
    }
    const int n = Le16(bytes.data());
    if (n < 1 || n > kMaxItems) {
      return Fail(Fmt("page %d holds %d items (a page holds 1 to 62)", page, n));
    }
    // The root is exempt from the minimum, as a small tree may have few entries.
    if (page != key_.root && n < kMinItems) {
      Fail(Fmt("page %d holds %d items (a page other than the root holds 31 to 62)", page, n));
    }
    const int32_t leftmost = Le32(bytes.data() + 2);
    // The first child alone decides whether the page is a leaf; the loop over the children then
    // holds the others to it.
    const bool leaf = leftmost == 0;
    const int item_size = key_.key_length + 9;
    std::vector<Entry> items(static_cast<size_t>(n));
    // n items separate n + 1 children: children[i] holds the keys before items[i], children[i + 1]
    // those after it.
    std::vector<int32_t> children(static_cast<size_t>(n + 1));
    children[0] = leftmost;
    for (int i = 0; i < n; ++i) {
      // An item is the record number, the child to its right, a length byte and the key, in a slot
      // sized for the longest key. With key length 30 a slot takes 39 bytes, so the second item
      // starts at 6 + 39 = 45.
      const uint8_t* item = bytes.data() + 6 + i * item_size;
      const int length = item[8];
      // Must come before any Compare, which would otherwise read beyond the slot and, in the last
      // item of a full page, beyond the buffer.
      if (length > key_.key_length) {
        return Fail(Fmt("page %d item %d has key length %d, above the key's %d", page, i + 1,
                        length, key_.key_length));
      }
      items[i] = Entry{item + 9, length, Le32(item)};
      children[i + 1] = Le32(item + 4);
    }
    for (int i = 0; i <= n; ++i) {
      const int32_t child = children[i];
      if (leaf && child != 0) {
        return Fail(Fmt("leaf page %d has child %d at item %d", page, child, i));
      }
      // Keeps the recursion from using a number outside `use_`, and rules out child 0 in an inner
      // page.
      if (!leaf && (child < 1 || child > key_.page_count)) {
        return Fail(Fmt("page %d has child %d at item %d, outside pages 1 to %d", page, child, i,
                        key_.page_count));
      }
    }
    const bool dups = key_.duplicates != 0;
    for (int i = 0; i < n; ++i) {
      // Neighbours must rise strictly, so equal entries fail too. The second Compare leaves out
      // the record numbers to tell a repeated key from a wrong order.
      if (i > 0 && Compare(items[i - 1], items[i], dups) >= 0) {
        Fail(Compare(items[i - 1], items[i], false) == 0 && !dups
                 ? Fmt("page %d items %d and %d carry the same key in a key without duplicates",
                       page, i, i + 1)
                 : Fmt("page %d items %d and %d are out of order", page, i, i + 1));
      }
    }
    // Testing the first item against `low` and the last against `high` is enough, since the loop
    // above covers the order in between.
    if (low != nullptr && Compare(*low, items[0], dups) >= 0) {
      Fail(Fmt("page %d item 1 is out of order: not above the parent's key before it", page));
    }
    if (high != nullptr && Compare(items[n - 1], *high, dups) >= 0) {
      Fail(Fmt("page %d item %d is out of order: not below the parent's key after it", page, n));
    }
    if (leaf) {
      // 0 means that no leaf has been met yet; the first one sets the depth that the others must
      // share.
      if (leaf_depth_ == 0) {
        leaf_depth_ = level;
      } else if (leaf_depth_ != level) {
        Fail(Fmt("leaf page %d lies at depth %d, other leaves at depth %d", page, level,
                 leaf_depth_));
      }
    }
    for (int i = 0; i < n; ++i) {
      // The subtree before items[i] is bounded by its two neighbours; the first child inherits the
      // page's own lower bound, and the last, after the loop, the upper one. The pointers stay
      // valid because `items` lives until the recursion returns.
      if (!leaf) Page(children[i], level + 1, i == 0 ? low : &items[i - 1], &items[i]);
      Item(page, i, items[i]);
    }
    if (!leaf) Page(children[n], level + 1, &items[n - 1], high);
  }

  // Counts the entry and shows it to the visitor before any check of its record, so a visitor also
  // receives entries with an impossible record number.
  void Item(int32_t page, int i, const Entry& item) {
    ++entries;
    if (visit != nullptr) (*visit)(std::span<const uint8_t>(item.key, item.length), item.record);
    if (records == nullptr) return;
    const int32_t r = item.record;
    // Guards the indexing of the record table and of `seen_` below.
    if (r < 1 || r > info_.record_count) {
      return Fail(Fmt("page %d item %d names record %d, outside records 1 to %d", page, i + 1, r,
                      info_.record_count));
    }
    if ((*records)[r] == Record::kDeleted) {
      return Fail(Fmt("page %d item %d names record %d, which is deleted", page, i + 1, r));
    }
    if (layout != nullptr) CheckBuiltKey(page, i, item);
    if (!records_indexed_once) return;
    // Sized at the first entry that needs it, with one element more so that record numbers index
    // it directly.
    if (seen_.empty()) seen_.assign(static_cast<size_t>(info_.record_count) + 1, false);
    if (seen_[r]) Fail(Fmt("record %d is indexed more than once", r));
    seen_[r] = true;
  }

  // The entry's key is the one its record gives.
  void CheckBuiltKey(int32_t page, int i, const Entry& item) {
    record_.resize(static_cast<size_t>(info_.record_length));
    // Record n starts at n times the record length, because the header takes the place of record
    // 0: with length 2247, record 2 starts at 4494. The product is 64-bit, as it can exceed 32
    // bits.
    if (!files_.data->ReadAt(int64_t{item.record} * info_.record_length, record_)) {
      return Fail(Fmt("record %d cannot be read", item.record));
    }
    const std::string built = layout->key_of(record_, k_);
    const std::span<const uint8_t> held(item.key, static_cast<size_t>(item.length));
    if (std::equal(held.begin(), held.end(), built.begin(), built.end())) return;
    const std::span<const uint8_t> wanted(reinterpret_cast<const uint8_t*>(built.data()),
                                          built.size());
    Fail(Fmt("page %d item %d holds the key \"", page, i + 1) + EscapeKey(held) +
         Fmt("\" for record %d, whose record gives \"", item.record) + EscapeKey(wanted) + "\"");
  }

  const KeyedFiles& files_;
  const FileInfo& info_;
  const KeyInfo& key_;
  const int k_;
  std::vector<PageUse>& use_;
  Sink& sink_;
  int leaf_depth_ = 0;
  std::vector<bool> seen_;
  std::vector<uint8_t> record_;
};

// Follows a free chain (records of the data file or pages of one key).
// `link_of` reads the link of a number; marks every number on the chain.
template <typename Mark, typename LinkOf>
void FollowChain(const std::string& what, int32_t head, int32_t expected, int32_t count, Mark mark,
                 LinkOf link_of, Sink& sink) {
  int32_t length = 0;
  // -1 ends a chain, so an empty one, with head -1, has length 0 and skips the loop.
  for (int32_t n = head; n != -1;) {
    if (n < 1 || n > count) {
      return sink.Add(Fmt("%s holds %d, outside 1 to %d", what.c_str(), n, count));
    }
    // `mark` refuses a number that is already taken, which also bounds the loop to `count` rounds.
    if (!mark(n)) return sink.Add(Fmt("%s returns to %d (a cycle)", what.c_str(), n));
    ++length;
    int32_t next = 0;
    if (!link_of(n, next))
      return sink.Add(Fmt("%s: the link of %d cannot be read", what.c_str(), n));
    // Tested here to name the number that holds the link; the next round would report just a 0 out
    // of range.
    if (next == 0) return sink.Add(Fmt("%s: %d holds the link 0", what.c_str(), n));
    n = next;
  }
  if (length != expected) {
    sink.Add(Fmt("%s holds %d, the header counts %d", what.c_str(), length, expected));
  }
}

// Compares the header's numbers with one another without reading the chain. With a count of 10,
// head -1 and 0 free pass, as do head 4 and 2 free, while head 4 and 0 free contradict each other.
// A negative count returns at once, as it leaves no range to test against.
bool CheckChainHead(const std::string& what, int32_t head, int32_t free, int32_t count,
                    Sink& sink) {
  bool ok = true;
  if (count < 0) {
    sink.Add(Fmt("%s: count %d is negative", what.c_str(), count));
    return false;
  }
  if (free < 0 || free > count) {
    sink.Add(Fmt("%s: free count %d lies outside 0 to %d", what.c_str(), free, count));
    ok = false;
  }
  if (head != -1 && (head < 1 || head > count)) {
    sink.Add(Fmt("%s: first free %d is neither -1 nor within 1 to %d", what.c_str(), head, count));
    ok = false;
  }
  if ((head == -1) != (free == 0)) {
    sink.Add(Fmt("%s: first free %d does not agree with free count %d", what.c_str(), head, free));
    ok = false;
  }
  return ok;
}

// Levels along the leftmost path, each page checked only far enough to step on.
int MeasureDepth(const KeyedFiles& files, const FileInfo& info, const KeyInfo& key) {
  int depth = 0;
  // A leaf ends the loop by its leftmost child 0, an empty tree by its root 0. The depth limit
  // ends it when links form a circle, since no page is marked here.
  for (int32_t page = key.root; page >= 1 && page <= key.page_count && depth < kDepthLimit;) {
    uint8_t head[6];
    if (!files.index->ReadAt(PagePosition(info, key, page), head)) break;
    ++depth;
    page = Le32(head + 2);
  }
  return depth;
}

void CheckKey(const KeyedFiles& files, const FileInfo& info, int k,
              const std::vector<Record>& records, const VerifyOptions& options, Sink& sink) {
  const KeyInfo& key = info.keys[k - 1];
  // Filled by the chain first and the tree second, so the walk recognises free pages it runs into;
  // what neither reaches is reported as lost.
  std::vector<PageUse> use(static_cast<size_t>(key.page_count) + 1, PageUse::kUnseen);
  FollowChain(
      Fmt("key %d: the free page chain", k), key.first_free_page, key.free_pages, key.page_count,
      [&](int32_t p) {
        if (use[p] != PageUse::kUnseen) return false;
        use[p] = PageUse::kFree;
        return true;
      },
      [&](int32_t p, int32_t& next) {
        uint8_t link[4];
        if (!files.index->ReadAt(PagePosition(info, key, p), link)) return false;
        next = Le32(link);
        return true;
      },
      sink);
  TreeWalk walk(files, info, k, use, sink);
  walk.records = &records;
  walk.records_indexed_once = options.records_indexed;
  walk.layout = options.layout;
  walk.Run();
  if (key.root == 0 && key.entries != 0) {
    sink.Add(Fmt("key %d: the tree is empty but the header counts %d entries", k, key.entries));
  }
  if (walk.entries != key.entries) {
    sink.Add(Fmt("key %d: the tree holds %ld entries, the header counts %d", k,
                 static_cast<long>(walk.entries), key.entries));
  }
  // Tree and header may agree with each other and still miss records, so the entries are also held
  // against the number of live records.
  if (options.records_indexed && walk.entries != info.live()) {
    sink.Add(Fmt("key %d: %ld entries for %ld live records", k, static_cast<long>(walk.entries),
                 static_cast<long>(info.live())));
  }
  int32_t lost = 0;
  int32_t first_lost = 0;
  for (int32_t p = 1; p <= key.page_count; ++p) {
    // The count is raised for unseen pages alone, so `lost++ == 0` is true just once and keeps the
    // lowest number. Pages beyond the point where a chain or walk broke off are counted as well.
    if (use[p] == PageUse::kUnseen && lost++ == 0) first_lost = p;
  }
  if (lost > 0) {
    sink.Add(Fmt("key %d: %d pages (first page %d) are neither in the tree nor on the free chain",
                 k, lost, first_lost));
  }
}

// Returns false when the headers cannot support the later checks. An impossible record length, key
// count or page size ends the reading at once, because offsets depend on it; a wrong count, chain
// head or root clears `ok` and lets the remaining headers be examined too.
bool ReadInfoInto(const KeyedFiles& files, FileInfo& info, Sink& sink) {
  if (files.data == nullptr) {
    sink.Add("the data file is missing");
    return false;
  }
  uint8_t h[kDataHeaderBytes];
  const int64_t data_size = files.data->Size();
  if (!files.data->ReadAt(0, h)) {
    sink.Add(Fmt("the data file is %ld bytes, shorter than its 21-byte header",
                 static_cast<long>(data_size)));
    return false;
  }
  info.first_free = Le32(h);
  info.free_count = Le32(h + 4);
  info.record_count = Le32(h + 8);
  info.record_length = Le32(h + 12);
  info.key_count = h[16];
  info.unclean = h[20];
  bool ok = true;
  if (info.unclean > 1) {
    sink.Add(Fmt("the unclean byte is %d (0 or 1)", info.unclean));
    ok = false;
  }
  if (info.record_length < kDataHeaderBytes) {
    sink.Add(Fmt("the record length %d is below 21", info.record_length));
    return false;
  }
  if (info.key_count > kMaxKeys) {
    sink.Add(Fmt("the key count %d is above 100", info.key_count));
    return false;
  }
  if (!CheckChainHead("the data header", info.first_free, info.free_count, info.record_count,
                      sink)) {
    ok = false;
  }
  // Record 0 holds the header, so 10 records of length 2247 need 11 x 2247 = 24717 bytes. A
  // negative count has been reported already and is taken as 0 here.
  const int64_t records = std::max<int64_t>(info.record_count, 0) + 1;
  if (data_size < records * info.record_length) {
    sink.Add(Fmt("the data file is %ld bytes, shorter than its %ld records of %d bytes",
                 static_cast<long>(data_size), static_cast<long>(records), info.record_length));
    ok = false;
  }
  // A file without keys needs no index file.
  if (info.key_count == 0) return ok;
  if (files.index == nullptr) {
    sink.Add("the index file is missing");
    return false;
  }
  const int64_t index_size = files.index->Size();
  // The headers lie in row 0, each at the start of its key's section, so every page size read
  // leads to the next header: after a key of 2424-byte pages, key 2 starts at 2424.
  int64_t offset = 0;
  for (int k = 1; k <= info.key_count; ++k) {
    uint8_t kh[kKeyHeaderBytes];
    if (!files.index->ReadAt(offset, kh)) {
      sink.Add(Fmt("the index file is %ld bytes: the header of key %d at offset %ld is cut off",
                   static_cast<long>(index_size), k, static_cast<long>(offset)));
      return false;
    }
    KeyInfo key;
    key.first_free_page = Le32(kh);
    key.free_pages = Le32(kh + 4);
    key.page_count = Le32(kh + 8);
    key.page_size = Le32(kh + 12);
    key.root = Le32(kh + 16);
    key.duplicates = kh[20];
    key.entries = Le32(kh + 22);
    key.section_offset = offset;
    // Widened: a damaged page size may be any 32-bit value.
    const int64_t rest = int64_t{key.page_size} - 6;
    // Solves page size = 6 + 62 x (key length + 9) for the key length: 2424 - 6 = 2418, divided by
    // 62 is 39, less 9 is 30. A size that does not divide evenly gives 0 and is refused by the
    // next test.
    key.key_length =
        rest >= 0 && rest % kMaxItems == 0 ? static_cast<int32_t>(rest / kMaxItems - 9) : 0;
    if (key.key_length < 1 || key.key_length > kMaxKeyLength) {
      sink.Add(
          Fmt("key %d: page size %d is not 6 + 62 x (key length + 9) for a key length of 1 "
              "to 30",
              k, key.page_size));
      return false;
    }
    const std::string what = Fmt("key %d", k);
    if (!CheckChainHead(what, key.first_free_page, key.free_pages, key.page_count, sink))
      ok = false;
    if (key.page_count >= 0 && (key.root < 0 || key.root > key.page_count)) {
      sink.Add(Fmt("key %d: root %d lies outside pages 0 to %d", k, key.root, key.page_count));
      ok = false;
    }
    if (key.entries < 0) {
      sink.Add(Fmt("key %d: entry count %d is negative", k, key.entries));
      ok = false;
    }
    offset += key.page_size;
    // The key with the most pages determines how many rows the index file has.
    info.rows = std::max(info.rows, key.page_count);
    info.keys.push_back(key);
  }
  info.row_size = offset;
  const int64_t rows = static_cast<int64_t>(info.rows) + 1;
  if (index_size < rows * info.row_size) {
    sink.Add(Fmt("the index file is %ld bytes, shorter than its %ld rows of %ld bytes",
                 static_cast<long>(index_size), static_cast<long>(rows),
                 static_cast<long>(info.row_size)));
    return false;
  }
  if (ok) {
    // Has to wait until here: PagePosition needs `row_size`, which is known after the last key
    // header.
    for (KeyInfo& key : info.keys) key.depth = MeasureDepth(files, info, key);
  }
  return ok;
}

// Bytes [from, to) of a file are all zero.
bool ZeroRange(const ByteSource& source, int64_t from, int64_t to, int64_t& first_nonzero) {
  std::vector<uint8_t> chunk(4096);
  for (int64_t at = from; at < to;) {
    // Limits the last read to the rest of the range, so that it does not run past `to`. An empty
    // range reads nothing and passes.
    const int64_t n = std::min<int64_t>(to - at, static_cast<int64_t>(chunk.size()));
    std::span<uint8_t> part(chunk.data(), static_cast<size_t>(n));
    if (!source.ReadAt(at, part)) return false;
    for (int64_t i = 0; i < n; ++i) {
      if (part[i] != 0) {
        first_nonzero = at + i;
        return false;
      }
    }
    at += n;
  }
  return true;
}

void CheckZeros(const ByteSource& source, int64_t from, int64_t to, const char* what, Sink& sink) {
  int64_t at = -1;
  if (!ZeroRange(source, from, to, at)) {
    sink.Add(Fmt("%s: byte %ld is not 0", what, static_cast<long>(at)));
  }
}

void CheckRecords(const KeyedFiles& files, const FileInfo& info, std::vector<Record>& records,
                  Sink& sink) {
  const int32_t count = info.record_count;
  const int64_t r = info.record_length;
  // With a record length of 21 the header fills record 0 and nothing is left to check.
  CheckZeros(*files.data, kDataHeaderBytes, r, "record 0 after the header", sink);
  // The first four bytes of each record: 0 in a live one, the link to the next free record in a
  // deleted one.
  std::vector<int32_t> links(static_cast<size_t>(count) + 1, 0);
  for (int32_t n = 1; n <= count; ++n) {
    uint8_t link[4];
    if (files.data->ReadAt(n * r, link)) links[n] = Le32(link);
  }
  // Every record counts as live until the chain reaches it. Element 0 exists so that record
  // numbers index the table directly, and the finished table is what the tree walks test their
  // entries against.
  records.assign(static_cast<size_t>(count) + 1, Record::kLive);
  FollowChain(
      "the free record chain", info.first_free, info.free_count, count,
      [&](int32_t n) {
        if (records[n] == Record::kDeleted) return false;
        records[n] = Record::kDeleted;
        return true;
      },
      [&](int32_t n, int32_t& next) {
        next = links[n];
        return true;
      },
      sink);
  int32_t marked = 0;
  int32_t first_marked = 0;
  for (int32_t n = 1; n <= count; ++n) {
    // Any value but 0 counts, the end mark -1 included: such a record carries a link, yet the
    // chain does not lead to it.
    if (records[n] == Record::kLive && links[n] != 0 && marked++ == 0) first_marked = n;
  }
  if (marked > 0) {
    sink.Add(
        Fmt("%d records (first record %d) are off the free chain but their first four bytes "
            "are not 0",
            marked, first_marked));
  }
}

// A header image is a header as it stood before an operation: the file's own
// record length, key count or page size, a sound chain head, and a chain link
// only where the chain had a head.
bool SoundHeaderImage(const JournalEntry& entry, const FileInfo& info, const std::string& what,
                      Sink& sink) {
  const uint8_t* h = entry.body.data();
  const int32_t first_free = Le32(h);
  const int32_t count = Le32(h + 8);
  const int32_t size = Le32(h + 12);
  // Key 0 stands for the data header. The caller has bounded the number, so it can index the keys
  // below.
  if (entry.key == 0) {
    if (size != info.record_length) {
      sink.Add(
          Fmt("%s: record length %d, the file's is %d", what.c_str(), size, info.record_length));
      return false;
    }
    if (h[16] != info.key_count) {
      sink.Add(Fmt("%s: key count %d, the file's is %d", what.c_str(), h[16], info.key_count));
      return false;
    }
  } else {
    const KeyInfo& key = info.keys[static_cast<size_t>(entry.key - 1)];
    const int32_t root = Le32(h + 16);
    const int32_t entries = Le32(h + 22);
    if (size != key.page_size) {
      sink.Add(Fmt("%s: page size %d, the key's is %d", what.c_str(), size, key.page_size));
      return false;
    }
    // Root 0 and an entry count of 0 must go together: root 3 with 0 entries fails. A negative
    // count is left to CheckChainHead, which reports it.
    if (count >= 0 && (root < 0 || root > count || entries < 0 || (root == 0) != (entries == 0))) {
      sink.Add(Fmt("%s: root %d and %d entries do not fit pages 0 to %d", what.c_str(), root,
                   entries, count));
      return false;
    }
  }
  if (!CheckChainHead(what, first_free, Le32(h + 4), count, sink)) return false;
  // A link of -2 is accepted whatever the head is. Any other needs a chain head and must be -1 or
  // a valid number: for head 4 of 10, link 7 passes and link 0 does not.
  if (entry.link != -2 &&
      (first_free < 1 || (entry.link != -1 && (entry.link < 1 || entry.link > count)))) {
    sink.Add(Fmt("%s: chain link %d for the chain head %d of numbers 1 to %d", what.c_str(),
                 entry.link, first_free, count));
    return false;
  }
  return true;
}

}  // namespace

// Delivers the whole span or nothing. Subtracting the offset from the size avoids the overflow
// that adding the length to a huge offset could cause.
bool MemorySource::ReadAt(int64_t offset, std::span<uint8_t> out) const {
  if (offset < 0 || offset > Size() || static_cast<int64_t>(out.size()) > Size() - offset) {
    return false;
  }
  std::copy_n(bytes_.begin() + offset, out.size(), out.begin());
  return true;
}

bool ReadInfo(const KeyedFiles& files, FileInfo& info, std::vector<std::string>& problems) {
  Sink sink(problems);
  // ReadInfoInto appends to the keys and raises `rows`, so values from an earlier call must go
  // first.
  info = FileInfo{};
  return ReadInfoInto(files, info, sink);
}

// The order matters: headers, unclean mark, journal, records, then keys. Stale headers or pending
// journal images end the check early, as the later steps compare the file with its headers as they
// stand now.
std::vector<std::string> Verify(const KeyedFiles& files, const VerifyOptions& options) {
  std::vector<std::string> problems;
  FileInfo info;
  {
    Sink sink(problems);
    if (!ReadInfoInto(files, info, sink)) return problems;
    if (info.unclean == 1) {
      sink.Add(
          "the data file is marked unclean: it was not closed cleanly, its headers may be "
          "stale and the engine refuses to open it (10010)");
      return problems;
    }
  }
  // A journal of one byte has no entry behind its leading byte. An empty one does go to
  // ReadJournal, which reports it.
  if (files.journal != nullptr && files.journal->Size() != 1) {
    std::vector<JournalEntry> entries;
    if (!ReadJournal(*files.journal, info, entries, problems)) return problems;
    // Without an image (a partial first entry, or only the end mark) the next
    // open undoes nothing: the files stand as they are.
    const auto images = std::count_if(entries.begin(), entries.end(), [](const JournalEntry& e) {
      return e.kind != JournalEntry::kEnd;
    });
    if (images > 0) {
      problems.push_back(
          Fmt("the journal holds %d images of an interrupted operation (%ld "
              "bytes); the next open replays them",
              static_cast<int>(images), static_cast<long>(files.journal->Size())));
      return problems;
    }
  }
  Sink sink(problems);
  VerifyOptions checks = options;
  // A foreign layout would read its fields at the wrong offsets and fail at record after record,
  // so the mismatch is reported once and the layout dropped from the copied options; the other
  // checks still run.
  if (checks.layout != nullptr && !checks.layout->FitsFile(info)) {
    sink.Add("the file is not of the layout " + checks.layout->Describe());
    checks.layout = nullptr;
  }
  std::vector<Record> records;
  CheckRecords(files, info, records, sink);
  // Without keys the index source may be null, and the code below dereferences it.
  if (info.key_count == 0) return problems;
  for (int k = 1; k <= info.key_count; ++k) CheckKey(files, info, k, records, checks, sink);
  for (const KeyInfo& key : info.keys) {
    CheckZeros(*files.index, key.section_offset + kKeyHeaderBytes,
               key.section_offset + key.page_size, "row 0 of the index file beside the headers",
               sink);
  }
  return problems;
}

// Entries reach `visit` while the walk is under way, so it may have received some of them when the
// result is false. The free page chain is not followed here, so a tree page that is also on it
// goes unnoticed.
bool WalkKey(const KeyedFiles& files, int key, const EntryVisitor& visit,
             std::vector<std::string>& problems) {
  Sink sink(problems);
  FileInfo info;
  if (!ReadInfoInto(files, info, sink)) return false;
  if (key < 1 || key > info.key_count) {
    sink.Add(Fmt("there is no key %d: the file has %d keys", key, info.key_count));
    return false;
  }
  std::vector<PageUse> use(static_cast<size_t>(info.keys[key - 1].page_count) + 1,
                           PageUse::kUnseen);
  TreeWalk walk(files, info, key, use, sink);
  walk.visit = &visit;
  walk.Run();
  return walk.sound;
}

// Returns true at the end mark or at an entry that is cut off, keeping the complete entries before
// it in file order; an entry with impossible contents gives false.
bool ReadJournal(const ByteSource& journal, const FileInfo& info,
                 std::vector<JournalEntry>& entries, std::vector<std::string>& problems) {
  Sink sink(problems);
  uint8_t first = 0;
  if (!journal.ReadAt(0, std::span<uint8_t>(&first, 1))) {
    sink.Add("the journal is empty: it begins with a 0 byte");
    return false;
  }
  if (first != 0) {
    sink.Add(Fmt("the journal's byte 0 is %d, not 0", first));
    return false;
  }
  for (int64_t at = 1;;) {
    uint8_t head[4];
    if (!journal.ReadAt(at, std::span<uint8_t>(head, 2))) return true;
    const int kind = Le16(head);
    const long where = static_cast<long>(at);
    if (kind == 2000) {
      JournalEntry end;
      end.kind = JournalEntry::kEnd;
      entries.push_back(std::move(end));
      return true;
    }
    if (kind == 1000) {
      // A header image takes 34 bytes: kind and key number of 2 each, 26 of the header and 4 of
      // the chain link.
      uint8_t e[34];
      if (!journal.ReadAt(at, e)) return true;
      JournalEntry entry;
      entry.kind = JournalEntry::kHeader;
      entry.key = Le16(e + 2);
      if (entry.key < 0 || entry.key > info.key_count) {
        sink.Add(Fmt("journal offset %ld: header image of key %d, which the file does not have",
                     where, entry.key));
        return false;
      }
      entry.body.assign(e + 4, e + 30);
      entry.link = Le32(e + 30);
      if (!SoundHeaderImage(entry, info,
                            Fmt("journal offset %ld: header image of key %d", where, entry.key),
                            sink)) {
        return false;
      }
      entries.push_back(std::move(entry));
      at += 34;
      continue;
    }
    // For a page image the kind is itself the number of items on the page.
    if (kind < 1 || kind > kMaxItems) {
      sink.Add(
          Fmt("journal offset %ld: entry kind %d is none of 1 to 62, 1000 and 2000", where, kind));
      return false;
    }
    if (!journal.ReadAt(at, std::span<uint8_t>(head, 4))) return true;
    // A reader takes only the low byte of the key number.
    const int k = head[2];
    if (k < 1 || k > info.key_count) {
      sink.Add(
          Fmt("journal offset %ld: page image of key %d, which the file does not have", where, k));
      return false;
    }
    const KeyInfo& key = info.keys[k - 1];
    // A page image is six leading bytes, the items, the page number and the leftmost child. Three
    // items of key length 30 give 6 + 3 x 39 = 123, so the page number lies at 123, the child at
    // 127, and the entry takes 131 bytes.
    const int length = 6 + kind * (key.key_length + 9);
    std::vector<uint8_t> e(static_cast<size_t>(length) + 8);
    if (!journal.ReadAt(at, e)) return true;
    JournalEntry entry;
    entry.kind = JournalEntry::kPage;
    entry.key = k;
    entry.items = kind;
    entry.page = Le32(e.data() + length);
    entry.leftmost_child = Le32(e.data() + length + 4);
    // Keeps the items alone, so item i starts at i times the item size, and its length byte,
    // tested below, is 8 further on.
    entry.body.assign(e.begin() + 6, e.begin() + length);
    if (entry.page < 1 || entry.page > key.page_count) {
      sink.Add(Fmt("journal offset %ld: page image of page %d, outside key %d's pages 1 to %d",
                   where, entry.page, k, key.page_count));
      return false;
    }
    // For a leftmost child of 70000, which is 11170h, bytes 4-5 must hold 1.
    if (Le16(e.data() + 4) != static_cast<int16_t>(entry.leftmost_child >> 16)) {
      sink.Add(
          Fmt("journal offset %ld: bytes 4-5 are not the upper half of the leftmost child", where));
      return false;
    }
    for (int i = 0; i < kind; ++i) {
      if (entry.body[static_cast<size_t>(i * (key.key_length + 9) + 8)] > key.key_length) {
        sink.Add(Fmt("journal offset %ld: item %d has a key length above %d", where, i + 1,
                     key.key_length));
        return false;
      }
    }
    entries.push_back(std::move(entry));
    at += length + 8;
  }
}

// The backslash is escaped too, so an escape cannot be mistaken for key text: bytes 41 00 5C
// become A\x00\x5C.
std::string EscapeKey(std::span<const uint8_t> key) {
  std::string text;
  for (uint8_t c : key) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text.push_back(static_cast<char>(c));
    } else {
      text += Fmt("\\x%02X", c);
    }
  }
  return text;
}

}  // namespace kfcheck
