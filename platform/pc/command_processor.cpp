#include "platform/pc/command_processor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>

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

// This system's program for a DOS program name, or "" when it is not one.
std::string SiblingProgram(std::string_view word, const std::string& program_dir) {
  if (word.empty() || word.find_first_of("/\\:") != std::string_view::npos) return "";
  std::string name;
  for (char c : word)
    name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const char* ext : {".exe", ".com"})
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ext) == 0) name.resize(name.size() - 4);
  std::string path = program_dir + "/" + name;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    return "";
  return path;
}

}  // namespace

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
  tail = TrimLeft(tail);
  if (tail.size() >= 2 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c') &&
      (tail.size() == 2 || tail[2] == ' ' || tail[2] == '\t')) {
    std::string_view command = TrimLeft(tail.substr(2));
    size_t end = command.find_first_of(" \t");
    std::string_view first = command.substr(0, end);
    std::string sibling = SiblingProgram(first, program_dir);
    std::string rest(end == std::string_view::npos ? std::string_view() : command.substr(end));
    argv.push_back("-c");
    argv.push_back(sibling.empty() ? std::string(command) : ShellQuoted(sibling) + rest);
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

  // A close-on-exec pipe carries the errno of a failed execve back; a
  // successful one closes it unseen.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return ExecResult{DosErrorFromErrno(errno), 0};

  TheBackend().Suspend();
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGINT, &dfl, nullptr);
    ::sigaction(SIGQUIT, &dfl, nullptr);
    ::sigaction(SIGPIPE, &dfl, nullptr);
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
    int err = 0;
    ssize_t got;
    do got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof err)) {
      result.dos_error = DosErrorFromErrno(err);
    } else if (WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.exit_code = 128 + WTERMSIG(status);
    }
  }
  ::close(report[0]);

  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  TheBackend().Resume();
  return result;
}

ExecResult RunCommandProcessor(std::string_view tail, const Environment* env) {
  std::string comspec = CommandProcessorPath();
  return Exec(comspec, CommandProcessorArgs(comspec, tail, ProgramDirectory()), env);
}

}  // namespace pc
