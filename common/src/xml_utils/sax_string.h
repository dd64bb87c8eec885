#pragma once
// A text value handed to a SAX handler: either borrowed from the parser (valid during the
// event call only) or an owned copy. text() copies borrowed characters into a cache on the
// first request, so that delivering an event copies no string.

#include <string>

#include <xercesc/util/XercesDefs.hpp>

namespace xmlu {

class SaxString {
public:
  SaxString() = default;
  // Borrows the parser's NUL-terminated characters (null allowed).
  explicit SaxString(const XMLCh* borrowed) : m_borrowed(borrowed) {}
  // Owns a copy of the text.
  explicit SaxString(const std::wstring& owned) : m_owned(owned) {}
  // Copies the borrowed pointer and the owned copy, not the cache.
  SaxString(const SaxString& other) : m_borrowed(other.m_borrowed), m_owned(other.m_owned) {}
  SaxString& operator=(const SaxString& other);

  // The owned copy when not empty; else the borrowed text (cached); else empty.
  const std::wstring& text() const;
  // NUL-terminated characters for calls into the parser: the borrowed pointer when set,
  // else the owned copy when not empty, else null.
  const XMLCh* data() const;
  const wchar_t* c_str() const { return m_owned.c_str(); }

  // Drops every value and borrows `borrowed` (used by the dispatcher's argument pool).
  void reset(const XMLCh* borrowed);

private:
  const XMLCh* m_borrowed = nullptr;
  std::wstring m_owned;
  mutable std::wstring m_cache;
  mutable std::u16string m_ownedUnits;
};

}  // namespace xmlu
