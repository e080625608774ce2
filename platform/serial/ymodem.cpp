#include "platform/serial/ymodem.h"

#include <algorithm>
#include <cstdio>

namespace serial {

Ymodem::Ymodem(Line& line, bool one_k, bool streaming) : Xmodem(line, one_k, false) {
  streaming_ = streaming;
  one_k_ = one_k || streaming;
  SetBlockSize(one_k_ ? 1024 : 128);
}

std::string Ymodem::ProtocolName() const {
  return streaming_ ? "YmodemG" : "Ymodem";
}

std::vector<uint8_t> YmodemHeader(const std::string& name, int64_t size, int64_t mtime) {
  std::vector<uint8_t> h(name.begin(), name.end());
  h.push_back(0);
  char info[64];
  int n = std::snprintf(info, sizeof info, "%lld %llo", static_cast<long long>(size),
                        static_cast<unsigned long long>(mtime < 0 ? 0 : mtime));
  h.insert(h.end(), info, info + n);
  return h;
}

bool ParseYmodemHeader(const std::vector<uint8_t>& block, YmodemFileInfo& info) {
  auto nul = std::find(block.begin(), block.end(), 0);
  if (nul == block.end()) return false;
  info = YmodemFileInfo();
  info.name.assign(block.begin(), nul);
  auto p = nul + 1;
  auto number = [&](int base, int64_t& value) {
    bool any = false;
    value = 0;
    while (p != block.end() && *p >= '0' && *p < '0' + base) {
      if (value > (INT64_MAX - 9) / base) return false;
      value = value * base + (*p++ - '0');
      any = true;
    }
    return any;
  };
  int64_t v;
  if (number(10, v)) {
    info.size = v;
    if (p != block.end() && *p == ' ') {
      ++p;
      if (number(8, v)) info.mtime = v;
    }
  }
  return true;
}

int Ymodem::SendHeader(const std::vector<uint8_t>& header) {
  std::vector<uint8_t> block(header.size() > 128 ? 1024 : 128, 0);
  std::copy(header.begin(), header.end(), block.begin());
  int rc = AwaitStart();
  if (rc != kStatusOk) return rc;
  // Streaming receivers answer a header with 'G' instead of an ACK.
  rc = SendBlock(0, block.data(), block.size(), !stream_);
  if (rc != kStatusOk) return rc;
  return AwaitStart();
}

int Ymodem::SendFiles(const std::vector<std::string>& paths) {
  int rc = kStatusOk;
  for (const auto& path : paths) {
    SourceFile file;
    rc = file.Open(path);
    if (rc != kStatusOk) break;
    std::string name = HeaderName(path);
    BeginFile(name, file.size());
    std::vector<uint8_t> header = YmodemHeader(name, file.size(), file.mtime());
    if (header.size() > 1024) {
      rc = kStatusBadFileHeader;
      break;
    }
    rc = SendHeader(header);
    if (rc == kStatusOk) rc = SendData(file);
    if (rc != kStatusOk) break;
  }
  if (rc == kStatusOk) {
    // End of batch: an empty block 0. Some receivers end without
    // acknowledging it, so a second silence after it counts as done. The
    // first is sent again: a receiver that purges its input only after its
    // request (busy closing the last file) drops a block sent at once.
    rc = AwaitStart();
    std::vector<uint8_t> empty(128, 0);
    int silences = 0;
    for (int tries = 0; rc == kStatusOk && tries < retry_limit(); ++tries) {
      rc = SendBlock(0, empty.data(), empty.size(), false);
      uint8_t b;
      int answer = rc == kStatusOk ? ReadByte(b, block_wait_ms()) : rc;
      if (answer == kStatusOk && b == 0x06) break;
      if (answer == kStatusTimeout) {
        if (++silences == 2) break;
        continue;
      }
      // A NAK or another request for a header: the block was damaged.
      if (answer == kStatusOk && (b == 0x15 || b == 'C' || b == 'G')) {
        CountError();
        continue;
      }
      if (answer != kStatusOk) rc = answer;
    }
    if (rc == kStatusUserAbort) Cancel(rc);
    return rc;
  }
  if (rc != kStatusRemoteCancel && rc != kStatusLineFailed) Cancel(rc);
  return rc;
}

int Ymodem::ReceiveFiles(const std::string&) {
  static const uint8_t kAckByte = 0x06;
  int result = kStatusOk;
  bool first = true;
  stream_ = streaming_;
  crc_ = true;
  SetBlockCheck(BlockCheck::kCrc16);
  const uint8_t invite = streaming_ ? 'G' : 'C';
  for (;;) {
    // Block 0, asked for with the invitation; repeated on damage or silence.
    YmodemFileInfo info;
    int rc = kStatusTimeout;
    for (int tries = 0; tries < retry_limit(); ++tries) {
      if (int sent = SendBytes(&invite, 1)) return sent == kStatusUserAbort ? Cancel(sent) : sent;
      bool eot;
      uint8_t number;
      std::vector<uint8_t> block;
      rc = ReadBlock(first ? handshake_wait_ms() : block_wait_ms(), eot, number, block);
      if (rc == kStatusOk && !eot && number == 0 && ParseYmodemHeader(block, info)) break;
      if (rc == kStatusUserAbort) return Cancel(rc);
      if (rc == kStatusRemoteCancel || rc == kStatusLineFailed) return rc;
      if (rc == kStatusOk && eot) {
        // The sender repeats an EOT whose ACK was lost.
        SendBytes(&kAckByte, 1);
        continue;
      }
      // Streaming senders may end a batch by falling silent instead of
      // sending the empty header; every file before was whole.
      if (rc == kStatusTimeout && stream_ && !first) return result;
      if (rc == kStatusOk) rc = kStatusBadFileHeader;
      // A streaming sender takes our next 'G' as the go for the data, so a
      // damaged or wrong header cannot be asked for again.
      if (stream_ && (!first || rc != kStatusTimeout)) return Cancel(kStatusStreamError);
      CountError();
      if (rc == kStatusBadBlock) Purge(250, block_wait_ms());
    }
    if (rc != kStatusOk) return Cancel(rc == kStatusBadBlock ? kStatusTooManyErrors : rc);
    first = false;
    if (info.name.empty()) {
      SendBytes(&kAckByte, 1);
      line().DrainOutput();
      return result;
    }
    if (!stream_) SendBytes(&kAckByte, 1);

    ReceivedFile out;
    rc = out.OpenPeerNamed(receive_dir(), info.name);
    if (rc == kStatusNameRefused) {
      result = rc;
      SetStatus(rc);
      BeginFile(info.name, info.size < 0 ? 0 : info.size);
    } else if (rc != kStatusOk) {
      return Cancel(rc);
    } else {
      BeginFile(out.name(), info.size < 0 ? 0 : info.size);
    }
    rc = ReceiveData(out.is_open() ? &out : nullptr, info.size, invite);
    if (rc == kStatusOk && out.is_open()) rc = out.Commit(info.mtime);
    if (rc != kStatusOk) return rc;
  }
}

}  // namespace serial
