// The rebuild of a keyed file from its data file alone.
//
// The data file NAME.DAT is moved aside as the save copy NAME.SAV, a new data
// and index file are created, every record the convert routine accepts is
// copied into the new data file (renumbered 1..n in the old order), and every
// key is built anew from the records by the caller's key builder. A record
// whose key would be a refused duplicate is written, with the key, to the
// text log NAME.MSG and taken out of the file.
//
// What the disk holds, whatever happens:
// - Before the save copy exists, nothing has changed. A data file that an
//   opener holds (another process) is refused with 10330 and stays as it is.
// - Once it exists, a failed or aborted run, and a program that ends in the
//   middle, leave NAME.SAV as the only copy of the data and no NAME.DAT, so
//   that the next open reports the missing file and the rebuild is offered
//   again. A power cut or a killed process leaves NAME.SAV, or a new data
//   file that is still marked unclean; never a clean file short of records.
// - The new data file stays marked unclean until the run's last close, and
//   it is on the disk before NAME.SAV is deleted.
// - NAME.MSG is only ever appended to: it may hold the only copy of a record
//   taken out as a duplicate. Each entry is on the disk before its record is
//   removed.
//
// The keyed file must be closed, and the page cache reserved, while a rebuild
// runs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "keyfile/keyfile.h"

namespace keyfile {

enum : int16_t {
  IsamNoSaveCopy = 10410,       // the data file could not be moved aside, and no save copy exists
  IsamRebuildNoMemory = 10411,  // no heap block for a record buffer
  IsamRecordTooLong = 10412,    // a record length of 65536 or more
  IsamRebuildAborted = 10413,   // the progress routine set RebuildAbort
};

// The key of `record` for key number `key`; the rebuild keeps at most 30
// characters of it.
using KeyBuilderProc = std::function<std::string(std::span<const uint8_t> record, int16_t key)>;

// Fills the new record from the old one; false leaves the old record out.
using RecordConvertProc =
    std::function<bool(std::span<const uint8_t> old_record, std::span<uint8_t> new_record)>;

// Called after each record of both phases. Copy phase: key 0, the records
// read from the save copy and the records written to the new file. Key
// phase: key k, the record number and the keys inserted for k so far.
// `record` is the new record just handled.
using RebuildProgressRoutine = std::function<void(int16_t key, int32_t count, int32_t written,
                                                  std::span<const uint8_t> record)>;

// Settings, read by each run.
extern RebuildProgressRoutine RebuildProgressProc;  // empty: none
extern bool RebuildAbort;         // set by the progress routine to stop; cleared at each start
extern uint16_t RebuildSkipKey;   // a key not to build in the next run (0: none); reset at start
extern bool RebuildAddEmptyKeys;  // insert keys whose built value is empty

// Rebuilds the keyed file `name` ("DATA", "DATA;INDEX" or "DATA;INDEX;SAVE",
// the last part naming the save copy) with the arguments of CreateKeyedFile.
// The result is in IsamSuccess and IsamError.
void RebuildKeyedFile(std::string_view name, int32_t record_length, int16_t key_count,
                      const KeyDefinitions& keys, const KeyBuilderProc& builder);

// The rebuild itself; the old and the new record lengths may differ.
void RebuildKeyedFileWorker(std::string_view name, int32_t new_record_length, int16_t key_count,
                            const KeyDefinitions& keys, int32_t old_record_length,
                            const KeyBuilderProc& builder, const RecordConvertProc& convert);

// The convert routine of RebuildKeyedFile: a deleted record (first four bytes
// not 0) is left out, a live one copied.
bool CopyLiveRecord(std::span<const uint8_t> old_record, std::span<uint8_t> new_record);

}  // namespace keyfile
