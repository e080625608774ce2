// A directory for a transfer between two programs over a pty pair: send/
// holds what goes, recv/ what arrives, and a socat pair joins the two ends
// (its links ttyA and ttyB are in the directory too).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"

namespace serial::testing {

struct TransferRig {
  TransferRig();

  TempDir dir;
  std::string send = dir / "send", recv = dir / "recv";
  std::unique_ptr<SocatPair> pty;

  // The names in recv/, sorted.
  std::vector<std::string> RecvList() const;
  // Whether recv/`name` holds exactly `data`.
  bool Arrived(const std::string& name, const std::vector<uint8_t>& data) const;
};

}  // namespace serial::testing
