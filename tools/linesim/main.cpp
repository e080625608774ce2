// linesim: a serial line for tests, with a Hayes modem stand-in.
//
//   linesim [OPTIONS]
//
// It makes a pty for the program under test (side A) and prints its device
// path on the first line of standard output (give it to ZEB_COM<n>). The far
// end of the line is one of:
//   --pair               a second pty (side B); its path is the second line
//   --peer 'COMMAND'     a program run by /bin/sh with its stdin and stdout on
//                        a pty of its own; "{pty}" in COMMAND is that pty's
//                        path (for programs that open a line by name)
// Without --modem the line is up from the start; with --peer, linesim ends
// when the peer does (after passing on what it wrote) and exits with its code.
//
// Line options (both directions, on the line only, never on modem replies):
//   --baud N             throttle to N bits/s (10 bits a byte); the line then
//                        holds at most 2 KB each way, as a modem's buffer
//                        does, and a faster sender is held back
//   --drop P             lose each byte with chance P (0..1)
//   --flip P             flip one bit of each byte with chance P
//   --seed N             seed of the noise (default 1; same seed, same noise)
//   --clean N            let the first N bytes of each direction pass clean
//   --log FILE           every byte received from side A
//   --log-far FILE       every byte received from the far end
//   --link PATH          a symlink to side A's pty (and --link-b for side B)
//
// Modem stand-in (--modem): side A talks to a Hayes modem first. It echoes
// while E1, answers with words (V1) or numbers (V0), takes E V H Z & S T P M
// L X Q I O and D, and answers anything else ERROR.
//   --answer NUMBER=OUTCOME   what dialling NUMBER gives: CONNECT (the call is
//                        bridged to the far end with "CONNECT <speed>"), a
//                        CONNECT text of its own such as "CONNECT 14400/ARQ",
//                        BUSY, NO CARRIER, NO DIALTONE, NO ANSWER, ERROR, or
//                        SILENT (no reply at all); may be repeated
//   --default OUTCOME    for numbers not listed (default CONNECT when there is
//                        a far end, else NO CARRIER)
//   --speed N            the speed CONNECT names (default 2400)
//   --guard MS           the escape guard time (default 1000): "+++" between
//                        two quiet guard times returns to command mode
// A peer is started at each CONNECT and stopped by ATH/ATZ; when it ends by
// itself the stand-in says NO CARRIER.
//
// Other: --timeout S (exit code 3 after S seconds), -v (events on stderr),
// --help (the usage, exit code 0).
// SIGTERM or SIGINT end it with code 0. Exit code 2: bad options or no pty.
//
// Example: linesim --modem --peer 'sz -q data.bin' --answer 5550007=BUSY
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/linesim/simulator.h"

namespace {

constexpr const char* kUsage =
    "usage: linesim [--pair | --peer 'COMMAND'] [--baud N] [--drop P] [--flip P]\n"
    "               [--seed N] [--clean N] [--log FILE] [--log-far FILE]\n"
    "               [--link PATH] [--link-b PATH] [--timeout S] [-v]\n"
    "               [--modem [--answer NUMBER=OUTCOME]... [--default OUTCOME]\n"
    "                        [--speed N] [--guard MS]]\n"
    "Prints side A's pty path (then side B's with --pair); see the comment at\n"
    "the top of tools/linesim/main.cpp for what each option does.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "linesim: %s\n%s", why.c_str(), kUsage);
  return 2;
}

bool ParseChance(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end != s && *end == '\0' && out >= 0 && out <= 1;
}

bool ParseUnsigned(const char* s, uint64_t& out) {
  char* end = nullptr;
  out = std::strtoull(s, &end, 10);
  return end && *end == '\0' && s[0] >= '0' && s[0] <= '9' && out <= 0xFFFFFFFFu;
}

}  // namespace

int main(int argc, char** argv) {
  linesim::Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--pair") {
      o.second_pty = true;
      continue;
    }
    if (arg == "--modem") {
      o.modem = true;
      continue;
    }
    if (arg == "-v") {
      o.verbose = true;
      continue;
    }
    std::string* text = arg == "--peer"      ? &o.peer
                        : arg == "--log"     ? &o.log_a
                        : arg == "--log-far" ? &o.log_b
                        : arg == "--link"    ? &o.link_a
                        : arg == "--link-b"  ? &o.link_b
                        : arg == "--default" ? &o.default_answer
                                             : nullptr;
    double* chance = arg == "--drop" ? &o.drop : arg == "--flip" ? &o.flip : nullptr;
    const bool number = arg == "--baud" || arg == "--seed" || arg == "--clean" ||
                        arg == "--speed" || arg == "--guard" || arg == "--timeout";
    if (!text && !chance && !number && arg != "--answer") return Usage("unknown option " + arg);
    if (i + 1 >= argc) return Usage(arg + " needs a value");
    const char* v = argv[++i];
    const std::string given = arg + " " + v;
    uint64_t n = 0;
    if (text) {
      *text = v;
    } else if (chance) {
      if (!ParseChance(v, *chance)) return Usage(given + ": not a chance from 0 to 1");
    } else if (arg == "--answer") {
      const char* eq = std::strchr(v, '=');
      if (!eq || eq == v) return Usage(given + ": not NUMBER=OUTCOME");
      o.answers[std::string(v, eq)] = eq + 1;
    } else if (!ParseUnsigned(v, n)) {
      return Usage(given + ": not a whole number");
    } else if (arg == "--baud") {
      o.baud = static_cast<uint32_t>(n);
    } else if (arg == "--seed") {
      o.seed = static_cast<uint32_t>(n);
    } else if (arg == "--clean") {
      o.clean = n;
    } else if (arg == "--speed") {
      o.speed = static_cast<uint32_t>(n);
    } else if (arg == "--guard") {
      o.guard_ms = static_cast<int>(n);
    } else {
      o.timeout_s = static_cast<int>(n);
    }
  }
  if (o.second_pty && !o.peer.empty()) return Usage("--pair and --peer exclude each other");
  return linesim::Run(o);
}
