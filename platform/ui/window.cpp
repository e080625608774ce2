#include "platform/ui/window.h"

#include <algorithm>

#include "platform/pc/clock.h"

namespace ui {
namespace {

bool OnScreen(const pc::Rect& r) {
  return r.top >= 1 && r.left >= 1 && r.bottom <= pc::kScreenRows && r.right <= pc::kScreenCols &&
         r.top <= r.bottom && r.left <= r.right;
}

}  // namespace

Window::Window(const pc::Rect& area, const ColourSet& colours, uint32_t options)
    : area_(area), colours_(colours), options_(options) {
  if (!OnScreen(Outer())) status_ = kErrorBadCoordinates;
}

pc::Rect Window::Outer() const {
  return (options_ & kWindowFramed) ? Grow(area_) : area_;
}

void Window::SetShadow(bool on) {
  options_ = on ? (options_ | kWindowShadow) : (options_ & ~uint32_t{kWindowShadow});
}

void Window::SetExplode(bool on, int stage_ms) {
  options_ = on ? (options_ | kWindowExplode) : (options_ & ~uint32_t{kWindowExplode});
  stage_ms_ = stage_ms;
}

pc::Rect Window::Footprint() const {
  return (options_ & kWindowShadow) ? WithShadow(Outer()) : Outer();
}

// The explosion grows the frame from the middle of the window, in as many
// stages as it takes the longer side to grow one cell at each end per stage;
// the last stage is the window itself.
int Window::Stages() const {
  pc::Rect o = Outer();
  return std::max(1, (std::max(o.Rows(), o.Cols()) + 1) / 2);
}

pc::Rect Window::StageRect(int stage) const {
  pc::Rect o = Outer();
  int n = Stages();
  int rows = std::max(1, o.Rows() * stage / n);
  int cols = std::max(1, o.Cols() * stage / n);
  int top = o.top + (o.Rows() - rows) / 2;
  int left = o.left + (o.Cols() - cols) / 2;
  return pc::Rect{top, left, top + rows - 1, left + cols - 1};
}

void Window::DrawStage(const pc::Rect& outer) {
  pc::Screen& s = pc::TheScreen();
  s.Fill(outer, pc::Cell{' ', TextAttr()});
  if ((options_ & kWindowFramed) && outer.Rows() >= 2 && outer.Cols() >= 2)
    DrawFrame(s, outer, frame_, Attr(kFrameColour));
}

void Window::Paint() {
  pc::Screen& s = pc::TheScreen();
  if (options_ & kWindowFramed) DrawFrame(s, Outer(), frame_, Attr(kFrameColour));
  if (options_ & kWindowShadow) DrawShadow(s, Outer(), Attr(kShadowColour));
  if (options_ & kWindowClear) Clear();
  DrawContents();
}

void Window::Draw() {
  if (status_ != 0) return;
  pc::Screen& s = pc::TheScreen();
  if (!drawn_) {
    saved_area_ = Footprint();
    saved_ = s.Save(saved_area_);
    saved_cursor_row_ = s.CursorRow();
    saved_cursor_col_ = s.CursorCol();
    if (options_ & kWindowExplode) {
      for (int stage = 1; stage < Stages(); ++stage) {
        DrawStage(StageRect(stage));
        pc::Delay(stage_ms_);
      }
    }
    drawn_ = true;
  }
  Paint();
  s.SetCursor(area_.top, area_.left);
}

void Window::Erase() {
  if (!drawn_) return;
  pc::Screen& s = pc::TheScreen();
  if (options_ & kWindowExplode) {
    for (int stage = Stages() - 1; stage >= 1; --stage) {
      s.Restore(saved_area_, saved_);
      DrawStage(StageRect(stage));
      pc::Delay(stage_ms_);
    }
  }
  s.Restore(saved_area_, saved_);
  s.SetCursor(saved_cursor_row_, saved_cursor_col_);
  saved_.clear();
  drawn_ = false;
}

void Window::Clear() {
  pc::TheScreen().Fill(area_, pc::Cell{' ', TextAttr()});
}

void Window::WriteAt(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > area_.Rows() || col < 1 || col > area_.Cols()) return;
  size_t room = static_cast<size_t>(area_.Cols() - col + 1);
  pc::TheScreen().Write(area_.top + row - 1, area_.left + col - 1, text.substr(0, room), attr);
}

}  // namespace ui
