// Feeds arbitrary received bytes to the ANSI emulator and checks what no
// remote side may ever do: write a cell outside the window, leave the cursor
// outside it, or make the emulator send anything but a cursor-position report
// that names a cell of the window.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/serial/ansi_terminal.h"

namespace {

bool IsReport(std::string_view r, const pc::Rect& w) {
  if (r.size() < 6 || r.substr(0, 2) != "\x1b[" || r.back() != 'R') return false;
  size_t semi = r.find(';');
  if (semi == std::string_view::npos) return false;
  int row = std::atoi(std::string(r.substr(2, semi - 2)).c_str());
  int col = std::atoi(std::string(r.substr(semi + 1)).c_str());
  return row >= 1 && row <= w.Rows() && col >= 1 && col <= w.Cols();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the window: the terminal's own, or a small one in
  // the middle of the screen.
  const pc::Rect window =
      (size > 0 && (data[0] & 1)) ? pc::Rect{2, 1, 22, 80} : pc::Rect{5, 7, 9, 20};
  pc::Screen screen;
  screen.Fill(pc::Rect{}, pc::Cell{'#', 0x42});
  screen.SetCursor(window.top, window.left);
  serial::AnsiTerminal term(screen, window, 0x1F);
  bool bad_reply = false;
  term.SetReply([&](std::string_view r) { bad_reply |= !IsReport(r, window); });
  term.SetBell([] {});
  for (size_t i = 1; i < size; ++i) {
    term.Feed(data[i]);
    int row = screen.CursorRow(), col = screen.CursorCol();
    if (row < window.top || row > window.bottom || col < window.left || col > window.right)
      std::abort();
  }
  if (bad_reply) std::abort();
  for (int r = 1; r <= pc::kScreenRows; ++r)
    for (int c = 1; c <= pc::kScreenCols; ++c) {
      bool inside = r >= window.top && r <= window.bottom && c >= window.left && c <= window.right;
      if (!inside && screen.Get(r, c) != pc::Cell{'#', 0x42}) std::abort();
    }
  return 0;
}
