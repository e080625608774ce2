#include "platform/pc/ems.h"

#include "platform/pc/settings.h"

namespace pc {

Ems::Ems(uint32_t kb)
    : total_pages_(static_cast<uint16_t>(kb / 16)),
      free_pages_(total_pages_),
      handles_(kMaxHandles) {}

Ems::Handle* Ems::Find(uint16_t handle) {
  if (handle == 0 || handle >= handles_.size() || !handles_[handle]) return nullptr;
  return &*handles_[handle];
}

uint8_t Ems::Allocate(uint16_t pages, uint16_t& handle) {
  handle = 0;
  if (!Present()) return kEmsNoDriver;
  if (pages == 0) return kEmsZeroPages;
  if (pages > total_pages_) return kEmsMoreThanTotal;
  if (pages > free_pages_) return kEmsMoreThanFree;
  for (uint16_t h = 1; h < handles_.size(); ++h) {
    if (handles_[h]) continue;
    Handle& slot = handles_[h].emplace();
    slot.bytes = std::make_unique<std::byte[]>(size_t{pages} * kPageBytes);
    slot.pages = pages;
    free_pages_ -= pages;
    handle = h;
    return kEmsOk;
  }
  return kEmsNoHandles;
}

uint8_t Ems::Free(uint16_t handle) {
  if (!Present()) return kEmsNoDriver;
  Handle* h = Find(handle);
  if (!h) return kEmsInvalidHandle;
  if (h->saved) return kEmsMapSaved;
  for (Slot& s : frame_)
    if (s.handle == handle) s = Slot{};
  free_pages_ += h->pages;
  handles_[handle].reset();
  return kEmsOk;
}

uint8_t Ems::Map(uint16_t handle, uint16_t logical, uint8_t physical) {
  if (!Present()) return kEmsNoDriver;
  Handle* h = Find(handle);
  if (!h) return kEmsInvalidHandle;
  if (physical >= kPhysicalPages) return kEmsPhysicalRange;
  if (logical == kUnmap) {
    frame_[physical] = Slot{};
    return kEmsOk;
  }
  if (logical >= h->pages) return kEmsLogicalRange;
  frame_[physical] = Slot{handle, logical};
  return kEmsOk;
}

uint8_t Ems::SavePageMap(uint16_t handle) {
  if (!Present()) return kEmsNoDriver;
  Handle* h = Find(handle);
  if (!h) return kEmsInvalidHandle;
  if (h->saved) return kEmsAlreadySaved;
  h->saved = frame_;
  return kEmsOk;
}

uint8_t Ems::RestorePageMap(uint16_t handle) {
  if (!Present()) return kEmsNoDriver;
  Handle* h = Find(handle);
  if (!h) return kEmsInvalidHandle;
  if (!h->saved) return kEmsNotSaved;
  frame_ = *h->saved;
  h->saved.reset();
  // A saved slot may name a handle freed since; it shows nothing now.
  for (Slot& s : frame_)
    if (s.logical != kUnmap && !Find(s.handle)) s = Slot{};
  return kEmsOk;
}

std::span<std::byte> Ems::Frame(uint8_t physical) {
  if (physical >= kPhysicalPages) return {};
  const Slot& s = frame_[physical];
  Handle* h = s.logical == kUnmap ? nullptr : Find(s.handle);
  if (!h) return {};
  return {h->bytes.get() + size_t{s.logical} * kPageBytes, kPageBytes};
}

Ems& EmsPool() {
  static Ems pool(EmsKbSetting());
  return pool;
}

}  // namespace pc
