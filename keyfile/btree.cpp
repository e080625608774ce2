// B-tree keys: search, insert and delete with the page arithmetic of the
// format. Pages hold 1..62 items, every page but the root at least 31. A full
// page first spreads into one sibling and only then splits 31 | 1 | 31; a page
// left with 30 items borrows from or merges with one sibling.
//
// Pages are reached through the cache and pinned only while they are worked
// on: a page, its parent and a sibling at most. Each step fetches its page
// again after a deeper step, since the deeper step may have evicted it.
#include <algorithm>
#include <cstring>

#include "keyfile/cache_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/status.h"

namespace keyfile {

PageSearch SearchPage(const uint8_t* page, const PageLayout& layout, const KeyString& key,
                      int32_t record, bool duplicates) {
  int lo = 1;
  int hi = PageLayout::Count(page);
  int mid = 0;
  if (hi < 1) return {false, 0, 0};  // only a root emptied by a failed delete
  do {
    mid = (lo + hi) / 2;
    const uint8_t* item = layout.Item(page, mid);
    const int c = CompareKeys(key.chars.data(), key.length, ItemKey(item), ItemKeyLength(item),
                              record, ItemRecord(item), duplicates);
    if (c <= 0) hi = mid - 1;
    if (c >= 0) lo = mid + 1;
  } while (lo <= hi);
  return {lo - hi == 2, mid, hi};
}

int CompareKeys(const uint8_t* a, int a_length, const uint8_t* b, int b_length, int32_t record_a,
                int32_t record_b, bool duplicates) {
  const int c = std::memcmp(a, b, std::min(a_length, b_length));
  if (c != 0) return c < 0 ? -1 : 1;
  if (a_length != b_length) return a_length < b_length ? -1 : 1;
  if (!duplicates || record_a == record_b) return 0;
  return record_a < record_b ? -1 : 1;
}

namespace {

// Items i..i+count-1 of `from` into `to` at j.
void CopyItems(const PageLayout& layout, uint8_t* to, int j, const uint8_t* from, int i,
               int count) {
  if (count > 0) std::memmove(layout.Item(to, j), layout.Item(from, i), count * layout.stride);
}

// One insert or delete of an entry in key k's tree.
class TreeChange {
 public:
  TreeChange(FileBlock& b, int k, int32_t record, const KeyString& key)
      : b_(b), k_(k), d_(b.descriptors[k]), layout_(d_.key_length), record_(record), key_(key) {}

  bool Insert();
  bool Delete();

 private:
  bool Changing(const PagePin& pin) {
    if (!BeforePageChange(b_, pin.buffer())) return false;
    MarkPageDirty(pin.buffer());
    return true;
  }
  PagePin Fetch(int32_t page) { return FetchPage(b_, page, k_); }
  // A new page. In save mode the key header image goes to the journal with
  // the first page of the operation, carrying the chain link when the page
  // came from the free chain (journal rule J4).
  PagePin NewPage(int32_t& page) {
    PagePin pin = AllocatePage(b_, page, k_);
    if (!pin || !NoteNewPage(b_, page)) return {};
    JournalOp& op = CurrentJournalOp;
    if (b_.save_mode && !op.header_journaled) {
      const int32_t link = d_.taken_from_chain ? d_.first_free : kNoChainLink;
      if (!JournalHeaderImage(b_, k_, op.header_image, link)) return {};
    }
    return pin;
  }
  uint8_t* SequenceItem(int j) { return layout_.Item(sequence_, j); }

  bool InsertStep(int32_t page, int index, int32_t parent, int depth);
  bool Place(int32_t page, int hi, int index, int32_t parent);
  void BuildSequence(const uint8_t* page, int hi);
  void SpreadRight(uint8_t* c, uint8_t* parent, int index, uint8_t* sibling, int32_t sibling_page);
  void SpreadLeft(uint8_t* c, int32_t c_page, uint8_t* parent, int index, uint8_t* sibling);
  bool Split(PagePin& c);

  bool DeleteStep(int32_t page, int depth, bool& underflow);
  bool Predecessor(int32_t page, int32_t target, int m, int depth, bool& underflow);
  bool Rebalance(int32_t parent_page, int i, bool& underflow);

