#pragma once

#include "pal/assert_failure.h"
#include "pal/shared_count.h"

namespace PAL {

template <class T>
class WeakPtr;

// The reference-counted pointer of the common library: a raw pointer (may be null) and a
// count block (never null). Every constructed pointer allocates a block, an empty one too.
//
// Distinct pointer objects sharing one block may be copied, assigned and destroyed on
// different threads at once; one pointer object is not guarded (concurrent assignment to
// the same object needs the caller's lock). Hand a raw pointer to exactly one constructor
// or reset(): two pointers made from one raw pointer would delete it twice.
template <class T>
class SmartPtr {
public:
  using element_type = T;

  // An empty pointer with a block of its own.
  SmartPtr() : m_ptr(nullptr), m_count(new SharedCount()) {}

  // Takes ownership of `p` (may be null). When the block cannot be made, `p` is deleted
  // before the failure (std::bad_alloc, or WindowsError from the lock) propagates.
  explicit SmartPtr(T* p) : m_ptr(p), m_count(makeCount(p)) {}

  SmartPtr(const SmartPtr& other) : m_ptr(other.m_ptr), m_count(other.m_count)
  {
    m_count->addRef();
  }

  // A pointer to a derived object converts to a pointer to its base; both share a block.
  template <class U>
  SmartPtr(const SmartPtr<U>& other) : m_ptr(other.m_ptr), m_count(other.m_count)
  {
    m_count->addRef();
  }

  // Points at `part`, a member of the object that `owner` holds, and shares owner's block: the
  // whole object lives as long as either pointer.
  template <class U>
  SmartPtr(const SmartPtr<U>& owner, T* part) : m_ptr(part), m_count(owner.m_count)
  {
    m_count->addRef();
  }

  ~SmartPtr() { m_count->release(); }

  // Takes the source's reference first, so assigning a pointer to itself is harmless.
  SmartPtr& operator=(const SmartPtr& other) { return assign(other.m_ptr, other.m_count); }

  template <class U>
  SmartPtr& operator=(const SmartPtr<U>& other)
  {
    return assign(other.m_ptr, other.m_count);
  }

  // Owns `p` instead of the current pointee. `p` equal to the held non-null pointer is
  // AssertFailure "ptr == m_ptr" (pal/smartptr, line 177), leaving the pointer unchanged.
  void reset(T* p)
  {
    if (p != nullptr && p == m_ptr) throw AssertFailure(L"ptr == m_ptr", 177, "pal/smartptr");
    SharedCount* count = makeCount(p);
    SharedCount* old = m_count;
    m_ptr = p;
    m_count = count;
    old->release();
  }

  // Becomes empty with a new block of its own.
  void reset()
  {
    SharedCount* count = new SharedCount();
    SharedCount* old = m_count;
    m_ptr = nullptr;
    m_count = count;
    old->release();
  }

  // The raw pointer, without a null test.
  T* get() const { return m_ptr; }
  T& operator*() const { return *m_ptr; }
  T* operator->() const { return m_ptr; }
  explicit operator bool() const { return m_ptr != nullptr; }

  // The number of strong references to the pointee (for diagnostics and tests).
  int32_t useCount() const { return m_count->useCount(); }

private:
  template <class U>
  friend class SmartPtr;
  template <class U>
  friend class WeakPtr;

  // Adopts a block on which the caller has already taken a strong reference.
  SmartPtr(T* p, SharedCount* count, int) : m_ptr(p), m_count(count) {}

  static SharedCount* makeCount(T* p)
  {
    try {
      return new SharedCountFor<T>(p);
    } catch (...) {
      delete p;
      throw;
    }
  }

  SmartPtr& assign(T* p, SharedCount* count)
  {
    count->addRef();
    m_count->release();
    m_ptr = p;
    m_count = count;
    return *this;
  }

  T* m_ptr;
  SharedCount* m_count;
};

template <class T, class U>
bool operator==(const SmartPtr<T>& a, const SmartPtr<U>& b)
{
  return a.get() == b.get();
}

template <class T, class U>
bool operator!=(const SmartPtr<T>& a, const SmartPtr<U>& b)
{
  return a.get() != b.get();
}

}  // namespace PAL

#include "pal/weak_ptr.h"
