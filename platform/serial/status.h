// The serial toolkit's status codes and their texts.
//
// Every transfer (and every other toolkit object that reports through a
// status) leaves one of these codes behind; 0 is success. Codes stay below
// 10000 so that a caller that adds a class offset (class x 10000 + number)
// still finds the text: StatusCodeText looks up the code modulo 10000.
#pragma once

#include <atomic>
#include <string>

namespace serial {

enum Status : int {
  kStatusOk = 0,
  kStatusTimeout = 1,             // no byte within the wait
  kStatusUserAbort = 2,           // the abort procedure or Transfer::Abort
  kStatusTooManyErrors = 3,       // retry limit reached
  kStatusNoFilename = 4,          // a single-file receive without a name
  kStatusRemoteCancel = 5,        // the peer sent its cancel sequence
  kStatusLineFailed = 6,          // the Line reported a failure
  kStatusFileOpenFailed = 7,      // a file to send cannot be opened
  kStatusFileReadFailed = 8,      // a file to send cannot be read
  kStatusFileWriteFailed = 9,     // a received file cannot be written or renamed
  kStatusNameRefused = 10,        // a peer-sent name decides nothing but a base name
  kStatusNoFilesFound = 11,       // a transmit mask matched nothing
  kStatusBadFileHeader = 12,      // a file header that cannot be read
  kStatusStreamError = 13,        // an error during a streaming (no-ACK) transfer
  kStatusSequenceError = 14,      // block numbers out of step: the two sides lost sync
  kStatusFileCreateFailed = 15,   // a received file cannot be created
  kStatusBatchNotSupported = 16,  // more than one file for a single-file protocol
  kStatusCommandRefused = 17,     // the peer asked for a command to be run
};

// The code of the last transmit or receive of any toolkit object; 0 on
// success. Atomic because tests run two transfers on two threads.
extern std::atomic<int> StatusCode;

// The message for `code`; a code without a message gives
// "Unknown error code " and the number.
std::string StatusCodeText(int code);

}  // namespace serial
