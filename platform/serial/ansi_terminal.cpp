#include "platform/serial/ansi_terminal.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/pc/sound.h"

namespace serial {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
// ANSI colour numbers (black red green yellow blue magenta cyan white) as PC
// attribute colours (black blue green cyan red magenta brown grey).
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

pc::Rect ClipToScreen(const pc::Rect& r) {
  pc::Rect c{std::clamp(r.top, 1, pc::kScreenRows), std::clamp(r.left, 1, pc::kScreenCols),
             std::clamp(r.bottom, 1, pc::kScreenRows), std::clamp(r.right, 1, pc::kScreenCols)};
  c.bottom = std::max(c.bottom, c.top);
  c.right = std::max(c.right, c.left);
  return c;
}

}  // namespace

AnsiTerminal::AnsiTerminal(pc::Screen& screen, const pc::Rect& window, uint8_t attr)
    : screen_(screen), window_(ClipToScreen(window)), attr_(attr) {
  SetAttr(attr);
  MoveTo(Row(), Col());
}

void AnsiTerminal::SetAttr(uint8_t attr) {
  fg_ = attr & 0x07;
  bold_ = (attr & 0x08) != 0;
  bg_ = (attr >> 4) & 0x07;
  blink_ = (attr & 0x80) != 0;
  reverse_ = conceal_ = false;
  attr_ = attr;
}

void AnsiTerminal::ComposeAttr() {
  uint8_t fg = reverse_ ? bg_ : fg_;
  uint8_t bg = reverse_ ? fg_ : bg_;
  if (conceal_) fg = bg;
  attr_ = static_cast<uint8_t>((blink_ ? 0x80 : 0) | (bg << 4) | (bold_ ? 0x08 : 0) | fg);
}

int AnsiTerminal::Row() const {
  return std::clamp(screen_.CursorRow(), window_.top, window_.bottom) - window_.top + 1;
}

int AnsiTerminal::Col() const {
  return std::clamp(screen_.CursorCol(), window_.left, window_.right) - window_.left + 1;
}

void AnsiTerminal::MoveTo(int row, int col) {
  row = std::clamp(row, 1, window_.Rows());
  col = std::clamp(col, 1, window_.Cols());
  screen_.SetCursor(window_.top + row - 1, window_.left + col - 1);
}

void AnsiTerminal::Clear() {
  screen_.Fill(window_, pc::Cell{' ', attr_});
  MoveTo(1, 1);
}

void AnsiTerminal::Bell() {
  if (bell_)
    bell_();
  else
    pc::Tone(220, 200);
}

void AnsiTerminal::LineFeed() {
  if (Row() < window_.Rows())
    MoveTo(Row() + 1, Col());
  else
    screen_.ScrollUp(window_, 1, attr_);
}

void AnsiTerminal::Glyph(uint8_t byte) {
  int row = Row(), col = Col();
  screen_.Put(window_.top + row - 1, window_.left + col - 1, pc::Cell{byte, attr_});
  if (col < window_.Cols()) {
    MoveTo(row, col + 1);
  } else {
    MoveTo(row, 1);
    LineFeed();
  }
}

void AnsiTerminal::WriteChar(uint8_t byte) {
  switch (byte) {
    case '\r':
      MoveTo(Row(), 1);
      break;
    case '\n':
      LineFeed();
      break;
    case 0x08:
      MoveTo(Row(), Col() - 1);
      break;
    case 0x07:
      Bell();
      break;
    default:
      Glyph(byte);
  }
}

// A byte outside a sequence: the few that act in ANSI mode, else as the plain
// text window writes it.
void AnsiTerminal::Control(uint8_t byte) {
  switch (byte) {
    case 0x00:
      break;
    case 0x09:
      MoveTo(Row(), std::min((Col() - 1) / 8 * 8 + 9, window_.Cols()));
      break;
    case 0x0C:
      Clear();
      break;
    default:
      WriteChar(byte);
  }
}

