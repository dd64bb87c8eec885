#pragma once

#include <memory>

#include "pal/assert_failure.h"

namespace zipstor {

// Holds at most one copy of an exception raised where exceptions cannot pass (inside a
// minizip callback, inside a stream buffer), so that the caller can throw it again with
// the code it was raised with. Not thread-safe: each owner uses its recorder under its
// own lock.
template <class E>
class ExceptionRecorder {
public:
  ExceptionRecorder() = default;
  ExceptionRecorder(const ExceptionRecorder&) = delete;
  ExceptionRecorder& operator=(const ExceptionRecorder&) = delete;

  // Replaces the held copy by a copy of `error`.
  void record(const E& error) { m_error.reset(new E(error)); }

  // Drops the held copy.
  void discard() { m_error.reset(); }

  bool hasRecord() const { return m_error != nullptr; }

  // Throws a copy of the held exception; AssertFailure "No exception recorded" when none
  // is held.
  [[noreturn]] void rethrow() const
  {
    if (!m_error) throw PAL::AssertFailure(L"No exception recorded", __LINE__, "exception_recorder");
    throw E(*m_error);
  }

private:
  std::unique_ptr<E> m_error;
};

}  // namespace zipstor
