// zxfer: sends or receives files with the serial toolkit's transfer objects
// over a tty device, printing the status fields as they change.
//
//   zxfer [OPTIONS] send PROTOCOL DEVICE FILE...
//   zxfer [OPTIONS] recv PROTOCOL DEVICE [NAME]
//
// PROTOCOL: xmodem (128-byte blocks, CRC or checksum as the receiver asks),
// xmodem1k, xmodem1kg, ymodem, ymodemg, zmodem, ascii. Batch protocols send every
// FILE (each may be a DOS wildcard mask) and receive under the sender's
// names into the current directory (or --dir); the others move one file,
// received into NAME.
//
// Options:
//   --baud N       line speed (default 115200)
//   --wait TICKS   handshake and block wait in 18.2ths of a second (default 182)
//   --retries N    retry limit (default 10)
//   --dir DIR      where batch receives land (default .)
//   --paths        batch headers carry the directory path (option bit 1)
//   --keep-ctrl-z  ASCII upload: send past a Ctrl-Z (default: stop there)
//   --quiet        print only the last status line
//
// Ctrl-C aborts the transfer as the user's Esc would. Exit code 0 only for a
// completed transfer; 1 when it failed (the status text is printed); 2 for
// bad arguments or a device that cannot be opened.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/ascii.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/xmodem.h"
#include "platform/serial/ymodem.h"
#include "platform/serial/zmodem.h"

namespace {

std::atomic<bool> interrupted{false};

void OnSignal(int) {
  interrupted = true;
}

int Usage(const char* why) {
  std::fprintf(stderr,
               "zxfer: %s\n"
               "usage: zxfer [--baud N] [--wait TICKS] [--retries N] [--dir DIR] [--paths]\n"
               "             [--keep-ctrl-z] [--quiet] send PROTOCOL DEVICE FILE...\n"
               "       zxfer [OPTIONS] recv PROTOCOL DEVICE [NAME]\n"
               "PROTOCOL: xmodem xmodem1k xmodem1kg ymodem ymodemg zmodem ascii\n",
               why);
  return 2;
}

std::unique_ptr<serial::Transfer> Create(const std::string& name, serial::Line& line) {
  using namespace serial;
  if (name == "xmodem") return std::make_unique<Xmodem>(line);
  if (name == "xmodem1k") return std::make_unique<Xmodem>(line, true);
  if (name == "xmodem1kg") return std::make_unique<Xmodem>(line, true, true);
  if (name == "ymodem") return std::make_unique<Ymodem>(line);
  if (name == "ymodemg") return std::make_unique<Ymodem>(line, true, true);
  if (name == "zmodem") return std::make_unique<Zmodem>(line);
  if (name == "ascii") return std::make_unique<Ascii>(line);
  return nullptr;
}

const char* CheckName(serial::BlockCheck c) {
  static const char* const kNames[] = {"", "Checksum", "Checksum2", "Crc16", "Crc32", "CrcKermit"};
  auto i = static_cast<size_t>(c);
  return i < 6 ? kNames[i] : "";
}

// A file name as harmless text: a name the peer chose may hold terminal
// controls, which are written as \xNN instead of reaching the terminal.
std::string Printable(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string StatusLine(serial::Transfer& t) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "%s %s file=%s size=%lld done=%lld remaining=%lld block=%u blocks=%u "
                "errors=%u/%u est=%us status=%d %s",
                t.ProtocolName().c_str(), CheckName(t.block_check()),
                Printable(t.file_name()).c_str(), static_cast<long long>(t.file_size()),
                static_cast<long long>(t.bytes_done()), static_cast<long long>(t.bytes_remaining()),
                t.block_size(), t.blocks_done(), t.block_errors(), t.total_errors(),
                t.EstimateSeconds(t.bytes_remaining()), t.status_code(), t.StatusText().c_str());
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int32_t baud = 115200;
  long wait = 182, retries = 10;
  std::string dir = ".";
  bool paths = false, keep_ctrl_z = false, quiet = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& a = args[i];
    bool has_value = i + 1 < args.size();
    if (a == "--paths") {
      paths = true;
    } else if (a == "--keep-ctrl-z") {
      keep_ctrl_z = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--baud" && has_value) {
      baud = std::atoi(args[++i].c_str());
    } else if (a == "--wait" && has_value) {
      wait = std::atol(args[++i].c_str());
    } else if (a == "--retries" && has_value) {
      retries = std::atol(args[++i].c_str());
    } else if (a == "--dir" && has_value) {
      dir = args[++i];
    } else {
      return Usage(("bad option " + a).c_str());
    }
  }
  if (args.size() < i + 3) return Usage("too few arguments");
  const std::string& mode = args[i];
  if (mode != "send" && mode != "recv") return Usage("the command is send or recv");
  std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 3, args.end());
  if (mode == "send" && rest.empty()) return Usage("nothing to send");
  if (wait <= 0 || retries <= 0) return Usage("--wait and --retries take a positive number");

  serial::SerialPort port;
  if (!port.OpenDevice(args[i + 2], 0, {baud, serial::kParityNone, 8, 1}, 4096, 2078, 0)) {
    std::fprintf(stderr, "zxfer: %s: %s\n", args[i + 2].c_str(),
                 serial::StatusCodeText(serial::StatusCode).c_str());
    return 2;
  }
  std::unique_ptr<serial::Transfer> t = Create(args[i + 1], port);
  if (!t) return Usage(("unknown protocol " + args[i + 1]).c_str());
  if (!t->IsBatch() && mode == "recv" && rest.empty()) return Usage("recv needs a NAME");

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  port.SetAbortProc([] { return interrupted.load(); });
  port.SetProtocolActive(true);
  t->SetHandshakeWait(static_cast<uint32_t>(wait));
  t->SetBlockWait(static_cast<uint32_t>(wait));
  t->SetRetryLimit(static_cast<int>(retries));
  t->SetReceiveDirectory(dir);
  if (paths) t->OptionsOn(serial::kOptionIncludeDirectory);
  if (!keep_ctrl_z) t->OptionsOn(serial::kOptionAsciiStopAtCtrlZ);
  std::string last;
  t->SetStatusProc([&](serial::Transfer& x, bool, bool ending) {
    std::string line = StatusLine(x);
    if (line != last && (!quiet || ending)) std::printf("%s\n", line.c_str());
    last = line;
  });

  bool ok = mode == "send" ? t->Transmit(rest) : t->Receive(rest.empty() ? "" : rest.front());
  std::fflush(stdout);
  if (!ok) std::fprintf(stderr, "zxfer: %s\n", t->StatusText().c_str());
  port.Close();
  return ok ? 0 : 1;
}
