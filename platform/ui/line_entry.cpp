#include "platform/ui/line_entry.h"

#include <algorithm>
#include <cctype>

#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/screen.h"

namespace ui {
namespace {

void Draw(int row, int col, std::string_view prompt, int width, const std::string& text, int cursor,
          int shift, const EntryLook& look) {
  pc::Screen& s = pc::TheScreen();
  pc::HideMouse();
  s.Write(row, col, prompt, look.prompt_attr);
  const int field = col + static_cast<int>(prompt.size());
  for (int i = 0; i < width; ++i) {
    const size_t at = static_cast<size_t>(shift + i);
    const uint8_t ch = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    s.Put(row, field + i, pc::Cell{ch, look.field_attr});
  }
  s.SetCursor(row, field + cursor - shift);
  pc::ShowMouse();
}

}  // namespace

bool ReadStringEntry(int row, int col, std::string_view prompt, int width, int max_length,
                     const EntryLook& look, std::string& answer) {
  std::string text = answer.substr(0, static_cast<size_t>(max_length));
  width = std::max(1, width);
  int cursor = static_cast<int>(text.size());
  int shift = 0;
  for (;;) {
    if (cursor < shift) shift = cursor;
    if (cursor >= shift + width) shift = cursor - width + 1;
    Draw(row, col, prompt, width, text, cursor, shift, look);
    const pc::KeyWord k = pc::ReadKey();
    const uint8_t ch = pc::KeyChar(k);
    if (k == pc::key::kEnter || ch == '\r') {
      answer = text;
      return true;
    }
    if (ch == 0x1B) return false;
    if (k == pc::key::kLeft) {
      cursor = std::max(0, cursor - 1);
    } else if (k == pc::key::kRight) {
      cursor = std::min(static_cast<int>(text.size()), cursor + 1);
    } else if (k == pc::key::kHome) {
      cursor = 0;
    } else if (k == pc::key::kEnd) {
      cursor = static_cast<int>(text.size());
    } else if (k == pc::key::kDel) {
      if (cursor < static_cast<int>(text.size())) text.erase(static_cast<size_t>(cursor), 1);
    } else if (ch == 0x08 || ch == 0x7F) {
      if (cursor > 0) text.erase(static_cast<size_t>(--cursor), 1);
    } else if (ch == 0x19) {
      text.clear();
      cursor = 0;
    } else if (ch >= 0x20 && static_cast<int>(text.size()) < max_length) {
      text.insert(static_cast<size_t>(cursor++), 1, static_cast<char>(ch));
    }
  }
}

char ReadChoiceEntry(int row, int col, std::string_view prompt, std::string_view allowed,
                     char preset, const EntryLook& look) {
  for (;;) {
    Draw(row, col, prompt, 1, std::string(1, preset), 0, 0, look);
    const pc::KeyWord k = pc::ReadKey();
    const uint8_t ch = pc::KeyChar(k);
    if (ch == 0x1B) return 0;
    if (ch == '\r') return preset;
    const char up = static_cast<char>(std::toupper(ch));
    if (ch != 0 && allowed.find(up) != std::string_view::npos) return up;
  }
}

}  // namespace ui
