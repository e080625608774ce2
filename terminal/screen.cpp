/*
 * Puts text, pop-up windows and one-line questions on the run time's screen and reads the keys
 * that answer them. Output takes two paths: Write goes through the current text window at its
 * cursor, while PutText places cells at a given position whatever that window is. A single static
 * state holds the colour attributes and the stack of open windows, so SetColourScheme has to run
 * before RoleAttr is of use. Each window keeps the cells and cursor it displaced, so windows close
 * newest first. The prompt questions borrow the whole screen and hand the caller's window back
 * when their scope ends.
 */
#include "terminal/screen.h"

#include <cstdio>

#include "platform/pc/backend.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/runtime.h"
#include "platform/pc/sound.h"
#include "terminal/text.h"

namespace terminal {
namespace {

struct RoleColours {
  uint8_t colour, mono;
};
// Indexed by Role, so the rows must stay in the order of that enum: kRoleLabel is 2, which gives
// 0x4F in colour and 0x17 in monochrome.
constexpr RoleColours kRoles[kRoleCount] = {
    {0x1F, 0x07}, {0x2F, 0x0F}, {0x4F, 0x17}, {0x0E, 0x70}, {0x1E, 0x70}, {0x0E, 0x07},
    {0x4E, 0x70}, {0x4F, 0x70}, {0x5F, 0x07}, {0x3F, 0x70}, {0x0E, 0x0F}, {0x1F, 0x70},
};

struct ScreenState {
  uint8_t roles[kRoleCount] = {};
  // The stack owns the windows through pointers, so a PopupWindow* given to a caller stays valid
  // when the vector grows, until that window is closed.
  std::vector<std::unique_ptr<PopupWindow>> popups;
};

ScreenState& S() {
  static ScreenState state;
  return state;
}

pc::Screen& Scr() {
  return pc::TheScreen();
}

// The frame: double lines across, single lines down.
constexpr uint8_t kTopLeft = 0xD5, kBottomLeft = 0xD4, kTopRight = 0xB8, kBottomRight = 0xBE;
constexpr uint8_t kAcross = 0xCD, kDown = 0xB3;

// The corners take one column each, leaving `inner` columns for the line and the title. A longer
// title is cut to fit, and a shorter one is centred with the odd column on its right: columns 10
// to 20 give inner 9, so "ab" starts at column 10 + 1 + 7 / 2 = 14.
void DrawFrame(const pc::Rect& r, uint8_t attr, std::string_view title) {
  int inner = r.right - r.left - 1;
  std::string top(1, static_cast<char>(kTopLeft));
  top.append(inner, static_cast<char>(kAcross));
  top.push_back(static_cast<char>(kTopRight));
  std::string bottom = top;
  bottom.front() = static_cast<char>(kBottomLeft);
  bottom.back() = static_cast<char>(kBottomRight);
  PutText(r.top, r.left, top, attr);
  PutText(r.bottom, r.left, bottom, attr);
  std::string side(1, static_cast<char>(kDown));
  for (int row = r.top + 1; row < r.bottom; ++row) {
    PutText(row, r.left, side, attr);
    PutText(row, r.right, side, attr);
  }
  if (!title.empty()) {
    title = title.substr(0, static_cast<size_t>(inner));
    PutText(r.top, r.left + 1 + (inner - static_cast<int>(title.size())) / 2, title, attr);
  }
}

}  // namespace

void SetColourScheme() {
  // Mode 3 alone selects the colour column; every other mode gets the monochrome one.
  bool colour = pc::VideoMode() == 3;
  for (int i = 0; i < kRoleCount; ++i) S().roles[i] = colour ? kRoles[i].colour : kRoles[i].mono;
}

uint8_t RoleAttr(int role) {
  return S().roles[role];
}

void FullScreenWindow() {
  SetTextWindow(pc::Rect{});
}

void SetWrap(bool on) {
  pc::SetTextWrap(on);
}

void WriteChar(uint8_t byte) {
  if (byte == 0x07) {
    pc::Tone(220, 200);
    return;
  }
  const char c = static_cast<char>(byte);
  pc::WriteText(std::string_view(&c, 1));
}

void Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void PutText(int row, int col, std::string_view text, uint8_t attr) {
  Scr().Write(row, col, text, attr);
}

// ---- Pop-up windows.

PopupWindow* OpenPopup(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t frame_attr,
                       bool framed, std::string_view title) {
  ScreenState& s = S();
  if (static_cast<int>(s.popups.size()) >= kMaxPopups) return nullptr;
  auto w = std::make_unique<PopupWindow>();
  // The cursor and the cells are taken before the frame and ClrScr touch the screen, since
  // ClosePopup has nothing else to restore them from.
  w->cursor_row = Scr().CursorRow();
  w->cursor_col = Scr().CursorCol();
  // Rect is ordered top, left, bottom, right, whereas the parameters come column first.
  w->outer = pc::Rect{y1, x1, y2, x2};
  w->attr = attr;
  w->framed = framed;
  w->saved = Scr().Save(w->outer);
  if (framed) DrawFrame(w->outer, frame_attr, title);
  ActivatePopup(w.get());
  ClrScr();
  s.popups.push_back(std::move(w));
  return s.popups.back().get();
}

void ActivatePopup(PopupWindow* window) {
  pc::Rect inside = window->outer;
  // A frame costs one cell on each side: columns 10 to 20 and rows 5 to 8 leave columns 11 to 19
  // and rows 6 to 7 for text.
  if (window->framed) {
    inside.top += 1;
    inside.left += 1;
    inside.bottom -= 1;
    inside.right -= 1;
  }
  SetTextWindow(inside);
  SetTextAttr(window->attr);
}

void ClosePopup(PopupWindow* window) {
  ScreenState& s = S();
  // A window that is not on top is left open, because its saved cells may lie under a newer
  // window; a null pointer matches no entry and is ignored too.
  if (s.popups.empty() || s.popups.back().get() != window) return;
  // Taken off the stack but kept alive in `w`, so that back() is already the window below while
  // the saved cells are still needed.
  std::unique_ptr<PopupWindow> w = std::move(s.popups.back());
  s.popups.pop_back();
  Scr().Restore(w->outer, w->saved);
  if (!s.popups.empty()) {
    ActivatePopup(s.popups.back().get());
  } else {
    FullScreenWindow();
  }
  // Done last, so that switching the text window cannot change where the cursor ends up.
  Scr().SetCursor(w->cursor_row, w->cursor_col);
}

PopupWindow* TopPopup() {
  return S().popups.empty() ? nullptr : S().popups.back().get();
}

int PopupCount() {
  return static_cast<int>(S().popups.size());
}

// ---- Sounds, keys, the prompt row.

void AlarmBeep() {
  pc::Tone(440, 800);
}

pc::KeyWord WaitForKey() {
  return pc::ReadKey();
}

// Drawn with PutText, so an open window's text area and attribute are not disturbed. The message
// stays on the row after the return until ClearPrompt or another prompt replaces it.
pc::KeyWord PromptMessage(std::string_view text, bool wait, bool beep) {
  PutText(PromptRow(), 1, CentreText(text, pc::kScreenCols), RoleAttr(kRolePrompt));
  if (beep) pc::Tone(220, 500);
  return wait ? WaitForKey() : 0;
}

void ClearPrompt() {
  PutText(PromptRow(), 1, std::string(pc::kScreenCols, ' '), RoleAttr(kRolePrompt));
}

void FlashMessage(std::string_view text, int ms) {
  PromptMessage(text, false, false);
  pc::Delay(ms);
  ClearPrompt();
}

void PromptAlert(std::string_view text) {
  PromptMessage(text, true, true);
  ClearPrompt();
}

namespace {

// Text and screen shrink together: each step goes back, blanks the cell and goes back again.
// Stopping at empty text keeps Backspace from eating the label in front of the input.
void EraseTypedChars(std::string& text, size_t n) {
  for (; n > 0 && !text.empty(); --n) {
    text.pop_back();
    Write("\b \b");
  }
}

// The prompt row is written in the whole-screen window and never wraps onto
// the status row below it; the caller's window, attribute and cursor come
// back afterwards.
class PromptRowScope {
 public:
  // The caller's attribute and cursor are read in the initialisers, before the body changes both.
  PromptRowScope() : attr_(TextAttr()), row_(Scr().CursorRow()), col_(Scr().CursorCol()) {
    ClearPrompt();
    SetTextAttr(RoleAttr(kRoleLabel));
    FullScreenWindow();
    SetWrap(false);
    GotoXY(1, PromptRow());
  }
  ~PromptRowScope() {
    SetWrap(true);
    if (PopupWindow* top = TopPopup()) {
      ActivatePopup(top);
    } else {
      FullScreenWindow();
    }
    ClearPrompt();
    // Has to follow ActivatePopup, which sets the window's own attribute over the one the caller
    // was using.
    SetTextAttr(attr_);
    Scr().SetCursor(row_, col_);
  }

