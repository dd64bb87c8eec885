#pragma once

#include "pal/smart_ptr.h"
#include "pal/use_count_is_zero.h"

namespace PAL {

// A non-owning companion of SmartPtr: it keeps the count block alive (one unit of the
// total count) but not the pointee. lock() gives a strong pointer while the pointee lives
// and an empty one after its last strong reference has gone. A default-constructed weak
// pointer refers to nothing and locks to an empty pointer.
template <class T>
class WeakPtr {
public:
  WeakPtr() : m_ptr(nullptr), m_count(nullptr) {}

  template <class U>
  WeakPtr(const SmartPtr<U>& strong) : m_ptr(strong.m_ptr), m_count(strong.m_count)
  {
    m_count->weakAddRef();
  }

  WeakPtr(const WeakPtr& other) : m_ptr(other.m_ptr), m_count(other.m_count)
  {
    if (m_count != nullptr) m_count->weakAddRef();
  }

  ~WeakPtr()
  {
    if (m_count != nullptr) m_count->weakRelease();
  }

  WeakPtr& operator=(const WeakPtr& other) { return assign(other.m_ptr, other.m_count); }

  template <class U>
  WeakPtr& operator=(const SmartPtr<U>& strong) { return assign(strong.m_ptr, strong.m_count); }

  // A strong pointer to the pointee, or an empty pointer when it has been disposed (also
  // when it is disposed while this call runs).
  SmartPtr<T> lock() const
  {
    if (m_count == nullptr || m_count->useCount() == 0) return SmartPtr<T>();
    try {
      m_count->addRef();
    } catch (const UseCountIsZero&) {
      return SmartPtr<T>();
    }
    return SmartPtr<T>(m_ptr, m_count, 0);
  }

  // True when the pointee has been disposed or there never was one.
  bool expired() const { return m_count == nullptr || m_count->useCount() == 0; }

private:
  WeakPtr& assign(T* p, SharedCount* count)
  {
    if (count != nullptr) count->weakAddRef();
    if (m_count != nullptr) m_count->weakRelease();
    m_ptr = p;
    m_count = count;
    return *this;
  }

  T* m_ptr;
  SharedCount* m_count;
};

}  // namespace PAL