void AnsiTerminal::Feed(uint8_t byte) {
  // The same in every state: ESC begins a sequence (inside a control string
  // perhaps its terminator), CAN and SUB cancel one (in text they are glyphs).
  if (byte == kEsc) {
    state_ = state_ == State::kString ? State::kStringEscape : State::kEscape;
    seq_len_ = 0;
    return;
  }
  if ((byte == kCan || byte == kSub) && state_ != State::kText) {
    state_ = State::kText;
    return;
  }
  if (state_ == State::kText) {
    Control(byte);
    return;
  }
  const int limit = state_ == State::kString ? kMaxString : kMaxSequence;
  if (++seq_len_ > limit) {
    state_ = State::kText;  // too long to be one of ours: dropped
    return;
  }
  switch (state_) {
    case State::kText:
      break;
    case State::kEscape:
      EscapeByte(byte);
      break;
    case State::kEscapeIntermediate:
      if (byte >= 0x30 && byte <= 0x7E)
        state_ = State::kText;  // the final byte
      else if (byte < 0x20 || byte > 0x2F)
        EndSequence(byte);
      break;
    case State::kCsi:
      CsiByte(byte);
      break;
    case State::kCsiIgnore:
      CsiIgnoreByte(byte);
      break;
    case State::kCsiDoubleQuoted:
      if (byte == '"') state_ = State::kCsiIgnore;
      break;
    case State::kCsiSingleQuoted:
      if (byte == '\'') state_ = State::kCsiIgnore;
      break;
    case State::kString:
      if (byte == 0x07) state_ = State::kText;  // BEL ends an operating-system command
      break;
    case State::kStringEscape:
      // ESC \ is the string terminator; ESC and anything else begins a new
      // sequence, which ends the string.
      if (byte == '\\') {
        state_ = State::kText;
      } else {
        state_ = State::kEscape;
        EscapeByte(byte);
      }
      break;
  }
}

void AnsiTerminal::EndSequence(uint8_t byte) {
  state_ = State::kText;
  Control(byte);
}

void AnsiTerminal::EscapeByte(uint8_t byte) {
  switch (byte) {
    case '[':
      state_ = State::kCsi;
      std::fill(std::begin(params_), std::end(params_), -1);
      cur_ = 0;
      have_params_ = false;
      return;
    case ']':  // operating-system command
    case 'P':  // device control string
    case 'X':  // start of string
    case '^':  // privacy message
    case '_':  // application program command
      state_ = State::kString;
      return;
    default:
      break;
  }
  if (byte >= 0x20 && byte <= 0x2F) {
    state_ = State::kEscapeIntermediate;
  } else if (byte >= 0x30 && byte <= 0x7E) {
    state_ = State::kText;
    EscapeDispatch(byte);
  } else {
    // A stray ESC: the byte after it is an ordinary one.
    EndSequence(byte);
  }
}

void AnsiTerminal::EscapeDispatch(uint8_t final_byte) {
  switch (final_byte) {
    case '7':
      saved_row_ = Row();
      saved_col_ = Col();
      saved_attr_ = attr_;
      break;
    case '8':
      MoveTo(saved_row_, saved_col_);
      SetAttr(saved_attr_);
      break;
    default:
      break;
  }
}

void AnsiTerminal::CsiByte(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    have_params_ = true;
    if (cur_ < kMaxParams) {
      int v = std::max(params_[cur_], 0) * 10 + (byte - '0');
      params_[cur_] = std::min(v, kMaxParamValue);
    }
  } else if (byte == ';') {
    have_params_ = true;
    cur_ = std::min(cur_ + 1, kMaxParams);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kText;
    Dispatch(byte);
  } else {
    // Private markers (< = > ?), intermediate bytes, the quoted strings of
    // the PC terminals' key redefinition: not one of ours.
    CsiIgnoreByte(byte);
  }
}

