// The keyed-file engine's public operations.
//
// A keyed file is a data file of fixed-length records (NAME.DAT) and an index
// file holding one B-tree per key (NAME.IX); in save mode a before-image
// journal (NAME.DIA) makes each record and key operation whole or absent.
// Every operation reports through IsamSuccess and IsamError (status.h).
//
// Use: InitKeyedFiles, ReserveBufferPages, then create or open blocks, work
// with records and keys, close the blocks, ReleaseBufferPages.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keyfile/names.h"
#include "keyfile/status.h"

namespace keyfile {

struct FileBlock;  // one open keyed file; the caller holds a FileBlock* handle

using RecordRef = int32_t;

// A key value: a length byte and up to 30 characters. Text given to it is cut
// to 30 characters.
struct KeyString {
  uint8_t length = 0;
  std::array<uint8_t, 30> chars{};

  KeyString() = default;
  KeyString(std::string_view text)  // NOLINT: keys are written as text
      : length(static_cast<uint8_t>(text.size() < 30 ? text.size() : 30)) {
    for (int i = 0; i < length; ++i) chars[i] = static_cast<uint8_t>(text[i]);
  }
  KeyString(const char* text) : KeyString(std::string_view(text)) {}         // NOLINT
  KeyString(const std::string& text) : KeyString(std::string_view(text)) {}  // NOLINT

