#include "platform/pc/command_processor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/pc/backend.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/words.h"

extern char** environ;

namespace pc {
namespace {

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The command of a "/C command" tail, or nullopt for any other tail.
std::optional<std::string_view> SlashCCommand(std::string_view tail) {
  tail = TrimLeft(tail);
  if (tail.size() >= 2 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c') &&
      (tail.size() == 2 || tail[2] == ' ' || tail[2] == '\t'))
    return TrimLeft(tail.substr(2));
  return std::nullopt;
}

std::string_view FirstWord(std::string_view command) {
  return command.substr(0, command.find_first_of(" \t"));
}

std::string Lower(std::string_view word) {
  std::string name;
  for (char c : word)
    name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return name;
}

bool HasProgramExtension(const std::string& lower_name) {
  for (const char* ext : {".exe", ".com"})
    if (lower_name.size() > 4 && lower_name.compare(lower_name.size() - 4, 4, ext) == 0)
      return true;
  return false;
}

bool HasFolder(std::string_view word) {
  return word.find_first_of("/\\:") != std::string_view::npos;
}

// This system's program for a DOS program name, or "" when it is not one.
std::string SiblingProgram(std::string_view word, const std::string& program_dir) {
  if (word.empty() || HasFolder(word)) return "";
  std::string name = Lower(word);
  if (HasProgramExtension(name)) name.resize(name.size() - 4);
  std::string path = program_dir + "/" + name;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    return "";
  return path;
}

// Where an end signal (SIGTERM, SIGHUP) to this process is passed on while a
// child runs (its process, or minus its process group), and the signal.
volatile sig_atomic_t running_child = 0;
volatile sig_atomic_t end_request = 0;

void PassOnEnd(int sig) {
  end_request = sig;
  if (running_child != 0) ::kill(static_cast<pid_t>(running_child), sig);
}

// Makes `group` the terminal's foreground process group. A process outside
// the foreground group that does so would be stopped by SIGTTOU: it is held
// off meanwhile.
void TakeForeground(pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(STDIN_FILENO, group);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

}  // namespace

struct BreakIgnored::Saved {
  struct sigaction interrupt, quit;
};

BreakIgnored::BreakIgnored() : saved_(std::make_unique<Saved>()) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &saved_->interrupt);
  ::sigaction(SIGQUIT, &ignore, &saved_->quit);
}

BreakIgnored::~BreakIgnored() {
  ::sigaction(SIGINT, &saved_->interrupt, nullptr);
  ::sigaction(SIGQUIT, &saved_->quit, nullptr);
}

std::string ProgramDirectory() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CommandProcessorPath() {
  std::string comspec = GetEnv("COMSPEC");
  return comspec.empty() ? "/bin/sh" : comspec;
}

std::vector<std::string> CommandProcessorArgs(const std::string& comspec, std::string_view tail,
                                              const std::string& program_dir) {
  std::vector<std::string> argv{comspec};
  if (std::optional<std::string_view> command = SlashCCommand(tail)) {
    std::string_view first = FirstWord(*command);
    std::string sibling = SiblingProgram(first, program_dir);
    argv.push_back("-c");
    argv.push_back(sibling.empty()
                       ? std::string(*command)
                       : ShellQuoted(sibling) + std::string(command->substr(first.size())));
    return argv;
  }
  for (std::string_view w : SplitWords(tail)) argv.emplace_back(w);
  return argv;
}

ExecResult Exec(const std::string& program, const std::vector<std::string>& argv,
                const Environment* env) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  const bool no_terminal = !TheBackend().HasTerminal();
  // On a terminal this program holds, the child runs as a job of its own, as
  // a shell runs one: its process group is the terminal's foreground group,
  // so that the terminal's signals reach it and whatever it starts, and an
  // end signal passed on reaches them all.
  const bool as_job = !no_terminal && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();

  // A close-on-exec pipe carries the errno of a failed execve back; a
  // successful one closes it unseen.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return ExecResult{DosErrorFromErrno(errno), 0};

  TheBackend().Suspend();
  std::optional<BreakIgnored> break_ignored(std::in_place);
  // An end signal while the child runs ends the child first: it has the
  // terminal, and must give it back before this program can.
  struct sigaction pass_on {};
  pass_on.sa_handler = PassOnEnd;
  sigemptyset(&pass_on.sa_mask);
  struct sigaction old_end[std::size(kEndSignals)];
  end_request = 0;
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    ::sigaction(kEndSignals[i], &pass_on, &old_end[i]);

  pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
    if (as_job) {
      ::setpgid(0, 0);
      TakeForeground(::getpid());
    }
    if (no_terminal) {
      int null = ::open("/dev/null", O_RDONLY);
      if (null >= 0) ::dup2(null, STDIN_FILENO);
    }
    ::execve(program.c_str(), args.data(), env ? envp.data() : environ);
    int err = errno;
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }

  ExecResult result;
  ::close(report[1]);
  if (pid < 0) {
    result.dos_error = DosErrorFromErrno(errno);
  } else {
    if (as_job) {
      // Both sides set the group, so that neither waits for the other.
      ::setpgid(pid, pid);
      TakeForeground(pid);
    }
    running_child = as_job ? -pid : pid;
    if (end_request) ::kill(static_cast<pid_t>(running_child), end_request);
    int err = 0;
    ssize_t got;
    do got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    // This program cannot give the terminal back to a stopped job: a child
    // stopped by the terminal's suspend key goes on at once.
    int status = 0;
    for (;;) {
      if (::waitpid(pid, &status, WUNTRACED) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (!WIFSTOPPED(status)) break;
      ::kill(static_cast<pid_t>(running_child), SIGCONT);
    }
    if (as_job) TakeForeground(::getpgrp());
    if (got == static_cast<ssize_t>(sizeof err)) {
      result.dos_error = DosErrorFromErrno(err);
    } else if (WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.exit_code = 128 + WTERMSIG(status);
    }
  }
  ::close(report[0]);

  running_child = 0;
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    ::sigaction(kEndSignals[i], &old_end[i], nullptr);
  // The end signal now takes its own course here (the terminal backend ends
  // the program through Halt once it has the terminal back).
  if (end_request) ::raise(end_request);
  break_ignored.reset();
  TheBackend().Resume();
  return result;
}

uint16_t MissingProgram(std::string_view tail, const std::string& program_dir) {
  std::optional<std::string_view> command = SlashCCommand(tail);
  if (!command) return kDosOk;
  std::string_view first = FirstWord(*command);
  if (HasFolder(first) || !HasProgramExtension(Lower(first))) return kDosOk;
  return SiblingProgram(first, program_dir).empty() ? kDosFileNotFound : kDosOk;
}

ExecResult RunCommandProcessor(std::string_view tail, const Environment* env) {
  const std::string comspec = CommandProcessorPath();
  const std::string program_dir = ProgramDirectory();
  if (uint16_t missing = MissingProgram(tail, program_dir)) return ExecResult{missing, 0};
  return Exec(comspec, CommandProcessorArgs(comspec, tail, program_dir), env);
}

ExecResult ExecWithTail(const std::string& program, std::string_view tail) {
  if (program == CommandProcessorPath()) return RunCommandProcessor(tail);
  std::vector<std::string> argv{program};
  for (std::string_view w : SplitWords(tail)) argv.emplace_back(w);
  return Exec(program, argv);
}

}  // namespace pc
