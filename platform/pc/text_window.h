// The run time's text window: the rectangle of the screen that the program's
// plain text output goes to (Window, TextAttr, ClrScr, GotoXY, Write and
// Writeln of a DOS program's run time).
//
// Text is written at the screen's cursor in the current text attribute. CR
// returns to the window's left edge, LF moves down a line, BS moves left
// within the line; every other byte is shown as its glyph. A line that
// reaches the right edge goes on at the start of the next one (unless
// wrapping is off), and a line feed below the bottom line scrolls the window
// up by one line. At start the window is the whole screen, the attribute 07h
// and wrapping on.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/screen.h"

namespace pc {

// Makes `area` the text window and puts the cursor at its top left.
void SetTextWindow(const Rect& area);
const Rect& TextWindow();

void SetTextAttr(uint8_t attr);
uint8_t TextAttr();

// Fills the window with blanks in the text attribute; the cursor goes to its
// top left.
void ClrScr();
// Moves the cursor to column `col`, row `row` of the window (both from 1);
// a place outside the window is ignored.
void GotoXY(int col, int row);

// Off, a line that reaches the right edge stays on its row: the cursor waits
// on the last column, what follows is dropped until a CR (or the window or
// cursor is set again), and a backspace first comes back to that column.
void SetTextWrap(bool on);

void WriteText(std::string_view text);
// WriteText(text), then CR LF.
void WriteLine(std::string_view text = {});

}  // namespace pc
