// An independent reading of the keyed-file format: the data file (.DAT), the
// index file (.IX) with one B-tree per key, and the journal (.DIA).
//
// This library reads the raw bytes itself and shares no code with the engine,
// so that the engine's files are held against a second reading of the format.
// Every count, offset and length read from a file is checked before it is
// used: a damaged or foreign file gives problems, never a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kfcheck {

// Read-only access to the bytes of one file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Size() const = 0;
  // Reads exactly out.size() bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(int64_t offset, std::span<uint8_t> out) const = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  bool ReadAt(int64_t offset, std::span<uint8_t> out) const override;

 private:
  std::vector<uint8_t> bytes_;
};

// The files of one keyed file; index and journal may be absent (null).
struct KeyedFiles {
  const ByteSource* data = nullptr;
  const ByteSource* index = nullptr;
  const ByteSource* journal = nullptr;
};

inline constexpr int kMaxKeys = 100;
inline constexpr int kMaxKeyLength = 30;
inline constexpr int kMaxItems = 62;
inline constexpr int kMinItems = 31;
inline constexpr int kDataHeaderBytes = 21;
inline constexpr int kKeyHeaderBytes = 26;

// Page size of a key of length L: 6 + 62 * (L + 9).
constexpr int32_t PageSize(int key_length) {
  return 6 + kMaxItems * (key_length + 9);
}

struct KeyInfo {
  int32_t first_free_page = 0;
  int32_t free_pages = 0;
  int32_t page_count = 0;
  int32_t page_size = 0;
  int32_t root = 0;
  uint8_t duplicates = 0;
  int32_t entries = 0;
  int key_length = 0;  // derived from the page size
  int64_t section_offset = 0;
  int depth = 0;  // levels from the root to a leaf along the leftmost path; 0 when empty
};

struct FileInfo {
  int32_t first_free = 0;
  int32_t free_count = 0;
  int32_t record_count = 0;
  int32_t record_length = 0;
  int key_count = 0;  // low byte of the stored field
  uint8_t unclean = 0;
  std::vector<KeyInfo> keys;  // keys[0] is key 1
  int64_t row_size = 0;       // S
  int32_t rows = 0;           // M, the largest page count
  // Widened: the counts of a damaged header may lie any distance apart.
  int64_t live() const { return int64_t{record_count} - free_count; }
};

// Reads the data header and the key headers and derives the geometry.
// Returns false (with problems) when the headers cannot be taken as they
// stand; `info` then holds what could be read. Each key's depth is measured.
bool ReadInfo(const KeyedFiles& files, FileInfo& info, std::vector<std::string>& problems);

struct KeyLayout;  // key_layout.h

struct VerifyOptions {
  // Every live record is indexed once under each key, so each key holds as
  // many entries as there are live records. A caller stopped between a
  // record operation and its key operations breaks this and no other check.
  bool records_indexed = true;
  // When set, every entry's key must be the key this layout builds from the
  // record the entry names; a file of another geometry is a problem.
  const KeyLayout* layout = nullptr;
};

// Checks every invariant of the format; an empty result means the files are sound.
std::vector<std::string> Verify(const KeyedFiles& files, const VerifyOptions& options = {});

// Calls `visit` for the entries of key `key` (1-based) in key order. Returns
// false (with problems) when the tree cannot be walked soundly; the entries
// visited before the fault have been visited.
using EntryVisitor = std::function<void(std::span<const uint8_t> key, int32_t record)>;
bool WalkKey(const KeyedFiles& files, int key, const EntryVisitor& visit,
             std::vector<std::string>& problems);

// One entry of a journal.
struct JournalEntry {
  enum Kind { kPage, kHeader, kEnd } kind = kPage;
  int key = 0;                 // key number (0 for the data header image)
  int items = 0;               // page image: item count
  int32_t page = 0;            // page image: page number
  int32_t leftmost_child = 0;  // page image
  std::vector<uint8_t> body;   // page image: the items; header image: the 26 header bytes
  int32_t link = 0;            // header image: chain link, -2 for none
};

// Parses a journal against the key lengths of `info`. A partial entry at the
// end is not an entry. Returns false (with problems) for a journal that the
// replay would refuse.
bool ReadJournal(const ByteSource& journal, const FileInfo& info,
                 std::vector<JournalEntry>& entries, std::vector<std::string>& problems);

// Key bytes for a line of text: printable ASCII as it is, every other byte
// and the backslash as \xHH.
std::string EscapeKey(std::span<const uint8_t> key);

}  // namespace kfcheck
