/*
 * Runs the interactive terminal: bytes from the line go to the screen and the capture log, while
 * keys go to the line or start a command. Each round of RunTerminal shows what has arrived, acts
 * on at most one key through HandleKey, and waits if there was neither. Everything works on the
 * Session; its ansi emulator is created before the loop and used without a null check by the
 * functions that show or echo bytes. Commands run inside the loop, which stands still until they
 * return.
 */
#include "platform/pc/command_processor.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/sound.h"
#include "terminal/screen.h"
#include "terminal/session.h"
#include "terminal/text.h"

namespace terminal {
namespace {

// The terminal window: rows 2 to 22, the whole width.
constexpr pc::Rect kTerminalArea{2, 1, 22, 80};
// Received bytes shown before the keyboard is looked at again: enough to
// keep up with a flood from the line, few enough that a key is never
// noticeably late.
constexpr size_t kReceiveBatch = 512;
// Milliseconds an idle round waits before the loop looks at the port again.
constexpr int kIdleMs = 20;

// The 13 lines take rows 5 to 17 from column 18. The window's inside ends at row 18 and column 65,
// so there is room for one more line and for 48 characters in each.
constexpr const char* kHelpLines[] = {
    "",
    "  F1    Shows this Help Screen            ",
    "  F2    Toggle Communications Settings",
    "  F3    Request Number & Autodial the Modem   ",
    "  F4    Open/Close Disk File of Incoming Info",
    "  F5    Install and Save ZEBCOMM Options",
    "  F6    Goodbye/Hang Up the Modem ",
    "  F7    Send Modem Setup String",
    "  PgUp  Send/Upload a File & Set the Protocol",
    "  PgDn  Receive/Download a File & Set Protocol",
    "  Alt-D Drop to DOS",
    "  Alt-X to Return to ZEB v 4.0",
    "",
};

void SendTyped(Session& s, uint8_t ch) {
  // A key the port cannot take now is dropped, and not echoed either, so the screen does not show
  // what was not sent.
  if (!s.port.TransReady()) return;
  s.port.PutChar(ch);
  if (!s.options.echo) return;
  // Echo bypasses Feed, so a typed Esc does not begin a control sequence on the local screen.
  s.ansi->WriteChar(ch);
  if (ch == '\r' && s.options.add_line_feeds) s.ansi->WriteChar('\n');
}

void SendExtended(Session& s, uint8_t scan) {
  // The zero and the scan code go out together or not at all; a lone zero would make the far side
  // read the next byte as a scan code. With a buffer of 1024, 1022 queued bytes still pass and
  // 1023 do not.
  if (s.port.OutCount() + 2 > s.port.OutSize()) return;
  s.port.PutChar(0);
  s.port.PutChar(scan);
}

// Acts on one key of the terminal loop; true when the user confirmed the exit.
bool HandleKey(Session& s, pc::KeyWord k) {
  if (!pc::IsExtended(k)) {
    SendTyped(s, pc::KeyChar(k));
    return false;
  }
  switch (k) {
    case pc::key::kF1:
      ShowTerminalHelp();
      break;
    case pc::key::kF2:
      PortParametersMenu(s);
      break;
    case pc::key::kF3:
      DialNumber(s);
      break;
    case pc::key::kF4:
      ToggleDiskLog(s);
      break;
    case pc::key::kF5:
      OptionsMenu(s);
      break;
    case pc::key::kF6:
      HangUpModem(s);
      break;
    case pc::key::kF7:
      SendModemInit(s);
      break;
    case pc::key::kPgUp:
      UploadFile(s);
      break;
    case pc::key::kPgDn:
      DownloadFile(s);
      break;
    case pc::key::kAltD:
      ShellToDos(s);
      break;
    case pc::key::kAltX:
      // The sole way to return true. The default is No, so a stray Enter stays in the terminal.
      return AskYesNoDefault("Return to ZEB v 4.0 for SURE? ", 'N');
    default:
      SendExtended(s, pc::KeyScan(k));
      break;
  }
  return false;
}

}  // namespace

void RunTerminal(Session& s) {
  PopupGuard window(OpenPopup(kTerminalArea.left, kTerminalArea.top, kTerminalArea.right,
                              kTerminalArea.bottom, RoleAttr(kRoleTerminal),
                              RoleAttr(kRoleTerminal), false, ""));
  // Without a window the loop is not entered, and TerminalMain goes on to its shutdown.
  if (!window) return;
  s.ansi = std::make_unique<serial::AnsiTerminal>(pc::TheScreen(), kTerminalArea,
                                                  RoleAttr(kRoleTerminal));
  // Answers the emulator gives to the far side go out on the line. The handler holds the session
  // by reference, so it must not outlive it.
  s.ansi->SetReply([&s](std::string_view reply) {
    s.port.Write(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
  });
  ShowPortStatusLine(s);
  // A line whose far side has gone reads as always ready without bringing
  // anything; then the loop waits on the keyboard alone.
  bool line_woke_empty = false;
  for (;;) {
    bool busy = ShowReceived(s);
    if (busy) line_woke_empty = false;
    if (pc::KeyPressed()) {
      busy = true;
      if (HandleKey(s, pc::ReadKey())) break;
    }
    if (!busy) {
      // With -1 the wait leaves the port out: after an empty wake, or while output is still
      // queued. The loop then comes round by key or by time limit.
      int fd = line_woke_empty || s.port.OutCount() > 0 ? -1 : s.port.Fd();
      pc::WaitForInput(kIdleMs, fd);
      // A plain timeout on a quiet line sets this as well. It lasts for one wait: the next one
      // passes -1, which makes this false again, so a silent port is left out of every second wait
      // and a dead one cannot keep the loop spinning.
      line_woke_empty = fd >= 0 && !pc::KeyPressed() && !s.port.CharReady();
    }
  }
}

bool ShowReceived(Session& s) {
  // With ANSI off the colour is set back on each call, so one chosen by an earlier sequence does
  // not linger.
  if (!s.options.ansi) s.ansi->SetAttr(RoleAttr(kRoleBackground));
  // What the port already holds is taken at once, without a system call
  // per byte.
  uint8_t bytes[kReceiveBatch];
  size_t n = s.port.ReadSome(bytes, sizeof bytes, 0);
  for (size_t i = 0; i < n; ++i) {
    uint8_t byte = bytes[i];
    if (s.options.ansi) {
      s.ansi->Feed(byte);
    } else {
      s.ansi->WriteChar(byte);
    }
    // The log gets the bytes as received, control sequences included, whether or not the screen
    // interprets them. With added line feeds, "A\rB" reaches both screen and log as "A\r\nB".
    s.log.PutByte(byte);
    if (byte == '\r' && s.options.add_line_feeds) {
      s.ansi->WriteChar('\n');
      s.log.PutByte('\n');
    }
  }
  return n > 0;
}

void ShowTerminalHelp() {
  std::string title = "\x10  ZEB 4.0 HELP \x11";
  PopupGuard window(
      OpenPopup(17, 4, 66, 19, RoleAttr(kRoleTitle), RoleAttr(kRoleTitle), true, title));
  if (!window) return;
  int row = 5;
  for (const char* line : kHelpLines) PutText(row++, 18, line, RoleAttr(kRoleTitle));
  WaitForKey();
}

// Reads the current state at each call, so whatever changes the port, the ANSI option or the log
// has to call it again. Padding to the full row wipes a longer earlier text; when the text is too
// long, the notes at the end are cut first.
void ShowPortStatusLine(Session& s) {
  serial::LineSettings line = s.port.Settings();
  std::string text = "COM" + std::to_string(s.port.Com() + 1) + " Open at " +
                     std::to_string(line.baud) + " " + ParityLetter(line.parity) + " " +
                     std::to_string(line.data_bits) + " " + std::to_string(line.stop_bits) +
                     " DTR = " + OnOff(s.port.Dtr()) + " RTS = " + OnOff(s.port.Rts());
  if (s.options.ansi) text += " ANSI is ON";
  if (s.log.IsOpen()) text += " CAPTURE is ON";
  if (s.port.FifoOn()) text += " FIFO";
  PutText(StatusRow(), 1, PadOrCut(text, pc::kScreenCols), RoleAttr(kRoleStatus));
}

void DialNumber(Session& s) {
  // The whole number typed is dialled: the prompt takes no more than the
  // modem's command line holds.
  if (PromptString("Enter number to dial: ", kDialStringMax, s.dial_string))
    s.modem.Dial(s.dial_string);
}

void HangUpModem(Session& s) {
  if (AskYesNoDefault("Hangup Modem? ", 'Y')) s.modem.HangUp();
}

void SendModemInit(Session& s) {
  for (int hz : {110, 220, 330}) pc::Tone(hz, 200);
  s.modem.SendTableCommand(serial::ModemCommand::kSetup);
}

void ToggleDiskLog(Session& s) {
  CaptureLog& log = s.log;
  if (log.IsOpen()) {
    if (!AskYesNoDefault("Close the Disk Log File? ", 'Y')) return;
    log.Close();
    // Closing can fail too, so the result is checked before the file is reported closed.
    if (log.Result() != 0) {
      PromptMessage("Error " + std::to_string(log.Result()) + " closing " + log.FileName(), true,
                    true);
      ClearPrompt();
    } else {
      FlashMessage(log.FileName() + " closed", 1000);
    }
    ShowPortStatusLine(s);
    return;
  }
  if (!PromptString("Enter Disk Log File name:", kFileNameMax, s.disk_log_name)) {
    ShowPortStatusLine(s);
    return;
  }
  const std::string& name = s.disk_log_name;
  bool append = false;
  if (NameExists(name)) {
    append = AskYesNoDefault(name + " It Exists, Append? ", 'Y');
    // Refusing to append does not yet mean overwriting: that takes a second Yes, and its default
    // is No. A new file skips both questions and opens with append false.
    if (!append && !AskYesNoDefault("Overwrite it? ", 'N')) return;
  }
  log.Open(name, append);
  if (log.Result() != 0) {
    PromptMessage("Error " + std::to_string(log.Result()) + " opening " + name, true, true);
    ClearPrompt();
    return;
  }
  FlashMessage("Disk Log File = " + name, 1500);
  ShowPortStatusLine(s);
}

void ShellToDos(Session& s) {
  pc::Screen& screen = pc::TheScreen();
  const pc::Rect whole{};
  // Cells and cursor are kept here because the command processor writes over the whole screen,
  // open pop-ups included.
  std::vector<pc::Cell> saved = screen.Save(whole);
  int row = screen.CursorRow(), col = screen.CursorCol();
  FullScreenWindow();
  ClrScr();
  // The registers are saved while the port is still attached and put back before it is attached
  // again, so another program may change them in between.
  s.port.SaveRegisters();
  s.port.Detach();
  pc::RunCommandProcessor("");
  s.port.RestoreRegisters();
  s.port.Attach();
  screen.Restore(whole, saved);
  // The full-screen window set above is still active, so the top pop-up has to be made current
  // again for later output to land inside it.
  if (PopupWindow* top = TopPopup()) {
    ActivatePopup(top);
  } else {
    FullScreenWindow();
  }
  // Comes last, so that the cursor ends where it was even if switching windows moved it.
  screen.SetCursor(row, col);
}

}  // namespace terminal
