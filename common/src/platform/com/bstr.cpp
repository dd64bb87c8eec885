/*
 * Builds every BSTR through allocBytes, which stores the byte count, the text and a zeroed tail in
 * one heap block and returns the address just past the count. Freeing and measuring step back over
 * that prefix with blockOf, so they work only on pointers made here.
 */
#include "platform/com/bstr.h"

#include "platform/com/bstr_heap.h"

#include <cstring>
#include <limits>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

// Allocates a block for `bytes` bytes of text plus the prefix and a NUL code unit.
BSTR allocBytes(const void* data, size_t bytes) {
  if (bytes > std::numeric_limits<uint32_t>::max() - 64) return nullptr;
  // The extra byte leaves room for an aligned NUL after an odd length: with two-byte code units, 5
  // bytes of text are followed by 3 zero bytes, at offsets 5 to 7.
  const size_t total = kPrefix + bytes + sizeof(OLECHAR) + 1;
  auto* block = static_cast<unsigned char*>(com::BstrHeap::allocate(total));
  if (block == nullptr) return nullptr;
  const uint32_t length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  if (data != nullptr)
    std::memcpy(block + kPrefix, data, bytes);
  else
    std::memset(block + kPrefix, 0, bytes);
  std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

unsigned char* blockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefix; }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return allocBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return allocBytes(bytes, length); }

void SysFreeString(BSTR text) {
  // The null test must precede blockOf, which would turn null into a non-null address.
  if (text != nullptr) com::BstrHeap::release(blockOf(text));
}

INT SysReAllocString(BSTR* text, const OLECHAR* newText) {
  if (text == nullptr) return 0;
  BSTR copy = SysAllocString(newText);
  // A null `newText` legitimately yields a null copy, so only a null copy of real text is a
  // failure.
  if (copy == nullptr && newText != nullptr) return 0;
  SysFreeString(*text);
  *text = copy;
  return 1;
}

INT SysReAllocStringLen(BSTR* text, const OLECHAR* newText, UINT length) {
  if (text == nullptr) return 0;
  BSTR copy = SysAllocStringLen(newText, length);
  if (copy == nullptr) return 0;
  // Freed only after the copy is made, so `newText` may point into the old text.
  SysFreeString(*text);
  *text = copy;
  return 1;
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t length = 0;
  std::memcpy(&length, blockOf(text), kPrefix);
  return length;
}

// The division rounds down, so an odd trailing byte is not counted.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

namespace com {

BSTR allocBstr(const std::wstring& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

std::wstring bstrText(BSTR text) {
  if (text == nullptr) return std::wstring();
  return std::wstring(text, SysStringLen(text));
}

}  // namespace com