 private:
  uint8_t attr_;
  int row_, col_;
};

}  // namespace

// Edits the caller's string in place, so the changes made before an abandoning key remain in it
// although false is returned.
bool ReadLineInput(std::string& text, size_t max) {
  Write(text);
  bool first = true;
  bool accepted = false;
  for (;;) {
    pc::KeyWord k = pc::ReadKey();
    uint8_t ch = pc::KeyChar(k);
    bool was_first = first;
    // Any key ends the chance to replace the default, even an ignored one: with "AB", F1 and then
    // X gives "ABX", while X alone gives "X".
    first = false;
    if (ch == 0x08 || ch == 0x7F) {
      EraseTypedChars(text, 1);
    } else if (ch == 0) {
      // Character 0 with a scan code is an extended key such as F1 and is ignored; without one it
      // is Ctrl-Break.
      if (pc::KeyScan(k) == 0) break;  // Ctrl-Break
    } else if (ch == 0x03 || ch == 0x1B) {
      break;
    } else if (ch == 0x0D) {
      accepted = true;
      break;
    } else if (ch >= 0x20) {
      // The default is erased before the length test, so one that already fills `max` can still be
      // replaced.
      if (was_first) EraseTypedChars(text, text.size());
      if (text.size() < max) {
        text.push_back(static_cast<char>(ch));
        WriteChar(ch);
      }
    }
  }
  WriteLn();
  return accepted;
}

bool PromptString(std::string_view label, size_t max, std::string& text) {
  PromptRowScope scope;
  Write(label);
  SetTextAttr(RoleAttr(kRolePrompt));
  bool accepted = ReadLineInput(text, max);
  // An emptied line counts as no answer even after Enter, but the caller's string has been emptied
  // all the same.
  return accepted && !text.empty();
}

bool AskYesNoDefault(std::string_view question, char default_answer) {
  char def = default_answer == 'y' || default_answer == 'Y' ? 'Y' : 'N';
  PromptRowScope scope;
  Write(question);
  SetTextAttr(RoleAttr(kRolePrompt));
  Write(std::string("[") + def + "]");
  // Writing "[Y]" leaves the cursor just past the bracket; two columns back puts it on the letter.
  // After "Sure? " the bracket is in column 7 and the cursor goes from 10 to 8.
  Scr().SetCursor(Scr().CursorRow(), Scr().CursorCol() - 2);
  pc::KeyWord k = WaitForKey();
  uint8_t ch = pc::KeyChar(k);
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  if (ch == 0x1B) ch = 'N';
  if (ch == 0x0D) ch = static_cast<uint8_t>(def);
  // The default counts for Enter alone: any other key but Y, extended keys included, means No even
  // when Y is shown.
  return ch == 'Y';
}

void FatalError(std::string_view text) {
  // Without this an open pop-up would confine the clearing and the message to its own inside.
  FullScreenWindow();
  ClrScr();
  WriteLn(text);
  AlarmBeep();
  pc::RunExitProcs();
  if (pc::Backend* backend = pc::InstalledBackend()) backend->Shutdown();
  // Printed after Shutdown so that the message outlives the program's screen; the explicit length
  // is needed because a string_view need not end in a null.
  std::fprintf(stderr, "zeblink: %.*s\n", static_cast<int>(text.size()), text.data());
  pc::Halt(1);
}

}  // namespace terminal
