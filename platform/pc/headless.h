// The headless backend: the machine without a terminal, for tests.
//
// Input comes from a script of steps (keys, mouse events, waits). A step is
// released only when the program reads or polls input (ReadKey, KeyPressed,
// the mouse calls, WaitForInput) and the key buffer is empty, one step per
// poll, so keys are never typed ahead of what the program has consumed.
// Time is virtual: it starts at a fixed date (Tuesday 2 January 1996, 09:00)
// and moves only by delays, by waits in the script, and by 1 ms (or the
// poll's timeout) for each poll that finds no input. No real time passes.
//
// Running out of script fails instead of hanging: a blocking key read with
// no step left, or more than the idle limit (60 s virtual) of polling and
// delays since the last step was released (after the end of the script, or
// while the program leaves a given key unread), calls the exhaustion handler. By default it
// writes "headless: ..." and the screen to standard error and ends the
// process with exit code 124 (without the exit chain).
//
// In a GoogleTest scenario:
//     pc::Headless h;                 // installs itself, machine at power-on
//     h.PushKeys("abc");
//     h.PushKey(pc::key::kF1);
//     h.PushClick(2, 10);
//     RunSomething();
//     EXPECT_EQ(h.Row(1), "...");
// A program that ends with Halt ends the test process; test it with
// EXPECT_EXIT.
//
// Whole programs: ZEB_HEADLESS=<script file> runs any program headless; the
// file holds one step a line (see PushScript); `dump` steps write the screen
// to the file named by ZEB_HEADLESS_DUMP (appended), else to standard error.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/pc/clock.h"
#include "platform/pc/keys.h"
#include "platform/pc/mouse.h"

namespace pc {

// A sound the program made: pitch, start on the virtual clock, length.
struct ToneRecord {
  int hz = 0;
  uint64_t start_ms = 0;
  uint64_t ms = 0;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

inline constexpr int kScriptExhaustedExit = 124;

class Headless : public Backend {
 public:
  // Installs this object as the machine's backend and puts the machine at
  // power-on (screen cleared, keyboard, mouse and sound reset). The
  // destructor uninstalls it.
  Headless();
  ~Headless() override;
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // The backend for ZEB_HEADLESS: the script read from `path`; a file that
  // cannot be read or parsed ends the program with a message and exit code 2.
  static std::unique_ptr<Headless> FromScriptFile(const std::string& path);

  // --- the script -------------------------------------------------------
  void PushKey(KeyWord k);
  // Each character of UTF-8 `text` as its key (KeyForChar of its CP437 byte);
  // "\r" is Enter, "\x1b" Esc.
  void PushKeys(std::string_view text);
  // Press and release of `button` at (row, col).
  void PushClick(int row, int col, int button = kLeftButton);
  void PushPress(int row, int col, int button = kLeftButton);
  void PushRelease(int row, int col, int button = kLeftButton);
  void PushMove(int row, int col);
  // Lets `ms` of virtual time pass with no input.
  void PushWait(int ms);
  // Records the screen (into Dumps(), and for ZEB_HEADLESS into the dump file).
  void PushDump();
  // Steps in the script file's language, one a line:
  //   keys <text>                  the text's characters as keys
  //   key <name> [<name>...]       named keys (KeyFromName), e.g. key F1 Alt-X 3B00
  //   click|press|release <row> <col> [left|right|middle]
  //   move <row> <col>
  //   wait <ms>
  //   dump
  // Blank lines and lines starting with # are skipped. On a bad line returns
  // false, pushes nothing and sets `error` to "line N: ...".
  bool PushScript(std::string_view script, std::string* error);
  size_t PendingSteps() const { return steps_.size(); }

  // --- what the program did ---------------------------------------------
  // The screen as the user sees it (with the mouse pointer when shown):
  // 25 lines of 80 glyphs in UTF-8, each ended by "\n".
  std::string DumpText() const;
  // 25 lines of 80 attributes as two hex digits each, each ended by "\n".
  std::string DumpAttrs() const;
  // One row (1..25) of DumpText, without the line end.
  std::string Row(int row) const;
  const std::vector<ToneRecord>& Beeps() const { return tones_; }
  const std::vector<std::string>& Dumps() const { return dumps_; }
  // How often the terminal was handed to a child program.
  int Suspends() const { return suspends_; }

  // --- the machine --------------------------------------------------------
  void SetMousePresent(bool present) { mouse_present_ = present; }
  void SetStartTime(const DateTime& t) { start_ = t; }
  void SetIdleLimitMs(uint64_t ms) { idle_limit_ms_ = ms; }
  // Replaces the exhaustion handler; it should end the process (if it returns,
  // the process ends with kScriptExhaustedExit all the same).
  void OnExhausted(std::function<void(const std::string& why)> handler) {
    on_exhausted_ = std::move(handler);
  }
  uint64_t VirtualMs() const { return now_ms_; }

  // --- Backend ------------------------------------------------------------
  void Present() override {}
  void WaitInput(int timeout_ms, bool must, int extra_fd) override;
  uint64_t MonotonicMs() override { return now_ms_; }
  DateTime LocalTime() override;
  void Sleep(int ms) override;
  void SoundOn(int hz) override;
  void SoundOff() override;
  void Suspend() override { ++suspends_; }
  void Resume() override {}
  bool MouseAvailable() override { return mouse_present_; }
  bool HasTerminal() const override { return false; }

 private:
  struct Step {
    enum Kind { kKey, kMouse, kWait, kDump };
    explicit Step(Kind k) : kind(k) {}
    Kind kind;
    KeyWord key = 0;
    MouseEvent mouse;
    int ms = 0;
  };

  enum class Machine { kPowerOn, kAsItIs };
  explicit Headless(Machine machine);
  static Step KeyStep(KeyWord k);
  static Step MouseStep(MouseEvent::Kind kind, int row, int col, int button);
  void Add(const Step& s);
  void Advance(uint64_t ms);
  [[noreturn]] void Exhausted(const std::string& why);

  std::deque<Step> steps_;
  std::vector<ToneRecord> tones_;
  std::vector<std::string> dumps_;
  std::string dump_path_;  // for ZEB_HEADLESS; empty: standard error
  bool write_dumps_ = false;
  int suspends_ = 0;
  bool mouse_present_ = true;
  DateTime start_ = MakeDateTime(1996, 1, 2, 9, 0, 0);
  uint64_t now_ms_ = 0;
  uint64_t idle_limit_ms_ = 60000;
  uint64_t last_step_at_ = 0;  // when the last step was released
  std::function<void(const std::string&)> on_exhausted_;
};

}  // namespace pc
