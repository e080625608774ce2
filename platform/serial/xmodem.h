// Xmodem: 128-byte blocks with a checksum or CRC-16, Xmodem-1K with
// 1024-byte blocks, and the streaming variant that sends without waiting
// for acknowledgements (the receiver asks for it with 'G').
//
// The receiver asks for CRC ('C') first and falls back to the checksum (NAK)
// after three unanswered tries; it takes 128- and 1024-byte blocks mixed, as
// senders shorten the last blocks of a file. Xmodem carries no file size, so
// the last block's 1Ah padding stays in the received file.
//
// The block machinery here is shared with Ymodem, which adds block 0 (the
// file header) and batches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial/received_file.h"
#include "platform/serial/transfer.h"

namespace serial {

class Xmodem : public Transfer {
 public:
  // `streaming` implies 1024-byte blocks.
  Xmodem(Line& line, bool one_k = false, bool streaming = false);

  bool IsBatch() const override { return false; }
  // Xmodem (checksum), XmodemCRC, Xmodem1K or Xmodem1KG.
  std::string ProtocolName() const override;

 protected:
  int SendFiles(const std::vector<std::string>& paths) override;
  int ReceiveFiles(const std::string& name) override;

  // ---- Sender side.
  // Waits for the receiver's request: 'C' (CRC), NAK (checksum) or 'G'
  // (CRC, streaming); sets crc_ and stream_ from it.
  int AwaitStart();
  // Sends one block (128 or 1024 bytes of data) and, unless streaming or
  // `await_ack` is false, waits for its ACK, repeating it on NAK or silence.
  int SendBlock(uint8_t number, const uint8_t* data, size_t size, bool await_ack = true);
  // Sends the file's data as blocks 1, 2, ... and the closing EOT.
  int SendData(SourceFile& file);
  int SendEot();

  // ---- Receiver side.
  // Sends `invite` ('C', NAK or 'G') and receives blocks until EOT into
  // `out` (nullptr: a refused file, taken and dropped). A known `size` (-1:
  // unknown) cuts the padding off.
  int ReceiveData(ReceivedFile* out, int64_t size, uint8_t invite);
  // One block: number and data (128 or 1024 bytes) or, with `eot` set, an EOT.
  // kStatusOk, a timeout, an abort, kStatusRemoteCancel, or kStatusBadBlock
  // (damaged: the caller answers NAK) for anything else.
  int ReadBlock(uint32_t wait_ms, bool& eot, uint8_t& number, std::vector<uint8_t>& data);

  // Sends the cancel sequence and returns `code`.
  int Cancel(int code);
  // Watches for the peer's cancel (two CANs) after a first CAN was read.
  bool SecondCan();

  bool one_k_;
  bool streaming_;
  bool crc_ = true;      // block check in use
  bool stream_ = false;  // streaming in use (sender: the receiver asked 'G')

 private:
  int AwaitAck(bool for_eot);
  uint32_t InBlockMs() const;
};

// A block that failed its check or framing; never leaves the protocol code.
inline constexpr int kStatusBadBlock = -1;

}  // namespace serial
