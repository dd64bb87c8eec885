#pragma once

// A byte array (VT_UI1, one dimension, lower bound 0) that declares more elements than it
// holds: its storage is `held` bytes, its bound says `declared`. It lets a test hand a stream
// an array of billions of elements without allocating them; the callee must refuse it before
// it touches more than the bytes held. The true count is put back before the array is freed.

#include "platform/com/safearray.h"

#include <cstdint>

namespace testsupport {

class DeclaredByteArray {
 public:
  DeclaredByteArray(uint32_t declared, uint32_t held = 64) : m_held(held) {
    m_array = SafeArrayCreateVector(VT_UI1, 0, held);
    if (m_array != nullptr) m_array->rgsabound[0].cElements = declared;
  }
  DeclaredByteArray(const DeclaredByteArray&) = delete;
  DeclaredByteArray& operator=(const DeclaredByteArray&) = delete;
  ~DeclaredByteArray() {
    if (m_array == nullptr) return;
    m_array->rgsabound[0].cElements = m_held;
    SafeArrayDestroy(m_array);
  }

  // The array, for a SAFEARRAY** argument.
  SAFEARRAY** get() { return &m_array; }

 private:
  SAFEARRAY* m_array = nullptr;
  uint32_t m_held;
};

}  // namespace testsupport
