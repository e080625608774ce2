#include "platform/pc/headless.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pc/cp437.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/screen.h"
#include "platform/pc/settings.h"
#include "platform/pc/words.h"

namespace pc {
namespace {

bool ParseInt(std::string_view s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseButton(std::string_view s, int& button) {
  if (s == "left")
    button = kLeftButton;
  else if (s == "right")
    button = kRightButton;
  else if (s == "middle")
    button = kMiddleButton;
  else
    return false;
  return true;
}

}  // namespace

Headless::Headless() : Headless(Machine::kPowerOn) {}

Headless::Headless(Machine machine) {
  InstallBackend(this);
  if (machine == Machine::kPowerOn) {
    ResetMachine();
    TheScreen().Clear();
    TheScreen().SetCursor(1, 1);
    TheScreen().SetShape(CursorShape{});
  }
}

Headless::~Headless() {
  if (InstalledBackend() == this) InstallBackend(nullptr);
}

std::unique_ptr<Headless> Headless::FromScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ZEB_HEADLESS: cannot read the script file %s\n", path.c_str());
    std::exit(2);
  }
  std::stringstream text;
  text << in.rdbuf();
  // The program may have drawn before its first input or time call chose
  // this backend: the machine stays as it is.
  std::unique_ptr<Headless> h(new Headless(Machine::kAsItIs));
  std::string error;
  if (!h->PushScript(text.str(), &error)) {
    std::fprintf(stderr, "ZEB_HEADLESS: %s: %s\n", path.c_str(), error.c_str());
    std::exit(2);
  }
  h->write_dumps_ = true;
  h->dump_path_ = HeadlessDumpSetting();
  return h;
}

Headless::Step Headless::KeyStep(KeyWord k) {
  Step s(Step::kKey);
  s.key = k;
  return s;
}

Headless::Step Headless::MouseStep(MouseEvent::Kind kind, int row, int col, int button) {
  Step s(Step::kMouse);
  s.mouse = MouseEvent{kind, row, col, button};
  return s;
}

void Headless::Add(const Step& s) {
  steps_.push_back(s);
}

void Headless::PushKey(KeyWord k) {
  Add(KeyStep(k));
}

void Headless::PushKeys(std::string_view text) {
  for (char c : Utf8ToCp437(text)) PushKey(KeyForChar(static_cast<uint8_t>(c)));
}

void Headless::PushPress(int row, int col, int button) {
  Add(MouseStep(MouseEvent::kPress, row, col, button));
}

void Headless::PushRelease(int row, int col, int button) {
  Add(MouseStep(MouseEvent::kRelease, row, col, button));
}

void Headless::PushClick(int row, int col, int button) {
  PushPress(row, col, button);
  PushRelease(row, col, button);
}

void Headless::PushMove(int row, int col) {
  Add(MouseStep(MouseEvent::kMove, row, col, kLeftButton));
}

void Headless::PushWait(int ms) {
  Step s(Step::kWait);
  s.ms = ms;
  Add(s);
}

void Headless::PushDump() {
  Add(Step(Step::kDump));
}

bool Headless::PushScript(std::string_view script, std::string* error) {
  std::vector<Step> parsed;  // a bad line pushes nothing
  int line_no = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = "line " + std::to_string(line_no) + ": " + what;
    return false;
  };
  while (pos <= script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> w = SplitWords(line);
    if (w.empty() || w[0][0] == '#') continue;
    std::string_view cmd = w[0];
    if (cmd == "keys") {
      size_t at = line.find("keys") + 4;
      if (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      for (char c : Utf8ToCp437(line.substr(at)))
        parsed.push_back(KeyStep(KeyForChar(static_cast<uint8_t>(c))));
    } else if (cmd == "key") {
      if (w.size() < 2) return fail("key needs a key name");
      for (size_t i = 1; i < w.size(); ++i) {
        auto k = KeyFromName(w[i]);
        if (!k) return fail("unknown key name \"" + std::string(w[i]) + "\"");
        parsed.push_back(KeyStep(*k));
      }
    } else if (cmd == "click" || cmd == "press" || cmd == "release" || cmd == "move") {
      int row = 0, col = 0, button = kLeftButton;
      if (w.size() < 3 || !ParseInt(w[1], 1, kScreenRows, row) ||
          !ParseInt(w[2], 1, kScreenCols, col))
        return fail(std::string(cmd) + " needs a row (1-25) and a column (1-80)");
      if (w.size() > 3 && (cmd == "move" || !ParseButton(w[3], button)))
        return fail("unknown button \"" + std::string(w[3]) + "\"");
      if (w.size() > 4) return fail("too many words");
      if (cmd == "click" || cmd == "press")
        parsed.push_back(MouseStep(MouseEvent::kPress, row, col, button));
      if (cmd == "click" || cmd == "release")
        parsed.push_back(MouseStep(MouseEvent::kRelease, row, col, button));
      if (cmd == "move") parsed.push_back(MouseStep(MouseEvent::kMove, row, col, kLeftButton));
    } else if (cmd == "wait") {
      int ms = 0;
      if (w.size() != 2 || !ParseInt(w[1], 0, 86400000, ms)) return fail("wait needs milliseconds");
      Step step(Step::kWait);
      step.ms = ms;
      parsed.push_back(step);
    } else if (cmd == "dump") {
      if (w.size() != 1) return fail("dump takes nothing");
      parsed.push_back(Step(Step::kDump));
    } else {
      return fail("unknown step \"" + std::string(cmd) + "\"");
    }
  }
  for (const Step& s : parsed) Add(s);
  return true;
}

