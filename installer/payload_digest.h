// The SHA-256 digest of the distribution's ZEB.EXE, as 64 lower-case
// hexadecimal digits. Written at build time from the archive the build made
// (make_payload.cmake) and linked into zebinst only.
#pragma once

namespace installer {

extern const char kPayloadSha256[];

}  // namespace installer
