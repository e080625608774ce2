// Expanded memory: a pool of real 16 KB pages in this process, handed out
// by handle and seen through a page frame of four physical pages, with the
// limits and status codes an expanded-memory driver reports.
//
// The frame is a view, not a copy: Frame(p) is the memory of the logical
// page mapped at physical page p, so what a program writes there is in the
// page, and stays when the page is mapped elsewhere or unmapped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pc {

// Driver status codes (the AH value of an expanded-memory call).
inline constexpr uint8_t kEmsOk = 0x00;
inline constexpr uint8_t kEmsNoDriver = 0x80;  // every call when there is no pool
inline constexpr uint8_t kEmsInvalidHandle = 0x83;
inline constexpr uint8_t kEmsNoHandles = 0x85;
inline constexpr uint8_t kEmsMapSaved = 0x86;  // free of a handle whose map is saved
inline constexpr uint8_t kEmsMoreThanTotal = 0x87;
inline constexpr uint8_t kEmsMoreThanFree = 0x88;
inline constexpr uint8_t kEmsZeroPages = 0x89;
inline constexpr uint8_t kEmsLogicalRange = 0x8A;
inline constexpr uint8_t kEmsPhysicalRange = 0x8B;
inline constexpr uint8_t kEmsAlreadySaved = 0x8D;
inline constexpr uint8_t kEmsNotSaved = 0x8E;

class Ems {
 public:
  static constexpr uint32_t kPageBytes = 16384;
  static constexpr uint8_t kPhysicalPages = 4;
  static constexpr uint16_t kFrameSegment = 0xD000;
  // Handle 0 belongs to the operating system; programs get 1..254.
  static constexpr uint16_t kMaxHandles = 255;
  static constexpr uint16_t kUnmap = 0xFFFF;  // as a logical page: unmap

  // A pool of `kb` kilobytes (whole pages); 0 means no driver.
  explicit Ems(uint32_t kb);

  bool Present() const { return total_pages_ > 0; }
  // The page frame's segment, 0 without a driver.
  uint16_t PageFrameSegment() const { return Present() ? kFrameSegment : 0; }
  uint16_t TotalPages() const { return total_pages_; }
  uint16_t FreePages() const { return free_pages_; }

  // Allocates `pages` zeroed pages under a new handle.
  uint8_t Allocate(uint16_t pages, uint16_t& handle);
  // Frees a handle and its pages; a physical page that showed one of them
  // is unmapped.
  uint8_t Free(uint16_t handle);
  // Maps logical page `logical` of `handle` at physical page `physical`
  // (kUnmap unmaps it).
  uint8_t Map(uint16_t handle, uint16_t logical, uint8_t physical);
  // Saves the frame's mapping for `handle`, and puts it back.
  uint8_t SavePageMap(uint16_t handle);
  uint8_t RestorePageMap(uint16_t handle);

  // The 16384 bytes at physical page `physical`; empty when nothing is
  // mapped there (or `physical` is out of range).
  std::span<std::byte> Frame(uint8_t physical);

 private:
  struct Slot {
    uint16_t handle = 0;
    uint16_t logical = kUnmap;
  };
  using FrameMap = std::array<Slot, kPhysicalPages>;
  struct Handle {
    std::unique_ptr<std::byte[]> bytes;
    uint16_t pages = 0;
    std::optional<FrameMap> saved;
  };
  Handle* Find(uint16_t handle);

  uint16_t total_pages_;
  uint16_t free_pages_;
  std::vector<std::optional<Handle>> handles_;  // index = handle number
  FrameMap frame_;
};

// The machine's pool, ZEB_EMS_KB kilobytes (default 1024; 0 = no driver;
// at most 32768, the 2048 pages a driver could manage), made at first use.
Ems& EmsPool();

}  // namespace pc
