// The crash harness's child: runs the workload's calls FROM..TO on the keyed
// file CRASH in the working folder, in normal or save mode, and logs each
// call when it has returned, then "closed" after a successful close (or
// "open failed" and the code). The
// harness kills it at a random moment and judges the files by the log.
//   kfcrash_child normal|save SEED FROM TO BUFFERS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "keyfile/arena_internal.h"
#include "keyfile/cache_internal.h"
#include "platform/pc/heap.h"
#include "tests/keyfile/workload.h"

int main(int argc, char** argv) {
  using namespace keyfile;
  if (argc != 6) return 2;
  const bool save = std::strcmp(argv[1], "save") == 0;
  const long seed = std::atol(argv[2]), from = std::atol(argv[3]), to = std::atol(argv[4]);
  const int buffers = std::atoi(argv[5]);
  std::ofstream log("CRASH.LOG", std::ios::trunc);
  InitKeyedFiles(false);
  const int32_t granule = static_cast<int32_t>(pc::Heap::Rounded(kPageBufferBytes));
  if (ReserveBufferPages(ArenaMemAvail() - (buffers - 1) * granule - kPageBufferBytes) != buffers) {
    return 3;
  }
  kftest::Workload workload(static_cast<uint32_t>(seed));
  for (long i = 0; i < from; ++i) workload.Next();
  FileBlock* block = nullptr;
  if (save) {
    OpenKeyedFileJournaled(block, "CRASH");
  } else {
    OpenKeyedFile(block, "CRASH");
  }
  if (!IsamSuccess) {
    log << "open failed " << IsamError << std::endl;
    return 4;
  }
  log << "opened" << std::endl;
  for (long i = from; i < to; ++i) {
    const std::string failure = kftest::Perform(block, workload.Next());
    if (!failure.empty()) {
      std::fprintf(stderr, "%s\n", failure.c_str());
      return 5;
    }
    log << i << std::endl;  // a write(2) per line: it survives the kill
  }
  CloseKeyedFile(block);
  if (!IsamSuccess) return 6;
  log << "closed" << std::endl;
  return 0;
}
