#include "platform/pc/key_decoder.h"

#include <optional>

#include "platform/pc/cp437.h"

namespace pc {
namespace {

constexpr char kEscByte = 0x1B;
// Longer than any sequence a terminal sends; a CSI that runs on is garbage.
constexpr size_t kMaxSequence = 48;

InputEvent Key(KeyWord k) {
  return InputEvent{false, k, {}};
}

// Modifier parameter of xterm sequences: 1 + (1 Shift | 2 Alt | 4 Ctrl).
// The BIOS has one word per key for Ctrl, for Alt and for Shift; Ctrl wins
// over Alt, Alt over Shift.
using Mod = KeyModifier;
Mod ModFromParam(int p) {
  if (p < 2) return kNoModifier;
  int bits = p - 1;
  if (bits & 4) return kCtrlModifier;
  if (bits & 2) return kAltModifier;
  return kShiftModifier;
}

enum Cursor { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };
KeyWord CursorKey(Cursor c, Mod m) {
  // plain (also with Shift), Ctrl, Alt
  static constexpr uint8_t kScan[10][3] = {
      {0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B},
      {0x4D, 0x74, 0x9D}, {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0}, {0x51, 0x76, 0xA1},
      {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
  };
  int column = m == kCtrlModifier ? 1 : m == kAltModifier ? 2 : 0;
  return ExtendedKey(kScan[c][column]);
}

// Splits "1;5" into numbers; a missing number is 0.
std::vector<int> Params(std::string_view s) {
  std::vector<int> out(1, 0);
  for (char c : s) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
    }
  }
  return out;
}

int Param(const std::vector<int>& p, size_t i) {
  return i < p.size() ? p[i] : 0;
}

// The key of a CSI sequence with parameters `p` and final byte `final`, or 0
// when it is no key we know (or not a key, like focus reports).
KeyWord CsiKey(const std::vector<int>& p, char final) {
  Mod m = ModFromParam(Param(p, 1));
  switch (final) {
    case 'A':
      return CursorKey(kUp, m);
    case 'B':
      return CursorKey(kDown, m);
    case 'C':
      return CursorKey(kRight, m);
    case 'D':
      return CursorKey(kLeft, m);
    case 'H':
      return CursorKey(kHome, m);
    case 'F':
      return CursorKey(kEnd, m);
    case 'P':
      return FunctionKey(1, m);
    case 'Q':
      return FunctionKey(2, m);
    case 'R':
      return FunctionKey(3, m);
    case 'S':
      return FunctionKey(4, m);
    case 'Z':
      return key::kShiftTab;
    case '~':
      break;
    default:
      return 0;
  }
  switch (Param(p, 0)) {
    case 1:
    case 7:
      return CursorKey(kHome, m);
    case 2:
      return CursorKey(kIns, m);
    case 3:
      return CursorKey(kDel, m);
    case 4:
    case 8:
      return CursorKey(kEnd, m);
    case 5:
      return CursorKey(kPgUp, m);
    case 6:
      return CursorKey(kPgDn, m);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(Param(p, 0) - 10, m);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(Param(p, 0) - 11, m);
    case 23:
    case 24:
      return FunctionKey(Param(p, 0) - 12, m);
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
  held_.append(bytes);
  while (!held_.empty() && DecodeOne(false, out) == Result::kDone) {
  }
}

void KeyDecoder::Timeout(std::vector<InputEvent>& out) {
  while (!held_.empty()) DecodeOne(true, out);
}

KeyDecoder::State KeyDecoder::HeldState() const {
  const auto b0 = static_cast<uint8_t>(held_[0]);
  if (b0 >= 0x80) return State::kUtf8;
  if (b0 != kEscByte) return State::kText;
  if (held_.size() == 1) return State::kEscape;
  if (held_[1] == '[' || held_[1] == 'O') return State::kSequence;
  return State::kAltKey;
}

KeyDecoder::Result KeyDecoder::DecodeOne(bool at_timeout, std::vector<InputEvent>& out) {
  switch (HeldState()) {
    case State::kText:
      out.push_back(Key(KeyForChar(static_cast<uint8_t>(held_[0]))));
      Consume(1);
      return Result::kDone;
    case State::kUtf8:
      return DecodeUtf8(at_timeout, out);
    case State::kEscape:
      if (!at_timeout) return Result::kNeedMore;
      out.push_back(Key(key::kEsc));
      Consume(1);
      return Result::kDone;
    case State::kSequence:
      return DecodeSequence(at_timeout, out);
    case State::kAltKey:
      DecodeAltKey(out);
      return Result::kDone;
  }
  return Result::kDone;
}

KeyDecoder::Result KeyDecoder::DecodeUtf8(bool at_timeout, std::vector<InputEvent>& out) {
  const auto b0 = static_cast<uint8_t>(held_[0]);
  size_t len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
  if (len == 1) {
    Consume(1);
    return Result::kDone;
  }
  for (size_t i = 1; i < len && i < held_.size(); ++i)
    if ((static_cast<uint8_t>(held_[i]) & 0xC0) != 0x80) {
      Consume(i);  // a cut character: drop what came of it
      return Result::kDone;
    }
  if (held_.size() < len) {
    if (!at_timeout) return Result::kNeedMore;
    Consume(held_.size());
    return Result::kDone;
  }
  std::string ch = Utf8ToCp437(held_.substr(0, len));
  Consume(len);
  if (!ch.empty()) out.push_back(Key(static_cast<KeyWord>(static_cast<uint8_t>(ch[0]))));
  return Result::kDone;
}

// CSI: parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, a final byte
// 40h-7Eh. SS3 is taken the same way (some terminals put a modifier
// parameter into it, as in ESC O 5 P).
KeyDecoder::Result KeyDecoder::DecodeSequence(bool at_timeout, std::vector<InputEvent>& out) {
  const char b1 = held_[1];
  // ESC [ or ESC O that turns out to start no sequence: Alt with that key.
  const KeyWord alt = b1 == '[' ? ExtendedKey(0x1A) : key::kAltO;
  size_t i = 2;
  if (b1 == '[' && i < held_.size() && held_[i] == '[') {  // Linux console F1-F5
    if (held_.size() >= 4) {
      char f = held_[3];
      if (f >= 'A' && f <= 'E') out.push_back(Key(FunctionKey(f - 'A' + 1, kNoModifier)));
      Consume(4);
      return Result::kDone;
    }
    if (!at_timeout) return Result::kNeedMore;
  }
  while (i < held_.size() && held_[i] >= 0x30 && held_[i] <= 0x3F) ++i;
  const size_t params_end = i;
  while (i < held_.size() && held_[i] >= 0x20 && held_[i] <= 0x2F) ++i;
  if (i >= held_.size()) {
    if (!at_timeout && held_.size() < kMaxSequence) return Result::kNeedMore;
    if (held_.size() == 2) {  // ESC [ or ESC O alone
      out.push_back(Key(alt));
      Consume(2);
    } else {
      Consume(held_.size());  // a sequence cut short: drop it
    }
    return Result::kDone;
  }
  const char final = held_[i];
  if (final < 0x40 || final > 0x7E) {  // not a sequence after all
    Consume(2);
    out.push_back(Key(alt));
    return Result::kDone;
  }
  const std::string params = held_.substr(2, params_end - 2);
  if (b1 == '[' && final == 'M' && params.empty()) return DecodeX10Mouse(i + 1, at_timeout, out);
  Consume(i + 1);
  if (b1 == '[' && !params.empty() && params[0] == '<')
    SgrMouse(std::string_view(params).substr(1), final, out);
  else
    SequenceKey(b1, params, final, out);
  return Result::kDone;
}

// ESC [ M and three bytes, each 32 + a value: the button and motion bits,
// the column and the row.
KeyDecoder::Result KeyDecoder::DecodeX10Mouse(size_t at, bool at_timeout,
                                              std::vector<InputEvent>& out) {
  if (held_.size() < at + 3) {
    if (!at_timeout) return Result::kNeedMore;
    Consume(held_.size());
    return Result::kDone;
  }
  int cb = static_cast<uint8_t>(held_[at]) - 32;
  int col = static_cast<uint8_t>(held_[at + 1]) - 32;
  int row = static_cast<uint8_t>(held_[at + 2]) - 32;
  Consume(at + 3);
  MouseEvent e{MouseEvent::kMove, row, col, kLeftButton};
  if (cb & 64) return Result::kDone;  // wheel
  int b = cb & 3;
  if (cb & 32) {
    e.kind = MouseEvent::kMove;
  } else if (b == 3) {
    e.kind = MouseEvent::kRelease;
    e.button = x10_button_;
  } else {
    e.kind = MouseEvent::kPress;
    e.button = b == 0 ? kLeftButton : b == 1 ? kMiddleButton : kRightButton;
    x10_button_ = e.button;
  }
  out.push_back(InputEvent{true, 0, e});
  return Result::kDone;
}

// ESC [ < button ; column ; row, then M (press or motion) or m (release).
void KeyDecoder::SgrMouse(std::string_view params, char final, std::vector<InputEvent>& out) {
  if (final != 'M' && final != 'm') return;
  std::vector<int> p = Params(params);
  int cb = Param(p, 0);
  MouseEvent e{MouseEvent::kMove, Param(p, 2), Param(p, 1), kLeftButton};
  if (cb & 64) return;  // wheel
  int b = cb & 3;
  e.button = b == 0 ? kLeftButton : b == 1 ? kMiddleButton : kRightButton;
  if (final == 'm') {
    e.kind = MouseEvent::kRelease;
  } else if (cb & 32) {
    e.kind = MouseEvent::kMove;
  } else if (b != 3) {
    e.kind = MouseEvent::kPress;
  }
  out.push_back(InputEvent{true, 0, e});
}

// The key of a whole CSI (`introducer` '[') or SS3 ('O') sequence; others
// are dropped.
void KeyDecoder::SequenceKey(char introducer, std::string_view params, char final,
                             std::vector<InputEvent>& out) {
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;
  std::vector<int> p = Params(params);
  if (introducer == 'O') {
    // Only the function and cursor keys; the keypad's application mode is
    // never switched on. A parameter here is the modifier.
    if (std::string_view("PQRSABCDHF").find(final) == std::string_view::npos) return;
    if (!params.empty()) p = {1, p.back()};
  }
  if (KeyWord k = CsiKey(p, final); k != 0) out.push_back(Key(k));
}

// ESC + key: Alt with that key.
void KeyDecoder::DecodeAltKey(std::vector<InputEvent>& out) {
  const auto c = static_cast<uint8_t>(held_[1]);
  std::optional<KeyWord> alt = AltKeyFor(c);
  if (!alt && (c == 0x7F || c == 0x08)) alt = key::kAltBackspace;
  if (!alt && c == 0x0D) alt = key::kAltEnter;
  if (!alt && c == 0x09) alt = key::kAltTab;
  if (alt) {
    out.push_back(Key(*alt));
    Consume(2);
    return;
  }
  // Anything else (a second Esc among them): the Esc was typed alone.
  out.push_back(Key(key::kEsc));
  Consume(1);
}

}  // namespace pc
