#include "platform/pc/text_window.h"

#include <algorithm>

namespace pc {
namespace {

Rect window;
uint8_t attr = 0x07;
bool wrap = true;
// With wrapping off: the last column has been written and the cursor waits
// on it.
bool past_edge = false;

// The cursor as a place inside the window (a cursor outside it, where a
// window drawing left it, counts as the nearest place inside).
void CursorInWindow(int& row, int& col) {
  const Screen& s = TheScreen();
  row = std::clamp(s.CursorRow(), window.top, window.bottom);
  col = std::clamp(s.CursorCol(), window.left, window.right);
}

void LineFeed(int& row) {
  if (row < window.bottom)
    ++row;
  else
    TheScreen().ScrollUp(window, 1, attr);
}

}  // namespace

void SetTextWindow(const Rect& area) {
  window = area;
  past_edge = false;
  TheScreen().SetCursor(area.top, area.left);
}

const Rect& TextWindow() {
  return window;
}

void SetTextAttr(uint8_t a) {
  attr = a;
}

uint8_t TextAttr() {
  return attr;
}

void ClrScr() {
  TheScreen().Fill(window, Cell{' ', attr});
  SetTextWindow(window);
}

void GotoXY(int col, int row) {
  int r = window.top + row - 1, c = window.left + col - 1;
  if (r < window.top || r > window.bottom || c < window.left || c > window.right) return;
  past_edge = false;
  TheScreen().SetCursor(r, c);
}

void SetTextWrap(bool on) {
  wrap = on;
  past_edge = false;
}

void WriteText(std::string_view text) {
  Screen& s = TheScreen();
  int row, col;
  CursorInWindow(row, col);
  for (char ch : text) {
    switch (ch) {
      case '\r':
        col = window.left;
        past_edge = false;
        break;
      case '\n':
        LineFeed(row);
        break;
      case '\b':
        if (past_edge)
          past_edge = false;
        else if (col > window.left)
          --col;
        break;
      default:
        if (past_edge) break;
        s.Put(row, col, Cell{static_cast<uint8_t>(ch), attr});
        if (col < window.right) {
          ++col;
        } else if (wrap) {
          col = window.left;
          LineFeed(row);
        } else {
          past_edge = true;
        }
    }
  }
  s.SetCursor(row, col);
}

void WriteLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

}  // namespace pc
