#include "platform/ui/entry_screen.h"

#include <algorithm>

#include "platform/pc/keyboard.h"
#include "platform/pc/keys.h"
#include "platform/pc/screen.h"
#include "platform/ui/commands.h"
#include "platform/ui/keytable.h"

namespace ui {
namespace {

constexpr uint8_t kNumLockState = 0x20;

// The entry screen's commands; 1 is a printable key that no entry binds.
enum EntryCommand : uint8_t {
  kTypeChar = 1,
  kNextField,
  kPrevField,
  kFirstField,
  kLastField,
  kCursorLeft,
  kCursorRight,
  kCursorHome,
  kCursorEnd,
  kDeleteLeft,
  kDeleteHere,
  kToggleInsert,
  kHelp,
  kAccept,
  kQuit,
};

// The key table: (length, key bytes, command) as keytable.h packs them.
constexpr uint8_t kEntryKeys[] = {
    2, 0x0D, kNextField,                  // Enter
    2, 0x09, kNextField,                  // Tab
    3, 0,    0x50,        kNextField,     // Down
    3, 0,    0x0F,        kPrevField,     // Shift-Tab
    3, 0,    0x48,        kPrevField,     // Up
    3, 0,    0x84,        kFirstField,    // Ctrl-PgUp
    3, 0,    0x76,        kLastField,     // Ctrl-PgDn
    3, 0,    0x4B,        kCursorLeft,    // Left
    3, 0,    0x4D,        kCursorRight,   // Right
    3, 0,    0x47,        kCursorHome,    // Home
    3, 0,    0x4F,        kCursorEnd,     // End
    2, 0x08, kDeleteLeft,                 // Backspace
    3, 0,    0x53,        kDeleteHere,    // Del
    3, 0,    0x52,        kToggleInsert,  // Ins
    3, 0,    0x3B,        kHelp,          // F1
    2, 0x0A, kAccept,                     // Ctrl-Enter
    3, 0x0B, 0x04,        kAccept,        // Ctrl-K Ctrl-D
    3, 0x0B, 0x11,        kAccept,        // Ctrl-K Ctrl-Q
    2, 0x1B, kQuit,                       // Esc
    0,
};

const PackedKeyTable& EntryKeyTable() {
  static const PackedKeyTable table(sizeof kEntryKeys, kEntryKeys);
  return table;
}

bool IsLetter(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 0x80 && ch <= 0x9A) ||
         (ch >= 0xA0 && ch <= 0xA7);
}

// Code page 437's upper case of its accented letters, where one exists.
uint8_t UpperCase(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  switch (ch) {
    case 0x81:
      return 0x9A;  // u umlaut
    case 0x82:
      return 0x90;  // e acute
    case 0x84:
      return 0x8E;  // a umlaut
    case 0x86:
      return 0x8F;  // a ring
    case 0x87:
      return 0x80;  // c cedilla
    case 0x91:
      return 0x92;  // ae
    case 0x94:
      return 0x99;  // o umlaut
    case 0xA4:
      return 0xA5;  // n tilde
    default:
      return ch;
  }
}

}  // namespace

std::optional<uint8_t> PictureAccepts(char picture, uint8_t ch) {
  if (picture != 'A') return std::nullopt;
  if (IsLetter(ch)) return UpperCase(ch);
  if (ch == ' ' || ch == ',' || ch == '-' || ch == '.') return ch;
  return std::nullopt;
}

EntryScreen::EntryScreen(const pc::Rect& area, const ColourSet& colours, uint32_t window_options)
    : Window(area, colours, window_options) {}

void EntryScreen::AddHeader(std::string_view text, Edge edge, ColourPair pair) {
  headers_.push_back(Header{std::string(text), edge, pair});
}

int EntryScreen::AddStringField(std::string_view prompt, int prompt_row, int prompt_col,
                                std::string_view picture, int field_row, int field_col,
                                std::string* value) {
  if (Error() != 0) return Error();
  const pc::Rect& a = Area();
  const int width = static_cast<int>(picture.size());
  const bool prompt_fits = prompt_row >= 1 && prompt_row <= a.Rows() && prompt_col >= 1 &&
                           prompt_col + static_cast<int>(prompt.size()) - 1 <= a.Cols();
  const bool field_fits = width > 0 && field_row >= 1 && field_row <= a.Rows() && field_col >= 1 &&
                          field_col + width - 1 <= a.Cols();
  if (!prompt_fits || !field_fits || value == nullptr) {
    error_ = kErrorBadField;
    return error_;
  }
  if (value->size() > picture.size()) value->resize(picture.size());
  fields_.push_back(Field{std::string(prompt), prompt_row, prompt_col, std::string(picture),
                          field_row, field_col, value, field_options_});
  return 0;
}

void EntryScreen::DrawContents() {
  pc::Screen& s = pc::TheScreen();
  const pc::Rect outer = Outer();
  for (const Header& h : headers_) {
    const int row = h.edge == Edge::kTop ? outer.top : outer.bottom;
    const int col = outer.left + (outer.Cols() - static_cast<int>(h.text.size())) / 2;
    s.Write(row, std::max(col, outer.left), h.text.substr(0, outer.Cols()), Pick(h.pair));
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    WriteAt(fields_[i].prompt_row, fields_[i].prompt_col, fields_[i].prompt, Attr(kPromptColour));
    DrawField(i, false);
  }
}

