#pragma once
// The checks and lock of a byte array passed to ReadBytes or WriteBytes, shared by every stream
// class: after the caller's pointer and operation checks, the element type must be VT_UI1
// (a failing type query raises its HRESULT, another type E_INVALIDARG) and the array must have
// one dimension (E_INVALIDARG). The array stays locked while the object lives.

#include "platform/com/safearray.h"

#include <cstdint>

namespace com {

class ByteArray {
 public:
  // Checks and locks `array` (not null); raises _com_error on a failed check.
  explicit ByteArray(SAFEARRAY* array);
  ByteArray(const ByteArray&) = delete;
  ByteArray& operator=(const ByteArray&) = delete;
  ~ByteArray();

  uint8_t* data() const { return static_cast<uint8_t*>(m_array->pvData); }
  uint32_t size() const { return m_array->rgsabound[0].cElements; }
  // The number of elements a read may fill: the array's size, which the read's count (a
  // LONG) must be able to report; a longer array is refused with E_INVALIDARG.
  uint32_t readCapacity() const;

  // Checks only (no lock); used where the checks must run before anything else happens.
  static void check(SAFEARRAY* array);

 private:
  SAFEARRAY* m_array;
};

}  // namespace com