void Headless::Advance(uint64_t ms) {
  now_ms_ += ms;
  if (now_ms_ - last_step_at_ > idle_limit_ms_)
    Exhausted("the program kept waiting for more than " + std::to_string(idle_limit_ms_) +
              " ms (virtual) " +
              (steps_.empty() ? "after the last scripted step" : "without reading the keys given"));
}

void Headless::Exhausted(const std::string& why) {
  if (on_exhausted_) on_exhausted_(why);
  std::fprintf(stderr, "headless: %s\n%s", why.c_str(), DumpText().c_str());
  std::fflush(nullptr);
  std::_Exit(kScriptExhaustedExit);
}

void Headless::WaitInput(int timeout_ms, bool must, int extra_fd) {
  // Nothing more is typed until the program has read what it was given.
  if (!internal::KeyBufferEmpty()) {
    Advance(1);
    return;
  }
  while (!steps_.empty()) {
    Step s = steps_.front();
    steps_.pop_front();
    last_step_at_ = now_ms_;
    switch (s.kind) {
      case Step::kKey:
        DeliverKey(s.key);
        return;
      case Step::kMouse:
        DeliverMouse(s.mouse);
        return;
      case Step::kWait:
        now_ms_ += static_cast<uint64_t>(s.ms);
        last_step_at_ = now_ms_;
        if (!must) return;
        break;
      case Step::kDump: {
        std::string text = DumpText();
        dumps_.push_back(text);
        if (write_dumps_) {
          FILE* f = dump_path_.empty() ? stderr : std::fopen(dump_path_.c_str(), "a");
          if (f) {
            std::fputs(text.c_str(), f);
            std::fputs("\f\n", f);
            if (f != stderr) std::fclose(f);
          }
        }
        break;
      }
    }
  }
  if (must) Exhausted("the program waits for a key but the script has run out");
  if (extra_fd >= 0) {
    // A real descriptor (a serial line's peer) runs on real time: wait for it
    // for real, and let the same time pass on the virtual clock.
    pollfd p{extra_fd, POLLIN, 0};
    int wait = timeout_ms < 0 ? 0 : timeout_ms;
    if (::poll(&p, 1, wait) > 0) {
      Advance(1);
      return;
    }
  }
  Advance(timeout_ms > 0 ? static_cast<uint64_t>(timeout_ms) : 1);
}

DateTime Headless::LocalTime() {
  return AddMilliseconds(start_, now_ms_);
}

void Headless::Sleep(int ms) {
  Advance(ms > 0 ? static_cast<uint64_t>(ms) : 0);
}

void Headless::SoundOn(int hz) {
  tones_.push_back(ToneRecord{hz, now_ms_, 0});
}

void Headless::SoundOff() {
  if (!tones_.empty()) tones_.back().ms = now_ms_ - tones_.back().start_ms;
}

std::string Headless::Row(int row) const {
  std::string out;
  for (int col = 1; col <= kScreenCols; ++col)
    AppendUtf8(out, Cp437ToUnicode(DisplayedCell(TheScreen(), row, col).ch));
  return out;
}

std::string Headless::DumpText() const {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) out += Row(row) + "\n";
  return out;
}

std::string Headless::DumpAttrs() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      uint8_t a = DisplayedCell(TheScreen(), row, col).attr;
      out.push_back(kHex[a >> 4]);
      out.push_back(kHex[a & 15]);
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace pc
