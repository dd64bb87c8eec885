#pragma once
// Whether an object belongs to a collection; an object belongs to at most one at a time.

#include "pal/exceptions.h"

namespace raxoapi {

class MemberFlag {
 public:
  // AppError 0x80040438, message 0xC8010038, when already a member.
  void mark(int32_t line, const char* source) {
    if (m_member) throw PAL::AppError(static_cast<int32_t>(0x80040438u), PAL::Message(0xC8010038u), line, source);
    m_member = true;
  }
  // AssertFailure "Not a member of a collection" when not a member.
  void unmark(int32_t line, const char* source) {
    if (!m_member) throw PAL::AssertFailure(L"Not a member of a collection", line, source);
    m_member = false;
  }

 private:
  bool m_member = false;
};

}  // namespace raxoapi
