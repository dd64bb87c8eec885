/*
 * Validates a SAFEARRAY as a one-dimensional byte array, then pairs a lock in the constructor with
 * an unlock in the destructor.
 */
#include "platform/com/byte_array.h"

#include "platform/com/com_error.h"

#include <cstdint>

namespace com {

void ByteArray::check(SAFEARRAY* array) {
  VARTYPE vt = VT_EMPTY;
  const HRESULT hr = SafeArrayGetVartype(array, &vt);
  if (FAILED(hr)) _com_issue_error(hr);
  if (vt != VT_UI1) _com_issue_error(E_INVALIDARG);
  if (SafeArrayGetDim(array) != 1) _com_issue_error(E_INVALIDARG);
}

ByteArray::ByteArray(SAFEARRAY* array) : m_array(array) {
  check(array);
  const HRESULT hr = SafeArrayLock(array);
  // Throwing here skips the destructor, so a lock that failed is never unlocked.
  if (FAILED(hr)) _com_issue_error(hr);
}

ByteArray::~ByteArray() { SafeArrayUnlock(m_array); }

uint32_t ByteArray::readCapacity() const {
  if (size() > static_cast<uint32_t>(INT32_MAX)) _com_issue_error(E_INVALIDARG);
  return size();
}

}  // namespace com