void EntryScreen::DrawField(size_t index, bool editing) {
  const Field& f = fields_[index];
  std::string text = editing ? edit_ : *f.value;
  text.resize(f.picture.size(), ' ');
  WriteAt(f.row, f.col, text, Attr(editing ? kEditFieldColour : kFieldColour));
}

void EntryScreen::PlaceCursor() {
  const Field& f = fields_[current_];
  const size_t last = f.picture.size() - 1;
  pc::TheScreen().SetCursor(Area().top + f.row - 1,
                            Area().left + f.col - 1 + static_cast<int>(std::min(cursor_, last)));
}

void EntryScreen::Refuse() {
  if (error_hook_) error_hook_();
}

void EntryScreen::Enter(size_t index) {
  current_ = index;
  const Field& f = fields_[index];
  edit_ = *f.value;
  cursor_ = 0;
  typed_ = false;
  if (f.options & kFieldNumLock) {
    shift_flags_on_entry_ = pc::ShiftFlags();
    pc::SetShiftFlags(shift_flags_on_entry_ | kNumLockState);
  }
  if (pre_edit_) pre_edit_();
  DrawField(index, true);
}

void EntryScreen::EndEdit() {
  const Field& f = fields_[current_];
  if (f.options & kFieldNumLock)
    pc::SetShiftFlags(static_cast<uint8_t>((pc::ShiftFlags() & ~kNumLockState) |
                                           (shift_flags_on_entry_ & kNumLockState)));
  DrawField(current_, false);
}

bool EntryScreen::Leave() {
  Field& f = fields_[current_];
  if ((f.options & kFieldRequired) && edit_.empty()) {
    Refuse();
    return false;
  }
  *f.value = edit_;
  EndEdit();
  if (post_edit_) post_edit_();
  return true;
}

void EntryScreen::MoveTo(size_t index) {
  if (index == current_ || !Leave()) return;
  Enter(index);
}

void EntryScreen::Step(int by) {
  const int count = static_cast<int>(fields_.size());
  int next = static_cast<int>(current_) + by;
  if (next < 0 || next >= count) {
    if (!wrap_) return;
    next = (next + count) % count;
  }
  MoveTo(static_cast<size_t>(next));
}

bool EntryScreen::Type(uint8_t ch) {
  const Field& f = fields_[current_];
  const size_t width = f.picture.size();
  const bool replace = (f.options & kFieldClearFirst) && !typed_;
  const size_t at = replace ? 0 : cursor_;
  std::optional<uint8_t> stored;
  if (at < width) stored = PictureAccepts(f.picture[at], ch);
  if (!stored || (!replace && inserting_ && edit_.size() >= width)) {
    Refuse();
    return false;
  }
  if (replace) edit_.clear();
  const char c = static_cast<char>(*stored);
  if (inserting_ || at >= edit_.size())
    edit_.insert(at, 1, c);
  else
    edit_[at] = c;
  cursor_ = at + 1;
  return true;
}

bool EntryScreen::RequiredFieldEmpty() const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& v = i == current_ ? edit_ : *fields_[i].value;
    if ((fields_[i].options & kFieldRequired) && v.empty()) return true;
  }
  return false;
}

int EntryScreen::Process() {
  if (Error() != 0 || fields_.empty()) return kCmdError;
  if (!IsDrawn()) Draw();
  inserting_ = false;
  Enter(0);
  pc::KeyWord key = 0;
  for (;;) {
    PlaceCursor();
    const size_t field = current_;
    const uint8_t command = ReadCommand(EntryKeyTable(), [&key] { return key = pc::ReadKey(); });
    bool acted = true;
    switch (command) {
      case kTypeChar:
        acted = Type(pc::KeyChar(key));
        break;
      case kNextField:
        Step(1);
        break;
      case kPrevField:
        Step(-1);
        break;
      case kFirstField:
        MoveTo(0);
        break;
      case kLastField:
        MoveTo(fields_.size() - 1);
        break;
      case kCursorLeft:
        if (cursor_ > 0) --cursor_;
        break;
      case kCursorRight:
        if (cursor_ < edit_.size()) ++cursor_;
        break;
      case kCursorHome:
        cursor_ = 0;
        break;
      case kCursorEnd:
        cursor_ = edit_.size();
        break;
      case kDeleteLeft:
        if (cursor_ > 0) edit_.erase(--cursor_, 1);
        break;
      case kDeleteHere:
        if (cursor_ < edit_.size()) edit_.erase(cursor_, 1);
        break;
      case kToggleInsert:
        inserting_ = !inserting_;
        break;
      case kHelp:
        if (help_) help_();
        break;
      case kAccept:
        if (RequiredFieldEmpty()) {
          Refuse();
          break;
        }
        if (Leave()) return kCmdSelect;
        break;
      case kQuit:
        EndEdit();
        return kCmdQuit;
      default:
        acted = false;
    }
    if (acted && current_ == field) {
      typed_ = true;
      DrawField(current_, true);
    }
  }
}

}  // namespace ui
