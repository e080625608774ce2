// ARCHIVE.DAT, the archive of account transactions: every transaction that
// left slot 9 of any patient's record, oldest first, all patients mixed.
//
//   record n   bytes 32 n .. 32 n + 31: one AccountTransaction
//              (account_transaction.h); no header, no gaps
//
// Rules the code keeps:
//  1. The file only grows, except that a store that fails cuts back what it
//     appended (CutArchiveBack), so an append never survives without the
//     record write it belongs to.
//  2. A tail shorter than 32 bytes (an append cut short by a full disk or a
//     crash) is no record: readers never see it, and the next append
//     starts over it, at the end of the last whole record.
//  3. Every call opens and closes the file itself; no handle outlives a call.
//
// Every call returns 0 or a DOS error (dos_error.h); kArchiveDiskFull when
// the disk took fewer bytes than were written.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "patients/account_transaction.h"

namespace patients {

inline constexpr std::string_view kArchiveFileName = "ARCHIVE.DAT";
inline constexpr uint32_t kArchiveRecordSize = 32;
// The run time's "disk write error", for a write the disk took only in part.
inline constexpr uint16_t kArchiveDiskFull = 101;

// Records read per call when reading backwards: 64 KB.
inline constexpr uint32_t kArchiveBlockRecords = 2048;

// Hands the archive's records to `visit` from the last to the first, read in
// blocks of kArchiveBlockRecords, until `visit` returns false.
uint16_t ScanArchiveBackwards(const std::function<bool(const AccountTransaction&)>& visit);

// Appends `records` after the last whole record and commits them to the
// disk. `former_size` receives that place (the size to cut back to). On a
// failure the archive is cut back to it before the call returns.
uint16_t AppendArchiveRecords(std::span<const AccountTransaction> records,
                              uint32_t& former_size);

// The archive's size in whole records, in bytes: where the next append goes.
uint16_t ArchiveSize(uint32_t& whole_size);

// Cuts the archive to `size` bytes (undoes an append).
uint16_t CutArchiveBack(uint32_t size);

}  // namespace patients
