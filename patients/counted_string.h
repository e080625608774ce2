// The counted string of the practice files: a length byte 0..N followed by N
// character positions (code page 437), N + 1 bytes in memory and on disk.
//
// Invariants:
//  - only the first Length() characters are the value; a length byte above N
//    (a damaged file) is kept as it is but read as N, so no access ever goes
//    past the N positions;
//  - the positions behind the value hold whatever earlier editing left there.
//    They are kept byte for byte (a record read and written back is the same
//    bytes) and never take part in a comparison or a display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace patients {

// A view of any counted string: its N + 1 bytes and its capacity N. The
// templates below and the page tables (which hold fields of many capacities)
// work through it.
class TextRef {
 public:
  TextRef(uint8_t* bytes, int capacity) : bytes_(bytes), capacity_(capacity) {}

  int Capacity() const { return capacity_; }
  int Length() const { return bytes_[0] < capacity_ ? bytes_[0] : capacity_; }
  std::string_view View() const {
    return {reinterpret_cast<const char*>(bytes_ + 1), static_cast<size_t>(Length())};
  }
  std::string Str() const { return std::string(View()); }

  // Makes `text`, cut to the capacity, the value. Positions behind it keep
  // their bytes.
  void Assign(std::string_view text) const;
  // Sets the length byte (cut to the capacity); the positions stay.
  void SetLength(int length) const;

 private:
  uint8_t* bytes_;
  int capacity_;
};

template <int N>
struct CountedString {
  static_assert(N >= 1 && N <= 255, "a counted string holds 1 to 255 characters");
  static constexpr int kCapacity = N;

  std::array<uint8_t, N + 1> bytes{};  // bytes[0] is the length byte

  TextRef Ref() { return TextRef(bytes.data(), N); }
  // A const view never writes, so the cast away from const is sound.
  const TextRef Ref() const { return TextRef(const_cast<uint8_t*>(bytes.data()), N); }
  int Length() const { return Ref().Length(); }
  std::string_view View() const { return Ref().View(); }
  std::string Str() const { return Ref().Str(); }
  void Assign(std::string_view text) { Ref().Assign(text); }

  // Equal values: the same length and characters (case counts); the positions
  // behind the length are not looked at.
  friend bool operator==(const CountedString& a, const CountedString& b) {
    return a.View() == b.View();
  }
};

}  // namespace patients
