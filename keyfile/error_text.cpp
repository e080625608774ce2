#include "keyfile/error_text.h"

#include "keyfile/rebuild.h"
#include "keyfile/status.h"
#include "platform/pc/dos_error.h"

namespace keyfile {
namespace {

struct Meaning {
  int16_t low, high;
  std::string_view text;
};

constexpr Meaning kMeanings[] = {
    {kErrPathNotFound, kErrPathNotFound, "path not found, or rename across drives"},
    {kErrTooManyFiles, kErrTooManyFiles, "too many open files"},
    {kErrFileNotFound, kErrFileNotFound, "file not found"},
    {kErrInvalidHandle, kErrInvalidHandle, "invalid handle"},
    {kErrInvalidAccess, kErrInvalidAccess, "invalid access code"},
    {kErrNoBuffers, kErrNoBuffers, "fewer than 8 page buffers could be reserved"},
    {kErrUndoneInsertRecord, kErrUndoneInsertRecord,
     "an insert of a record failed and was undone from the journal"},
    {kErrUndoneRemoveRecord, kErrUndoneRemoveRecord,
     "a removal of a record failed and was undone from the journal"},
    {kErrUndoneInsertKey, kErrUndoneInsertKey,
     "an insert of a key failed and was undone from the journal"},
    {kErrUndoneRemoveKey, kErrUndoneRemoveKey,
     "a removal of a key failed and was undone from the journal"},
    {kErrUnclean, kErrUnclean,
     "the data file was left unclean, or the index file cannot be opened"},
    {kErrAlreadyOpen, kErrAlreadyOpen, "the handle already designates an open file"},
    {kErrRecordLength, kErrRecordLength, "record length below 21"},
    {kErrNoHeapDescriptorsOpen, kErrNoHeapDescriptorsOpen, "no heap for the key descriptors"},
    {kErrNoHeapDescriptorsCreate, kErrNoHeapDescriptorsCreate, "no heap for the key descriptors"},
    {kErrKeyCount, kErrKeyCount, "key count below 0 or above 100"},
    {kErrKeyLength, kErrKeyLength, "a key length outside 1 to 30"},
    {kErrKeyCountInFile, kErrKeyCountInFile, "the data file's key count is above 100"},
    {kErrShortRead, kErrShortRead, "fewer bytes read than asked: the file is cut short"},
    {kErrShortWrite, kErrShortWrite, "fewer bytes written than asked: the disk is full"},
    {kErrNotOpen, kErrNotOpen, "not an open file"},
    {kErrNoHeapBlockCreate, kErrNoHeapBlockCreate, "no heap for a new file block"},
    {kErrNoHeapBlockOpen, kErrNoHeapBlockOpen, "no heap for a file block"},
    {kErrDriveNotReady, kErrDriveNotReady, "drive not ready"},
    {kErrPageSize, kErrPageSize, "a key's page size gives no key length of 1 to 30"},
    {kErrKeyTooLong, kErrKeyTooLong, "key longer than the key's length"},
    {kErrWriteRecordRef, kErrRemoveRecordRef, "record number 0"},
    {kErrDos, kErrDos, "other DOS error"},
    {kErrClose, kErrClose, "a step of the close failed"},
    {kErrEstimateKeyNumber, kErrPositionKeyNumber, "bad key number"},
    {kErrLocateKeyNumber, kErrHasKeyNumber, "bad key number"},
    {kErrInsertKeyNumber, kErrRemoveKeyNumber, "bad key number"},
    {kErrJournal, kErrJournal, "the journal is damaged or cannot be replayed"},
    {kErrDamaged, kErrDamaged,
     "the file is damaged: a page, chain link or header breaks the format"},
    {kErrKeyNotFound, kErrKeyNotFound, "key not found"},
    {kErrNoKeyAtLeast, kErrNoKeyAtLeast, "no key at or after the given one"},
    {kErrEntryNotFound, kErrEntryNotFound, "entry not found"},
    {kErrEntryPresent, kErrEntryPresent, "entry already present"},
    {kErrNoNextKey, kErrNoNextKey, "no next key"},
    {kErrNoNextPosition, kErrNoNextPosition, "no valid cursor position"},
    {kErrNoPreviousKey, kErrNoPreviousKey, "no previous key"},
    {kErrNoPreviousPosition, kErrNoPreviousPosition, "no valid cursor position"},
    {kErrEntryAbsent, kErrEntryAbsent, "entry not present"},
    {kErrPositionEmpty, kErrEstimateEmpty, "the key's tree is empty"},
    {kErrLocked, kErrLocked, "another program holds the data file"},
    {kErrSetRepositionKeyNumber, kErrSetRepositionKeyNumber, "bad key number"},
    {kErrClearRepositionKeyNumber, kErrClearRepositionKeyNumber, "bad key number"},
    {kErrGetRepositionKeyNumber, kErrGetRepositionKeyNumber, "bad key number"},
    {IsamNoSaveCopy, IsamNoSaveCopy,
     "the data file could not be moved aside and no save copy exists"},
    {IsamRebuildNoMemory, IsamRebuildNoMemory, "no heap for the rebuild's record buffers"},
    {IsamRecordTooLong, IsamRecordTooLong, "a record length of 65536 or more"},
    {IsamRebuildAborted, IsamRebuildAborted, "the rebuild was aborted"},
    {kErrPositionScale, kErrPositionScale,
     "position or scale out of range, or no heap for a copy buffer"},
    {kErrEstimateScale, kErrEstimateScale, "scale 0"},
};

}  // namespace

std::string_view IsamErrorText(int16_t code) {
  for (const Meaning& m : kMeanings)
    if (code >= m.low && code <= m.high) return m.text;
  return "unknown error";
}

std::string DescribeIsamError(int16_t code) {
  std::string text = "IsamError " + std::to_string(code) + " (" + std::string(IsamErrorText(code));
  if (code == kErrDos) text += ": " + pc::DescribeDosError(static_cast<uint16_t>(DosErrorCode));
  return text + ")";
}

}  // namespace keyfile
