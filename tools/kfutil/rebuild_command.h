// kfutil rebuild NAME: rebuilds a file made by kfutil gen, each record's keys
// built from the fields where gen stored them (gen.h), with a progress line
// on standard error.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kfutil {

// Key 1 or key 2 of a generated patient record, from its bytes alone.
std::string PatientKey(std::span<const uint8_t> record, int16_t key);

// Runs the rebuild of NAME; the exit code of kfutil (0 when it succeeded).
int RebuildCommand(const char* name);

}  // namespace kfutil