  FileBlock& b_;
  const int k_;
  KeyDescriptor& d_;
  const PageLayout layout_;
  const int32_t record_;
  const KeyString& key_;
  bool done_ = true;  // inserted / deleted
  bool has_pending_ = false;
  // The item still to be placed in the page above, in item form.
  uint8_t pending_[kMaxKeyLength + kItemHeaderBytes] = {};
  // A full page's 62 items with the pending item in place: 63 items, with
  // room for the page header so that item j lies where PageLayout puts it.
  // Only a split or spread fills it, and reads only what it filled: it is
  // left uninitialised, as zeroing 2.5 KB would cost every key change.
  uint8_t sequence_[kPageHeaderBytes + (kMaxItems + 1) * (kMaxKeyLength + kItemHeaderBytes)];
};

bool TreeChange::Insert() {
  if (!MarkFileBlockUnclean(b_)) return false;
  d_.path_valid = false;
  if (!InsertStep(d_.root, 0, 0, 1)) return false;
  if (has_pending_) {
    // The tree grows by a new root over the old one.
    int32_t page = 0;
    PagePin root = NewPage(page);
    if (!root) return false;
    uint8_t* image = root.image();
    PageLayout::SetCount(image, 1);
    PageLayout::SetLeftmost(image, d_.root);
    std::memcpy(layout_.Item(image, 1), pending_, layout_.stride);
    MarkPageDirty(root.buffer());
    d_.root = page;
    d_.header_changed = true;
  }
  if (done_) {
    ++d_.entries;
    d_.header_changed = true;
  }
  IsamSuccess = done_;
  return true;
}

bool TreeChange::InsertStep(int32_t page, int index, int32_t parent, int depth) {
  if (page == 0) {
    PutI32(pending_, record_);
    PutI32(pending_ + 4, 0);
    pending_[8] = key_.length;
    std::memset(pending_ + 9, 0, layout_.key_length);
    std::memcpy(pending_ + 9, key_.chars.data(), key_.length);
    has_pending_ = true;
    return true;
  }
  if (depth > kMaxDepth) return FailDamaged(b_);
  int hi = 0;
  int32_t child = 0;
  {
    PagePin pin = Fetch(page);
    if (!pin) return false;
    const PageSearch s = SearchPage(pin.image(), layout_, key_, record_, d_.duplicates);
    if (s.found) {
      done_ = false;
      return true;
    }
    hi = s.hi;
    child = layout_.Child(pin.image(), hi);
  }
  if (!InsertStep(child, hi, page, depth + 1)) return false;
  if (!has_pending_) return true;
  return Place(page, hi, index, parent);
}

bool TreeChange::Place(int32_t page, int hi, int index, int32_t parent) {
  PagePin c = Fetch(page);
  if (!c) return false;
  uint8_t* image = c.image();
  const int n = PageLayout::Count(image);
  if (n < kMaxItems) {
    if (!Changing(c)) return false;
    CopyItems(layout_, image, hi + 2, image, hi + 1, n - hi);
    std::memcpy(layout_.Item(image, hi + 1), pending_, layout_.stride);
    PageLayout::SetCount(image, n + 1);
    has_pending_ = false;
    return true;
  }
  BuildSequence(image, hi);
  if (parent != 0) {
    PagePin p = Fetch(parent);
    if (!p) return false;
    // The right sibling, or the left one for the parent's last child.
    const bool right = index < PageLayout::Count(p.image());
    const int32_t sibling_page = layout_.Child(p.image(), right ? index + 1 : index - 1);
    PagePin s = Fetch(sibling_page);
    if (!s) return false;
    if (PageLayout::Count(s.image()) < kMaxItems) {
      if (!Changing(c) || !Changing(p) || !Changing(s)) return false;
      if (right) {
        SpreadRight(image, p.image(), index, s.image(), sibling_page);
      } else {
        SpreadLeft(image, page, p.image(), index, s.image());
      }
      has_pending_ = false;
      return true;
    }
  }
  return Split(c);
}

void TreeChange::BuildSequence(const uint8_t* page, int hi) {
  CopyItems(layout_, sequence_, 1, page, 1, hi);
  std::memcpy(SequenceItem(hi + 1), pending_, layout_.stride);
  CopyItems(layout_, sequence_, hi + 2, page, hi + 1, kMaxItems - hi);
}

// C keeps items 1..K of the sequence; item K+1 goes up in place of the
// separator S; the sibling B takes items K+2..63, then S, then its own items.
void TreeChange::SpreadRight(uint8_t* c, uint8_t* parent, int index, uint8_t* sibling,
                             int32_t sibling_page) {
  const int n = PageLayout::Count(sibling);
  const int keep = (n + 64) / 2;
  const int moved = kMaxItems + 1 - (keep + 1);  // sequence items that go to B
  uint8_t* separator = layout_.Item(parent, index + 1);
  CopyItems(layout_, sibling, moved + 2, sibling, 1, n);
  CopyItems(layout_, sibling, 1, sequence_, keep + 2, moved);
  uint8_t* down = layout_.Item(sibling, moved + 1);
  std::memcpy(down, separator, layout_.stride);
  SetItemChild(down, PageLayout::Leftmost(sibling));
  PageLayout::SetLeftmost(sibling, ItemChild(SequenceItem(keep + 1)));
  PageLayout::SetCount(sibling, moved + 1 + n);
  std::memcpy(separator, SequenceItem(keep + 1), layout_.stride);
  SetItemChild(separator, sibling_page);
  CopyItems(layout_, c, 1, sequence_, 1, keep);
  PageLayout::SetCount(c, keep);
}

// The sibling B takes S and items 1..s-1 of the sequence after its own;
// item s goes up in place of S; C keeps items s+1..63.
void TreeChange::SpreadLeft(uint8_t* c, int32_t c_page, uint8_t* parent, int index,
                            uint8_t* sibling) {
  const int n = PageLayout::Count(sibling);
  const int s = (n + 65) / 2 - (n + 1);
  uint8_t* separator = layout_.Item(parent, index);
  uint8_t* down = layout_.Item(sibling, n + 1);
  std::memcpy(down, separator, layout_.stride);
  SetItemChild(down, PageLayout::Leftmost(c));
  CopyItems(layout_, sibling, n + 2, sequence_, 1, s - 1);
  PageLayout::SetCount(sibling, n + s);
  std::memcpy(separator, SequenceItem(s), layout_.stride);
  SetItemChild(separator, c_page);
  PageLayout::SetLeftmost(c, ItemChild(SequenceItem(s)));
  CopyItems(layout_, c, 1, sequence_, s + 1, kMaxItems + 1 - s);
  PageLayout::SetCount(c, kMaxItems + 1 - s);
}

// Items 1..31 stay, 33..63 go to a new page, 32 goes up. The new page is
// taken before the full one is cut, so a failed allocation changes nothing.
bool TreeChange::Split(PagePin& c) {
  int32_t page = 0;
  PagePin right = NewPage(page);
  if (!right) return false;
  if (!Changing(c)) return false;
  uint8_t* image = right.image();
  PageLayout::SetLeftmost(image, ItemChild(SequenceItem(kMinItems + 1)));
  CopyItems(layout_, image, 1, sequence_, kMinItems + 2, kMinItems);
  PageLayout::SetCount(image, kMinItems);
  MarkPageDirty(right.buffer());
  CopyItems(layout_, c.image(), 1, sequence_, 1, kMinItems);
  PageLayout::SetCount(c.image(), kMinItems);
  std::memcpy(pending_, SequenceItem(kMinItems + 1), layout_.stride);
  SetItemChild(pending_, page);
  has_pending_ = true;
  return true;
}

bool TreeChange::Delete() {
  if (!MarkFileBlockUnclean(b_)) return false;
  d_.path_valid = false;
  bool underflow = false;
  if (!DeleteStep(d_.root, 1, underflow)) return false;
  if (underflow) {
    PagePin root = Fetch(d_.root);
    if (!root) return false;
    if (PageLayout::Count(root.image()) == 0) {
      // The tree shrinks: the root's only child (or nothing) takes its place.
      const int32_t below = PageLayout::Leftmost(root.image());
      if (!FreePage(b_, root)) return false;
      d_.root = below;
      d_.header_changed = true;
    }
  }
  if (done_) {
    --d_.entries;
    d_.header_changed = true;
  }
  IsamSuccess = done_;
  return true;
}

bool TreeChange::DeleteStep(int32_t page, int depth, bool& underflow) {
  underflow = false;
  if (page == 0) {
    done_ = false;
    return true;
  }
  if (depth > kMaxDepth) return FailDamaged(b_);
  PageSearch s{};
  int32_t child = 0;
  {
    PagePin pin = Fetch(page);
    if (!pin) return false;
    uint8_t* image = pin.image();
    s = SearchPage(image, layout_, key_, record_, d_.duplicates);
    if (s.found && PageLayout::Leftmost(image) == 0) {
      if (!Changing(pin)) return false;
      const int n = PageLayout::Count(image);
      CopyItems(layout_, image, s.mid, image, s.mid + 1, n - s.mid);
      PageLayout::SetCount(image, n - 1);
      underflow = n - 1 < kMinItems;
      return true;
    }
    child = layout_.Child(image, s.found ? s.mid - 1 : s.hi);
  }
  bool child_underflow = false;
  if (s.found) {
    // An inner entry is replaced by its predecessor, the greatest entry of
    // its left subtree.
    if (!Predecessor(child, page, s.mid, depth + 1, child_underflow)) return false;
  } else if (!DeleteStep(child, depth + 1, child_underflow)) {
    return false;
  }
  if (!child_underflow) return true;
  return Rebalance(page, s.found ? s.mid - 1 : s.hi, underflow);
}

bool TreeChange::Predecessor(int32_t page, int32_t target, int m, int depth, bool& underflow) {
  underflow = false;
  if (depth > kMaxDepth) return FailDamaged(b_);
  int n = 0;
  int32_t child = 0;
  {
    PagePin leaf = Fetch(page);
    if (!leaf) return false;
    uint8_t* image = leaf.image();
    n = PageLayout::Count(image);
    if (PageLayout::Leftmost(image) == 0) {
      PagePin t = Fetch(target);
      if (!t) return false;
      if (!Changing(t) || !Changing(leaf)) return false;
      uint8_t* replaced = layout_.Item(t.image(), m);
      const int32_t right = ItemChild(replaced);
      std::memcpy(replaced, layout_.Item(image, n), layout_.stride);
      SetItemChild(replaced, right);
      PageLayout::SetCount(image, n - 1);
      underflow = n - 1 < kMinItems;
      return true;
    }
    child = layout_.Child(image, n);
  }
  bool child_underflow = false;
  if (!Predecessor(child, target, m, depth + 1, child_underflow)) return false;
  if (!child_underflow) return true;
  return Rebalance(page, n, underflow);
}

// The child C at index i of the parent holds 30 items: it borrows from or
// merges with the right sibling, or the left one when C is the last child.
bool TreeChange::Rebalance(int32_t parent_page, int i, bool& underflow) {
  underflow = false;
  PagePin p = Fetch(parent_page);
  if (!p) return false;
  uint8_t* parent = p.image();
  const int pn = PageLayout::Count(parent);
  const int32_t c_page = layout_.Child(parent, i);
  PagePin c = Fetch(c_page);
  if (!c) return false;
  const bool right = i < pn;
  const int32_t b_page = layout_.Child(parent, right ? i + 1 : i - 1);
  PagePin s = Fetch(b_page);
  if (!s) return false;
  uint8_t* cimage = c.image();
  uint8_t* bimage = s.image();
  const int n = PageLayout::Count(bimage);
  if (PageLayout::Count(cimage) != kMinItems - 1 || n < kMinItems) return FailDamaged(b_);
  if (!Changing(p) || !Changing(c) || !Changing(s)) return false;
  const int k = (n - (kMinItems - 1)) / 2;
  const int base = kMinItems - 1;  // C's items
  if (right) {
    uint8_t* separator = layout_.Item(parent, i + 1);
    uint8_t* down = layout_.Item(cimage, base + 1);
    std::memcpy(down, separator, layout_.stride);
    SetItemChild(down, PageLayout::Leftmost(bimage));
    if (k > 0) {
      CopyItems(layout_, cimage, base + 2, bimage, 1, k - 1);
      std::memcpy(separator, layout_.Item(bimage, k), layout_.stride);
      SetItemChild(separator, b_page);
      PageLayout::SetLeftmost(bimage, ItemChild(layout_.Item(bimage, k)));
      CopyItems(layout_, bimage, 1, bimage, k + 1, n - k);
      PageLayout::SetCount(bimage, n - k);
      PageLayout::SetCount(cimage, base + k);
      return true;
    }
    CopyItems(layout_, cimage, base + 2, bimage, 1, n);
    PageLayout::SetCount(cimage, base + 1 + n);
    CopyItems(layout_, parent, i + 1, parent, i + 2, pn - i - 1);
    PageLayout::SetCount(parent, pn - 1);
    if (!FreePage(b_, s)) return false;
    underflow = pn - 1 < kMinItems;
    return true;
  }
  uint8_t* separator = layout_.Item(parent, i);
  if (k > 0) {
    CopyItems(layout_, cimage, k + 1, cimage, 1, base);
    uint8_t* down = layout_.Item(cimage, k);
    std::memcpy(down, separator, layout_.stride);
    SetItemChild(down, PageLayout::Leftmost(cimage));
    CopyItems(layout_, cimage, 1, bimage, n - k + 2, k - 1);
    const uint8_t* up = layout_.Item(bimage, n - k + 1);
    PageLayout::SetLeftmost(cimage, ItemChild(up));
    std::memcpy(separator, up, layout_.stride);
    SetItemChild(separator, c_page);
    PageLayout::SetCount(bimage, n - k);
    PageLayout::SetCount(cimage, base + k);
    return true;
  }
  uint8_t* down = layout_.Item(bimage, n + 1);
  std::memcpy(down, separator, layout_.stride);
  SetItemChild(down, PageLayout::Leftmost(cimage));
  CopyItems(layout_, bimage, n + 2, cimage, 1, base);
  PageLayout::SetCount(bimage, n + 1 + base);
  PageLayout::SetCount(parent, pn - 1);
  if (!FreePage(b_, c)) return false;
  underflow = pn - 1 < kMinItems;
  return true;
}

}  // namespace

bool SearchKeyPath(FileBlock& b, int k, int32_t& record, const KeyString& key) {
  KeyDescriptor& d = b.descriptors[k];
  const PageLayout layout(d.key_length);
  d.path_valid = false;
  d.depth = 0;
  int32_t page = d.root;
  bool found = false;
  while (page != 0 && !found) {
    if (d.depth == kMaxDepth) return FailDamaged(b);
    PagePin pin = FetchPage(b, page, k);
    if (!pin) return false;
    const PageSearch s = SearchPage(pin.image(), layout, key, record, d.duplicates);
    PathLevel& level = d.path[d.depth++];
    level.page = page;
    if (s.found) {
      record = ItemRecord(layout.Item(pin.image(), s.mid));
      level.index = static_cast<uint8_t>(s.mid);
      found = true;
    } else {
      level.index = static_cast<uint8_t>(s.hi);
      page = layout.Child(pin.image(), s.hi);
    }
  }
  if (!found) {
    while (d.depth > 0 && d.path[d.depth - 1].index == 0) --d.depth;
  }
  d.path_valid = true;
  IsamSuccess = found;
  return found;
}

bool HasEntry(FileBlock& b, int k, int32_t record, const KeyString& key, bool& found) {
  KeyDescriptor& d = b.descriptors[k];
  const PageLayout layout(d.key_length);
  found = false;
  int32_t page = d.root;
  for (int depth = 0; page != 0; ++depth) {
    if (depth == kMaxDepth) return FailDamaged(b);
    PagePin pin = FetchPage(b, page, k);
    if (!pin) return false;
    const PageSearch s = SearchPage(pin.image(), layout, key, record, d.duplicates);
    if (s.found) {
      found = true;
      return true;
    }
    page = layout.Child(pin.image(), s.hi);
  }
  return true;
}

bool InsertKeyTree(FileBlock& b, int k, int32_t record, const KeyString& key) {
  return TreeChange(b, k, record, key).Insert();
}

bool DeleteKeyTree(FileBlock& b, int k, int32_t record, const KeyString& key) {
  return TreeChange(b, k, record, key).Delete();
}

}  // namespace keyfile
