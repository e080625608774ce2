// Field-by-field byte layouts of the practice files' records.
//
// A record type lists its fields once, in file order, in a static member
//     template <class Visit, class... R> static constexpr void Fields(Visit&& visit, R&... r)
// that calls visit("Name", r.Name...) for each field. Fields are packed
// without gaps, so a field's offset is the sum of the sizes before it. From
// that one list come the reader, the writer, the size, the table of offsets
// and the comparison of two records.
//
// Field kinds and their bytes:
//   int32_t             4, little-endian (LongInt)
//   uint8_t             1 (a char)
//   CountedString<N>    N + 1, kept byte for byte (tails included)
//   SixByteReal         6, kept byte for byte
//   std::array<T, n>    n fields of T, one after another
//   a record type       its own fields
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyfile/bytes.h"
#include "patients/counted_string.h"
#include "patients/six_byte_real.h"

namespace patients {

template <class T>
concept RecordLayout = requires(T& t) {
  T::Fields([](std::string_view, auto&...) {}, t);
};

namespace layout {

template <class T>
struct IsArray : std::false_type {};
template <class T, size_t n>
struct IsArray<std::array<T, n>> : std::true_type {};

template <class T>
constexpr size_t SizeOf();

template <class T>
constexpr size_t SizeOfRecord() {
  size_t size = 0;
  T t{};
  T::Fields(
      [&size](std::string_view, auto& field) { size += SizeOf<std::decay_t<decltype(field)>>(); },
      t);
  return size;
}

template <class T>
constexpr size_t SizeOf() {
  if constexpr (std::is_same_v<T, int32_t>) {
    return 4;
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    return 1;
  } else if constexpr (std::is_same_v<T, SixByteReal>) {
    return 6;
  } else if constexpr (IsArray<T>::value) {
    return std::tuple_size_v<T> * SizeOf<typename T::value_type>();
  } else if constexpr (RecordLayout<T>) {
    return SizeOfRecord<T>();
  } else {
    return T::kCapacity + 1;  // CountedString<N>
  }
}

template <class T>
void Read(const uint8_t*& p, T& field) {
  if constexpr (std::is_same_v<T, int32_t>) {
    field = keyfile::GetI32(p);
    p += 4;
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    field = *p++;
  } else if constexpr (IsArray<T>::value) {
    for (auto& element : field) Read(p, element);
  } else if constexpr (RecordLayout<T>) {
    T::Fields([&p](std::string_view, auto& f) { Read(p, f); }, field);
  } else {  // the raw bytes of a counted string or a 6-byte real
    for (uint8_t& b : field.bytes) b = *p++;
  }
}

template <class T>
void Write(uint8_t*& p, const T& field) {
  if constexpr (std::is_same_v<T, int32_t>) {
    keyfile::PutI32(p, field);
    p += 4;
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    *p++ = field;
  } else if constexpr (IsArray<T>::value) {
    for (const auto& element : field) Write(p, element);
  } else if constexpr (RecordLayout<T>) {
    T::Fields([&p](std::string_view, const auto& f) { Write(p, f); }, field);
  } else {
    for (uint8_t b : field.bytes) *p++ = b;
  }
}

// Equal values: integers and chars by value, counted strings by their text,
// 6-byte reals as numbers, arrays and records field by field.
template <class T>
bool SameValue(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, SixByteReal>) {
    return SameNumber(a, b);
  } else if constexpr (IsArray<T>::value) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameValue(a[i], b[i])) return false;
    return true;
  } else if constexpr (RecordLayout<T>) {
    bool same = true;
    T::Fields(
        [&same](std::string_view, const auto& x, const auto& y) { same = same && SameValue(x, y); },
        a, b);
    return same;
  } else {
    return a == b;
  }
}

}  // namespace layout

template <RecordLayout T>
inline constexpr size_t kRecordSize = layout::SizeOf<T>();

// Reads a record from exactly kRecordSize<T> bytes.
template <RecordLayout T>
void ReadRecordBytes(std::span<const uint8_t, kRecordSize<T>> bytes, T& record) {
  const uint8_t* p = bytes.data();
  layout::Read(p, record);
}

template <RecordLayout T>
void WriteRecordBytes(const T& record, std::span<uint8_t, kRecordSize<T>> bytes) {
  uint8_t* p = bytes.data();
  layout::Write(p, record);
}

template <RecordLayout T>
std::array<uint8_t, kRecordSize<T>> RecordBytes(const T& record) {
  std::array<uint8_t, kRecordSize<T>> bytes;
  WriteRecordBytes(record, std::span<uint8_t, kRecordSize<T>>(bytes));
  return bytes;
}

// One row of a record's layout table.
struct FieldPlace {
  std::string name;
  size_t offset = 0;
  size_t size = 0;
  friend bool operator==(const FieldPlace&, const FieldPlace&) = default;
};

// The fields of a record type with their offsets and sizes, in file order
// (fields of nested records and arrays are one row each).
template <RecordLayout T>
std::vector<FieldPlace> FieldTable() {
  std::vector<FieldPlace> table;
  size_t offset = 0;
  T t{};
  T::Fields(
      [&](std::string_view name, auto& field) {
        const size_t size = layout::SizeOf<std::decay_t<decltype(field)>>();
        table.push_back({std::string(name), offset, size});
        offset += size;
      },
      t);
  return table;
}

}  // namespace patients
