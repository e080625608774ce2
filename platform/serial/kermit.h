// The Kermit transfer object: batch send and receive with long packets,
// sliding windows with selective retransmission, block checks 1 to 3, the
// repeat and 8th-bit prefixes, and attribute packets (size and date).
//
// What a peer can make us do is bounded:
// - there is no server mode: host (C), generic (G) and other command packets
//   get an E packet, run nothing and end the receive (kStatusCommandRefused);
// - a file the peer names lands in the receive directory under its base name
//   only (ReceivedFile), written to a temporary file that replaces the target
//   only when the file's Z packet arrived; a refused name is skipped (its
//   data refused with X in the ACKs) and the batch goes on.
//
// Cancelling: Abort (or the line's abort procedure) sends an E packet. A
// receiver that answers a data packet with X (this file) or Z (the whole
// batch) makes the sender end the file with a discard Z packet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/kermit_packet.h"
#include "platform/serial/received_file.h"
#include "platform/serial/transfer.h"

namespace serial {

class Kermit : public Transfer {
 public:
  explicit Kermit(Line& line) : Transfer(line) {}

  // Long packets up to `max_length` characters (at most 1024); 0 or up to 94
  // keeps to short packets.
  void SetLongPackets(uint32_t max_length);
  // Sliding windows of `slots` packets (1 to 15); 1 is stop-and-wait.
  void SetWindowSize(int slots);
  // The block check asked for when sending: 1, 2 or 3 (CRC). A receive takes
  // the sender's choice.
  void SetBlockCheckType(int type);
  // Asks for 8th-bit prefixing, for a line that cannot carry 8 data bits.
  void SetEightBitPrefix(bool on) { eight_bit_prefix_ = on; }

  bool IsBatch() const override { return true; }
  std::string ProtocolName() const override { return "Kermit"; }

 protected:
  int SendFiles(const std::vector<std::string>& paths) override;
  int ReceiveFiles(const std::string& name) override;

 private:
  // One slot of the sender's window.
  struct Slot {
    std::vector<uint8_t> frame;  // the packet as sent
    uint8_t type = 0;
    bool acked = false;
    int retries = 0;
    std::vector<uint8_t> reply;  // ACK data
  };
  using Packet = kermit::Packet;
  // What the receiver remembers of a packet it has seen.
  struct Seen {
    bool have = false;  // taken into the window, not yet processed
    bool acked = false;
    Packet packet;
    std::vector<uint8_t> reply;
    int reply_check = 1;
  };

  kermit::Params MyParams() const;
  void Agree(const kermit::Agreed& agreed, uint32_t block_size);

  // ---- Line.
  // Reads the next packet, waiting at most `timeout_ms`. kStatusOk with
  // `bad` false: a packet; with `bad` true: a damaged one. Else
  // kStatusTimeout, kStatusUserAbort or kStatusLineFailed.
  int ReadPacket(Packet& packet, bool& bad, uint32_t timeout_ms);
  int SendFrame(const std::vector<uint8_t>& frame);
  std::vector<uint8_t> Frame(uint8_t seq, uint8_t type, const std::vector<uint8_t>& data,
                             int check);
  int SendPacket(uint8_t seq, uint8_t type, const std::vector<uint8_t>& data);
  void SendError(uint8_t seq, const std::string& text);
  // Answers a host, generic or other command packet; kStatusCommandRefused.
  int RefuseCommand(uint8_t seq);

  // ---- Sender.
  int SendInit();
  // Waits until the window has a free slot.
  int WaitForRoom();
  // Puts a packet into the window, first waiting for a free slot.
  int Queue(uint8_t type, const std::vector<uint8_t>& data);
  // Waits until every packet in the window is acknowledged.
  int Drain();
  // Handles one answer (or a timeout when `wait` is set).
  int PumpAcks(bool wait);
  int Resend(uint8_t seq);
  int SendOneFile(const std::string& path);
  std::vector<uint8_t> EncodeText(const std::string& text) const;

  // ---- Receiver.
  int ReceiveInit(uint8_t& first_seq);
  // Acts on the next packet in sequence; `acked` when its ACK went out on arrival.
  int Process(const Packet& packet, bool acked);
  void Ack(uint8_t seq, std::vector<uint8_t> reply = {});
  void Nak(uint8_t seq);
  // NAKs every packet not yet seen from ahead_ up to (not including) the
  // one `d` past expect_.
  void AskUpTo(uint8_t d);
  // How long without a whole packet before the receiver asks early.
  uint32_t OverdueMs();
  int FlushWrite();
  int EndFile(bool discard);

  uint32_t long_max_ = 0;
  int window_slots_ = 1;
  int check_type_ = 3;
  bool eight_bit_prefix_ = false;

  kermit::PacketReader reader_;
  std::vector<uint8_t> in_buf_ = std::vector<uint8_t>(8192);
  size_t in_pos_ = 0, in_len_ = 0;
  kermit::Agreed agreed_;
  std::vector<uint8_t> out_;  // frame being built

  // Sender state.
  Slot slots_[64];
  uint8_t lo_ = 0, next_ = 0;  // the window: lo_ .. next_-1 outstanding
  bool cancel_file_ = false, cancel_batch_ = false;
  bool receiver_skipped_ = false;  // a file ended early at the receiver's request
  uint32_t wait_ms_ = 0;           // how long the sender waits for an answer

  // Receiver state.
  Seen seen_[64];
  uint8_t expect_ = 0;  // lowest sequence number not yet processed
  int ahead_ = 0;       // packets beyond expect_ seen so far
  ReceivedFile file_;
  bool discarding_ = false;
  bool any_refused_ = false;
  bool any_discarded_ = false;  // the sender gave a file up
  bool done_ = false;
  std::optional<int64_t> mtime_;
  std::vector<uint8_t> write_buf_;
};

}  // namespace serial
