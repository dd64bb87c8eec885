#pragma once

#include <memory>

#include "pal/assert_failure.h"

namespace PAL {

// Keeps a copy of a caught exception of class E so that it can be thrown again later on
// another call stack, where a callback interface cannot pass exceptions through. Not
// thread-safe: an owner shared between threads uses its holder under its own lock.
template <class E>
class ErrorHolder {
public:
  ErrorHolder() = default;
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;

  // Drops the copy held so far and keeps a heap copy of `error` (std::bad_alloc when
  // memory runs out).
  void record(const E& error)
  {
    m_error.reset();
    m_error.reset(new E(error));
  }

  // Throws a copy of the recorded exception; AssertFailure "No exception recorded" when
  // nothing was recorded.
  [[noreturn]] void rethrow() const
  {
    if (!m_error) throw AssertFailure(L"No exception recorded", 276, "pal/error");
    throw E(*m_error);
  }

  // Drops the recorded copy, if any.
  void discard() { m_error.reset(); }

  bool hasError() const { return m_error != nullptr; }

private:
  std::unique_ptr<E> m_error;
};

}  // namespace PAL
