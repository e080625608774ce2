// The terminal program's screen: the twelve colour roles, the current text
// window (where menus, labels and typed input are written, wrapping and
// scrolling inside it), the stack of pop-up windows that save what they
// cover, and the prompt row with its messages, questions and text input.
//
// The screen is 80 columns by pc::kScreenRows rows: the title on row 1, the
// terminal window on rows 2 to 22, the prompt row, the status row and the
// key line on the last three rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keys.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_window.h"

namespace terminal {

enum Role : int {
  kRoleBackground = 0,  // the screen at start; received text with ANSI off
  kRoleStatus,          // status line
  kRoleLabel,           // prompt label
  kRolePrompt,          // prompt-row messages and typed input
  kRoleTitle,           // title row, key line, help window
  kRoleTerminal,        // terminal window
  kRolePortWindow,      // port-parameters window
  kRoleProtocolMenu,    // protocol menu
  kRoleTransfer,        // transfer window and its labels
  kRoleTransferFrame,   // transfer window frame and separator line
  kRoleTransferValue,   // transfer values, progress bar and status text
  kRoleOptions,         // options window
  kRoleCount
};

// Chooses the colour or monochrome column by the video mode.
void SetColourScheme();
uint8_t RoleAttr(int role);

inline int PromptRow() { return pc::kScreenRows - 2; }
inline int StatusRow() { return pc::kScreenRows - 1; }
inline int KeyLineRow() { return pc::kScreenRows; }

// ---- The current text window: the run time's (platform/pc/text_window),
// with the bell sounded rather than shown.
using pc::ClrScr;
using pc::GotoXY;
using pc::SetTextAttr;
using pc::SetTextWindow;
using pc::TextAttr;
using pc::TextWindow;
void FullScreenWindow();
// Whether writing in the window's last column wraps to the next line (and
// scrolls at the bottom). Off, the cursor stays on the row: what follows
// the last column is dropped and a backspace comes back to it.
void SetWrap(bool on);
// CR, LF and BS act, BEL sounds 220 Hz for 200 ms; every other byte is a
// glyph at the cursor.
void WriteChar(uint8_t byte);
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// Text straight into the screen at (row, col), cut at the right edge.
void PutText(int row, int col, std::string_view text, uint8_t attr);

// ---- Pop-up windows.
struct PopupWindow {
  pc::Rect outer;
  uint8_t attr = 0;
  bool framed = false;
  std::vector<pc::Cell> saved;
  int cursor_row = 1, cursor_col = 1;
};

inline constexpr int kMaxPopups = 5;

// Opens a window on the rectangle (columns x1..x2, rows y1..y2), framed or
// not, cleared in `attr`, and makes it the text window; nullptr when five
// are open.
PopupWindow* OpenPopup(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t frame_attr,
                       bool framed, std::string_view title);
// The text window becomes the window's inside in its attribute.
void ActivatePopup(PopupWindow* window);
// Puts back what the newest window covered and the cursor; the next window
// (or the whole screen) becomes the text window.
void ClosePopup(PopupWindow* window);
PopupWindow* TopPopup();
int PopupCount();

// Closes its window on every way out of a dialogue.
class PopupGuard {
 public:
  explicit PopupGuard(PopupWindow* window) : window_(window) {}
  ~PopupGuard() {
    if (window_) ClosePopup(window_);
  }
  PopupGuard(const PopupGuard&) = delete;
  PopupGuard& operator=(const PopupGuard&) = delete;
  PopupWindow* get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }
  // The window was closed by its owner.
  void Release() { window_ = nullptr; }
  // Guards another window (after Release).
  void Reset(PopupWindow* window) { window_ = window; }

 private:
  PopupWindow* window_;
};

// ---- Sounds, keys, the prompt row.
void AlarmBeep();
pc::KeyWord WaitForKey();
// The text centred on the prompt row; the beep is 220 Hz for 500 ms; with
// `wait` one key is read and returned (0 otherwise).
pc::KeyWord PromptMessage(std::string_view text, bool wait, bool beep);
void ClearPrompt();
void FlashMessage(std::string_view text, int ms);
void PromptAlert(std::string_view text);
// The one-line editor at the cursor: the text is the default, a printable
// first key replaces it, Backspace erases, Enter accepts; Esc, Ctrl-C and
// Ctrl-Break abandon (true is returned only for Enter).
bool ReadLineInput(std::string& text, size_t max);
// Edits `text` behind `label` on the prompt row; true when accepted and not
// empty.
bool PromptString(std::string_view label, size_t max, std::string& text);
// A one-key question with the default (Y or N) shown; true for Yes.
bool AskYesNoDefault(std::string_view question, char default_answer);

// The whole screen cleared, the text at its top, the alarm, then the exit
// procedures (which close the capture log and the port), the terminal given
// back, the text again on standard error, and exit code 1.
[[noreturn]] void FatalError(std::string_view text);

}  // namespace terminal
