// Engine status: the result of the last engine call, the error codes and their
// classes.
//
// Every public operation starts with ResetIsamStatus and reports through
// IsamSuccess and IsamError. The file operations beneath only ever set a
// failure, so the first failing step of a compound operation stays visible.
#pragma once

#include <cstdint>

namespace keyfile {

extern bool IsamSuccess;
extern int16_t IsamError;
extern int16_t DosErrorCode;       // DOS error behind the last 10140; kept across resets
extern uint8_t DosFunctionNumber;  // DOS function (AH) behind the last 10140
extern bool CriticalErrorFlag;     // a drive was not ready during the last DOS call
extern uint8_t WorkstationNumber;  // 0: single user

// Error codes raised by the engine.
enum : int16_t {
  kErrPathNotFound = 9900,
  kErrTooManyFiles = 9901,
  kErrFileNotFound = 9903,
  kErrInvalidHandle = 9904,
  kErrInvalidAccess = 9908,
  kErrNoBuffers = 10000,
  kErrUndoneInsertRecord = 10001,
  kErrUndoneRemoveRecord = 10002,
  kErrUndoneInsertKey = 10003,
  kErrUndoneRemoveKey = 10004,
  kErrUnclean = 10010,
  kErrAlreadyOpen = 10011,
  kErrRecordLength = 10020,
  kErrNoHeapDescriptorsOpen = 10030,
  kErrNoHeapDescriptorsCreate = 10040,
  kErrKeyCount = 10050,
  kErrKeyLength = 10055,
  kErrKeyCountInFile = 10060,
  kErrShortRead = 10070,
  kErrShortWrite = 10075,
  kErrNotOpen = 10080,
  kErrNoHeapBlockCreate = 10090,
  kErrNoHeapBlockOpen = 10100,
  kErrDriveNotReady = 10110,
  kErrPageSize = 10120,
  kErrKeyTooLong = 10125,
  kErrWriteRecordRef = 10130,
  kErrRemoveRecordRef = 10135,
  kErrDos = 10140,
  kErrClose = 10160,
  kErrEstimateKeyNumber = 10165,
  kErrPositionKeyNumber = 10166,
  kErrLocateKeyNumber = 10170,
  kErrResetKeyNumber = 10171,
  kErrNextKeyNumber = 10172,
  kErrPreviousKeyNumber = 10173,
  kErrFindExactKeyNumber = 10174,
  kErrFindAtLeastKeyNumber = 10175,
  kErrHasKeyNumber = 10176,
  kErrInsertKeyNumber = 10178,
  kErrRemoveKeyNumber = 10179,
  kErrJournal = 10180,
  kErrDamaged = 10190,  // a page, chain link or journal entry breaks the format
  kErrKeyNotFound = 10200,
  kErrNoKeyAtLeast = 10210,
  kErrEntryNotFound = 10220,
  kErrEntryPresent = 10230,
  kErrNoNextKey = 10250,
  kErrNoNextPosition = 10255,
  kErrNoPreviousKey = 10260,
  kErrNoPreviousPosition = 10265,
  kErrEntryAbsent = 10270,
  kErrPositionEmpty = 10280,
  kErrEstimateEmpty = 10285,
  kErrLocked = 10330,  // another opener holds the data file
  kErrSetRepositionKeyNumber = 10390,
  kErrClearRepositionKeyNumber = 10393,
  kErrGetRepositionKeyNumber = 10396,
  kErrPositionScale = 10420,  // also: no heap for a copy buffer
  kErrEstimateScale = 10425,
};

enum : int16_t {
  IsamClassOk = 0,
  IsamClassNotFound = 1,
  IsamClassLock = 2,
  IsamClassUndone = 3,
  IsamClassFatal = 4,
  IsamClassOther = 99,
};

void ResetIsamStatus();

// The class of the current IsamError.
int16_t ErrorClass();

// The class of any code; ErrorClass() is ErrorClassOf(IsamError).
int16_t ErrorClassOf(int16_t code);

// Records a failure: IsamSuccess := false, IsamError := code. Always false, so
// that a failing step can `return Fail(code);`.
bool Fail(int16_t code);

// Keeps IsamSuccess and IsamError across steps whose own outcome must not
// replace them (closing and deleting after a failure, putting a setting
// back): saved when the guard is made, put back when it goes out of scope.
//
//   if (!step()) {
//     const KeptIsamStatus kept;  // the step's failure is what is reported
//     CloseDosFile(file);
//     return false;
//   }
class KeptIsamStatus {
 public:
  KeptIsamStatus() : success_(IsamSuccess), error_(IsamError) {}
  ~KeptIsamStatus() {
    if (!keep_) return;
    IsamSuccess = success_;
    IsamError = error_;
  }
  KeptIsamStatus(const KeptIsamStatus&) = delete;
  KeptIsamStatus& operator=(const KeptIsamStatus&) = delete;

  // The status that stands when the guard goes is the one reported.
  void Discard() { keep_ = false; }

 private:
  bool success_;
  int16_t error_;
  bool keep_ = true;
};

}  // namespace keyfile
