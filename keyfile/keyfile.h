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
void SetKeyReposition(FileBlock* block, int16_t key);
void ClearKeyReposition(FileBlock* block, int16_t key);
void GetKeyReposition(FileBlock* block, int16_t key, bool& flag);

// Blocks.
void CreateKeyedFile(FileBlock*& block, std::string_view name, int32_t record_length,
                     int16_t key_count, const KeyDefinitions& definitions);
void OpenKeyedFile(FileBlock*& block, std::string_view name);
void OpenKeyedFileJournaled(FileBlock*& block, std::string_view name);
void CloseKeyedFile(FileBlock*& block);
void CloseAllKeyedFiles();
void EraseKeyedFile(std::string_view name);

// Records. A buffer shorter than the block's record length is refused (10070
// for a read, 10075 for a write) before anything is read or written.
void InsertRecord(FileBlock* block, RecordRef& ref, std::span<const uint8_t> buffer);
void ReadRecord(FileBlock* block, RecordRef ref, std::span<uint8_t> buffer);
void ReadRecordDirect(FileBlock* block, RecordRef ref, std::span<uint8_t> buffer);
void WriteRecord(FileBlock* block, RecordRef ref, std::span<const uint8_t> buffer);
void RemoveRecord(FileBlock* block, RecordRef ref);
int32_t LiveRecordCount(FileBlock* block);
int32_t FreeRecordCount(FileBlock* block);

// Keys and the key cursor.
void InsertKey(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value);
void RemoveKey(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value);
void ResetKeyCursor(FileBlock* block, int16_t key);
void StepToNextKey(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value);
void StepToPreviousKey(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value);
void FindExactKey(FileBlock* block, int16_t key, RecordRef& ref, const KeyString& value);
void FindKeyAtLeast(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value);
void LocateKeyAndRef(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value,
                     int16_t direction);
bool HasKeyAndRef(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value);
void EstimateKeyPosition(FileBlock* block, int16_t key, uint16_t& position, uint16_t scale,
                         const KeyString& value, RecordRef ref);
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
