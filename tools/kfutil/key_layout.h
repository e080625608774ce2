// Record layouts whose keys can be built from the record bytes alone, each
// under a name. The checker holds every index entry against the key that the
// record it names gives, and `kfutil rebuild` builds the keys with the same
// routine, so a layout is written once for both.
//
// A file is of a layout when its record length, its key count and each key's
// length are the layout's. The duplicates byte of a file is not compared:
// the rebuild gives every key the layout's own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kfutil/kfcheck.h"

namespace kfcheck {

struct KeyShape {
  int length = 0;  // 1 to 30
  bool duplicates = false;
};

struct KeyLayout {
  std::string_view name;
  int32_t record_length = 0;
  std::vector<KeyShape> keys;  // keys[0] is key 1
  // Key `key` (1-based) of a live record of record_length bytes, at most
  // that key's length.
  std::string (*key_of)(std::span<const uint8_t> record, int key) = nullptr;

  // This record length and key count, and first key lengths `key_lengths`.
  bool Fits(int32_t length, int key_count, std::span<const int> key_lengths) const;
  // The same for a file whose headers `info` holds (ReadInfo): all its keys.
  bool FitsFile(const FileInfo& info) const;
  // "patients: record length 2247, 2 keys of lengths 30 and 2", for messages.
  std::string Describe() const;
};

// Key lengths for messages: "30", "30 and 2", "30, 2 and 4".
std::string ListOfLengths(std::span<const int> lengths);

// Every layout described ("patients: record length ...; ..."), for messages.
std::string DescribeKeyLayouts();

// The first layout with this record length and key count whose first key
// lengths are `key_lengths`: as many as the index gives (none when it cannot
// be read). Null when none fits.
const KeyLayout* FindKeyLayout(int32_t record_length, int key_count,
                               std::span<const int> key_lengths);

// The layout of a file whose headers `info` holds (ReadInfo); null when none fits.
const KeyLayout* LayoutOfFile(const FileInfo& info);

}  // namespace kfcheck
