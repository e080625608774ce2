#include "patients/transaction_archive.h"

#include <algorithm>
#include <vector>

#include "patients/layout.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"

namespace patients {
namespace {

// The archive opened with `mode`; its size in whole records' bytes.
uint16_t OpenArchive(uint8_t mode, int& handle, uint32_t& whole_size) {
  if (const uint16_t error = pc::DosOpen(kArchiveFileName, mode, handle); error != 0) return error;
  uint32_t size = 0;
  if (const uint16_t error = pc::DosFileSize(handle, size); error != 0) {
    pc::DosClose(handle);
    return error;
  }
  whole_size = size - size % kArchiveRecordSize;
  return 0;
}

uint16_t CutOpenArchive(int handle, uint32_t size) {
  uint32_t position = 0;
  if (const uint16_t error = pc::DosSeek(handle, static_cast<int32_t>(size), pc::kSeekStart,
                                         position);
      error != 0) {
    return error;
  }
  if (const uint16_t error = pc::DosTruncate(handle); error != 0) return error;
  return pc::DosCommit(handle);
}

}  // namespace

uint16_t ScanArchiveBackwards(const std::function<bool(const AccountTransaction&)>& visit) {
  int handle = -1;
  uint32_t size = 0;
  if (const uint16_t error = OpenArchive(pc::kOpenRead, handle, size); error != 0) return error;
  std::vector<uint8_t> block(kArchiveBlockRecords * kArchiveRecordSize);
  uint16_t error = 0;
  uint32_t end = size;  // the records before `end` are still to be read
  bool more = true;
  while (more && end > 0) {
    const uint32_t count = std::min(end, static_cast<uint32_t>(block.size()));
    const uint32_t start = end - count;
    uint32_t got = 0;
    error = pc::DosReadAt(handle, static_cast<int32_t>(start), block.data(), count, got);
    if (error == 0 && got != count) error = pc::kDosGeneralFailure;  // the file shrank
    if (error != 0) break;
    for (uint32_t at = count; more && at > 0; at -= kArchiveRecordSize) {
      AccountTransaction t;
      ReadRecordBytes<AccountTransaction>(
          std::span<const uint8_t, kArchiveRecordSize>(block.data() + at - kArchiveRecordSize,
                                                       kArchiveRecordSize),
          t);
      more = visit(t);
    }
    end = start;
  }
  const uint16_t closed = pc::DosClose(handle);
  return error != 0 ? error : closed;
}

uint16_t AppendArchiveRecords(std::span<const AccountTransaction> records,
                              uint32_t& former_size) {
  int handle = -1;
  if (const uint16_t error = OpenArchive(pc::kOpenReadWrite, handle, former_size); error != 0) {
    return error;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(records.size() * kArchiveRecordSize);
  for (const AccountTransaction& t : records) {
    const auto record = RecordBytes(t);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  uint32_t put = 0;
  uint16_t error = pc::DosWriteAt(handle, static_cast<int32_t>(former_size), bytes.data(),
                                  static_cast<uint32_t>(bytes.size()), put);
  if (error == 0 && put != bytes.size()) error = kArchiveDiskFull;
  if (error == 0) error = pc::DosCommit(handle);
  // A failed append leaves nothing behind: the cut runs on the handle already
  // open, so that it does not depend on a second open succeeding.
  if (error != 0) CutOpenArchive(handle, former_size);
  const uint16_t closed = pc::DosClose(handle);
  if (error != 0) return error;
  // Refused at the close, the append counts as failed all the same: it is
  // taken out again through a handle of its own.
  if (closed != 0) CutArchiveBack(former_size);
  return closed;
}

uint16_t ArchiveSize(uint32_t& whole_size) {
  int handle = -1;
  if (const uint16_t error = OpenArchive(pc::kOpenRead, handle, whole_size); error != 0) {
    return error;
  }
  return pc::DosClose(handle);
}

uint16_t CutArchiveBack(uint32_t size) {
  int handle = -1;
  if (const uint16_t error = pc::DosOpen(kArchiveFileName, pc::kOpenReadWrite, handle);
      error != 0) {
    return error;
  }
  const uint16_t error = CutOpenArchive(handle, size);
  const uint16_t closed = pc::DosClose(handle);
  return error != 0 ? error : closed;
}

}  // namespace patients
