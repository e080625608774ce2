#include "platform/pc/memory_map.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/heap.h"

namespace pc {
namespace {

void PutLe32(std::byte* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::byte>(v >> (8 * i));
}

std::byte* MakeImage() {
  static std::unique_ptr<std::byte[]> image(new std::byte[kImageBytes]);
  std::byte* p = image.get();
  // A seed of its own for each process, odd so never xorshift's fixed point 0.
  const uint32_t seed = (0x9E3779B9u ^ static_cast<uint32_t>(::getpid())) | 1;
  std::memcpy(p, "ZEB4IMG", 8);
  PutLe32(p + 8, kImageBytes);
  PutLe32(p + 12, seed);
  uint32_t x = seed;
  for (uint32_t at = 16; at < kImageBytes; at += 4) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    PutLe32(p + at, x);
  }
  return p;
}

uint32_t block_paragraphs = 0;  // 0: not resized yet, so HeapEnd()

}  // namespace

uint32_t HeapTop() {
  return kHeapOrg + static_cast<uint32_t>(DosHeap().UsedBytes().size());
}

uint32_t HeapEnd() {
  return kHeapOrg + DosHeap().Size();
}

std::span<std::byte> ProgramImage() {
  static std::byte* image = MakeImage();
  return {image, kImageBytes};
}

MemoryPieces MemoryAt(uint32_t linear, uint32_t size) {
  if (linear < kSwapPoint || linear > HeapEnd() || size > HeapEnd() - linear) return {};
  const uint32_t end = linear + size;
  std::span<std::byte> image = ProgramImage();
  std::span<std::byte> heap(DosHeap().UsedBytes().data(), DosHeap().Size());
  MemoryPieces pieces;
  if (linear < kHeapOrg) {
    const uint32_t image_end = end < kHeapOrg ? end : kHeapOrg;
    pieces.first = image.subspan(linear - kSwapPoint, image_end - linear);
    if (end > kHeapOrg) pieces.second = heap.first(end - kHeapOrg);
  } else {
    pieces.first = heap.subspan(linear - kHeapOrg, size);
  }
  return pieces;
}

uint32_t ProgramBlockParagraphs() {
  return block_paragraphs != 0 ? block_paragraphs : (HeapEnd() - kPsp) / 16;
}

uint16_t DosResizeProgramBlock(uint32_t paragraphs) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  if (paragraphs == 0 || paragraphs > (HeapEnd() - kPsp) / 16) return DosRefuse(kDosNoMemory);
  block_paragraphs = paragraphs;
  return kDosOk;
}

}  // namespace pc
