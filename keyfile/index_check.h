// Test helper: reads a closed keyed file straight from its bytes, as the
// format's tables describe them (no engine code), and checks the trees.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "keyfile/test_support.h"

namespace keyfile {

struct DiskItem {
  int32_t record;
  int32_t child;
  std::string key;
};

struct DiskTree {
  int32_t first_free = 0, free_pages = 0, pages = 0, page_size = 0, root = 0, entries = 0;
  bool duplicates = false;
  int key_length = 0;
  std::vector<std::vector<int>> levels;  // item counts per level, left to right
  std::vector<DiskItem> entries_in_order;
  std::string error;  // empty when every invariant holds
};

class DiskFile {
 public:
  DiskFile(const std::string& base) : dat_(FileBytes(base + ".DAT")), ix_(FileBytes(base + ".IX")) {
    keys_ = dat_.size() >= 21 ? (I32(dat_, 16) & 0xFF) : 0;
    int32_t offset = 0;
    for (int k = 1; k <= keys_; ++k) {
      offsets_.push_back(offset);
      offset += ix_.size() >= static_cast<size_t>(offset + 26) ? I32(ix_, offset + 12) : 0;
    }
    row_ = offset;
  }

  int32_t RecordCount() const { return I32(dat_, 8); }
  int32_t FreeCount() const { return I32(dat_, 4); }
  uint8_t Unclean() const { return dat_[20]; }

  DiskTree Tree(int k) const {
    DiskTree t;
    const size_t at = offsets_[k - 1];
    t.first_free = I32(ix_, at);
    t.free_pages = I32(ix_, at + 4);
    t.pages = I32(ix_, at + 8);
    t.page_size = I32(ix_, at + 12);
    t.root = I32(ix_, at + 16);
    t.duplicates = ix_[at + 20] != 0;
    t.entries = I32(ix_, at + 22);
    t.key_length = (t.page_size - 6) / 62 - 9;
    std::set<int32_t> seen;
    int leaf_depth = -1;
    if (t.root != 0) Walk(t, k, t.root, 1, seen, leaf_depth);
    if (t.error.empty() && static_cast<int32_t>(t.entries_in_order.size()) != t.entries) {
      t.error = "entry count differs from the header";
    }
    for (size_t i = 1; t.error.empty() && i < t.entries_in_order.size(); ++i) {
      const DiskItem& a = t.entries_in_order[i - 1];
      const DiskItem& b = t.entries_in_order[i];
      const bool ascending =
          a.key < b.key || (t.duplicates && a.key == b.key && a.record < b.record);
      if (!ascending) t.error = "entries out of order at " + std::to_string(i);
    }
    // The free page chain: distinct pages not in the tree, ending at -1.
    int32_t p = t.first_free;
    for (int32_t n = 0; t.error.empty() && n < t.free_pages; ++n) {
      if (p < 1 || p > t.pages || seen.count(p)) t.error = "bad free page chain";
      seen.insert(p);
      if (t.error.empty()) p = I32(ix_, static_cast<size_t>(p) * row_ + offsets_[k - 1]);
    }
    if (t.error.empty() && p != -1) t.error = "free page chain does not end";
    if (t.error.empty() && static_cast<int32_t>(seen.size()) != t.pages) t.error = "pages lost";
    return t;
  }

  // Every invariant of every key, and the record chain; empty when sound.
  std::string Check() const {
    if (Unclean() != 0) return "unclean";
    for (int k = 1; k <= keys_; ++k) {
      const std::string e = Tree(k).error;
      if (!e.empty()) return "key " + std::to_string(k) + ": " + e;
    }
    const int32_t length = I32(dat_, 12);
    if (dat_.size() != static_cast<size_t>(RecordCount() + 1) * length) return "data file size";
    std::set<int32_t> free;
    int32_t r = I32(dat_, 0);
    for (int32_t n = 0; n < FreeCount(); ++n) {
      if (r < 1 || r > RecordCount() || free.count(r)) return "bad record chain";
      free.insert(r);
      r = I32(dat_, static_cast<size_t>(r) * length);
    }
    if (r != -1) return "record chain does not end";
    // Readers that scan the data file take a record whose first four bytes
    // are not 0 for deleted: every record off the chain must begin with 0.
    for (int32_t n = 1; n <= RecordCount(); ++n) {
      if (!free.count(n) && I32(dat_, static_cast<size_t>(n) * length) != 0) {
        return "record " + std::to_string(n) + " is off the chain but reads as deleted";
      }
    }
    return "";
  }

 private:
  static int32_t I32(const std::vector<uint8_t>& v, size_t at) {
    if (at + 4 > v.size()) return -99;
    return static_cast<int32_t>(v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) |
                                (static_cast<uint32_t>(v[at + 3]) << 24));
  }

  void Walk(DiskTree& t, int k, int32_t page, size_t depth, std::set<int32_t>& seen,
            int& leaf_depth) const {
    if (!t.error.empty()) return;
    if (page < 1 || page > t.pages || seen.count(page) || depth > 8) {
      t.error = "bad child " + std::to_string(page);
      return;
    }
    seen.insert(page);
    const size_t at = static_cast<size_t>(page) * row_ + offsets_[k - 1];
    if (at + t.page_size > ix_.size()) {
      t.error = "page beyond the file";
      return;
    }
    const int n = static_cast<int16_t>(ix_[at] | (ix_[at + 1] << 8));
    if (n < 1 || n > 62 || (depth > 1 && n < 31)) {
      t.error = "page " + std::to_string(page) + " holds " + std::to_string(n);
      return;
    }
    if (t.levels.size() < depth) t.levels.resize(depth);
    t.levels[depth - 1].push_back(n);
    const int32_t leftmost = I32(ix_, at + 2);
    if (leftmost == 0 && leaf_depth < 0) leaf_depth = static_cast<int>(depth);
    if (leftmost == 0 && leaf_depth != static_cast<int>(depth)) t.error = "leaves at two depths";
    if (leftmost != 0) Walk(t, k, leftmost, depth + 1, seen, leaf_depth);
    for (int i = 1; i <= n && t.error.empty(); ++i) {
      const size_t item = at + 6 + static_cast<size_t>(i - 1) * (t.key_length + 9);
      DiskItem d{I32(ix_, item), I32(ix_, item + 4),
                 std::string(reinterpret_cast<const char*>(&ix_[item + 9]), ix_[item + 8])};
      if ((d.child == 0) != (leftmost == 0)) t.error = "leaf and inner children mixed";
      t.entries_in_order.push_back(d);
      if (d.child != 0) Walk(t, k, d.child, depth + 1, seen, leaf_depth);
    }
  }

  std::vector<uint8_t> dat_, ix_;
  int keys_ = 0;
  std::vector<int32_t> offsets_;
  int32_t row_ = 0;
};

}  // namespace keyfile
