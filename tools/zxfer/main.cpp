// zxfer: sends or receives files with the serial toolkit's transfer objects
// over a tty device, printing the status fields as they change.
//
//   zxfer [OPTIONS] send PROTOCOL DEVICE FILE...
//   zxfer [OPTIONS] recv xmodem|xmodem1k|xmodem1kg|ascii DEVICE NAME
//   zxfer [OPTIONS] recv ymodem|ymodemg|zmodem|kermit DEVICE
//
// PROTOCOL: xmodem (128-byte blocks, CRC or checksum as the receiver asks),
// xmodem1k, xmodem1kg, ymodem, ymodemg, zmodem, kermit (long packets of up
// to 1024 characters, sliding windows of 15), ascii. Batch protocols (ymodem,
// ymodemg, zmodem, kermit) send every FILE (each may be a DOS wildcard mask)
// and receive under the sender's names into the current directory (or
// --dir); the others move one file, received into NAME.
//
// Options:
//   --baud N       line speed (default 115200)
//   --wait TICKS   handshake and block wait in 18.2ths of a second (default 182)
//   --retries N    retry limit (default 10)
//   --dir DIR      where batch receives land (default .)
//   --paths        batch headers carry the directory path (option bit 1)
//   --keep-ctrl-z  ASCII upload: send past a Ctrl-Z (default: stop there)
//   --quiet        print only the last status line
//   --help         this usage, on standard output
//
// Ctrl-C, SIGTERM and SIGHUP (the terminal closed) abort the transfer as the
// user's Esc would: the peer is told and a partial download is removed. Exit
// code 0 only for a completed transfer; 1 when it failed (the file, the
// status code and its text are printed); 2 for bad arguments, a receive
// directory that is not one, or a device that cannot be opened.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/ascii.h"
#include "platform/serial/kermit.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/xmodem.h"
#include "platform/serial/ymodem.h"
#include "platform/serial/zmodem.h"

namespace {

std::atomic<bool> interrupted{false};

void OnSignal(int) {
  interrupted = true;
}

constexpr const char* kUsage =
    "usage: zxfer [OPTIONS] send PROTOCOL DEVICE FILE...\n"
    "       zxfer [OPTIONS] recv xmodem|xmodem1k|xmodem1kg|ascii DEVICE NAME\n"
    "       zxfer [OPTIONS] recv ymodem|ymodemg|zmodem|kermit DEVICE\n"
    "PROTOCOL: xmodem xmodem1k xmodem1kg ymodem ymodemg zmodem kermit ascii\n"
    "OPTIONS: --baud N  --wait TICKS  --retries N  --dir DIR  --paths\n"
    "         --keep-ctrl-z  --quiet  --help\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "zxfer: %s\n%s", why.c_str(), kUsage);
  return 2;
}

struct Protocol {
  const char* name;
  bool batch;  // receives under the sender's names, so takes no NAME
  std::unique_ptr<serial::Transfer> (*make)(serial::Line& line);
};

const Protocol kProtocols[] = {
    {"xmodem", false,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       return std::make_unique<serial::Xmodem>(l);
     }},
    {"xmodem1k", false,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       return std::make_unique<serial::Xmodem>(l, true);
     }},
    {"xmodem1kg", false,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       return std::make_unique<serial::Xmodem>(l, true, true);
     }},
    {"ymodem", true,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       return std::make_unique<serial::Ymodem>(l);
     }},
    {"ymodemg", true,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       return std::make_unique<serial::Ymodem>(l, true, true);
     }},
    {"zmodem", true,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       return std::make_unique<serial::Zmodem>(l);
     }},
    {"kermit", true,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       // As the terminal program sets it up: the toolkit's long packets and
       // its widest window.
       auto k = std::make_unique<serial::Kermit>(l);
       k->SetLongPackets(1024);
       k->SetWindowSize(15);
       return k;
     }},
    {"ascii", false,
     [](serial::Line& l) -> std::unique_ptr<serial::Transfer> {
       return std::make_unique<serial::Ascii>(l);
     }},
};

const Protocol* FindProtocol(const std::string& name) {
  for (const Protocol& p : kProtocols)
    if (name == p.name) return &p;
  return nullptr;
}

// A whole decimal number in [low, high]; false for anything else.
bool ParseNumber(const std::string& text, long low, long high, long& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::atol(text.c_str());
  return out >= low && out <= high;
}

