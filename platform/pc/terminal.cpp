#include "platform/pc/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/key_decoder.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "platform/pc/settings.h"

namespace pc {
namespace {

// How long the bytes of one key sequence may lag behind its Esc.
constexpr int kEscTimeoutMs = 50;

// --- state the signal handlers reach ----------------------------------------
// Only async-signal-safe work happens in a handler: flags, tcsetattr, write.
struct termios saved_termios;
bool have_saved_termios = false;
volatile sig_atomic_t terminal_active = 0;
volatile sig_atomic_t end_signal = 0;    // SIGTERM, SIGHUP: end through Halt
volatile sig_atomic_t break_signal = 0;  // SIGINT from outside: Ctrl-Break
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;  // after SIGTSTP/SIGCONT: repaint
// What puts the terminal back: mouse reports off, colours reset, cursor shown,
// the normal screen back. Built once at start.
char restore_text[256];
size_t restore_len = 0;
const char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

void WriteAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void EmergencyRestore() {
  if (!terminal_active) return;
  WriteAll(restore_text, restore_len);
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void OnFatalSignal(int sig) {
  EmergencyRestore();
  terminal_active = 0;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnEndSignal(int sig) {
  end_signal = sig;
}
void OnInterrupt(int) {
  break_signal = 1;
}
void OnResize(int) {
  resized = 1;
}

struct termios raw_termios;

void OnStop(int) {
  int saved_errno = errno;
  EmergencyRestore();
  // The stop is blocked while its handler runs: unblocked, the raise stops the
  // process here; still blocked, it would wait for the handler's return and
  // meet this handler again, for ever.
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued: take the terminal again; the main loop repaints.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &sa, nullptr);
  if (terminal_active) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios);
    continued = 1;
  }
  errno = saved_errno;
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// PC colour numbers (blue = 1, red = 4) to curses' (red = 1, blue = 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class Terminal;
Terminal* the_terminal = nullptr;

class Terminal : public Backend {
 public:
  bool Start(std::string& error);
  void Present() override;
  void WaitInput(int timeout_ms, bool must, int extra_fd) override;
  uint64_t MonotonicMs() override;
  DateTime LocalTime() override;
  void Sleep(int ms) override;
  void SoundOn(int) override { beep(); }
  void SoundOff() override {}
  void Suspend() override;
  void Resume() override;
  bool MouseAvailable() override { return mouse_; }
  void Shutdown() override;

 private:
  void TakeTerminal();
  void HandleFlags();
  void ReadInput(int timeout_ms, int extra_fd);
  void Deliver(const std::vector<InputEvent>& events);
  attr_t Attributes(uint8_t attr, short& pair);
  bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }
  void Invalidate() { drawn_valid_ = false; }

  SCREEN* screen_ = nullptr;
  bool mono_ = false;
  bool colours16_ = false;
  bool mouse_ = false;
  int suspended_ = 0;
  KeyDecoder decoder_;
  std::array<Cell, kScreenRows * kScreenCols> drawn_{};
  bool drawn_valid_ = false;
  uint64_t drawn_version_ = ~0ull;
  int drawn_pointer_row_ = 0, drawn_pointer_col_ = 0;
  bool drawn_pointer_ = false;
};

bool Terminal::Start(std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "ZEB needs a terminal (standard input and output are not one).";
    return false;
  }
  if (::tcgetattr(STDIN_FILENO, &saved_termios) == 0) have_saved_termios = true;

  // Glyphs go out as UTF-8, whatever the locale says of the user's language.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 && !std::setlocale(LC_CTYPE, "C.UTF-8"))
    std::setlocale(LC_CTYPE, "en_US.UTF-8");

