// Approximate positions of entries on a scale, for a scroll bar. Both look at
// the root and one page below it only, assuming 47 items in every page below
// the root, and neither moves the cursor.
#include <algorithm>

#include "keyfile/cache_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/status.h"

namespace keyfile {

namespace {

constexpr int32_t kAssumedItems = 47;

// The index a search stops at in a page: the matching item, or the item
// below the entry; `found` tells which.
int SearchIndex(const uint8_t* page, const PageLayout& layout, const KeyString& key, int32_t record,
                bool duplicates, bool& found) {
  const PageSearch s = SearchPage(page, layout, key, record, duplicates);
  found = s.found;
  return s.found ? s.mid : s.hi;
}

}  // namespace

void EstimateKeyPosition(FileBlock* block, int16_t key, uint16_t& position, uint16_t scale,
                         const KeyString& value, RecordRef ref) {
  ResetIsamStatus();
  if (key < 1 || key > block->key_count) {
    Fail(kErrEstimateKeyNumber);
    return;
  }
  if (scale == 0) {
    Fail(kErrEstimateScale);
    return;
  }
  FileBlock& b = *block;
  const KeyDescriptor& d = b.descriptors[key];
  if (d.root == 0) {
    Fail(kErrEstimateEmpty);
    return;
  }
  const PageLayout layout(d.key_length);
  int32_t root_count = 0;
  int32_t g = 0;
  int32_t s = kAssumedItems;
  int32_t f = 0;
  int32_t child = 0;
  {
    PagePin root = FetchPage(b, d.root, key);
    if (!root) return;
    root_count = PageLayout::Count(root.image());
    bool found = false;
    g = SearchIndex(root.image(), layout, value, ref, d.duplicates, found);
    if (!found) child = layout.Child(root.image(), g);
  }
  if (child != 0) {
    PagePin page = FetchPage(b, child, key);
    if (!page) return;
    s = PageLayout::Count(page.image());
    bool found = false;
    f = SearchIndex(page.image(), layout, value, ref, d.duplicates, found);
  }
  const int32_t n = (root_count + 1) * 48;
  int32_t r = 1;
  if (!(f == 1 && g == 0)) {
    const int32_t t = (96 * f) / s;
    r = 48 * g + t - t / 2;
  }
  position = static_cast<uint16_t>(std::min<int32_t>(r * (scale + 1) / n, scale));
}

void KeyAtPosition(FileBlock* block, int16_t key, uint16_t position, uint16_t scale,
                   KeyString& value, RecordRef& ref) {
  ResetIsamStatus();
  if (key < 1 || key > block->key_count) {
    Fail(kErrPositionKeyNumber);
    return;
  }
  if (scale == 0 || position > scale) {
    Fail(kErrPositionScale);
    return;
  }
  FileBlock& b = *block;
  const KeyDescriptor& d = b.descriptors[key];
  if (d.root == 0) {
    Fail(kErrPositionEmpty);
    return;
  }
  const PageLayout layout(d.key_length);
  PagePin root = FetchPage(b, d.root, key);
  if (!root) return;
  const int32_t root_count = PageLayout::Count(root.image());
  const bool leaf = PageLayout::Leftmost(root.image()) == 0;
  const int32_t s = leaf ? 0 : kAssumedItems;
  const int32_t n = (root_count + 1) * (s + 1);
  const int32_t spread = n / scale;
  const int32_t p = std::min(int32_t{position} * n / (scale + 1) + spread - spread / 2, n - 1);
  const int32_t h = p / (s + 1);
  const int32_t l = p % (s + 1);
  if (leaf || l == 0) {
    if (h == 0) {
      value = KeyString();
      ref = 0;
    } else {
      TakeItem(layout.Item(root.image(), h), ref, value);
    }
    return;
  }
  const int32_t child = layout.Child(root.image(), h);
  root.Release();
  PagePin page = FetchPage(b, child, key);
  if (!page) return;
  const int32_t count = PageLayout::Count(page.image());
  int32_t i = 2;
  if (!(l == 2 && h == 0)) {
    const int32_t t = (2 * l * count) / kAssumedItems;
    i = t - t / 2;
  }
  i = std::clamp<int32_t>(i, 1, count);
  TakeItem(layout.Item(page.image(), i), ref, value);
}

}  // namespace keyfile
