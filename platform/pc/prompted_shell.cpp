/*
 * Starts a shell whose prompt begins with a reminder. RunPromptedShell first creates a temporary
 * file, since MakePromptedShell needs its path to compose the arguments, environment and script.
 * The script is written in full before the shell starts.
 */
#include "platform/pc/prompted_shell.h"

#include <fcntl.h>
#include <stdlib.h>  // mkstemp
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/pc/dos_error.h"
#include "platform/pc/words.h"

namespace pc {
namespace {

std::optional<std::string> ValueIn(const Environment& env, std::string_view name) {
  // Testing for '=' right after the name keeps ENV from matching ENVIRON=x.
  for (const std::string& e : env)
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
      return e.substr(name.size() + 1);
  return std::nullopt;
}

bool IsBash(const std::string& comspec) {
  const size_t slash = comspec.rfind('/');
  return comspec.substr(slash == std::string::npos ? 0 : slash + 1) == "bash";
}

bool WriteFile(int fd, const std::string& text) {
  // A write may take only part of the text, so the loop goes on from `done`.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PromptedShell MakePromptedShell(const std::string& comspec, Environment env,
                                std::string_view reminder, const std::string& script_path) {
  PromptedShell shell;
  shell.argv.push_back(comspec);
  std::string& s = shell.script;
  if (IsBash(comspec)) {
    shell.argv.insert(shell.argv.end(), {"--rcfile", script_path});
    s += "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n";
  } else {
    // The user's ENV must be read before it is replaced below, or the script would source itself.
    const std::optional<std::string> user_env = ValueIn(env, "ENV");
    if (user_env)
      s.append("ENV=").append(ShellQuoted(*user_env)).append("\n");
    else
      s += "unset ENV\n";
    s += "if [ -n \"${ENV-}\" ] && [ -r \"$ENV\" ]; then . \"$ENV\"; fi\n";
    env = EnvironmentWith(std::move(env), "ENV", script_path);
  }
  s += "EXIT() { exit \"$@\"; }\n";
  // The reminder is quoted literally, while "$PS1" expands when the script runs, after the user's
  // file has set it.
  s.append("PS1=").append(ShellQuoted(std::string(reminder) + "\n")).append("\"$PS1\"\n");
  shell.env = std::move(env);
  return shell;
}

ExecResult RunPromptedShell(Environment env, std::string_view reminder) {
  std::string path = GetEnv("TMPDIR");
  if (path.empty()) path = "/tmp";
  path += "/zeb-shell-XXXXXX";
  // mkstemp fills in the X's in place, so `path` then holds the real name.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return ExecResult{DosErrorFromErrno(errno), 0};
  const std::string comspec = CommandProcessorPath();
  const PromptedShell shell = MakePromptedShell(comspec, std::move(env), reminder, path);
  const bool written = WriteFile(fd, shell.script);
  ::close(fd);
  // This result stands if the script could not be written whole; the shell is then not started.
  ExecResult result{kDosWriteFault, 0};
  if (written) result = Exec(comspec, shell.argv, &shell.env);
  ::unlink(path.c_str());
  return result;
}

}  // namespace pc
