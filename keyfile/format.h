// The byte layouts of the data file, the index file and the journal.
//
// Data file: record n at n*R; record 0 starts with the 21-byte data header.
// Index file: rows of S bytes (S = sum of the keys' page sizes); row 0 holds
// the 26-byte key headers at each key's section offset, row p page p of every
// key. Journal: byte 0 is 0, then page images, header images and end marks.
#pragma once

#include <cstdint>

#include "keyfile/bytes.h"

namespace keyfile {

constexpr int kMaxKeys = 100;
constexpr int kMaxKeyLength = 30;
constexpr int kMaxItems = 62;
constexpr int kMinItems = 31;
constexpr int kMaxDepth = 8;
constexpr int32_t kMinRecordLength = 21;
constexpr int kNoLink = -1;  // end of a free chain

constexpr int kDataHeaderBytes = 21;
constexpr int kUncleanOffset = 20;
constexpr int kKeyHeaderBytes = 26;
constexpr int kPageHeaderBytes = 6;
constexpr int kItemHeaderBytes = 9;  // record, child, key length
constexpr int kMaxPageSize = kPageHeaderBytes + kMaxItems * (kMaxKeyLength + kItemHeaderBytes);

// Journal entry kinds besides page images (whose kind is the item count).
constexpr int16_t kJournalHeaderImage = 1000;
constexpr int16_t kJournalEndMark = 2000;
constexpr int kHeaderImageBytes = 34;
constexpr int32_t kNoChainLink = -2;  // header image: nothing was taken from a chain
// The data header image of a record removal names the removed record in its
// last five bytes, which carry no meaning in the format: a tag byte, then the
// record number. The removal overwrites the record's first four bytes (0, in
// use) with its chain link, and the header alone cannot say which record that
// was. A replay that ignores these bytes restores the header only.
constexpr int kRemovedTagOffset = 21;
constexpr uint8_t kRemovedTag = 0x52;
constexpr int kRemovedRecordOffset = 22;

constexpr int32_t PageSizeFor(int key_length) {
  return kPageHeaderBytes + kMaxItems * (key_length + kItemHeaderBytes);
}

// The key length a page size stands for, or 0 when it stands for none.
constexpr int KeyLengthForPageSize(int32_t page_size) {
  if (page_size < PageSizeFor(1) || page_size > PageSizeFor(kMaxKeyLength)) return 0;
  if ((page_size - kPageHeaderBytes) % kMaxItems != 0) return 0;
  return (page_size - kPageHeaderBytes) / kMaxItems - kItemHeaderBytes;
}

// Bytes of a page with n items as written to disk and journaled.
constexpr int32_t PageBytes(int n, int key_length) {
  return kPageHeaderBytes + n * (key_length + kItemHeaderBytes);
}

struct DataHeader {
  int32_t first_free = kNoLink;
  int32_t free_count = 0;
  int32_t record_count = 0;
  int32_t record_length = 0;
  int32_t key_count = 0;
  uint8_t unclean = 0;
};

inline void EncodeDataHeader(const DataHeader& h, uint8_t* out) {
  PutI32(out + 0, h.first_free);
  PutI32(out + 4, h.free_count);
  PutI32(out + 8, h.record_count);
  PutI32(out + 12, h.record_length);
  PutI32(out + 16, h.key_count);
  out[20] = h.unclean;
}

inline DataHeader DecodeDataHeader(const uint8_t* in) {
  return {GetI32(in + 0), GetI32(in + 4), GetI32(in + 8), GetI32(in + 12), GetI32(in + 16), in[20]};
}

struct KeyHeader {
  int32_t first_free = kNoLink;
  int32_t free_pages = 0;
  int32_t page_count = 0;
  int32_t page_size = 0;
  int32_t root = 0;
  uint8_t duplicates = 0;
  int32_t entries = 0;
};

inline void EncodeKeyHeader(const KeyHeader& h, uint8_t* out) {
  PutI32(out + 0, h.first_free);
  PutI32(out + 4, h.free_pages);
  PutI32(out + 8, h.page_count);
  PutI32(out + 12, h.page_size);
  PutI32(out + 16, h.root);
  out[20] = h.duplicates;
  out[21] = 0;
  PutI32(out + 22, h.entries);
}

inline KeyHeader DecodeKeyHeader(const uint8_t* in) {
  return {GetI32(in + 0),  GetI32(in + 4), GetI32(in + 8), GetI32(in + 12),
          GetI32(in + 16), in[20],         GetI32(in + 22)};
}

// An index page in its disk form: i16 item count, i32 leftmost child, then
// items of (key length + 9) bytes: i32 record, i32 child, key length byte, key.
// The cache holds pages in this same form, so a page is read and written
// without conversion.
struct PageLayout {
  int key_length;
  int stride;  // key_length + 9

  explicit constexpr PageLayout(int length)
      : key_length(length), stride(length + kItemHeaderBytes) {}

  static int Count(const uint8_t* page) { return GetI16(page); }
  static void SetCount(uint8_t* page, int n) { PutI16(page, static_cast<int16_t>(n)); }
  static int32_t Leftmost(const uint8_t* page) { return GetI32(page + 2); }
  static void SetLeftmost(uint8_t* page, int32_t child) { PutI32(page + 2, child); }

  // Item i, 1-based.
  uint8_t* Item(uint8_t* page, int i) const { return page + kPageHeaderBytes + (i - 1) * stride; }
  const uint8_t* Item(const uint8_t* page, int i) const {
    return page + kPageHeaderBytes + (i - 1) * stride;
  }
  // The child at index j: 0 is the leftmost child, j >= 1 item j's child.
  int32_t Child(const uint8_t* page, int j) const {
    return j == 0 ? Leftmost(page) : GetI32(Item(page, j) + 4);
  }
  void SetChild(uint8_t* page, int j, int32_t child) const {
    if (j == 0) {
      SetLeftmost(page, child);
    } else {
      PutI32(Item(page, j) + 4, child);
    }
  }
};

inline int32_t ItemRecord(const uint8_t* item) {
  return GetI32(item);
}
inline int32_t ItemChild(const uint8_t* item) {
  return GetI32(item + 4);
}
inline void SetItemChild(uint8_t* item, int32_t child) {
  PutI32(item + 4, child);
}
inline int ItemKeyLength(const uint8_t* item) {
  return item[8];
}
inline const uint8_t* ItemKey(const uint8_t* item) {
  return item + 9;
}

}  // namespace keyfile
