#include "platform/pc/params.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  pc::SetCommandLine(argc, argv);
  shell::ProgramMain();
}
