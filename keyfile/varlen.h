// The reader of records held as a chain of sections.
//
// A record longer than the data file's record length L is kept as a chain of
// sections, each one ordinary record of the data file:
//   0 .. L-7    data; a continuation section's byte 0 is not data, its data
//               begins at byte 1
//   L-6 .. L-5  used count (u16): data bytes in this section, at most L-6 in
//               the first section and L-7 in a continuation
//   L-4 .. L-1  the record number of the next section (i32), 0 in the last
//
// The chain comes from the file, so the reader trusts none of it: every
// section lies within the file's records, no section is visited twice, a
// used count never exceeds its section's room, and nothing is copied beyond
// the destination.
#pragma once

#include <cstdint>
#include <span>

#include "keyfile/keyfile.h"

namespace keyfile {

// The work buffer a section is read into; it must hold at least one record
// of the file read (else the read fails with 10070).
extern std::span<uint8_t> VariableRecordBuffer;

// Copies the record whose first section is `ref` into `destination`, at most
// `maximum` bytes and at most destination.size(), and sets `length` to the
// bytes copied. On failure `length` is 0: a section outside the file's
// records gives 10070, a cycle or a used count beyond its section's room
// 10190, a failed read its own error. `flag` is accepted and not used.
void ReadVariableRecord(FileBlock* fb, RecordRef ref, std::span<uint8_t> destination,
                        uint16_t maximum, uint16_t& length, uint8_t flag);

// ReadVariableRecord with the maximum 65535.
void ReadWholeVariableRecord(FileBlock* fb, RecordRef ref, std::span<uint8_t> destination,
                             uint16_t& length, uint8_t flag);

}  // namespace keyfile
