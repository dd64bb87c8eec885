/*
 * Converts a value to the other character type on request and keeps the result in a mutable
 * member, so returned references and pointers must not outlive a change to this object.
 */
#include "xml_utils/sax_string.h"

#include "xml_utils/xml_char.h"

namespace xmlu {

SaxString& SaxString::operator=(const SaxString& other)
{
  if (this == &other) return *this;
  m_borrowed = other.m_borrowed;
  m_owned = other.m_owned;
  m_cache.clear();
  m_ownedUnits.clear();
  return *this;
}

const std::wstring& SaxString::text() const
{
  if (!m_owned.empty()) return m_owned;
  if (m_cache.empty() && m_borrowed != nullptr) m_cache = toWide(m_borrowed);
  return m_cache;
}

const XMLCh* SaxString::data() const
{
  if (m_borrowed != nullptr) return m_borrowed;
  if (m_owned.empty()) return nullptr;
  // Rebuilt on every call, which ends the life of a pointer that an earlier data() returned for an
  // owned text.
  m_ownedUnits = toXmlCh(m_owned);
  return m_ownedUnits.c_str();
}

void SaxString::reset(const XMLCh* borrowed)
{
  m_borrowed = borrowed;
  m_owned.clear();
  m_cache.clear();
  m_ownedUnits.clear();
}

}  // namespace xmlu
