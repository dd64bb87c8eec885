/*
 * Gathers an element's character data and hands pushes and pops of handlers to the dispatcher. A
 * handler brackets the text it wants with startChars and endChars; in between, each characters
 * event is measured against a limit and appended to m_buffer, and outside the bracket it is
 * dropped. Without a dispatcher no limit applies to text, while pushHandler and popHandler fail.
 */
#include "xml_utils/sax_handler.h"

#include <limits>

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "pal/assert_failure.h"
#include "xml_utils/sax_dispatcher.h"
#include "xml_utils/xml_char.h"

namespace xmlu {

void SaxHandler::characters(const SaxString& chars, std::size_t length)
{
  if (!m_collecting) return;
  if (dispatcher() != nullptr) {
    const std::size_t text = dispatcher()->textLimit();
    // With m_limit 0 the value limit applies, otherwise the smaller of m_limit and the text limit,
    // so kLongText comes out as the text limit.
    const std::size_t limit = m_limit == 0 ? dispatcher()->valueLimit() : m_limit < text ? m_limit : text;
    // Counted in characters, as the limits are.
    const std::size_t characters = characterCount(chars.data(), length);
    // The first test keeps the subtraction from wrapping below zero. With a limit of 10 and 8
    // characters held, 3 more are refused because 3 > 2.
    if (m_bufferCharacters > limit || characters > limit - m_bufferCharacters) refuseLongText();
  }
  // The parser's buffer holds exactly `length` units; nothing past them is read.
  m_buffer += toWide(chars.data(), length);
  m_bufferCharacters += characterCount(chars.data(), length);
}

void SaxHandler::refuseLongText() const
{
  static const XMLCh kText[] = u"Text too long";
  const xercesc::Locator* locator = dispatcher()->locator();
  if (locator != nullptr) throw xercesc::SAXParseException(kText, *locator);
  throw xercesc::SAXParseException(kText, nullptr, nullptr, 0, 0);
}

void SaxHandler::pushHandler(const PAL::SmartPtr<SaxHandler>& child)
{
  if (dispatcher() == nullptr) {
    throw PAL::AssertFailure(L"No dispatcher registered", __LINE__, "sax");
  }
  dispatcher()->pushHandler(child);
}

void SaxHandler::popHandler()
{
  if (dispatcher() == nullptr) {
    throw PAL::AssertFailure(L"No dispatcher registered", __LINE__, "sax");
  }
  dispatcher()->popHandler();
}

PAL::SmartPtr<SaxHandler> SaxHandler::parent() const
{
  return parentLink();
}

const std::size_t SaxHandler::kLongText = std::numeric_limits<std::size_t>::max();

void SaxHandler::startChars()
{
  startChars(0);
}

void SaxHandler::startChars(std::size_t characters)
{
  if (m_collecting) throw PAL::AssertFailure(L"Already collecting chars", __LINE__, "sax");
  m_buffer.clear();
  m_bufferCharacters = 0;
  m_collecting = true;
  m_limit = characters;
  if (dispatcher() != nullptr && characters != 0) dispatcher()->beginText(characters);
}

void SaxHandler::endChars()
{
  if (!m_collecting) {
    throw PAL::AssertFailure(L"Not currently collecting chars", __LINE__, "sax");
  }
  m_collecting = false;
  // A nonzero m_limit shows that startChars called beginText, so it is reset only after this test;
  // that keeps beginText and endText paired.
  if (dispatcher() != nullptr && m_limit != 0) dispatcher()->endText();
  m_limit = 0;
}

}  // namespace xmlu