// "NAME: status CODE: TEXT", the form of every failure zxfer reports.
void Fail(const std::string& what, int code) {
  std::fprintf(stderr, "zxfer: %s: status %d: %s\n", what.c_str(), code,
               serial::StatusCodeText(code).c_str());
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
  long baud = 115200, wait = 182, retries = 10;
  std::string dir = ".";
  bool paths = false, keep_ctrl_z = false, quiet = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--paths") {
      paths = true;
      continue;
    }
    if (a == "--keep-ctrl-z") {
      keep_ctrl_z = true;
      continue;
    }
    if (a == "--quiet") {
      quiet = true;
      continue;
    }
    long* number = a == "--baud"      ? &baud
                   : a == "--wait"    ? &wait
                   : a == "--retries" ? &retries
                                      : nullptr;
    if (!number && a != "--dir") return Usage("unknown option " + a);
    if (i + 1 >= args.size()) return Usage(a + " needs a value");
    const std::string& value = args[++i];
    if (!number) {
      dir = value;
    } else if (!ParseNumber(value, 1, a == "--baud" ? 115200 : 65535, *number)) {
      return Usage(a + " " + value + ": not a number from 1 to " +
                   (a == "--baud" ? "115200" : "65535"));
    }
  }
  if (i >= args.size()) return Usage("no command: send or recv");
  const std::string& mode = args[i];
  if (mode != "send" && mode != "recv") return Usage("unknown command " + mode);
  if (i + 1 >= args.size()) return Usage(mode + " needs a PROTOCOL");
  const Protocol* protocol = FindProtocol(args[i + 1]);
  if (!protocol) return Usage("unknown protocol " + args[i + 1]);
  if (i + 2 >= args.size()) return Usage(mode + " needs a DEVICE");
  const std::string& device = args[i + 2];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 3, args.end());
  if (mode == "send" && rest.empty()) return Usage("send needs a FILE");
  if (mode == "recv" && !protocol->batch && rest.size() != 1)
    return Usage(std::string("recv ") + protocol->name + " needs one NAME to receive into");
  if (mode == "recv" && protocol->batch && !rest.empty())
    return Usage(std::string("recv ") + protocol->name + " takes no NAME: the sender names files");
  // Before the line is touched: a batch receive that would wait for its
  // sender only to refuse every file.
  if (mode == "recv" && protocol->batch) {
    struct stat st;
    const char* why = nullptr;
    if (stat(dir.c_str(), &st) != 0)
      why = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
      why = "not a directory";
    else if (access(dir.c_str(), W_OK | X_OK) != 0)
      why = std::strerror(errno);
    if (why) {
      std::fprintf(stderr, "zxfer: --dir %s: %s\n", dir.c_str(), why);
      return 2;
    }
  }

  serial::SerialPort port;
  if (!port.OpenDevice(device, 0, {static_cast<int32_t>(baud), serial::kParityNone, 8, 1}, 4096,
                       2078, 0)) {
    Fail(device, serial::StatusCode);
    return 2;
  }
  std::unique_ptr<serial::Transfer> t = protocol->make(port);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // A closed terminal ends the transfer as Ctrl-C does: cancelled with the
  // peer, and the partial download removed.
  std::signal(SIGHUP, OnSignal);
  port.SetAbortProc([] { return interrupted.load(); });
  t->SetHandshakeWait(static_cast<uint32_t>(wait));
  t->SetBlockWait(static_cast<uint32_t>(wait));
  t->SetRetryLimit(static_cast<int>(retries));
  t->SetReceiveDirectory(dir);
  if (paths) t->OptionsOn(serial::kOptionIncludeDirectory);
  if (!keep_ctrl_z) t->OptionsOn(serial::kOptionAsciiStopAtCtrlZ);
  std::string last;
  t->SetStatusProc([&](serial::Transfer& x, bool, bool ending) {
    std::string line = StatusLine(x);
    if (line != last && (!quiet || ending)) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);  // progress, also through a pipe
    }
    last = line;
  });

  bool ok = mode == "send" ? t->Transmit(rest) : t->Receive(rest.empty() ? "" : rest.front());
  if (!ok) {
    std::string what = !t->file_name().empty() ? Printable(t->file_name())
                       : !rest.empty()         ? rest.front()
                                               : device;
    Fail(what, t->status_code());
  }
  port.Close();
  return ok ? 0 : 1;
}
