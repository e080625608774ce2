// The program's command line, as the run time hands it to the program:
// ParamCount arguments, ParamStr(1) .. ParamStr(ParamCount).
#pragma once

#include <string>

namespace pc {

// Called once by main.
void SetCommandLine(int argc, const char* const* argv);

int ParamCount();
// Argument n (1-based); empty when there is none. ParamStr(0) is the program.
std::string ParamStr(int n);

}  // namespace pc