  std::string_view view() const { return {reinterpret_cast<const char*>(chars.data()), length}; }
  std::string str() const { return std::string(view()); }
  friend bool operator==(const KeyString& a, const KeyString& b) { return a.view() == b.view(); }
};

struct KeyDefinition {
  uint8_t length = 0;      // 1..30
  uint8_t duplicates = 0;  // non-zero: several entries may carry the same key
};
using KeyDefinitions = std::array<KeyDefinition, 100>;

// Engine and cache.
void StartKeyedFileEngine();  // once at program start: links the exit step
void InitKeyedFiles(bool network);
uint8_t GetNetworkType();
int16_t ReserveBufferPages(int32_t reserve);
void ReleaseBufferPages();
bool PathExists(std::string_view name);
// Whether the steps of a key whose cursor was lost re-find their place from
// the entry the caller passes (see StepToNextKey); off after an open. Bad key
// numbers: 10390, 10393, 10396.
void SetKeyReposition(FileBlock* block, int16_t key);
void ClearKeyReposition(FileBlock* block, int16_t key);
void GetKeyReposition(FileBlock* block, int16_t key, bool& flag);

// Blocks. The caller's handle is set by a successful create or open and is
// nullptr after a close and after a failed create or open.
//
// Creates NAME.DAT, and NAME.IX when there are keys (else removes it), over
// any files of those names, owner-only (0600), removes a NAME.DIA left
// there, and opens the block in normal mode. 10020 record length below 21,
// 10050 key count outside 0..100, 10055 a key length outside 1..30 (nothing
// is left on disk), 10040 and 10090 no heap, 10330 another opener holds the
// file, 9900 a missing folder, 9901 no file handle free.
void CreateKeyedFile(FileBlock*& block, std::string_view name, int32_t record_length,
                     int16_t key_count, const KeyDefinitions& definitions);
// Opens in normal mode; a NAME.DIA left by an interrupted save-mode
// operation is replayed (which undoes that operation) and removed. 9903 no
// NAME.DAT; 10010 a file left unclean or damaged, or no NAME.IX (the caller
// offers the rebuild); 10011 the handle names an open block; 10060 and 10120
// a key count or page size the format has not; 10180 a journal that cannot
// be replayed; 10330 another opener holds the file; 9901 no file handle free.
void OpenKeyedFile(FileBlock*& block, std::string_view name);
// Opens in save mode: each record and key operation is whole or undone
// (10001..10004) through NAME.DIA, which stays open. Otherwise as
// OpenKeyedFile.
void OpenKeyedFileJournaled(FileBlock*& block, std::string_view name);
// Writes back and closes; the handle becomes nullptr. 10080 the handle names
// no open block; 10110 the drive is not ready (the block stays open for a
// retry); 10160 a step failed, or damage was found while the block was open:
// the file is then left unclean, so that its next open gives 10010.
void CloseKeyedFile(FileBlock*& block);
// Closes every open block, in opening order; the first failure is reported.
void CloseAllKeyedFiles();
// Removes NAME.DAT, NAME.IX and NAME.DIA; 9903 when NAME.DAT is missing.
void EraseKeyedFile(std::string_view name);

// Records. Record n lies at n times the record length; record 0 holds the
// header. A buffer shorter than the block's record length is refused (10070
// for a read, 10075 for a write) before anything is read or written.
//
// Writes a new record: its number, given back in ref, is the last one
// removed, or else the one after the highest given out. A failure leaves ref
// as it was; a number whose write fails (a full disk: 10075) is given back,
// a removed one to the head of the free chain. In save mode a failure is
// undone whole and reported as 10001.
void InsertRecord(FileBlock* block, RecordRef& ref, std::span<const uint8_t> buffer);
// Reads record ref (record 0: the header record); 10070 past the end of the
// file. The two are the same operation.
void ReadRecord(FileBlock* block, RecordRef ref, std::span<uint8_t> buffer);
void ReadRecordDirect(FileBlock* block, RecordRef ref, std::span<uint8_t> buffer);
// Overwrites record ref; 10130 for a number outside 1..records given out.
void WriteRecord(FileBlock* block, RecordRef ref, std::span<const uint8_t> buffer);
// Puts record ref on the free chain: its first four bytes take the chain's
// link, so that it reads as deleted; the rest keeps its content until the
// number is given out again. 10135 for a number outside 1..records given out
// or a record already removed. A link write that fails puts the record's
// live status back. In save mode a failure is undone whole and reported as
// 10002.
void RemoveRecord(FileBlock* block, RecordRef ref);
// Records in use, and records on the free chain, as they stand in memory.
int32_t LiveRecordCount(FileBlock* block);
int32_t FreeRecordCount(FileBlock* block);

// Keys and the key cursor.
//
// Key k (1..key count) of a block is a B-tree of entries (key value, record
// number), in the order of the key bytes (unsigned; on a common prefix the
// shorter first) and, in a key with duplicates, then of the record number.
// In a key without duplicates an entry is named by its value alone: the
// record number given is not compared. The engine does not tie keys to
// records: the caller inserts and removes each record's entries itself.
//
// Each key has one cursor, a place among its entries, or the place outside
// them (from which next gives the first entry and previous the last). The
// cursor is set by the finds, LocateKeyAndRef and the steps, and is lost
// when the key's tree changes (InsertKey, RemoveKey) or the block is opened.
// A key number outside 1..key count fails with the code that each call
// names and changes nothing. Besides the codes named, any call may fail with
// a DOS-layer code or with 10190 for a damaged page, which also keeps the
// file unclean at its close, so that the next open offers the rebuild.

// Adds the entry (value, ref). Refused before any change: 10178 bad key
// number, 10125 a value longer than the key's length, 10230 the entry is
// already stored (in a key without duplicates: the value is). The key's
// cursor is lost; the first change since the open marks the file unclean.
// In save mode a failure is undone whole and reported as 10003.
void InsertKey(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value);
// Removes the entry (value, ref); in a key without duplicates the entry of
// that value, whatever its record. 10220 when no such entry is stored (nothing
// changes), 10179 bad key number. The key's cursor is lost. In save mode a
// failure is undone whole and reported as 10004.
void RemoveKey(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value);
// Puts the cursor outside the entries. 10171 bad key number.
void ResetKeyCursor(FileBlock* block, int16_t key);
// Moves the cursor to the entry after it and returns that entry in (value,
// ref). After the last entry: 10250, the cursor is outside the entries and
// the next call gives the first. When the cursor was lost, a key with
// reposition on (SetKeyReposition) continues after the entry (value, ref)
// that the caller passes, whether or not it is still stored; with it off the
// call fails with 10255. 10172 bad key number.
void StepToNextKey(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value);
// As StepToNextKey towards the first entry: 10260 before the first entry,
// 10265 a lost cursor without reposition, 10173 bad key number.
void StepToPreviousKey(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value);
// Finds the first entry whose key equals `value` (in a key with duplicates
// the one of the lowest record): its record into ref, the cursor there.
// 10200 when there is none (ref unchanged), 10174 bad key number.
void FindExactKey(FileBlock* block, int16_t key, RecordRef& ref, const KeyString& value);
// Finds the first entry whose key is not below `value`: its key into value,
// its record into ref, the cursor there. 10210 when every key is below
// (ref is 0, value unchanged), 10175 bad key number.
void FindKeyAtLeast(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value);
// Finds the entry (value, ref), or by `direction` its neighbour, and puts the
// cursor there. A stored entry is the result whatever the direction (its
// record into ref). An entry not stored: direction > 0 gives the first entry
// above it (10250 when none), direction < 0 the last entry below it (10260
// when none), direction 0 fails with 10270; the entry given is returned in
// (value, ref). 10170 bad key number.
void LocateKeyAndRef(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value,
                     int16_t direction);
// Whether the entry (value, ref) is stored; the cursor does not move. An
// empty key gives false with success. 10176 bad key number (false).
bool HasKeyAndRef(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value);
// The approximate place of the entry (value, ref), stored or not, on a scale
// 0..scale, from the two top levels of the tree (for a scroll bar); the
// cursor does not move. 10425 scale 0, 10285 an empty key, 10165 bad key
// number.
void EstimateKeyPosition(FileBlock* block, int16_t key, uint16_t& position, uint16_t scale,
                         const KeyString& value, RecordRef ref);
// An entry near `position` on a scale 0..scale, the reverse of
// EstimateKeyPosition; the cursor does not move. A place before the first
// entry gives the empty key and record 0, with success. 10420 scale 0 or a
// position above it, 10280 an empty key, 10166 bad key number.
void KeyAtPosition(FileBlock* block, int16_t key, uint16_t position, uint16_t scale,
                   KeyString& value, RecordRef& ref);

// Single-user forms of the shared-file operations: they reset the status and
// succeed. Exclusive use of a file is kept by the lock on its data file that
// every open block holds (a second opener gets 10330).
void BeginReadLock(FileBlock* block);
void EndReadLock(FileBlock* block);
void BeginUpdateLock();
void EndUpdateLock();
bool FileBlockLocked(FileBlock* block);
uint8_t PollFileChange(FileBlock* block, int16_t key);

}  // namespace keyfile
