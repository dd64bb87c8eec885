#pragma once

// A byte array (VT_UI1, one dimension, lower bound 0) that declares more elements than it
// holds: its storage is `held` bytes, its bound says `declared`. It lets a test hand a stream
// an array of billions of elements without allocating them; the callee must refuse it before
// it touches more than the bytes held. The true count is put back before the array is freed.

#include <gtest/gtest.h>

#include "platform/com/safearray.h"

#include <cstdint>
#include <string>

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

// ReadBytes of `io` inside a read operation at the start of `content` (at most 64 bytes): the
// count is a LONG, so arrays of 2^31 and 2^32 - 1 elements are refused with E_INVALIDARG before
// anything is read, and one of 2^31 - 1 elements then reads the whole content.
template <class ByteStreamIO>
void expectReadBytesRefusesUncountableArrays(ByteStreamIO* io, const std::string& content) {
  for (uint32_t declared : {0x80000000u, 0xFFFFFFFFu}) {
    DeclaredByteArray huge(declared);
    LONG count = -1;
    EXPECT_EQ(io->ReadBytes(huge.get(), &count), E_INVALIDARG) << declared;
  }
  DeclaredByteArray largest(0x7FFFFFFFu);
  LONG count = -1;
  ASSERT_EQ(io->ReadBytes(largest.get(), &count), S_OK);
  ASSERT_EQ(count, static_cast<LONG>(content.size()));
  EXPECT_EQ(std::string(static_cast<const char*>((*largest.get())->pvData), content.size()), content);
}

}  // namespace testsupport
