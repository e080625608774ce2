// The distribution's archive ZEB.EXE: what it may hold, and how the installer
// checks and unpacks it in place of running it.
//
// ZEB.EXE is a ustar archive (ustar.h) whose SHA-256 digest is built into the
// installer. Nothing in it is ever run. It holds regular files only, each
// under a base name from the table below, each at most once; zeb4 must be
// there. The practice's data files are never in it, and unpacking touches no
// file but those it names and their temporary files.
#pragma once

#include <cstdint>
#include <string_view>

namespace installer {

enum class PayloadKind {
  kProgram,   // replaced at every install: written beside, then renamed over the old one
  kTemplate,  // written only when absent, so the practice's own changes stay
};

struct PayloadFile {
  std::string_view name;
  PayloadKind kind;
  bool required;
};

inline constexpr PayloadFile kPayloadFiles[] = {
    {"zeb4", PayloadKind::kProgram, true},
    {"zeblink", PayloadKind::kProgram, false},
    {"release.frm", PayloadKind::kTemplate, false},
    {"PTINTAKE.FRM", PayloadKind::kTemplate, false},
};

enum class PayloadStatus {
  kExpanded,
  kWrongDigest,     // not the archive this installer was built with
  kDamaged,         // not a readable ustar archive
  kBadMember,       // a member that is not a regular file, not a base name, not in the
                    // table or there twice
  kMissingProgram,  // zeb4 is not in it
  kWriteFailed,     // a DOS call failed while writing (the DOS error is kept)
};

struct PayloadResult {
  PayloadStatus status = PayloadStatus::kExpanded;
  uint16_t dos_error = 0;  // for kWriteFailed: the DOS error, or 101 for a full disk
};

// Checks `archive` against `sha256_hex` (64 lower-case hexadecimal digits)
// and every member against the table, before anything is written; then
// writes the members into the current directory through the DOS file layer.
// A program file is written as NAME.$$$, made executable and renamed over
// NAME; a template is written the same way but only when NAME does not exist,
// and never over one. On a failed write its temporary file is erased; files
// already written stay.
PayloadResult ExpandPayload(std::string_view archive, std::string_view sha256_hex);

}  // namespace installer
