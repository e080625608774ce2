// Packed key tables: the byte tables in which the toolkit's command
// processors keep their key bindings, and the reader that turns typed keys
// into a table's commands.
//
// An entry is (n, n - 1 key bytes, command byte); a 0 where the next n would
// stand ends the table, and the end mark always lies inside the table's
// capacity. A key word whose character byte is 0 (an extended key, or the
// Ctrl-Break word 0000h) is stored as the two bytes 0 and its scan code, any
// other key word as its character byte alone. An entry whose key bytes are
// all FFh is disabled: it never matches and its place can be taken again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/pc/keys.h"

namespace ui {

class PackedKeyTable {
 public:
  // A table of `capacity` bytes holding `entries` (entries and end mark), the
  // rest zero. `entries` must fit.
  PackedKeyTable(size_t capacity, std::span<const uint8_t> entries);

  // All `capacity` bytes, as the table is stored.
  std::span<const uint8_t> Bytes() const { return bytes_; }
  // Bytes taken by entries, without the end mark.
  size_t UsedBytes() const;

  // Binds the sequence of `key_count` key words (1 or 2) to `command`. An
  // equal sequence takes the new command, and command 0 disables it. A new
  // sequence takes the place of the first disabled entry of its length, or is
  // added after the last entry while the entry and the end mark fit. False
  // when nothing was stored: a key count other than 1 or 2, a sequence that
  // begins an existing entry or begins with one, command 0 for a sequence not
  // in the table, key bytes all FFh (the mark of a disabled entry), or no
  // room.
  bool Add(uint8_t command, uint8_t key_count, pc::KeyWord first, pc::KeyWord second);

  enum class Match { kNone, kPrefix, kFull };
  // How the key bytes `keys` meet the table: an entry's whole sequence (its
  // command into `command`), the beginning of one, or nothing.
  Match Find(std::span<const uint8_t> keys, uint8_t& command) const;

 private:
  std::vector<uint8_t> bytes_;
};

// The key bytes of one key word, appended to `keys`.
void AppendKeyBytes(pc::KeyWord k, std::vector<uint8_t>& keys);

// Reads keys through `read_key` until they make an entry of `table` (its
// command is returned) or can make none: then 0, or 1 when the dead end is a
// single printable key (20h and above, not 7Fh). A letter typed as a later key
// of a sequence counts as its control code, whatever its case (Ctrl-Q c is
// Ctrl-Q Ctrl-C); so does any character from 41h to 5Fh.
uint8_t ReadCommand(const PackedKeyTable& table, const std::function<pc::KeyWord()>& read_key);

}  // namespace ui
