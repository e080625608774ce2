// prnpage FILE: shows printed bytes as the page an 80-column printer makes of
// them. The page grid goes to standard output, each overstrike, column past
// 80 and stray control byte to standard error. Exit code 0 for a clean page,
// 1 when something was reported, 2 when the file cannot be read.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/prnpage/prn_page.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: prnpage FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "prnpage: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  const prnpage::Printout printout = prnpage::Render(bytes.str());
  std::cout << prnpage::Grid(printout);
  for (const prnpage::Problem& p : printout.problems) std::cerr << prnpage::Describe(p) << "\n";
  return printout.problems.empty() ? 0 : 1;
}
