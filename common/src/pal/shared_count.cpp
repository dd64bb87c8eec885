#include "pal/shared_count.h"

#include "pal/use_count_is_zero.h"

namespace PAL {

SharedCount::SharedCount() : m_useCount(1), m_totalCount(1) {}

SharedCount::~SharedCount() = default;

void SharedCount::dispose() {}

void SharedCount::destroy()
{
  delete this;
}

void SharedCount::addRef()
{
  Mutex::ScopedLock guard(m_lock);
  if (m_useCount == 0 && m_totalCount != 0) throw UseCountIsZero(157, "pal/atomic");
  ++m_useCount;
  ++m_totalCount;
}

void SharedCount::release()
{
  int32_t useBefore = 0;
  {
    Mutex::ScopedLock guard(m_lock);
    useBefore = m_useCount--;
    // The last strong reference keeps its unit of the total count until the pointee is
    // disposed, so that a weak pointer released meanwhile on another thread cannot
    // destroy the block under dispose().
    if (useBefore != 1) --m_totalCount;
  }
  if (useBefore != 1) return;
  dispose();
  weakRelease();
}

void SharedCount::weakAddRef()
{
  Mutex::ScopedLock guard(m_lock);
  ++m_totalCount;
}

void SharedCount::weakRelease()
{
  int32_t totalBefore = 0;
  {
    Mutex::ScopedLock guard(m_lock);
    totalBefore = m_totalCount--;
  }
  if (totalBefore == 1) destroy();
}

int32_t SharedCount::useCount() const
{
  Mutex::ScopedLock guard(m_lock);
  return m_useCount;
}

int32_t SharedCount::totalCount() const
{
  Mutex::ScopedLock guard(m_lock);
  return m_totalCount;
}

}  // namespace PAL
