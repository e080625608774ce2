#include "platform/serial/testing/transfer_rig.h"

#include <sys/stat.h>

namespace serial::testing {

TransferRig::TransferRig() {
  mkdir(send.c_str(), 0700);
  mkdir(recv.c_str(), 0700);
  pty = std::make_unique<SocatPair>(dir.path());
}

std::vector<std::string> TransferRig::RecvList() const {
  return ListDirectory(recv);
}

bool TransferRig::Arrived(const std::string& name, const std::vector<uint8_t>& data) const {
  std::vector<uint8_t> got;
  return ReadFile(recv + "/" + name, got) && got == data;
}

}  // namespace serial::testing
