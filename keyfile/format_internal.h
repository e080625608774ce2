// The byte layouts of the data file, the index file and the journal.
//
// Data file: record n at n*R; record 0 starts with the 21-byte data header.
// Index file: rows of S bytes (S = sum of the keys' page sizes); row 0 holds
// the 26-byte key headers at each key's section offset, row p page p of every
// key. Journal: byte 0 is 0, then page images, header images and end marks,
// with the write-ahead rules J1..J7 of save mode (below).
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

// The journal (NAME.DIA) of save mode.
//
// Byte 0 is 0; entries follow from byte 1, each opening with an i16 kind:
// 1..62 a page image (the kind is its item count n), 1000 a header image,
// 2000 the end mark (2 bytes); any other kind is a damaged journal.
//
// Page image, L + 8 bytes, L = PageBytes(n, L_k) (the page's written length):
//
//   offset  width       field
//   0       i16         item count n (the kind)
//   2       i16         key number k (1..key count); only the low byte is read
//   4       2 bytes     upper half of the leftmost child (the page's bytes 4-5)
//   6       n items     the page's items, as on disk
//   L       i32         page number
//   L + 4   i32         leftmost child
//
// Header image, 34 bytes:
//
//   offset  width       field
//   0       i16         1000
//   2       i16         key number k (0: the data file)
//   4       26 bytes    the header before the operation: a KeyHeader, or for
//                       k = 0 the data header's first 16 bytes, the key count
//                       as i32, a 0 byte and 5 bytes of no meaning (below)
//   30      i32         chain link: -2 when the operation took no number from
//                       a free chain, else what the first four bytes of the
//                       chain's former head must hold again
//
// Write-ahead rules; the code names them where it keeps them.
//   J1  Before a page or header changes for the first time in an operation,
//       its before-image is appended to the journal; each once per operation.
//   J2  A page that is new in the operation needs no image. A page taken from
//       a key's free chain is restored by the chain link of the key header
//       image instead, and is written only after that image (as J3).
//   J3  A page whose image is in the journal reaches the index file only
//       after the journal is committed; so does a chain link that overwrites
//       a freed page.
//   J4  A header image carries one chain link, so in an operation only the
//       first new page may come from a key's free chain. The key header is
//       journaled once: in an insert with the first new page (with the link)
//       or else at the end, in a removal at the start. A record operation
//       journals the data header before its change and commits the journal.
//   J5  A finished operation commits the journal, writes its pages and
//       headers, commits the files, then cuts the journal to its byte 0.
//   J6  A failed operation replays the journal, which undoes it whole.
//   J7  A replay applies whole entries in order up to the end mark, the end
//       of the file or a damaged entry (a part entry at the end is ignored),
//       then commits the data and index files before it cuts the journal.
constexpr int16_t kJournalHeaderImage = 1000;
constexpr int16_t kJournalEndMark = 2000;
constexpr int kJournalKindOffset = 0;
constexpr int kJournalKeyOffset = 2;
constexpr int kPageImageChildHighOffset = 4;
constexpr int kPageImageTrailerBytes = 8;  // page number and leftmost child behind the items
constexpr int32_t PageImagePageOffset(int32_t page_bytes) {
  return page_bytes;
}
constexpr int32_t PageImageLeftmostOffset(int32_t page_bytes) {
  return page_bytes + 4;
}
constexpr int kHeaderImageHeaderOffset = 4;
constexpr int kHeaderImageLinkOffset = 30;
constexpr int kHeaderImageBytes = 34;
constexpr int32_t kNoChainLink = -2;  // header image: nothing was taken from a chain
// Within a data header image (the 26 bytes at offset 4): the key count, and
// the removed record. A record removal names the record in the last five
// bytes, which carry no meaning in the format: a tag byte, then the record
// number. The removal overwrites the record's first four bytes (0, in use)
// with its chain link, and the header alone cannot say which record that
// was. A replay that ignores these bytes restores the header only.
constexpr int kDataImageKeyCountOffset = 16;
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
