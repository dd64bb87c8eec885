/*
 * Checks a counting smart pointer and its weak companion: how use counts move on copy, assignment
 * and reset, when the pointee is destroyed, and what happens if an allocation fails in between.
 * The global operator new and delete are replaced for the whole program this code is linked into,
 * so that a one-shot flag can make an allocation throw. Pointees count their destructions in one
 * shared counter, which the fixture sets to zero before each test, so the tests compare it with
 * absolute numbers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/smart_ptr.h"
#include "pal/use_count_is_zero.h"
#include "pal/weak_ptr.h"

// Lets a test make the next allocation of its own thread fail.
namespace {
thread_local bool t_failNextAllocation = false;
}

void* operator new(std::size_t size)
{
  if (t_failNextAllocation) {
    // Cleared before the throw, so just one allocation fails and later ones, such as those made
    // while handling the exception, succeed.
    t_failNextAllocation = false;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, but operator new must return a non-null pointer or throw, so zero
  // bytes are asked for as one.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// Has to match the malloc above: memory from the replaced operator new may only be given back with
// free.
void operator delete(void* p) noexcept
{
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}

namespace {

using PAL::SmartPtr;
using PAL::WeakPtr;

// Atomic because the tests with threads may destroy a pointee on a thread other than the main one.
std::atomic<int> g_destroyed{0};

struct Tracked {
  explicit Tracked(int v = 0) : value(v) {}
  virtual ~Tracked() { ++g_destroyed; }
  int value;
};

// Its destructor sets the caller's flag, which shows that deletion reached the derived part. The
// flag must outlive the object.
struct Derived : Tracked {
  explicit Derived(int* flag) : Tracked(7), flag(flag) {}
  ~Derived() override { *flag = 1; }
  int* flag;
};

class SmartPtrTest : public ::testing::Test {
protected:
  void SetUp() override { g_destroyed = 0; }
};

TEST_F(SmartPtrTest, EmptyPointerCopiedTenTimes)
{
  {
    SmartPtr<Tracked> empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(empty);
    std::vector<SmartPtr<Tracked>> copies(10, empty);
    // Empty pointers are counted too: the first one and its ten copies make 11.
    EXPECT_EQ(empty.useCount(), 11);
  }
  EXPECT_EQ(g_destroyed, 0);
}

TEST_F(SmartPtrTest, LastCopyDeletesPointeeOnce)
{
  SmartPtr<Tracked> first(new Tracked(3));
  {
    SmartPtr<Tracked> second(first);
    SmartPtr<Tracked> third;
    third = second;
    EXPECT_EQ(first.useCount(), 3);
    EXPECT_EQ(third->value, 3);
    EXPECT_EQ((*second).value, 3);
  }
  EXPECT_EQ(g_destroyed, 0);
  // The two copies ended with their block, so this assignment drops the last reference and deletes
  // the pointee.
  first = SmartPtr<Tracked>();
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(SmartPtrTest, SelfAssignmentKeepsCounts)
{
  SmartPtr<Tracked> p(new Tracked);
  SmartPtr<Tracked>& alias = p;
  // With a count of 1, an assignment that released the old pointee before taking the new one would
  // delete the object it is about to keep.
  p = alias;
  EXPECT_EQ(p.useCount(), 1);
  EXPECT_EQ(g_destroyed, 0);
}

TEST_F(SmartPtrTest, WeakPointerAfterLastStrongReference)
{
  WeakPtr<Tracked> weak;
  {
    SmartPtr<Tracked> strong(new Tracked(5));
    weak = strong;
    SmartPtr<Tracked> locked = weak.lock();
    EXPECT_EQ(locked.get(), strong.get());
    EXPECT_EQ(strong.useCount(), 2);
    locked.reset();
    EXPECT_FALSE(weak.expired());
  }
  EXPECT_EQ(g_destroyed, 1);  // disposed at once, while the weak pointer remains
  EXPECT_TRUE(weak.expired());
  const SmartPtr<Tracked> locked = weak.lock();
  EXPECT_EQ(locked.get(), nullptr);
  const WeakPtr<Tracked> copy(weak);
  EXPECT_EQ(copy.lock().get(), nullptr);
}

TEST_F(SmartPtrTest, DefaultWeakPointerLocksEmpty)
{
  const WeakPtr<Tracked> weak;
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(weak.lock().get(), nullptr);
}

TEST_F(SmartPtrTest, ResetWithHeldPointerFails)
{
  Tracked* raw = new Tracked(9);
  SmartPtr<Tracked> p(raw);
  try {
    // Taking a pointer that is already held would delete the object while it is still owned, so
    // reset throws and leaves pointer, count and object as they were. Text and location are
    // compared literally.
    p.reset(raw);
    FAIL() << "no exception";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.text(), L"Assert Failure: ptr == m_ptr");
    EXPECT_EQ(e.location(), L"pal/smartptr:177");
  }
  EXPECT_EQ(p.get(), raw);
  EXPECT_EQ(p.useCount(), 1);
  EXPECT_EQ(g_destroyed, 0);
}

TEST_F(SmartPtrTest, ResetReplacesAndReleases)
{
  SmartPtr<Tracked> p(new Tracked(1));
  SmartPtr<Tracked> other(p);
  p.reset(new Tracked(2));
  EXPECT_EQ(g_destroyed, 0);  // `other` still holds the first
  EXPECT_EQ(p->value, 2);
  EXPECT_EQ(p.useCount(), 1);
  other.reset();
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(other.get(), nullptr);

  SmartPtr<Tracked> empty;
  empty.reset(nullptr);  // allowed on an empty pointer
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_EQ(empty.useCount(), 1);
}

TEST_F(SmartPtrTest, FailedBlockAllocationDeletesPointee)
{
  // Allocated before the flag is set, so the failing allocation is the one made by the SmartPtr
  // constructor. No owner exists at that point, so the constructor itself must delete the object.
  Tracked* raw = new Tracked;
  EXPECT_THROW(
      {
        t_failNextAllocation = true;
        SmartPtr<Tracked> p(raw);
      },
      std::bad_alloc);
  EXPECT_EQ(g_destroyed, 1);

  SmartPtr<Tracked> held(new Tracked);
  Tracked* second = new Tracked;
  EXPECT_THROW(
      {
        t_failNextAllocation = true;
        held.reset(second);
      },
      std::bad_alloc);
  EXPECT_EQ(g_destroyed, 2);  // `second` deleted, `held` unchanged
  EXPECT_EQ(held.useCount(), 1);
}

TEST_F(SmartPtrTest, DerivedConvertsToBase)
{
  int flag = 0;
  {
    SmartPtr<Derived> derived(new Derived(&flag));
    SmartPtr<Tracked> base(derived);
    SmartPtr<Tracked> assigned;
    assigned = derived;
    EXPECT_EQ(base->value, 7);
    // The pointers to base and derived share one count: derived, base and assigned make 3.
    EXPECT_EQ(derived.useCount(), 3);
    WeakPtr<Tracked> weak(derived);
    EXPECT_EQ(weak.lock().get(), base.get());
  }
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(g_destroyed, 1);
}

// Destroying a Holder releases a strong pointer and a weak pointer to itself in the middle of its
// own disposal, so the count block must outlive the pointee's destructor.
struct Holder {
  SmartPtr<Tracked> inner;
  WeakPtr<Holder> self;
};

TEST_F(SmartPtrTest, PointeeDestructorMayReleasePointers)
{
  {
    SmartPtr<Holder> holder(new Holder);
    holder->inner.reset(new Tracked);
    holder->self = holder;  // the object's weak pointer to itself goes with it
  }
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(SmartPtrTest, StrongReferenceOnDisposedBlockFails)
{
  // A new block starts with one use. The weak reference added next keeps the block itself alive
  // when release() takes the uses to 0.
  PAL::SharedCount* block = new PAL::SharedCount();
  block->weakAddRef();
  block->release();  // use 0, total 1
  EXPECT_EQ(block->useCount(), 0);
  try {
    block->addRef();
    FAIL() << "no exception";
  } catch (const PAL::UseCountIsZero& e) {
    EXPECT_EQ(e.location(), L"pal/atomic:157");
  }
  EXPECT_EQ(block->useCount(), 0);
  EXPECT_EQ(block->totalCount(), 1);
  block->weakRelease();  // destroys the block
}

TEST_F(SmartPtrTest, CopiesFromManyThreadsAtOnce)
{
  SmartPtr<Tracked> shared(new Tracked(1));
  const WeakPtr<Tracked> weak(shared);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // The threads copy the same two pointers without changing them, so only the counts are
  // contended. shared owns the object until after the joins, so each lock must succeed.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      SmartPtr<Tracked> mine;
      for (int i = 0; i < 20000; ++i) {
        SmartPtr<Tracked> copy(shared);
        mine = copy;
        const SmartPtr<Tracked> locked = weak.lock();
        if (locked.get() != shared.get()) ++wrong;
        const WeakPtr<Tracked> w(mine);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(shared.useCount(), 1);
  EXPECT_EQ(g_destroyed, 0);
  shared.reset();
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(SmartPtrTest, LastStrongAndWeakReleasedOnDifferentThreads)
{
  for (int round = 0; round < 300; ++round) {
    // Either thread may finish last. If the lock comes first, its temporary can become the last
    // owner and destroy the object on the second thread; otherwise the lock gives an empty
    // pointer. Both ways one object dies per round, 300 in all.
    auto* strong = new SmartPtr<Tracked>(new Tracked);
    auto* weak = new WeakPtr<Tracked>(*strong);
    std::thread a([strong] { delete strong; });
    std::thread b([weak] {
      (void)weak->lock();
      delete weak;
    });
    a.join();
    b.join();
  }
  EXPECT_EQ(g_destroyed, 300);
}

}  // namespace