  const char* term = std::getenv("TERM");
  const std::string cannot =
      std::string("ZEB cannot use this terminal (TERM=") + (term ? term : "");
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    error = cannot + ").";
    return false;
  }
  set_term(screen_);
  // Without cursor addressing (a dumb terminal, a printing one) nothing
  // could be drawn where it belongs: the program would run blind.
  const char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    error = cannot + ": it cannot move the cursor).";
    return false;
  }
  if (TooSmall()) {
    int lines = LINES, cols = COLS;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    error = "ZEB needs a terminal of at least 80 columns and 25 lines; this one has " +
            std::to_string(cols) + " columns and " + std::to_string(lines) + " lines.";
    return false;
  }

  mono_ = VideoMode() == 7;
  if (!mono_ && has_colors()) {
    start_color();
    colours16_ = COLORS >= 16 && COLOR_PAIRS >= 257;
  } else {
    mono_ = true;
  }
  mouse_ = MouseSetting();

  restore_len = 0;
  auto add = [](const char* s) {
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(s);
    if (restore_len + n < sizeof restore_text) {
      std::memcpy(restore_text + restore_len, s, n);
      restore_len += n;
    }
  };
  add(kMouseOff);
  add("\x1b[0m\x1b[?25h");
  add(tigetstr(const_cast<char*>("rmcup")));

  TakeTerminal();
  terminal_active = 1;

  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kFatalSignals) ::sigaction(sig, &sa, nullptr);
  sa.sa_flags = 0;
  sa.sa_handler = OnEndSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = OnInterrupt;
  ::sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &sa, nullptr);
  ::atexit([] {
    if (the_terminal) the_terminal->Shutdown();
  });
  return true;
}

// Raw keys: no signals from ^C ^Z ^\, no flow control from ^S ^Q, no CR to
// LF mapping, no echo; ncurses keeps this as the program mode.
void Terminal::TakeTerminal() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  struct termios t;
  if (::tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT);
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    raw_termios = t;
  }
  def_prog_mode();
  if (mouse_) WriteAll(kMouseOn, sizeof kMouseOn - 1);
  clearok(curscr, TRUE);
  Invalidate();
}

attr_t Terminal::Attributes(uint8_t attr, short& pair) {
  pair = 0;
  if (mono_) {
    // The monochrome adapter: 70h reverse, x1h underline, 08h bright, blank
    // when the foreground is the background; the blink bit blinks.
    attr_t a = A_NORMAL;
    int fg = attr & 7, bg = (attr >> 4) & 7;
    if (bg == 7 && fg != 7)
      a |= A_REVERSE;
    else if (fg == 1)
      a |= A_UNDERLINE;
    else if (fg == 0 && bg == 0)
      a |= A_INVIS;
    if (attr & 0x08) a |= A_BOLD;
    if (attr & 0x80) a |= A_BLINK;
    return a;
  }
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x0F;  // the blink bit makes the background bright
  attr_t a = A_NORMAL;
  short cf, cb;
  if (colours16_) {
    cf = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
    cb = static_cast<short>(kCursesColour[bg & 7] + (bg & 8));
    pair = static_cast<short>(1 + bg * 16 + fg);
  } else {
    cf = kCursesColour[fg & 7];
    cb = kCursesColour[bg & 7];
    if (fg & 8) a |= A_BOLD;
    pair = static_cast<short>(1 + (bg & 7) * 8 + (fg & 7));
  }
  if (pair < COLOR_PAIRS) {
    short f, b;
    if (pair_content(pair, &f, &b) == ERR || f != cf || b != cb) init_pair(pair, cf, cb);
  } else {
    pair = 0;
  }
  return a;
}

void Terminal::Present() {
  if (suspended_ > 0 || screen_ == nullptr) return;
  HandleFlags();
  const Screen& s = TheScreen();
  MouseStatus m{};
  bool pointer = MouseVisible();
  if (pointer) m = PeekMouse();
  if (drawn_valid_ && s.Version() == drawn_version_ && pointer == drawn_pointer_ &&
      (!pointer || (m.row == drawn_pointer_row_ && m.col == drawn_pointer_col_)))
    return;
  if (TooSmall()) {
    erase();
    mvaddstr(0, 0, "Please make the terminal at least 80 x 25.");
    refresh();
    drawn_valid_ = false;
    return;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      Cell c = DisplayedCell(s, row, col);
      Cell& d = drawn_[(row - 1) * kScreenCols + (col - 1)];
      if (drawn_valid_ && c == d) continue;
      d = c;
      short pair;
      attr_t a = Attributes(c.attr, pair);
      wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(c.ch)), L'\0'};
      cchar_t cc;
      setcchar(&cc, wc, a, pair, nullptr);
      mvadd_wch(row - 1, col - 1, &cc);
    }
  }
  drawn_valid_ = true;
  drawn_version_ = s.Version();
  drawn_pointer_ = pointer;
  drawn_pointer_row_ = m.row;
  drawn_pointer_col_ = m.col;
  CursorShape shape = s.Shape();
  curs_set(shape.Hidden() ? 0 : (shape.start <= 2 ? 2 : 1));
  move(s.CursorRow() - 1, s.CursorCol() - 1);
  refresh();
}

