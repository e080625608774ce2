// Plain windows: a rectangle of the screen with a text colour, optionally a
// frame one cell outside it and a drop shadow, that saves the cells it covers
// when it is drawn and puts them back when it is erased.
//
// Invariant: while a window is drawn it holds the exact cells (and the
// cursor) that its frame, area and shadow covered before, so windows drawn
// and erased in reverse order leave the screen as it was. Drawing a drawn
// window again repaints it in place and keeps what it saved.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc/screen.h"
#include "platform/ui/colours.h"
#include "platform/ui/frame.h"

namespace ui {

// Window option bits.
enum WindowOption : uint32_t {
  kWindowFramed = 0x0001,   // a frame one cell outside the area
  kWindowClear = 0x0002,    // the area is cleared whenever the window is drawn
  kWindowShadow = 0x0008,   // a drop shadow at the lower right of the frame
  kWindowExplode = 0x1000,  // opens and closes in stages
};

// Window error codes and construction statuses: class * 10000 + number.
inline constexpr int kErrorNoMemory = 8;            // "Insufficient memory"
inline constexpr int kErrorBadCoordinates = 20001;  // the window does not fit the screen
inline constexpr int kErrorBadMenuItem = 20002;     // a menu item that its window cannot hold

inline constexpr int kDefaultStageMs = 10;

class Window {
 public:
  // `area` is the inside; with kWindowFramed the frame lies one cell outside
  // it, and the whole (frame included) must lie on the screen, else Status()
  // is kErrorBadCoordinates.
  Window(const pc::Rect& area, const ColourSet& colours, uint32_t options);
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // 0 when the window was made, else its construction status.
  int Status() const { return status_; }

  const pc::Rect& Area() const { return area_; }
  // The area with its frame (the area itself when unframed).
  pc::Rect Outer() const;
  uint32_t Options() const { return options_; }
  const ColourSet& Colours() const { return colours_; }
  // The attribute of a colour slot for the video mode.
  uint8_t Attr(ColourSlot slot) const { return Pick(Slot(colours_, slot)); }

  void SetFrameChars(const FrameChars& chars) { frame_ = chars; }
  const FrameChars& Frame() const { return frame_; }
  // The window text pair; slot 1 of the colour set until set.
  void SetTextColours(ColourPair pair) { colours_[kTextColour - 1] = pair; }
  uint8_t TextAttr() const { return Attr(kTextColour); }
  void SetShadow(bool on);
  // Staged opening and closing with `stage_ms` between stages.
  void SetExplode(bool on, int stage_ms = kDefaultStageMs);

  bool IsDrawn() const { return drawn_; }
  // Saves what the window covers and shows it (or repaints it when drawn):
  // frame, shadow, the cleared area with kWindowClear, then DrawContents().
  // The cursor is left at the top left of the area.
  void Draw();
  // Puts back what the window covered. Nothing when it is not drawn.
  void Erase();

  // Fills the area with blanks in the text attribute.
  void Clear();
  // Writes text at (row, col) of the area (both from 1), cut at its right edge.
  void WriteAt(int row, int col, std::string_view text) { WriteAt(row, col, text, TextAttr()); }
  void WriteAt(int row, int col, std::string_view text, uint8_t attr);

 protected:
  // The window's own contents, drawn after the frame by Draw().
  virtual void DrawContents() {}

 private:
  pc::Rect Footprint() const;
  void DrawStage(const pc::Rect& outer);
  int Stages() const;
  pc::Rect StageRect(int stage) const;
  void Paint();

  pc::Rect area_;
  ColourSet colours_;
  uint32_t options_;
  int stage_ms_ = kDefaultStageMs;
  FrameChars frame_ = kDefaultFrame;
  int status_ = 0;

  bool drawn_ = false;
  pc::Rect saved_area_;
  std::vector<pc::Cell> saved_;
  int saved_cursor_row_ = 1, saved_cursor_col_ = 1;
};

}  // namespace ui