void AnsiTerminal::CsiIgnoreByte(uint8_t byte) {
  if (byte == '"') {
    state_ = State::kCsiDoubleQuoted;
  } else if (byte == '\'') {
    state_ = State::kCsiSingleQuoted;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    state_ = State::kCsiIgnore;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kText;
  } else {
    EndSequence(byte);
  }
}

int AnsiTerminal::Param(int i, int missing) const {
  if (i > cur_ || i >= kMaxParams || params_[i] < 0) return missing;
  return params_[i];
}

void AnsiTerminal::Dispatch(uint8_t final_byte) {
  auto count = [&] { return std::max(Param(0, 1), 1); };
  switch (final_byte) {
    case 'A':
      MoveTo(Row() - count(), Col());
      break;
    case 'B':
      MoveTo(Row() + count(), Col());
      break;
    case 'C':
      MoveTo(Row(), Col() + count());
      break;
    case 'D':
      MoveTo(Row(), Col() - count());
      break;
    case 'E':
      MoveTo(Row() + count(), 1);
      break;
    case 'F':
      MoveTo(Row() - count(), 1);
      break;
    case 'G':
      MoveTo(Row(), std::max(Param(0, 1), 1));
      break;
    case 'd':
      MoveTo(std::max(Param(0, 1), 1), Col());
      break;
    case 'H':
    case 'f':
      MoveTo(std::max(Param(0, 1), 1), std::max(Param(1, 1), 1));
      break;
    case 'J':
      EraseDisplay(Param(0, 0));
      break;
    case 'K':
      EraseLine(Param(0, 0));
      break;
    case 'm':
      Sgr();
      break;
    case 's':
      saved_row_ = Row();
      saved_col_ = Col();
      break;
    case 'u':
      MoveTo(saved_row_, saved_col_);
      break;
    case 'n':
      if (Param(0, 0) == 6 && reply_)
        reply_("\x1b[" + std::to_string(Row()) + ";" + std::to_string(Col()) + "R");
      break;
    default:
      break;
  }
}

void AnsiTerminal::EraseDisplay(int mode) {
  const pc::Cell blank{' ', attr_};
  int row = window_.top + Row() - 1;
  switch (mode) {
    case 0:
      EraseLine(0);
      if (row < window_.bottom)
        screen_.Fill(pc::Rect{row + 1, window_.left, window_.bottom, window_.right}, blank);
      break;
    case 1:
      EraseLine(1);
      if (row > window_.top)
        screen_.Fill(pc::Rect{window_.top, window_.left, row - 1, window_.right}, blank);
      break;
    case 2:
      Clear();
      break;
    default:
      break;
  }
}

void AnsiTerminal::EraseLine(int mode) {
  const pc::Cell blank{' ', attr_};
  int row = window_.top + Row() - 1;
  int col = window_.left + Col() - 1;
  switch (mode) {
    case 0:
      screen_.Fill(pc::Rect{row, col, row, window_.right}, blank);
      break;
    case 1:
      screen_.Fill(pc::Rect{row, window_.left, row, col}, blank);
      break;
    case 2:
      screen_.Fill(pc::Rect{row, window_.left, row, window_.right}, blank);
      break;
    default:
      break;
  }
}

void AnsiTerminal::Sgr() {
  int n = have_params_ ? std::min(cur_ + 1, kMaxParams) : 1;
  for (int i = 0; i < n; ++i) {
    int p = Param(i, 0);
    if (p == 0) {
      SetAttr(kResetAttr);
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 8) {
      conceal_ = true;
    } else if (p == 22) {
      bold_ = false;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p == 28) {
      conceal_ = false;
    } else if (p >= 30 && p <= 37) {
      fg_ = kPcColour[p - 30];
    } else if (p == 39) {
      fg_ = kResetAttr & 0x07;
    } else if (p >= 40 && p <= 47) {
      bg_ = kPcColour[p - 40];
    } else if (p == 49) {
      bg_ = (kResetAttr >> 4) & 0x07;
    }
    ComposeAttr();
  }
}

}  // namespace serial
