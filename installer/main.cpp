/*
 * Starts the installer with the archive digest built into it, and exits with 0 once the run
 * returns.
 */
#include "installer/install.h"
#include "installer/payload_digest.h"

int main() {
  installer::RunInstall(installer::kPayloadSha256);
}
