/*
 * Takes the terminal program up and down and moves the communications settings between a
 * configuration file and the live port. The start reads a CommConfigRecord, or uses its defaults,
 * and opens the port from it; saving goes the other way, with PackCommConfig reading port and
 * modem back into a record. Start and reload share OpenPort and InstallPortHooks, so a reopened
 * port behaves like the first one. A process-wide pointer tells the exit procedure which session's
 * log and port to close.
 */
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/runtime.h"
#include "platform/serial/status.h"
#include "terminal/screen.h"
#include "terminal/session.h"
#include "terminal/text.h"

namespace terminal {
namespace {

constexpr std::string_view kTitle = " Oxbrook 4.0 - Telecommunications - Electronic Networking! ";
constexpr const char* kKeyLabels[] = {"F1 Help",    "F2 Modem",  "F3 Dial",   "F4 Log",
                                      "F5 Options", "F6 HangUp", "PgUp Send", "PgDn Receive"};

// The separator 0xB3 goes between labels, not at the ends: 68 label characters and 7 separators
// make 75, which fits the 80-column row.
std::string KeyLine() {
  std::string line;
  for (const char* label : kKeyLabels) {
    if (!line.empty()) line.push_back(static_cast<char>(0xB3));
    line += label;
  }
  return line;
}

void DrawFrameRows() {
  PutText(1, 1, CentreText(kTitle, pc::kScreenCols), RoleAttr(kRoleTitle));
  PutText(KeyLineRow(), 1, CentreText(KeyLine(), pc::kScreenCols), RoleAttr(kRoleTitle));
}

// The session the exit procedure closes: the one that started last.
Session* active_session = nullptr;

// At exit the session may already be gone; its destructor has then cleared the pointer and there
// is nothing to close.
void CloseActiveSession() {
  if (Session* s = active_session) {
    s->log.Close();
    s->port.Close();
  }
}

}  // namespace

// If another session has started since, the pointer is that session's and must stay.
Session::~Session() {
  if (active_session == this) active_session = nullptr;
}

int TerminalMain(Session& s, const std::vector<std::string>& args) {
  SetColourScheme();
  SetTextAttr(RoleAttr(kRoleBackground));
  FullScreenWindow();
  ClrScr();
  DrawFrameRows();
  ClearPrompt();
  GotoXY(1, 2);
  StartComms(s, args);
  RunTerminal(s);
  // The emulator goes before the port, because its reply handler writes to the port.
  s.ansi.reset();
  s.port.Close();
  s.log.Close();
  FullScreenWindow();
  SetTextAttr(0x07);
  ClrScr();
  return 0;
}

void StartComms(Session& s, const std::vector<std::string>& args) {
  if (!args.empty()) {
    // A longer name would name another file once cut: it is refused whole.
    if (args[0].size() > kConfigNameMax) FatalError("Error reading " + args[0]);
    s.config_name = args[0];
  }
  CommConfigRecord r = ReadStartupConfig(s.config_name);
  // However the program ends, what was captured reaches the disk and the
  // line is given back.
  static bool exit_proc_installed = false;
  // Installed once per process, while the pointer below moves with each start.
  if (!exit_proc_installed) pc::InstallExitProc(CloseActiveSession);
  exit_proc_installed = true;
  // Set before the port is opened, so that a failure there already ends with this session being
  // closed.
  active_session = &s;
  if (!OpenPort(s, r)) FatalError("Failed to open port");
  InstallPortHooks(s);
  // Comes after the port is open: choosing tone dialling sends ATT down the line.
  s.modem.SetDialMethod(r.dial_method);
  s.port.CheckFifo();
}

// A missing file is normal and gives the defaults; one that exists but cannot be read is fatal.
// Field ranges are not checked here: a baud of 50 gets through and is refused when the port is
// opened.
CommConfigRecord ReadStartupConfig(std::string_view name) {
  CommConfigRecord r;
  if (NameExists(name)) {
    PromptMessage(std::string("Reading config file: ") + std::string(name), false, false);
    if (!ReadCommConfig(name, r)) FatalError("Error reading " + std::string(name));
    pc::Delay(1000);
    ClearPrompt();
  } else {
    FlashMessage("No config file found, using defaults", 2000);
  }
  return r;
}

bool OpenPort(Session& s, const CommConfigRecord& r) {
  return s.port.Init(r.com, serial::LineSettings{r.baud, r.parity, r.data_bits, r.stop_bits},
                     r.hardware_flow, r.software_flow, r.port_options);
}

CommConfigRecord PackCommConfig(const Session& s) {
  serial::LineSettings line = s.port.Settings();
  CommConfigRecord r;
  r.com = static_cast<uint8_t>(s.port.Com());
  r.baud = line.baud;
  r.parity = line.parity;
  r.data_bits = line.data_bits;
  r.stop_bits = line.stop_bits;
  r.dial_method = s.modem.DialMethodOf();
  r.software_flow = s.port.SoftwareFlow();
  r.hardware_flow = s.port.HardwareFlow();
  r.port_options = s.port.Options();
  return r;
}

void SaveCommConfig(Session& s) {
  if (s.save_name.empty()) s.save_name = s.config_name;
  if (!PromptString("Enter name of file to save config: ", kConfigPromptMax, s.save_name)) return;
  const std::string& name = s.save_name;
  // A typing slip must not turn a file of another kind into a configuration.
  CommConfigRecord existing;
  // Evaluated left to right: a new name or a readable configuration goes straight to writing, and
  // the question is put just for an existing file that does not read as one. Its default, No,
  // leaves that file untouched.
  if (NameExists(name) && !ReadCommConfig(name, existing) && !AskYesNoDefault("Overwrite it? ", 'N'))
    return;
  switch (WriteCommConfig(name, PackCommConfig(s))) {
    case ConfigWrite::kOpenFailed:
      PromptMessage("Unable to open " + name, true, true);
      break;
    case ConfigWrite::kWriteFailed:
      PromptMessage("Unable to write to " + name, true, true);
      break;
    case ConfigWrite::kCloseFailed:
      PromptMessage("Unable to close to " + name, true, true);
      break;
    case ConfigWrite::kOk:
      FlashMessage("Configuration stored in " + name, 1500);
      break;
  }
  ClearPrompt();
}

void LoadCommConfig(Session& s) {
  if (s.load_name.empty()) s.load_name = s.config_name;
  if (!PromptString("Enter name of config file to load: ", kConfigPromptMax, s.load_name)) return;
  CommConfigRecord r;
  // Both checks come before the port is touched, so a record with com 8 or 1201 baud leaves the
  // running session as it was.
  if (!ReadCommConfig(s.load_name, r) || !ConfigInRange(r)) {
    PromptMessage("Unable to read " + s.load_name, true, true);
    return;
  }
  FlashMessage("Configuration read from " + s.load_name, 1500);
  ClearPrompt();
  ApplyCommConfig(s, r);
}

void ApplyCommConfig(Session& s, const CommConfigRecord& record) {
  // Taken before the port is closed, as the way back if the new record does not open.
  CommConfigRecord old = PackCommConfig(s);
  s.port.Close();
  bool opened = OpenPort(s, record);
  if (!opened) {
    // com counts from 0: a record with com 4 is reported as COM5.
    PromptAlert("Unable to open COM" + std::to_string(record.com + 1));
    if (!OpenPort(s, old)) FatalError("Error reinitializing TerminalUart");
  }
  InstallPortHooks(s);
  // After a fallback the dial method is left alone, so port and modem both still match the old
  // record.
  if (opened) s.modem.SetDialMethod(record.dial_method);
  s.port.CheckFifo();
}

void InstallPortHooks(Session& s) {
  s.port.SetAbortProc(AbortRequested);
  s.port.SetErrorProc(ReportPortError);
}

// Polls without waiting. A waiting key is consumed whatever it is: Esc (0x1B) and Ctrl-C (0x03)
// abort, another key is dropped.
bool AbortRequested() {
  if (!pc::KeyPressed()) return false;
  uint8_t ch = pc::KeyChar(pc::ReadKey());
  return ch == 0x1B || ch == 0x03;
}

// The code is also the answer to the port. During a protocol it is left unchanged and nothing is
// drawn over the transfer. Otherwise the last four digits count: 12921 is reported as 2921, while
// 20000 becomes 0 and returns silently. Once reported, it is cleared.
void ReportPortError(serial::SerialPort& port, int& code) {
  if (port.ProtocolActive()) return;
  code %= 10000;
  if (code == 0) return;
  PromptMessage("Modem Error \x10 " + serial::StatusCodeText(code), true, true);
  ClearPrompt();
  code = 0;
}

}  // namespace terminal
