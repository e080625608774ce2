// The conventional memory of the machine as the practice program lays it
// out, in linear addresses (segment x 16 + offset):
//
//   kPsp        the program's prefix; its memory block starts here
//   kSwapPoint  the end of the part that stays resident while a child runs
//               (start-up code, the main routine, the swap executor)
//   kHeapOrg    the end of the program's image (code, data, stack) and the
//               start of the heap arena (heap.h)
//   HeapTop()   the end of the highest used heap block
//   HeapEnd()   the end of the heap arena and of the memory block
//
// The image between the swap point and the heap is a stand-in of fixed size,
// since the real program lives outside this model: a 16-byte header (the
// mark "ZEB4IMG", a zero, the image size and the seed, both 32-bit little
// endian) and then a xorshift stream from the seed, made once per process.
// What a swap-out saves, [kSwapPoint, HeapTop()), is that image and the used
// heap, both real memory, so a round trip can be checked byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

inline constexpr uint32_t kPsp = 0xF000;
inline constexpr uint32_t kSwapPoint = kPsp + 0x3000;
inline constexpr uint32_t kImageBytes = 200 * 1024;
inline constexpr uint32_t kHeapOrg = kSwapPoint + kImageBytes;

uint32_t HeapTop();
uint32_t HeapEnd();

// The program's image between the swap point and the heap.
std::span<std::byte> ProgramImage();

// The bytes of memory at [linear, linear + size) within [kSwapPoint,
// HeapEnd()): the image, then the heap arena. Empty when the range leaves it.
// A range may span both; the two pieces come in address order.
struct MemoryPieces {
  std::span<std::byte> first, second;
  bool Empty() const { return first.empty() && second.empty(); }
};
MemoryPieces MemoryAt(uint32_t linear, uint32_t size);

// The program's memory block (DOS functions 48h..4Ah): its size in
// paragraphs, from kPsp; at start it reaches HeapEnd(). A resize is a DOS
// call of the fault hook (dos_fault.h); DOS 8 for more than the machine has.
uint32_t ProgramBlockParagraphs();
uint16_t DosResizeProgramBlock(uint32_t paragraphs);

}  // namespace pc
