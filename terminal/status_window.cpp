/*
 * Draws the pop-up that follows a running file transfer. The starting call to Show opens the
 * window and paints the labels and line settings; later calls repaint the values when Due finds
 * enough change; the ending call paints them a last time and closes the window. DrawValues notes
 * what it drew in drawn_, which is what Due compares against. The helpers format values to fixed
 * widths, so a new value covers the old one without the window being cleared.
 */
#include "terminal/status_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "terminal/text.h"

namespace terminal {
namespace {

// Also the room for the status text: 40 cells from column 28 end at column 67, inside the frame at
// 69.
constexpr int kBarWidth = 40;
constexpr uint8_t kDarkShade = 0xB2, kLightShade = 0xB0;
constexpr const char* kParityNames[] = {"None", "Odd", "Even", "Mark", "Space"};

uint8_t ValueAttr() {
  return RoleAttr(kRoleTransferValue);
}

void Value(int row, int col, std::string_view text) {
  PutText(row, col, text, ValueAttr());
}

// A name in a field of `width`: the name in the value colour, the rest of
// the field blanked in the window's own, so a shorter name never leaves the
// tail of a longer one behind nor paints cells the name does not use.
void NameField(int row, int col, std::string_view name, size_t width) {
  // Cut first: both sizes are unsigned, so a name longer than the field would make the subtraction
  // below wrap around.
  name = name.substr(0, width);
  Value(row, col, name);
  PutText(row, col + static_cast<int>(name.size()), std::string(width - name.size(), ' '),
          RoleAttr(kRoleTransfer));
}

// A number too wide for its field comes out as asterisks instead of running into the frame.
std::string Number(int64_t n, size_t width = 8) {
  return NumberField(LongToText(n), width);
}

// Leaves the field empty for 0, so a block count that cannot be worked out does not look like a
// real one.
std::string Blank0(int64_t n, size_t width = 8) {
  return NumberField(NumberOrBlank(n), width);
}

std::string Time(uint32_t seconds) {
  return NumberField(SecondsToMinSec(seconds), 8);
}

// Short names are padded to nine cells; the empty default lets NameField blank the whole field.
std::string BlockCheckName(serial::BlockCheck check) {
  switch (check) {
    case serial::BlockCheck::kChecksum:
      return "Checksum ";
    case serial::BlockCheck::kChecksum2:
      return "Checksum2";
    case serial::BlockCheck::kCrc16:
      return "Crc16    ";
    case serial::BlockCheck::kCrc32:
      return "Crc32    ";
    case serial::BlockCheck::kCrcKermit:
      return "CrcKermit";
    default:
      return "";
  }
}

// Blocks needed for `bytes`, rounded up; 0 without a block size.
int64_t BlocksFor(int64_t bytes, uint32_t block_size) {
  if (block_size == 0) return 0;
  // 10000 bytes in blocks of 1024 give 11023 / 1024 = 10, and an exact 1024 in blocks of 128 gives
  // 1151 / 128 = 8. The sum is done in 64 bits.
  return (bytes + block_size - 1) / block_size;
}

}  // namespace

// Part cells are dropped: with 6928 of 10000 bytes remaining, 0.3072 * 40 = 12.29 lights 12 cells,
// and with 10 remaining 39.96 still lights 39. With 3000 remaining of an announced 1000 the result
// is -80, which the clamp turns into 0.
int ProgressCells(int64_t bytes_remaining, int64_t file_size) {
  if (file_size <= 0) return 0;
  double fraction = 1.0 - static_cast<double>(bytes_remaining) / static_cast<double>(file_size);
  return std::clamp(static_cast<int>(std::trunc(fraction * kBarWidth)), 0, kBarWidth);
}

// Takes down the window if the transfer went away without an ending call.
TransferStatusWindow::~TransferStatusWindow() {
  if (window_) ClosePopup(window_);
}

// A starting call with the window already open skips the opening and just redraws the values.
// Without a window, calls that do not start one do nothing.
void TransferStatusWindow::Show(serial::Transfer& t, bool starting, bool ending) {
  if (starting && !window_) {
    const char* title = direction_ == TransferDirection::kUpload ? "   Sending File  "
                                                                   : "   Receiving File  ";
    window_ = OpenPopup(10, 4, 69, 22, RoleAttr(kRoleTransfer), RoleAttr(kRoleTransferFrame),
                        true, title);
    if (!window_) FatalError("Insufficient memory ");
    DrawLabels();
    DrawLineSettings();
  }
  if (!window_) return;
  if (starting || ending || Due(t)) DrawValues(t);
  if (ending) {
    ClosePopup(window_);
    window_ = nullptr;
  }
}

bool TransferStatusWindow::Due(serial::Transfer& t) {
  // A step is one 200th of the file, a fifth of a bar cell: 200 bytes for a file of 40000. The
  // floor of 1 matters for files under 200 bytes, where a step of 0 would make every call draw.
  const int64_t step = std::max<int64_t>(t.file_size() / 200, 1);
  // One of these is enough. The falling byte count catches a restart under the same name, and the
  // time limit keeps the clock and rates moving on a line too slow to complete a step.
  return t.file_name() != drawn_.file || t.total_errors() != drawn_.errors ||
         t.status_code() != drawn_.status || t.bytes_done() < drawn_.bytes ||
         t.bytes_done() - drawn_.bytes >= step ||
         std::chrono::steady_clock::now() - drawn_.at >= std::chrono::milliseconds(250);
}

void TransferStatusWindow::DrawLabels() {
  std::string moved = direction_ == TransferDirection::kUpload ? "SENT:" : "RECEIVED:";
  struct Label {
    int row;
    const char* left;
    std::string right;
  };
  const Label labels[] = {
      {5, "Protocol:", "Bytes " + moved},
      {6, "Block Check:", "Bytes Remaining:"},
      {7, "File Name:", "Blocks " + moved},
      {8, "File Size:", "Blocks Remaining:"},
      {9, "Block Size:", "Block Errors:"},
      {10, "Total Blocks:", "Total Errors:"},
      {12, "Est. Time:", "Char Rates:"},
      {13, "Elapsed Time:", "Efficiency:"},
      {14, "Remaining Time:", ""},
      {16, "Progress:", ""},
      {17, "Status:", ""},
      {19, "BAUD:", "StopBits:"},
      {20, "DataBits:", "Parity:"},
      {21, "Sfw Flow:", "Hdw Flow:"},
  };
  uint8_t attr = RoleAttr(kRoleTransfer);
  for (const Label& l : labels) {
    PutText(l.row, 12, l.left, attr);
    PutText(l.row, 43, l.right, attr);
  }
  // Two tees and 58 line cells cover columns 10 to 69, the full window width, so the rule joins
  // the frame on both sides.
  std::string rule(1, static_cast<char>(0xC3));
  rule.append(58, static_cast<char>(0xC4));
  rule.push_back(static_cast<char>(0xB4));
  PutText(18, 10, rule, RoleAttr(kRoleTransferFrame));
}

// Painted once, when the window opens, so the line must have its transfer settings before the
// first Show.
void TransferStatusWindow::DrawLineSettings() {
  serial::LineSettings line = port_.Settings();
  Value(19, 28, Number(line.baud));
  Value(20, 28, Number(line.data_bits));
  Value(21, 33, port_.SwFlowActive() ? " ON" : "OFF");
  Value(19, 60, Number(line.stop_bits));
  // The remainder keeps the index within the five names.
  Value(20, 60, PadLeft(kParityNames[line.parity % 5], 8));
  Value(21, 65, port_.HwFlowActive() ? " ON" : "OFF");
}

void TransferStatusWindow::DrawValues(serial::Transfer& t) {
  // Noted for forced drawings too, so Due measures from what is really on the screen.
  drawn_ = Drawn{t.file_name(), t.bytes_done(), t.total_errors(), t.status_code(),
                 std::chrono::steady_clock::now()};
  const int64_t size = t.file_size();
  const int64_t remaining = t.bytes_remaining();
  const uint32_t block = t.block_size();
  const uint32_t ticks = t.ElapsedTicks();

  NameField(5, 28, t.ProtocolName(), 9);
  NameField(6, 28, BlockCheckName(t.block_check()), 9);
  Value(7, 28, PadOrCut(ToUpperText(t.file_name()), 12));
  Value(8, 28, Blank0(size));
  Value(9, 28, Number(block));
  // Blocks of an exact multiple are not one more; without blocks, no counts.
  Value(10, 28, Blank0(BlocksFor(size, block)));
  Value(12, 28, Time(t.EstimateSeconds(size)));
  // 1675 / 92 is about 18.2 clock ticks a second, and adding 9 rounds to the nearest second: 9
  // ticks give 1656 / 1675 = 0, 10 give 1748 / 1675 = 1. In 32 bits the product would wrap after
  // about a month.
  Value(13, 28, Time(static_cast<uint32_t>((uint64_t{ticks} + 9) * 92 / 1675)));
  Value(14, 28, Time(t.EstimateSeconds(remaining)));

  Value(5, 60, Number(t.bytes_done()));
  Value(6, 60, Blank0(remaining));
  Value(7, 60, Number(t.blocks_done()));
  Value(8, 60, Blank0(BlocksFor(remaining, block)));
  Value(9, 60, Number(t.block_errors()));
  Value(10, 60, Number(t.total_errors()));

  double cps = ticks > 0 ? static_cast<double>(t.bytes_done()) / (ticks / 18.2) : 0.0;
  Value(12, 59, NumberField(LongToText(static_cast<int64_t>(cps)) + " cps", 9));
  uint32_t speed = connect_speed_ != 0 ? connect_speed_ : static_cast<uint32_t>(port_.Settings().baud);
  // Ten line bits carry one character, start and stop bit included. At 2400 the capacity is 240,
  // so 2184 bytes in 182 ticks, or 218.4 cps, show as 91%. The guard below covers a speed under
  // 10, which divides to 0.
  double capacity = speed / 10;
  double efficiency = capacity > 0 ? cps / capacity * 100 : 0.0;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.0f", efficiency);
  Value(13, 60, NumberField(percent, 7) + "%");

  // The dark bar is laid down while nothing has moved; after that, light cells are written over it
  // from the left.
  if (t.bytes_done() == 0) Value(16, 28, std::string(kBarWidth, static_cast<char>(kDarkShade)));
  Value(16, 28, std::string(ProgressCells(remaining, size), static_cast<char>(kLightShade)));

  // Blanked first, because status texts differ in length and a short one would leave the tail of
  // the last.
  Value(17, 28, std::string(kBarWidth, ' '));
  Value(17, 28, serial::StatusCodeText(t.status_code()).substr(0, kBarWidth));
}

}  // namespace terminal
