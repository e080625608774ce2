// pckeys: shows the emulated PC on the terminal: the CP437 glyphs, the 16 x 16
// attribute chart, and each key word and mouse event as it comes. Used by the
// terminal smoke test and for trying a terminal by hand.
//
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/command_processor.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "platform/pc/sound.h"

namespace {

constexpr const char* kUsage =
    "usage: pckeys\n"
    "       pckeys --help\n";

constexpr const char* kHelp =
    "Shows the CP437 glyphs, the attribute chart, and each key word and mouse event the\n"
    "terminal delivers. Esc twice ends with exit code 0; F2 switches the Ctrl-Break check\n"
    "(a Ctrl-Break, Ctrl-\\ on the terminal, then ends with 255); F3 sounds the bell; F4\n"
    "runs the command processor (COMSPEC, else /bin/sh). A wrong command line ends with\n"
    "exit code 2.\n";

// Padding to the full width lets a short text wipe a longer one left on the row; a text wider than
// the screen is cut to it.
void Line(int row, const std::string& text, uint8_t attr = 0x07) {
  std::string padded = text;
  padded.resize(pc::kScreenCols, ' ');
  pc::TheScreen().Write(row, 1, padded, attr);
}

void DrawStatic() {
  pc::Screen& s = pc::TheScreen();
  s.Clear(0x07);
  Line(1, "pckeys  Esc Esc: end   F2: Ctrl-Break check   F3: bell   F4: shell", 0x1F);
  std::string glyphs;
  for (int c = 0; c < 256; ++c) glyphs.push_back(static_cast<char>(c));
  // Row 3 + r shows codes r * 64 to r * 64 + 63, so row 4 holds 40h to 7Fh.
  for (int r = 0; r < 4; ++r) s.Write(3 + r, 1, glyphs.substr(r * 64, 64), 0x07);
  for (int bg = 0; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      char cell[4];
      std::snprintf(cell, sizeof cell, "%X%X", bg, fg);
      // Two backgrounds share a row, 40 columns apart, and each foreground takes two columns. For
      // bg 3 and fg 5 that is row 9, column 51 (1 + 40 + 10), attribute 35h; cell + 1 drops the
      // background digit and writes "5".
      s.Write(8 + bg / 2, 1 + (bg % 2) * 40 + fg * 2, cell + 1, static_cast<uint8_t>(bg << 4 | fg));
    }
  s.Write(25, 80, "\xDB", 0x0E);  // the last cell is written without scrolling
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "pckeys: unexpected argument '%s'\n%s", argv[1], kUsage);
    return 2;
  }
  DrawStatic();
  bool mouse = pc::MouseReset();
  if (mouse) {
    pc::SetTextPointer(0x0000, 0x4F04);
    pc::ShowMouse();
  }
  Line(17, mouse ? "mouse: present" : "mouse: none");
  // Starts at a value that is not Esc, so that the first Esc pressed does not count as the second
  // of a pair.
  pc::KeyWord last = 0xFFFF;
  int count = 0;
  for (;;) {
    pc::WaitForInput(55);
    if (mouse) {
      for (int b = 0; b < 3; ++b) {
        pc::ButtonCount c = pc::ButtonPresses(b);
        // Each press rewrites row 17, so when several buttons have counts in one round the highest
        // button number stays on show.
        if (c.count > 0) {
          char text[80];
          std::snprintf(text, sizeof text, "mouse: button %d pressed at row %d col %d", b, c.row,
                        c.col);
          Line(17, text);
        }
      }
    }
    // Going round without a key keeps the mouse polled and leaves `last` alone, so mouse events
    // between two Escs do not break the pair.
    if (!pc::KeyPressed()) continue;
    pc::KeyWord k = pc::ReadKey();
    char text[80];
    std::snprintf(text, sizeof text, "key %d: %04X %s", ++count, k, pc::KeyName(k).c_str());
    Line(19, text);
    Line(20, std::string("Ctrl-Break check: ") + (pc::BreakCheck() ? "on" : "off"));
    if (k == pc::key::kF2) {
      pc::SetBreakCheck(!pc::BreakCheck());
      // Row 20 was written before the switch, so it is drawn again with the new state.
      Line(20, std::string("Ctrl-Break check: ") + (pc::BreakCheck() ? "on" : "off"));
    }
    if (k == pc::key::kF3) pc::Tone(440, 100);
    if (k == pc::key::kF4) {
      const pc::ExecResult r = pc::RunCommandProcessor("");
      // The exit code is shown only when dos_error is 0, that is, when the shell was started.
      Line(21, r.dos_error != 0 ? pc::CommandProcessorPath() +
                                      ": cannot start: " + pc::DescribeDosError(r.dos_error)
                                : "shell: exit code " + std::to_string(r.exit_code));
    }
    // Tested before `last` is updated: Esc, A, Esc goes on, and only two Escs in a row end the
    // program.
    if (k == pc::key::kEsc && last == pc::key::kEsc) pc::Halt(0);
    last = k;
  }
}
