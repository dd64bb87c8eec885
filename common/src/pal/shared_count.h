#pragma once

#include <cstdint>

#include "pal/mutex.h"

namespace PAL {

// The count block shared by the SmartPtr and WeakPtr objects of one pointee: the number
// of strong references (use count) and of strong plus weak references (total count),
// guarded by the block's own lock.
//
// Invariants: total >= use; the pointee is disposed exactly once, when the use count falls
// from 1 to 0; the block is destroyed exactly once, when the total count falls from 1
// to 0. dispose() and destroy() run after the lock is left, so a pointee's destructor may
// release other pointers. dispose() and destroy() are virtual, so the module that made
// the block deletes the pointee and the block.
//
// This base class is the block of an empty pointer (dispose does nothing);
// SharedCountFor<T> is the block made for a pointee.
class SharedCount {
public:
  // Use 1, total 1. Fails with WindowsError when the lock cannot be initialised.
  SharedCount();
  SharedCount(const SharedCount&) = delete;
  SharedCount& operator=(const SharedCount&) = delete;
  virtual ~SharedCount();

  // Destroys the pointee; nothing in the block of an empty pointer.
  virtual void dispose();
  // Deletes the block itself.
  virtual void destroy();

  // Takes a strong reference: UseCountIsZero (pal/atomic, line 157) when the pointee was
  // already disposed (use 0, total above 0); counts unchanged then.
  void addRef();
  // Drops a strong reference; disposes the pointee when it was the last strong one and
  // destroys the block when it was the last reference of all.
  void release();
  // Takes and drops a weak reference.
  void weakAddRef();
  void weakRelease();

  int32_t useCount() const;
  int32_t totalCount() const;

private:
  int32_t m_useCount;
  int32_t m_totalCount;
  mutable Mutex m_lock;
};

// The count block made for a pointee of type T, which dispose() deletes.
template <class T>
class SharedCountFor : public SharedCount {
public:
  explicit SharedCountFor(T* pointee) : m_pointee(pointee) {}
  void dispose() override { delete m_pointee; }

private:
  T* m_pointee;
};

}  // namespace PAL
