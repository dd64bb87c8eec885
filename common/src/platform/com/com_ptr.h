#pragma once
// com::ComPtr<T>: an interface pointer that holds one reference and releases it, with
// QueryInterface by the interface's declared identifier (COM_DECLARE_INTERFACE_ID).

#include "platform/com/com_base.h"

#include <utility>

namespace com {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Adds a reference to `p`.
  ComPtr(T* p) : m_p(p) {  // NOLINT: implicit like the platform's smart pointers
    if (m_p != nullptr) m_p->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
  ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }

  // Takes over a reference the caller already owns.
  static ComPtr attach(T* p) {
    ComPtr result;
    result.m_p = p;
    return result;
  }
  T* detach() { return std::exchange(m_p, nullptr); }

  // QueryInterface of `from` for T; empty on failure (`hr` receives the result when given).
  template <class U>
  static ComPtr queryFrom(U* from, HRESULT* hr = nullptr) {
    ComPtr result;
    HRESULT status = E_POINTER;
    if (from != nullptr)
      status = from->QueryInterface(InterfaceId<T>::value(), reinterpret_cast<void**>(&result.m_p));
    if (FAILED(status)) result.m_p = nullptr;
    if (hr != nullptr) *hr = status;
    return result;
  }

  void reset() {
    if (m_p != nullptr) std::exchange(m_p, nullptr)->Release();
  }
  void swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // The address of the held pointer for an out parameter; releases what it held before.
  T** put() {
    reset();
    return &m_p;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

 private:
  T* m_p = nullptr;
};

}  // namespace com
