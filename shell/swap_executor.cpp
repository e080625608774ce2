#include "shell/swap_executor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/pc/command_processor.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/drive_map.h"
#include "platform/pc/ems.h"
#include "platform/pc/memory_map.h"
#include "platform/pc/runtime.h"
#include "shell/drive_class.h"

namespace shell {

bool SwapUseEms = true;
bool SwapQuietEms = true;
bool SwapAllowFloppy = false;
bool SwapHideFile = true;
bool SwapPoisonMemory = false;

namespace {

constexpr uint32_t kFileBlock = 32768;
constexpr uint32_t kEmsPage = pc::Ems::kPageBytes;

constexpr std::string_view kBeforeSwapOut = "Swapping out...";
constexpr std::string_view kAfterSwapOut = "\r               \r";
constexpr std::string_view kBeforeSwapIn = "\r\nSwapping in...";
constexpr std::string_view kAfterSwapIn = "\r              \r";

SwapState state;
bool messages_on = true;

// What the swap itself keeps while the memory is out: where it went and a
// digest of every block, so that a block is checked before it is put back.
struct Resident {
  uint32_t bytes = 0;
  bool ems = false;
  uint16_t handle = 0;
  int file = -1;
  std::vector<uint64_t> digests;
};

uint64_t Digest(std::span<const std::byte> bytes) {
  uint64_t h = 0xCBF29CE484222325ull;  // 64-bit FNV-1a
  for (std::byte b : bytes) {
    h ^= static_cast<uint8_t>(b);
    h *= 0x100000001B3ull;
  }
  return h;
}

void Message(std::string_view text) {
  if (!messages_on) return;
  uint32_t put;
  pc::DosWrite(2, text.data(), static_cast<uint32_t>(text.size()), put);
}

// Copies between memory at [at, at + buffer size) and `buffer`.
void CopyOut(uint32_t at, std::span<std::byte> buffer) {
  pc::MemoryPieces m = pc::MemoryAt(at, static_cast<uint32_t>(buffer.size()));
  std::copy(m.first.begin(), m.first.end(), buffer.begin());
  std::copy(m.second.begin(), m.second.end(),
            buffer.begin() + static_cast<ptrdiff_t>(m.first.size()));
}

void CopyIn(uint32_t at, std::span<const std::byte> buffer) {
  pc::MemoryPieces m = pc::MemoryAt(at, static_cast<uint32_t>(buffer.size()));
  std::copy_n(buffer.begin(), m.first.size(), m.first.begin());
  std::copy(buffer.begin() + static_cast<ptrdiff_t>(m.first.size()), buffer.end(),
            m.second.begin());
}

// Every block of the swap in order: its address and length.
template <typename F>
bool ForEachBlock(uint32_t bytes, uint32_t block, F f) {
  for (uint32_t done = 0, i = 0; done < bytes; done += block, ++i)
    if (!f(i, pc::kSwapPoint + done, std::min(block, bytes - done))) return false;
  return true;
}

bool SwapOutToEms(Resident& r) {
  pc::Ems& ems = pc::EmsPool();
  if (ems.SavePageMap(r.handle) != pc::kEmsOk) return false;
  bool ok = ForEachBlock(r.bytes, kEmsPage, [&](uint32_t page, uint32_t at, uint32_t n) {
    if (ems.Map(r.handle, static_cast<uint16_t>(page), 0) != pc::kEmsOk) return false;
    std::span<std::byte> frame = ems.Frame(0).first(n);
    CopyOut(at, frame);
    r.digests.push_back(Digest(frame));
    return true;
  });
  ems.RestorePageMap(r.handle);
  return ok;
}

bool SwapInFromEms(const Resident& r) {
  pc::Ems& ems = pc::EmsPool();
  if (ems.SavePageMap(r.handle) != pc::kEmsOk) return false;
  bool ok = ForEachBlock(r.bytes, kEmsPage, [&](uint32_t page, uint32_t at, uint32_t n) {
    if (ems.Map(r.handle, static_cast<uint16_t>(page), 0) != pc::kEmsOk) return false;
    std::span<std::byte> frame = ems.Frame(0).first(n);
    if (Digest(frame) != r.digests[page]) return false;
    CopyIn(at, frame);
    return true;
  });
  ems.RestorePageMap(r.handle);
  return ok;
}

bool SwapOutToFile(Resident& r) {
  uint32_t position;
  if (pc::DosSeek(r.file, 0, pc::kSeekStart, position) != 0) return false;
  std::vector<std::byte> buffer(kFileBlock);
  bool ok = ForEachBlock(r.bytes, kFileBlock, [&](uint32_t, uint32_t at, uint32_t n) {
    std::span<std::byte> block(buffer.data(), n);
    CopyOut(at, block);
    r.digests.push_back(Digest(block));
    uint32_t put;
    return pc::DosWrite(r.file, block.data(), n, put) == 0 && put == n;
  });
  if (!ok) return false;
  // Committed as DOS commits a file: a duplicate handle closed.
  int copy;
  if (pc::DosDup(r.file, copy) == 0) pc::DosClose(copy);
  return true;
}

bool SwapInFromFile(const Resident& r) {
  uint32_t position;
  if (pc::DosSeek(r.file, 0, pc::kSeekStart, position) != 0) return false;
  std::vector<std::byte> buffer(kFileBlock);
  return ForEachBlock(r.bytes, kFileBlock, [&](uint32_t i, uint32_t at, uint32_t n) {
    std::span<std::byte> block(buffer.data(), n);
    uint32_t got;
    if (pc::DosRead(r.file, block.data(), n, got) != 0 || got != n) return false;
    if (Digest(block) != r.digests[i]) return false;
    CopyIn(at, block);
    return true;
  });
}

// ZEB4's memory cannot be taken back: nothing of it may stay behind.
[[noreturn]] void CannotTakeMemoryBack() {
  ReleaseSwap();
  pc::HaltWithMessage(
      "ZEB 4.0 could not take its memory back after the program it ran, and has ended.", 1);
}

// The swap-out, the run and the swap-in. Returns 1 when the swap-out or the
// shrink failed (nothing ran), else the DOS error of the start.
uint16_t SwapAndExec(const std::string& path, std::string_view tail) {
  Resident r;
  r.bytes = state.bytes_to_swap;
  r.ems = state.ems_allocated;
  r.handle = state.ems_handle;
  r.file = state.file_handle;
  uint16_t result = 1;

  pc::BreakIgnored break_ignored;
  // The screen as drawn stays while the messages come and the program runs.
  pc::Backend& backend = pc::TheBackend();
  backend.Suspend();
  Message(kBeforeSwapOut);
  const bool swapped_out = r.ems ? SwapOutToEms(r) : SwapOutToFile(r);
  Message(kAfterSwapOut);
  if (!swapped_out) {
    backend.Resume();
    return result;
  }

  const uint32_t block_before = pc::ProgramBlockParagraphs();
  const uint32_t resident = (pc::kSwapPoint - pc::kPsp + 15) / 16;
  if (pc::DosResizeProgramBlock(resident) == 0) {
    if (SwapPoisonMemory) {
      pc::MemoryPieces m = pc::MemoryAt(pc::kSwapPoint, r.bytes);
      std::fill(m.first.begin(), m.first.end(), kSwapPoison);
      std::fill(m.second.begin(), m.second.end(), kSwapPoison);
    }
    result = pc::ExecWithTail(path, tail).dos_error;
  }
  if (pc::DosResizeProgramBlock(block_before) != 0) CannotTakeMemoryBack();

  Message(kBeforeSwapIn);
  if (!(r.ems ? SwapInFromEms(r) : SwapInFromFile(r))) CannotTakeMemoryBack();
  Message(kAfterSwapIn);
  backend.Resume();
  return result;
}

bool CreateSwapFile() {
  const uint8_t attr = SwapHideFile ? pc::kAttrHidden | pc::kAttrSystem : 0;
  return pc::DosCreateLocked(state.file_name, attr, state.file_handle) == 0;
}

// Emptied first, so that no image stays on the disk even if the deletion
// fails, and deleted while the handle still holds the file's lock, so that
// no other program can take the name over in between.
void DiscardSwapFile() {
  uint32_t position;
  if (pc::DosSeek(state.file_handle, 0, pc::kSeekStart, position) == 0)
    pc::DosTruncate(state.file_handle);
  pc::DosSetAttr(state.file_name, 0);
  pc::DosDelete(state.file_name);
  pc::DosClose(state.file_handle);
  state.file_handle = -1;
}

bool EmsPresent() {
  return pc::EmsPool().Present();
}

uint16_t EmsPageFrame() {
  return pc::EmsPool().PageFrameSegment();
}

// The handle, or -1 when the pages cannot be had.
int EmsAllocate(uint16_t pages) {
  uint16_t handle;
  return pc::EmsPool().Allocate(pages, handle) == pc::kEmsOk ? handle : -1;
}

void EmsFree(uint16_t handle) {
  pc::EmsPool().Free(handle);
}

int64_t BytesBetween(uint32_t from, uint32_t to) {
  return static_cast<int64_t>(to) - static_cast<int64_t>(from);
}

// The kilobytes a command processor at its prompt finds: the paragraphs
// above the swap point, less its own 240, 0 when there are fewer.
uint16_t FreeKilobytes() {
  int64_t paragraphs = BytesBetween(pc::kSwapPoint, pc::HeapEnd()) / 16 - 1 - 240;
  return paragraphs > 0 ? static_cast<uint16_t>(paragraphs / 64) : 0;
}

}  // namespace

void SetSwapMessages(bool on) {
  messages_on = on;
}

const SwapState& CurrentSwapState() {
  return state;
}

bool PrepareSwap(uint32_t memory_top, std::string_view swap_name) {
  if (state.ems_allocated || state.file_allocated) return false;
  const int64_t bytes = BytesBetween(pc::kSwapPoint, memory_top);
  if (bytes <= 0) return false;
  state.bytes_to_swap = static_cast<uint32_t>(bytes);

  if (SwapUseEms && EmsPresent() && EmsPageFrame() != 0) {
    int handle = EmsAllocate(static_cast<uint16_t>((bytes + kEmsPage - 1) / kEmsPage));
    if (handle != -1) {
      state.ems_handle = static_cast<uint16_t>(handle);
      state.page_frame = EmsPageFrame();
      state.ems_allocated = true;
      if (SwapQuietEms) SetSwapMessages(false);
      return true;
    }
  }

  if (swap_name.empty()) return false;
  const char drive = swap_name.size() >= 2 && swap_name[1] == ':'
                         ? static_cast<char>(std::toupper(static_cast<unsigned char>(swap_name[0])))
                         : pc::CurrentDrive();
  if (!SwapAllowFloppy && IsFloppyDrive(drive)) return false;
  uint64_t free_bytes = 0;
  if (pc::DiskFree(drive, free_bytes) != 0 || free_bytes <= static_cast<uint64_t>(bytes))
    return false;
  state.file_name = std::string(swap_name);
  if (!CreateSwapFile()) return false;
  state.file_allocated = true;
  return true;
}

void ReleaseSwap() {
  if (state.ems_allocated)
    EmsFree(state.ems_handle);
  else if (state.file_allocated)
    DiscardSwapFile();
  state.ems_allocated = false;
  state.file_allocated = false;
}

int RunSwapped(std::string_view command, bool via_command_processor, SwapUserProc user,
               std::string_view swap_name) {
  if (!PrepareSwap(pc::HeapTop(), swap_name)) return -5;

  // The command is passed whole: a cut one could run something else.
  std::string path, tail;
  if (command.empty() || via_command_processor) {
    path = pc::CommandProcessorPath();
    if (!command.empty()) tail = "/C " + std::string(command);
  } else {
    const size_t blank = command.find(' ');
    path = std::string(command.substr(0, blank));
    if (blank != std::string_view::npos) tail = std::string(command.substr(blank));
  }

  if (user) user(0, 0);
  if (user && command.empty()) user(1, FreeKilobytes());
  const uint16_t result = SwapAndExec(path, tail);
  if (user) {
    if (!command.empty() || result != 0) user(2, 0);
    user(3, 0);
  }
  ReleaseSwap();
  return result;
}

void SwapUnitInit() {
  state = SwapState{};
  pc::InstallExitProc(ReleaseSwap);
}

}  // namespace shell
