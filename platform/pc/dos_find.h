// Directory search with DOS wildcards and attributes (find first / find next).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct SearchRec {
  std::string name;  // upper-cased, as DOS stores names
  uint8_t attr = 0;
  uint32_t size = 0;  // capped at 4 GB - 1
  uint16_t date = 0, time = 0;

  struct Entry {
    std::string name;
    uint8_t attr;
    uint32_t size;
    uint16_t date, time;
  };
  std::vector<Entry> pending;  // the matches not yet reported, in order
};

// Starts a search for `mask` ("[L:][path\]pattern", pattern with DOS
// wildcards) and reports the first match in `rec`. Normal files always
// match; hidden, system and directory entries only when `attr` asks for
// them (read-only and archive do not matter); attribute 08h alone asks for
// the volume label, which no drive here has. A folder other than a drive's
// root lists "." and ".." as DOS does. Matches come in name order
// ("." and ".." first). DOS 3 for a missing folder, 18 when nothing matches.
uint16_t DosFindFirst(std::string_view mask, uint8_t attr, SearchRec& rec);

// The next match; DOS 18 when there is none left.
uint16_t DosFindNext(SearchRec& rec);

}  // namespace pc
