#include "platform/serial/status.h"

#include "platform/serial/serial_port.h"

namespace serial {

std::atomic<int> StatusCode{kStatusOk};

std::string StatusCodeText(int code) {
  switch (code % 10000) {
    case kStatusOk:
      return "OK";
    case kStatusTimeout:
      return "Timed out waiting for data";
    case kStatusUserAbort:
      return "User aborted while waiting";
    case kStatusTooManyErrors:
      return "Too many errors received during protocol";
    case kStatusNoFilename:
      return "No filename specified for receive";
    case kStatusRemoteCancel:
      return "Transfer cancelled by remote";
    case kStatusLineFailed:
      return "Serial line failed";
    case kStatusFileOpenFailed:
      return "Unable to open file to send";
    case kStatusFileReadFailed:
      return "Error reading file to send";
    case kStatusFileWriteFailed:
      return "Error writing received file";
    case kStatusNameRefused:
      return "Received file name refused";
    case kStatusNoFilesFound:
      return "No files found to send";
    case kStatusBadFileHeader:
      return "Bad file header received";
    case kStatusStreamError:
      return "Error during streaming transfer";
    case kStatusSequenceError:
      return "Block sequence error";
    case kStatusFileCreateFailed:
      return "Unable to create received file";
    case kStatusBatchNotSupported:
      return "Protocol cannot send a batch of files";
    case kStatusCommandRefused:
      return "Remote command refused";
    default:
      if (const char* port_text = PortStatusText(code % 10000)) return port_text;
      return "Unknown error code " + std::to_string(code);
  }
}

}  // namespace serial
