#include "shell/program.h"

int main() {
  shell::ProgramMain();
}
