// The Zmodem transfer object: batch send and receive with hex and binary
// headers, CRC-16 or CRC-32 (CRC-32 whenever the receiver offers it),
// 1024-byte data subpackets streamed without acknowledgement, or in windows
// when the receiver names a buffer size, and recovery by ZRPOS.
//
// Safety:
// - A received file name decides nothing but a base name in the receive
//   directory (ReceivedFile); a refused name is skipped with ZSKIP.
// - ZCOMMAND is never executed: it is answered with ZCOMPL and a failure
//   status, and the receive reports kStatusCommandRefused.
// - A file is written to a temporary file and renamed over its target only
//   after its ZEOF; an abort leaves the old target as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial/line.h"
#include "platform/serial/received_file.h"
#include "platform/serial/transfer.h"
#include "platform/serial/zmodem_frame.h"

namespace serial {

class Zmodem : public Transfer {
 public:
  // File management: ZF1 of the file headers this side sends.
  static constexpr uint8_t kManageReplace = 4;         // replace an existing file
  static constexpr uint8_t kManageSkipNoLocal = 0x80;  // skip a file the receiver lacks

  explicit Zmodem(Line& line);

  bool IsBatch() const override { return true; }
  std::string ProtocolName() const override { return "Zmodem"; }

  // The file-management settings. `option` (with kManageSkipNoLocal when
  // `skip_no_local`) travels in every file header sent. When receiving, a
  // file always replaces an existing one; with `local_overrides` the
  // sender's ZMSKNOLOC is ignored too, else a file with no local copy is
  // skipped when the sender asks for that.
  void SetFileManagement(bool local_overrides, bool skip_no_local, uint8_t option);

 protected:
  int SendFiles(const std::vector<std::string>& paths) override;
  int ReceiveFiles(const std::string& name) override;

 private:
  // Sending.
  int StartSend();
  int SendFile(const std::string& path, int files_left, int64_t bytes_left);
  int SendData(SourceFile& file, uint32_t pos);
  int FinishSend();

  // One file's data on its way: where it stands, and what the receiver has
  // confirmed and asked for.
  struct Sending {
    SourceFile& file;
    uint32_t pos;        // the next byte to send
    uint32_t acked;      // the receiver holds everything before this
    int64_t high;        // bytes below this were counted as done
    uint32_t last_rpos;  // the position the last ZRPOS asked for
    int stalls = 0;      // ZRPOS in a row that did not get past last_rpos
  };
  // An answer of the receiver while data goes out.
  struct Answer {
    enum Kind {
      kTimeout,  // nothing within the wait
      kNothing,  // noise or a damaged header
      kAck,      // ZACK for `pos`
      kRpos,     // ZRPOS: send again from `pos`
      kRinit,    // ZRINIT: the file is in place
      kOther,    // a header the send loop has no use for
      kEnd,      // the file's sending ends with status `end`
    } kind = kNothing;
    uint32_t pos = 0;
    int end = 0;
  };
  // The one reader of the receiver's answers while a file's data goes out;
  // ZSKIP, ZCAN, ZABORT, ZFERR, the peer's cancel and the user's abort end
  // the file (kEnd).
  Answer ReadAnswer(int timeout_ms, size_t garbage_limit = 32768);
  // The steps of the send loop. Each returns 0 to go on, kRestart after a
  // ZRPOS (s.pos is then where the next frame starts), kSkipped when the
  // receiver skips the file, or the status the file ends with.
  // One frame from s.pos to the end of the file.
  int SendFrame(Sending& s);
  // Waits for the ZACK of a full window (ZCRCW) at s.pos.
  int AwaitWindow(Sending& s);
  // Acts on what the receiver sent meanwhile, without waiting for more.
  int DrainAnswers(Sending& s);
  // ZEOF, repeated until the receiver confirms the file or asks for more.
  int FinishFile(Sending& s);
  // A ZRPOS (or a window that was not confirmed) for position `at`.
  int Resync(Sending& s, uint32_t at);
  int SendHeader(ZForm form, const ZHeader& h);
  int SendBinaryHeader(const ZHeader& h);

  // Receiving.
  int ReceiveFile(const ZHeader& zfile, const uint8_t* info, size_t n, bool& skipped);
  int SendAttnAndPos(uint32_t pos);

  // A header or subpacket read that failed, as a status code; 0 when the
  // failure is one the protocol recovers from (noise, a timeout).
  int FatalReadStatus(ZRead r) const;
  void CancelSession();

  ZEncoder enc_;
  ZReader reader_;
  std::vector<uint8_t> out_;
  bool crc32_ = false;
  uint32_t rx_window_ = 0;  // 0: the receiver takes a continuous stream

  bool local_overrides_ = true;
  bool skip_no_local_ = false;
  uint8_t option_ = kManageReplace;
  std::vector<uint8_t> attn_;  // sent before a ZRPOS to interrupt a sender
  // The last ZRPOS: when it went out, for which position, and how many
  // requests for that position the sender has not answered with a frame yet
  // (each answer restarts its stream and cuts off the one before).
  uint64_t last_rpos_ms_ = 0;
  uint32_t asked_pos_ = 0;
  int restarts_due_ = 0;
  ReceivedFile file_;
};

}  // namespace serial
