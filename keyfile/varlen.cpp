#include "keyfile/varlen.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "keyfile/engine_internal.h"
#include "keyfile/status.h"

namespace keyfile {

std::span<uint8_t> VariableRecordBuffer;

void ReadVariableRecord(FileBlock* fb, RecordRef ref, std::span<uint8_t> destination,
                        uint16_t maximum, uint16_t& length, uint8_t /*flag*/) {
  ResetIsamStatus();
  length = 0;
  const int32_t section_length = fb->descriptors[0].size;
  const int32_t records = fb->descriptors[0].count;
  size_t remaining = std::min<size_t>(maximum, destination.size());
  size_t copied = 0;
  std::unordered_set<RecordRef> visited;
  RecordRef next = ref;
  bool first = true;
  do {
    if (next < 1 || next > records) {
      Fail(kErrShortRead);
      return;
    }
    if (!visited.insert(next).second) {
      Fail(kErrDamaged);
      return;
    }
    if (FileBlockLocked(fb)) {
      ReadRecord(fb, next, VariableRecordBuffer);
    } else {
      ReadRecordDirect(fb, next, VariableRecordBuffer);
    }
    if (!IsamSuccess) return;
    const uint8_t* section = VariableRecordBuffer.data();
    const auto used = static_cast<uint16_t>(GetI16(section + section_length - 6));
    const int32_t start = first ? 0 : 1;
    if (used > section_length - 6 - start) {
      Fail(kErrDamaged);
      return;
    }
    const size_t n = std::min<size_t>(used, remaining);
    std::memcpy(destination.data() + copied, section + start, n);
    copied += n;
    remaining -= n;
    next = GetI32(section + section_length - 4);
    first = false;
  } while (next != 0 && remaining != 0);
  length = static_cast<uint16_t>(copied);
}

void ReadWholeVariableRecord(FileBlock* fb, RecordRef ref, std::span<uint8_t> destination,
                             uint16_t& length, uint8_t flag) {
  ReadVariableRecord(fb, ref, destination, 0xFFFF, length, flag);
}

}  // namespace keyfile