void Terminal::HandleFlags() {
  if (end_signal) Halt(128 + end_signal);
  if (break_signal) {
    break_signal = 0;
    DeliverKey(key::kCtrlBreak);
  }
  if (continued) {
    // The stop gave the terminal back whole, the alternate screen too; the
    // next refresh takes it again as after a Suspend.
    continued = 0;
    endwin();
    reset_prog_mode();
    TakeTerminal();
  }
  if (resized) {
    resized = 0;
    struct winsize ws;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    Invalidate();
  }
}

void Terminal::Deliver(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    if (e.is_mouse)
      DeliverMouse(e.mouse);
    else
      DeliverKey(e.key);
  }
}

void Terminal::ReadInput(int timeout_ms, int extra_fd) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {extra_fd, POLLIN, 0}};
  int n = ::poll(fds, extra_fd >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
  std::vector<InputEvent> events;
  for (;;) {
    char buf[256];
    ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The terminal is gone: as a hang-up.
      end_signal = SIGHUP;
      HandleFlags();
      return;
    }
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(got)), events);
    if (!decoder_.Pending()) break;
    pollfd more{STDIN_FILENO, POLLIN, 0};
    if (::poll(&more, 1, kEscTimeoutMs) <= 0) {
      decoder_.Timeout(events);
      break;
    }
  }
  Deliver(events);
}

void Terminal::WaitInput(int timeout_ms, bool must, int extra_fd) {
  HandleFlags();
  ReadInput(must ? -1 : timeout_ms, extra_fd);
  HandleFlags();
}

uint64_t Terminal::MonotonicMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

DateTime Terminal::LocalTime() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  ::localtime_r(&ts.tv_sec, &tm);
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.day_of_week = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

void Terminal::Sleep(int ms) {
  uint64_t end = MonotonicMs() + static_cast<uint64_t>(ms);
  for (;;) {
    HandleFlags();
    uint64_t now = MonotonicMs();
    if (now >= end) return;
    uint64_t left = end - now;
    timespec ts{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
    ::nanosleep(&ts, nullptr);
  }
}

// The child gets the screen as the program last drew it, as a child of DOS
// did: presented first ("Dropping to DOS..." and the like must be seen) and
// left in place rather than swapped for the normal screen, with the cursor
// where the program put it, shown, and plain colours.
void Terminal::Suspend() {
  if (suspended_ == 0 && screen_ != nullptr) Present();
  if (suspended_++ > 0 || screen_ == nullptr) return;
  // The terminal is the child's now: a signal must neither restore nor take it.
  terminal_active = 0;
  WriteAll(kMouseOff, sizeof kMouseOff - 1);
  vidattr(A_NORMAL);
  curs_set(1);
  refresh();  // sends the two changes above; nothing else is left to draw
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void Terminal::Resume() {
  if (suspended_ == 0 || --suspended_ > 0 || screen_ == nullptr) return;
  // A child that used the alternate screen itself left it when it ended.
  const char* alternate = tigetstr(const_cast<char*>("smcup"));
  if (alternate != nullptr && alternate != reinterpret_cast<char*>(-1))
    WriteAll(alternate, std::strlen(alternate));
  // The child may have left any colours set: make curses' idea of them true
  // again by a change it sends itself.
  vidattr(A_BOLD);
  vidattr(A_NORMAL);
  reset_prog_mode();
  TakeTerminal();
  terminal_active = 1;
  Present();
}

void Terminal::Shutdown() {
  if (screen_ == nullptr) return;
  if (suspended_ == 0) {
    WriteAll(kMouseOff, sizeof kMouseOff - 1);
    endwin();
  }
  terminal_active = 0;
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  delscreen(screen_);
  screen_ = nullptr;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int sig : kFatalSignals) ::sigaction(sig, &sa, nullptr);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend() {
  auto t = std::make_unique<Terminal>();
  std::string error;
  if (!t->Start(error)) HaltWithMessage(error, 1);
  the_terminal = t.get();
  return t;
}

}  // namespace pc
