#include "platform/ui/keytable.h"

#include <algorithm>
#include <cassert>

namespace ui {
namespace {

constexpr uint8_t kDisabledByte = 0xFF;

// The key bytes of the entry starting at `at` (at + 1 .. at + n - 1).
std::span<const uint8_t> EntryKeys(std::span<const uint8_t> bytes, size_t at) {
  return bytes.subspan(at + 1, bytes[at] - 1);
}

bool Disabled(std::span<const uint8_t> keys) {
  return std::all_of(keys.begin(), keys.end(), [](uint8_t b) { return b == kDisabledByte; });
}

bool StartsWith(std::span<const uint8_t> whole, std::span<const uint8_t> part) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Calls `visit(at)` for each entry; a visit returning true stops the walk.
// An entry that would run past the capacity ends the table like the end mark,
// so a damaged table can never be read beyond its bytes.
template <typename Visit>
void ForEachEntry(std::span<const uint8_t> bytes, Visit visit) {
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != 0) {
    const size_t n = bytes[at];
    if (n < 2 || at + n >= bytes.size()) return;
    if (visit(at)) return;
    at += n + 1;
  }
}

}  // namespace

PackedKeyTable::PackedKeyTable(size_t capacity, std::span<const uint8_t> entries)
    : bytes_(capacity, 0) {
  assert(entries.size() <= capacity);
  std::copy(entries.begin(), entries.end(), bytes_.begin());
}

size_t PackedKeyTable::UsedBytes() const {
  size_t end = 0;
  ForEachEntry(bytes_, [&](size_t at) {
    end = at + bytes_[at] + 1;
    return false;
  });
  return end;
}

void AppendKeyBytes(pc::KeyWord k, std::vector<uint8_t>& keys) {
  if (pc::KeyChar(k) == 0) {
    keys.push_back(0);
    keys.push_back(pc::KeyScan(k));
  } else {
    keys.push_back(pc::KeyChar(k));
  }
}

bool PackedKeyTable::Add(uint8_t command, uint8_t key_count, pc::KeyWord first,
                         pc::KeyWord second) {
  if (key_count != 1 && key_count != 2) return false;
  std::vector<uint8_t> keys;
  AppendKeyBytes(first, keys);
  if (key_count == 2) AppendKeyBytes(second, keys);
  // Stored, such a sequence would read as a disabled entry and never match.
  if (Disabled(keys)) return false;

  size_t equal = bytes_.size(), free_slot = bytes_.size();
  bool clash = false;
  ForEachEntry(bytes_, [&](size_t at) {
    std::span<const uint8_t> entry = EntryKeys(bytes_, at);
    if (Disabled(entry)) {
      if (entry.size() == keys.size() && free_slot == bytes_.size()) free_slot = at;
      return false;
    }
    if (entry.size() == keys.size() && std::equal(keys.begin(), keys.end(), entry.begin())) {
      equal = at;
      return true;
    }
    clash = StartsWith(entry, keys) || StartsWith(keys, entry);
    return clash;
  });

  if (equal != bytes_.size()) {
    if (command == 0) std::fill_n(bytes_.begin() + equal + 1, keys.size(), kDisabledByte);
    bytes_[equal + keys.size() + 1] = command;
    return true;
  }
  if (clash || command == 0) return false;
  size_t at = free_slot;
  if (at == bytes_.size()) {
    at = UsedBytes();
    // The entry and the end mark after it must fit.
    if (at + keys.size() + 2 + 1 > bytes_.size()) return false;
    bytes_[at + keys.size() + 2] = 0;
  }
  bytes_[at] = static_cast<uint8_t>(keys.size() + 1);
  std::copy(keys.begin(), keys.end(), bytes_.begin() + at + 1);
  bytes_[at + keys.size() + 1] = command;
  return true;
}

PackedKeyTable::Match PackedKeyTable::Find(std::span<const uint8_t> keys, uint8_t& command) const {
  Match match = Match::kNone;
  ForEachEntry(bytes_, [&](size_t at) {
    std::span<const uint8_t> entry = EntryKeys(bytes_, at);
    if (Disabled(entry) || !StartsWith(entry, keys)) return false;
    if (entry.size() == keys.size()) {
      command = bytes_[at + entry.size() + 1];
      match = Match::kFull;
      return true;
    }
    match = Match::kPrefix;
    return false;
  });
  return match;
}

uint8_t ReadCommand(const PackedKeyTable& table, const std::function<pc::KeyWord()>& read_key) {
  std::vector<uint8_t> keys;
  for (int count = 1;; ++count) {
    pc::KeyWord k = read_key();
    if (count > 1 && pc::KeyChar(k) != 0) {
      uint8_t ch = pc::KeyChar(k);
      if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
      if (ch >= 0x41 && ch <= 0x5F) k = static_cast<pc::KeyWord>((k & 0xFF00) | (ch - 0x40));
    }
    AppendKeyBytes(k, keys);
    uint8_t command = 0;
    switch (table.Find(keys, command)) {
      case PackedKeyTable::Match::kFull:
        return command;
      case PackedKeyTable::Match::kPrefix:
        continue;
      case PackedKeyTable::Match::kNone: {
        const uint8_t ch = pc::KeyChar(k);
        return count == 1 && ch >= 0x20 && ch != 0x7F ? 1 : 0;
      }
    }
  }
}

}  // namespace ui
