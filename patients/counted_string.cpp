/*
 * Cuts whatever is stored to the capacity, so the length byte written here never exceeds it.
 */
#include "patients/counted_string.h"

#include <algorithm>

namespace patients {

void TextRef::Assign(std::string_view text) const {
  const int length = std::min(static_cast<int>(text.size()), capacity_);
  // Characters start behind the length byte.
  std::copy_n(text.begin(), length, bytes_ + 1);
  bytes_[0] = static_cast<uint8_t>(length);
}

void TextRef::SetLength(int length) const {
  bytes_[0] = static_cast<uint8_t>(std::clamp(length, 0, capacity_));
}

}  // namespace patients
