/*
 * Runs the terminal's two popup menus, one for the port parameters and one for the options. Each
 * loops over drawing its list, reading a key, acting on it and refreshing the port status line,
 * until Esc. Changes take effect at once on the session's port, modem or options, and the list is
 * drawn again from those live values, so the menus keep no copy that could go stale. Each menu can
 * open the other from a function key.
 */
#include "platform/pc/keyboard.h"
#include "terminal/screen.h"
#include "terminal/session.h"
#include "terminal/text.h"

namespace terminal {
namespace {

// Changes only a to z; other codes, Esc among them, pass through, so callers can still compare
// against them.
uint8_t Upper(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

// Writes a choice's list after an empty line (the last line waits for the
// key, without a line end) and reads keys until one of `accepted` or Esc;
// an extended key counts by its scan code. 0 for Esc.
uint8_t Choose(std::initializer_list<std::string_view> lines, std::string_view accepted,
               bool upper = false) {
  ClrScr();
  WriteLn();
  size_t i = 0;
  for (std::string_view line : lines) {
    // The count is raised before the test, so of three lines the first two end with a line end and
    // the third does not.
    if (++i < lines.size()) {
      WriteLn(line);
    } else {
      Write(line);
    }
  }
  for (;;) {
    pc::KeyWord k = pc::ReadKey();
    uint8_t code = pc::IsExtended(k) ? pc::KeyScan(k) : pc::KeyChar(k);
    if (upper) code = Upper(code);
    if (code == 0x1B) return 0;
    // Zero is never returned as a key, since callers take it for Esc. Any other key is passed over
    // without a sound.
    if (code != 0 && accepted.find(static_cast<char>(code)) != std::string_view::npos) return code;
  }
}

// Reads the current settings, lets `change` alter its one field and sets them all again, so the
// other fields keep their values.
void ChangeLine(Session& s, auto change) {
  serial::LineSettings line = s.port.Settings();
  change(line);
  s.port.SetLine(line);
}

void ChooseBaud(Session& s) {
  uint8_t key = Choose({"  BAUD Rate Choices:", "      1 =     300", "      2 =    1200",
                        "      3 =    2400", "      4 =    4800", "      5 =    9600",
                        "      6 =   19200", "      7 =   38400", "      8 =   57600",
                        "      9 =  115200", "  Select Number of BAUD Rate: "},
                       "123456789");
  // The key's distance from '1' is the index: '5' gives 4, which is 9600. The lines shown must
  // keep the order of kBaudRates.
  if (key != 0) ChangeLine(s, [&](serial::LineSettings& l) { l.baud = kBaudRates[key - '1']; });
}

void ChooseParity(Session& s) {
  uint8_t key = Choose({"  Your Parity Choices:", "     N - None     ", "     O - Odd      ",
                        "     E - Even     ", "     M - Mark     ", "     S - Space    ",
                        " Press Letter to Select: "},
                       "NOEMS", true);
  if (key == 0) return;
  // The letter's position is the parity number: E stands at 2, which is Even. The order of the
  // letters must therefore follow the numbering in the configuration record.
  auto parity = static_cast<uint8_t>(std::string_view("NOEMS").find(static_cast<char>(key)));
  ChangeLine(s, [&](serial::LineSettings& l) { l.parity = parity; });
}

// The digit typed is the value itself: '7' - '0' is 7. Limiting the keys to 5 to 8 keeps the
// setting in the range ConfigInRange accepts.
void ChooseDataBits(Session& s) {
  uint8_t key = Choose({"  Select Data Bits:", "      5 data bits", "      6 data bits",
                        "      7 data bits", "      8 data bits", "  Enter 5-8 for Data Bits: "},
                       "5678");
  if (key != 0)
    ChangeLine(s, [&](serial::LineSettings& l) { l.data_bits = static_cast<uint8_t>(key - '0'); });
}

void ChooseStopBits(Session& s) {
  uint8_t key = Choose({"  Stop Bits Selection:", "      1 stop bit", "      2 stop bits",
                        " Select 1 or 2 or Press Esc: "},
                       "12");
  if (key != 0)
    ChangeLine(s, [&](serial::LineSettings& l) { l.stop_bits = static_cast<uint8_t>(key - '0'); });
}

void ChooseComPort(Session& s) {
  // Decides how many ports are listed and which keys count: without it, 5 to 8 are ignored.
  bool eight = serial::IsPs2Class();
  uint8_t key = 0;
  if (eight) {
    key = Choose({"  Select COM Port:", "    1 = COM1", "    2 = COM2", "    3 = COM3",
                  "    4 = COM4", "    5 = COM5", "    6 = COM6", "    7 = COM7", "    8 = COM8",
                  " Select 1-8 for Port Assignment: "},
                 "12345678");
  } else {
    key = Choose({"  Select COM Port:", "    1 = COM1", "    2 = COM2", "    3 = COM3",
                  "    4 = COM4", " Select 1-8 for Port Assignment: "},
                 "1234");
  }
  // Ports are counted from 0 inside and from 1 on the screen, so '3' becomes index 2, COM3.
  if (key != 0) ChangeComPort(s, key - '1');
}

void WriteParameterList(Session& s) {
  serial::LineSettings line = s.port.Settings();
  WriteLn();
  WriteLn("  Enter Choice of Parameter:");
  WriteLn("      B = Set BAUD Rate      " + std::to_string(line.baud));
  WriteLn(std::string("      P = Set Parity         ") + ParityLetter(line.parity));
  WriteLn("      D = Set Data Bits      " + std::to_string(line.data_bits));
  WriteLn("      S = Set Stop Bits      " + std::to_string(line.stop_bits));
  WriteLn("      C = Select COM Port    COM" + std::to_string(s.port.Com() + 1));
  WriteLn();
  WriteLn("  Press:");
  WriteLn("      X = Save parameters");
  Write("      L = Load parameters");
}

// The texts are all five characters wide, so the closing bracket stays in its column. Any method
// other than tone or pulse shows as the default.
std::string DialMethodText(uint8_t method) {
  switch (method) {
    case kDialTone:
      return "Tone ";
    case kDialPulse:
      return "Pulse";
    default:
      return "Def  ";
  }
}

void WriteOptionList(Session& s) {
  const TerminalOptions& o = s.options;
  WriteLn();
  WriteLn("  Press Letter to Activate Choice:");
  WriteLn("    A - ANSI Enabled           (" + OnOff(o.ansi) + ")");
  WriteLn("    E - Echo Outgoing Info     (" + OnOff(o.echo) + ")");
  WriteLn("    L - Add Line Feeds         (" + OnOff(o.add_line_feeds) + ")");
  WriteLn("    I - Include Directories    (" + OnOff(o.include_directories) + ")");
  WriteLn("    H - Hardware Flow Switch   (" + OnOff(s.port.HardwareFlow() != 0) + ")");
  WriteLn("    S - Software Flow Switch   (" + OnOff(s.port.SoftwareFlow()) + ")");
  WriteLn("    P - Default/Tome/Pulse     (" + DialMethodText(s.modem.DialMethodOf()) + ")");
  WriteLn();
  Write("    W - Wipe Clear Comm Window");
}

// Kept apart because the options menu opens the same window twice: at its start and after wiping
// the terminal.
PopupWindow* OpenOptionsWindow() {
  return OpenPopup(5, 5, 47, 18, RoleAttr(kRoleOptions), RoleAttr(kRoleOptions), true,
                   "\x10 Options \x11");
}

}  // namespace

// F5 opens the options menu on top of this one, and F2 there can open this one again. Each call
// holds its own window, so Esc goes back one level at a time. When no window can be opened the
// menu returns without reading a key.
void PortParametersMenu(Session& s) {
  PopupGuard window(OpenPopup(40, 6, 78, 19, RoleAttr(kRolePortWindow), RoleAttr(kRolePortWindow),
                              true, "Port Parameters"));
  if (!window) return;
  for (bool done = false; !done;) {
    // Drawn anew for each key, because the choice lists clear this same window and write over it.
    ClrScr();
    WriteParameterList(s);
    pc::KeyWord k = pc::ReadKey();
    if (pc::IsExtended(k)) {
      if (k == pc::key::kF1) ShowTerminalHelp();
      if (k == pc::key::kF5) OptionsMenu(s);
    } else {
      switch (Upper(pc::KeyChar(k))) {
        case 'B':
          ChooseBaud(s);
          break;
        case 'P':
          ChooseParity(s);
          break;
        case 'D':
          ChooseDataBits(s);
          break;
        case 'S':
          ChooseStopBits(s);
          break;
        case 'C':
          ChooseComPort(s);
          break;
        case 'X':
          SaveCommConfig(s);
          break;
        case 'L':
          LoadCommConfig(s);
          break;
        case 0x1B:
          done = true;
          break;
        default:
          AlarmBeep();
          break;
      }
    }
    ShowPortStatusLine(s);
  }
}

// Moves the session to another port with its present settings. If the new port does not open, the
// old one is opened again from the saved record; failing that too is fatal. Choosing the current
// port only checks the FIFO.
void ChangeComPort(Session& s, int com) {
  if (com != s.port.Com()) {
    // Packed before the port is closed, while it still belongs to the old port; `next` differs
    // from it in the port index alone.
    CommConfigRecord now = PackCommConfig(s);
    CommConfigRecord next = now;
    next.com = static_cast<uint8_t>(com);
    s.port.Close();
    if (!OpenPort(s, next)) {
      PromptAlert("Unable to open COM" + std::to_string(com + 1));
      if (!OpenPort(s, now)) FatalError("Error reinitializing TerminalUart");
    }
    // Needed on both ways here, since the old port was closed and opened again even when the
    // change failed.
    InstallPortHooks(s);
  }
  s.port.CheckFifo();
}

void OptionsMenu(Session& s) {
  PopupGuard window(OpenOptionsWindow());
  if (!window) return;
  TerminalOptions& o = s.options;
  for (bool done = false; !done;) {
    ClrScr();
    WriteOptionList(s);
    pc::KeyWord k = pc::ReadKey();
    if (pc::IsExtended(k)) {
      if (k == pc::key::kF1) ShowTerminalHelp();
      if (k == pc::key::kF2) PortParametersMenu(s);
    } else {
      switch (Upper(pc::KeyChar(k))) {
        case 'A':
          o.ansi = !o.ansi;
          break;
        case 'E':
          o.echo = !o.echo;
          break;
        case 'L':
          o.add_line_feeds = !o.add_line_feeds;
          break;
        case 'I':
          o.include_directories = !o.include_directories;
          break;
        case 'H':
          // Any hardware flow that is on, whatever its option bits, goes to 0; from 0 it goes to
          // RTS/CTS.
          s.port.SetHardwareFlow(s.port.HardwareFlow() == 0 ? kHardwareFlowRtsCts : 0);
          break;
        case 'S':
          s.port.SetSoftwareFlow(!s.port.SoftwareFlow());
          break;
        case 'P':
          // Steps through the three methods in a ring: default 0, tone 1, pulse 2, then 0 again.
          s.modem.SetDialMethod(static_cast<uint8_t>((s.modem.DialMethodOf() + 1) % 3));
          break;
        case 'W':
          // The window has to be off the screen before the terminal under it is cleared. Release
          // then makes the guard let go of the closed window, so that it is not closed a second
          // time.
          ClosePopup(window.get());
          window.Release();
          s.ansi->SetAttr(RoleAttr(kRoleTerminal));
          s.ansi->Clear();
          window.Reset(OpenOptionsWindow());
          // With no room to open it again, the menu ends with nothing to close.
          if (!window) done = true;
          break;
        case 0x1B:
          done = true;
          break;
        default:
          // Unlike the port menu, this one takes an unknown key without a beep.
          break;
      }
    }
    ShowPortStatusLine(s);
  }
}

}  // namespace terminal
