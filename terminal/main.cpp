/*
 * Starts the terminal: TerminalMain runs the session with the arguments, and its result becomes
 * the halt code.
 */
#include <string>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/pc/runtime.h"
#include "terminal/session.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pc::TheBackend();
  static terminal::Session session;
  int code = terminal::TerminalMain(session, args);
  pc::Halt(code);
}
