// The swap executor: runs another program with ZEB4 swapped out. The memory
// from the swap point to the top of the used heap (platform/pc/memory_map.h)
// is written to expanded memory in 16 KB pages or, without room there, to a
// swap file in 32 KB blocks; the program's memory block is shrunk to the swap
// point while the other program runs, then grown back, and the image read in
// again. Ctrl-Break and Ctrl-C do nothing from the start of the swap-out to
// the end of the swap-in; the other program gets them as at ZEB4's start.
//
// While it works on a swap file the executor writes "Swapping out..." and
// "Swapping in..." to standard error; a swap in expanded memory is quiet.
//
// When the memory cannot be taken back (the block cannot be regrown, the
// image cannot be read back whole and unchanged), ZEB4 cannot go on: the
// swap is released (the file deleted, the pages freed), the exit chain runs
// and the program ends with exit code 1, leaving no memory image behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// Settings, set by a caller before a run.
extern bool SwapUseEms;       // try expanded memory before a swap file
extern bool SwapQuietEms;     // no swap messages once expanded memory is used
extern bool SwapAllowFloppy;  // a swap file may lie on a floppy drive
extern bool SwapHideFile;     // the swap file is hidden and system
// For tests: the swapped memory is overwritten with kSwapPoison while the
// other program runs, as that program's own use of it would, so that what
// comes back can only be what was swapped out.
extern bool SwapPoisonMemory;
inline constexpr std::byte kSwapPoison{0xCC};

// Called with (0, 0) before the swap, (1, free kilobytes) before an empty
// command (the command processor at its prompt), (2, 0) after the run when
// the command was not empty or the run failed, and (3, 0) last.
using SwapUserProc = void (*)(uint8_t phase, uint16_t value);

// Runs `command` with ZEB4 swapped out: through the command processor
// ("/C " and the command; an empty command always goes there and starts it
// at its prompt), or else as a program path up to the first blank and the
// command tail from the blank on. Returns 0 when the program was started,
// -5 when no swap space could be prepared (nothing has run), 1 when the
// swap-out or the memory shrink failed (nothing has run), else the DOS error
// of the start. The exit code of the program that ran is not examined.
int RunSwapped(std::string_view command, bool via_command_processor, SwapUserProc user,
               std::string_view swap_name);

// Switches the swap messages on or off (on at start).
void SetSwapMessages(bool on);

// Allocates the swap space for the memory from the swap point to
// `memory_top`: expanded memory when allowed and enough is free, else the
// swap file `swap_name`, refused on a floppy drive (unless allowed) and
// unless its drive has more free space than the memory to swap.
bool PrepareSwap(uint32_t memory_top, std::string_view swap_name);
// Frees the pages or deletes the swap file; nothing when none is allocated.
void ReleaseSwap();

// What PrepareSwap allocated.
struct SwapState {
  uint32_t bytes_to_swap = 0;
  bool ems_allocated = false;
  bool file_allocated = false;
  uint16_t ems_handle = 0;
  uint16_t page_frame = 0;
  int file_handle = -1;
  std::string file_name;
};
const SwapState& CurrentSwapState();

// The module's start: the state cleared, and ReleaseSwap chained as an exit
// procedure, so that nothing is left allocated however the program ends.
void SwapUnitInit();

}  // namespace shell
