// The ANSI terminal emulator: interprets received bytes one at a time, as PC
// bulletin-board systems send them, and writes them into a window of the
// screen model.
//
// What the remote side can do, and nothing more:
//   ESC [ n A / B / C / D   cursor up, down, right, left (n = 0 counts as 1);
//                           the cursor stops at the window's edges
//   ESC [ n E / F           down (E) or up (F) n lines, to column 1
//   ESC [ n G / ESC [ n d   to column n (G) or row n (d) of the window
//   ESC [ r ; c H  (or f)   cursor to row r, column c of the window
//   ESC [ n J               erase below (0), above (1), or all (2, which also
//                           homes the cursor, as BBS software expects)
//   ESC [ n K               erase to the line's end (0), start (1), or all (2)
//   ESC [ ... m             attributes: 0 resets to 07h (light grey on black),
//                           1 bold, 5 blink, 7 reverse, 8 concealed, 22 25 27
//                           28 switch those off, 30-37 39 foreground, 40-47 49
//                           background
//   ESC [ s / ESC [ u       save and restore the cursor position
//   ESC 7 / ESC 8           save and restore the cursor position and the
//                           attributes
//   ESC [ 6 n               answered with ESC [ row ; column R, counted in the
//                           window from 1; the only bytes the emulator sends
// Every other sequence is read to its end by the grammar of ECMA-48 and
// ignored: other control sequences (private ones such as ESC [ ? 7 h, key
// redefinition ESC [ ... "text" p with its quoted strings, device or mode
// controls), escape sequences with intermediate bytes (the character-set
// choices ESC ( B and ESC ) 0 a Linux host sends), other two-byte escapes,
// and control strings (ESC ] ... BEL or ST, and ESC P, X, ^ and _ ... ST).
// In every state ESC starts a new sequence (in a control string it may be the
// start of its terminator ST, ESC \), and CAN and SUB cancel the sequence.
// Parameters are clamped (at most 16 are kept, each at most 9999, positions
// to the window); a sequence that has no final byte within 64 bytes, or a
// control string not ended within 4096, is dropped, so no input can move the
// cursor out of the window or write a cell outside it.
//
// Single bytes: CR to column 1; LF down one line, scrolling the window at the
// bottom; BS left one, not past column 1; TAB to the next multiple-of-8 tab
// stop (column 9, 17, ...; the last column at most), as ECMA-48 HT does, so
// that text aligned with tabs stays aligned; FF clears the window and homes
// the cursor; BEL rings (220 Hz for 200 ms); NUL is ignored. Every other byte,
// control bytes included, is a CP437 glyph in the cell under the cursor; a
// control byte inside a control sequence ends the sequence and acts so.
// Writing in the last column wraps at once to the next line, as the PC's text
// window does.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/pc/screen.h"

namespace serial {

class AnsiTerminal {
 public:
  using ReplyProc = std::function<void(std::string_view)>;
  using BellProc = std::function<void()>;

  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;
  static constexpr int kMaxSequence = 64;
  static constexpr int kMaxString = 4096;
  static constexpr uint8_t kResetAttr = 0x07;

  // Works on `window` of `screen` (clipped to the screen), starting with the
  // text attribute `attr`. The cursor is the screen's, kept inside the window.
  AnsiTerminal(pc::Screen& screen, const pc::Rect& window, uint8_t attr);

  // Where the cursor-position report goes (the serial port); dropped if unset.
  void SetReply(ReplyProc reply) { reply_ = std::move(reply); }
  // The bell; pc::Tone(220, 200) unless replaced.
  void SetBell(BellProc bell) { bell_ = std::move(bell); }

  // Interprets one received byte.
  void Feed(uint8_t byte);
  void Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<uint8_t>(c));
  }
  // Writes one byte as the plain text window does, with no sequences: CR, LF,
  // BS and BEL act, every other byte is a glyph. For received bytes while
  // ANSI is off and for echoed keys.
  void WriteChar(uint8_t byte);

  uint8_t Attr() const { return attr_; }
  void SetAttr(uint8_t attr);
  // The cursor, counted in the window from 1.
  int Row() const;
  int Col() const;
  const pc::Rect& Window() const { return window_; }
  // Clears the window in the text attribute and homes the cursor.
  void Clear();

 private:
  // Where the parser stands: in text, or inside one part of a sequence.
  enum class State {
    kText,
    kEscape,              // after ESC
    kEscapeIntermediate,  // ESC and intermediate bytes (20h-2Fh), not ours
    kCsi,                 // ESC [ and parameters: one of ours, so far
    kCsiIgnore,           // a control sequence that is not ours
    kCsiDoubleQuoted,     // inside "..." of a control sequence (not ours)
    kCsiSingleQuoted,     // inside '...'
    kString,              // a control string, up to BEL or ST
    kStringEscape,        // ESC inside a control string: ST when \ follows
  };

  void Control(uint8_t byte);
  void Glyph(uint8_t byte);
  void LineFeed();
  void MoveTo(int row, int col);
  void EscapeByte(uint8_t byte);
  void EscapeDispatch(uint8_t final_byte);
  void CsiByte(uint8_t byte);
  void CsiIgnoreByte(uint8_t byte);
  // Ends the sequence on a byte that cannot continue it: the byte acts as it
  // would in text.
  void EndSequence(uint8_t byte);
  void Dispatch(uint8_t final_byte);
  void Sgr();
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  void Bell();
  int Param(int i, int missing) const;
  void ComposeAttr();

  pc::Screen& screen_;
  pc::Rect window_;
  uint8_t attr_;
  ReplyProc reply_;
  BellProc bell_;

  State state_ = State::kText;
  int params_[kMaxParams] = {};  // -1: not given
  int cur_ = 0;                  // the parameter being read
  bool have_params_ = false;
  int seq_len_ = 0;  // bytes of the sequence after its ESC
  int saved_row_ = 1, saved_col_ = 1;
  uint8_t saved_attr_ = kResetAttr;  // ESC 7's attributes

  // SGR state, composed into attr_.
  uint8_t fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false, conceal_ = false;
};

}  // namespace serial
