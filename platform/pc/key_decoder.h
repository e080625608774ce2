// Turns the bytes a terminal sends into BIOS key words and mouse events.
//
// It reads xterm-style input: plain bytes (control characters are Ctrl-keys,
// Ctrl-\ is Ctrl-Break), UTF-8 characters (as their CP437 byte, dropped when
// there is none), ESC + key as Alt-key, CSI and SS3 sequences for the
// function, cursor and editing keys with their Shift/Alt/Ctrl modifiers, the
// Linux console's F1-F5, and mouse reports in SGR form (ESC [ < b;x;y M/m)
// and in the old X10 form. A lone Esc cannot be told from the start of a
// sequence by its bytes alone: the decoder holds it until more bytes come or
// the caller reports the Esc timeout. Unknown sequences are dropped whole, so
// their bytes never arrive as typed characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keys.h"
#include "platform/pc/mouse.h"

namespace pc {

struct InputEvent {
  bool is_mouse = false;
  KeyWord key = 0;
  MouseEvent mouse;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class KeyDecoder {
 public:
  // Appends the events of `bytes` to `out`; an incomplete sequence is held.
  void Feed(std::string_view bytes, std::vector<InputEvent>& out);
  // No more bytes came within the Esc timeout: what is held counts as typed
  // (ESC alone is Esc, ESC [ is Alt-[, ESC O is Alt-O, a cut character is dropped).
  void Timeout(std::vector<InputEvent>& out);
  bool Pending() const { return !held_.empty(); }

 private:
  // The decoder's state is what the held bytes begin with. Each state has
  // its function, which takes one whole key, character or report off the
  // front of the held bytes (kDone) or waits for more of them (kNeedMore);
  // `at_timeout` tells that no more will come.
  enum class State {
    kText,      // a plain byte: a character or a Ctrl-key
    kUtf8,      // the lead byte of a UTF-8 character
    kEscape,    // ESC alone so far
    kSequence,  // ESC [ or ESC O: a CSI or SS3 sequence, mouse reports among them
    kAltKey,    // ESC and another byte
  };
  enum class Result { kDone, kNeedMore };
  State HeldState() const;
  Result DecodeOne(bool at_timeout, std::vector<InputEvent>& out);
  Result DecodeUtf8(bool at_timeout, std::vector<InputEvent>& out);
  Result DecodeSequence(bool at_timeout, std::vector<InputEvent>& out);
  // The three report bytes start at `at`.
  Result DecodeX10Mouse(size_t at, bool at_timeout, std::vector<InputEvent>& out);
  void DecodeAltKey(std::vector<InputEvent>& out);
  // The parts of a whole sequence, already taken off the held bytes.
  void SgrMouse(std::string_view params, char final, std::vector<InputEvent>& out);
  void SequenceKey(char introducer, std::string_view params, char final,
                   std::vector<InputEvent>& out);
  void Consume(size_t n) { held_.erase(0, n); }

  std::string held_;
  int x10_button_ = kLeftButton;  // X10 releases do not say which button
};

}  // namespace pc
