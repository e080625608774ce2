// The transfer status window: the fields of a running transfer, its
// progress bar and status text, and the line settings, drawn by the
// transfer's status procedure.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/serial/serial_port.h"
#include "platform/serial/transfer.h"
#include "terminal/screen.h"

namespace terminal {

enum class TransferDirection : uint8_t { kUpload = 0, kDownload = 1 };

// Light cells of the 40-cell progress bar: the part of the file done, never
// fewer than 0 or more than 40 (a sender may announce a size smaller than
// what it sends).
int ProgressCells(int64_t bytes_remaining, int64_t file_size);

class TransferStatusWindow {
 public:
  // `connect_speed` (0: none known) measures the efficiency; else the baud.
  TransferStatusWindow(serial::SerialPort& port, uint32_t connect_speed,
                       TransferDirection direction)
      : port_(port), connect_speed_(connect_speed), direction_(direction) {}
  ~TransferStatusWindow();
  TransferStatusWindow(const TransferStatusWindow&) = delete;
  TransferStatusWindow& operator=(const TransferStatusWindow&) = delete;

  // The status procedure.
  void Show(serial::Transfer& transfer, bool starting, bool ending);

 private:
  void DrawLabels();
  void DrawLineSettings();
  void DrawValues(serial::Transfer& t);
  // Whether the fields changed enough since the last drawing to be drawn
  // again: the screen is drawn a few times a second at most, not after
  // every block of a fast line.
  bool Due(serial::Transfer& t);

  serial::SerialPort& port_;
  uint32_t connect_speed_;
  TransferDirection direction_;
  PopupWindow* window_ = nullptr;

  struct Drawn {
    std::string file;
    int64_t bytes = -1;
    uint32_t errors = 0;
    int status = 0;
    std::chrono::steady_clock::time_point at;
  } drawn_;
};

}  // namespace terminal
