#pragma once
// The base of every element handler: SaxHandlerBase plus collection of character data.
//
// Convention of the readers: a handler that meets, in startElement, an element that
// another handler reads creates that child, pushes it with pushHandler and forwards the
// same startElement to it; the child, in endElement of its own element, forwards the
// endElement to its parent() and then calls popHandler as its last action.
// Character data is kept only between startChars and endChars; chars() returns it. Text
// longer than the dispatcher's value limit (or the limit given to startChars, at most the
// dispatcher's text limit) fails with xercesc::SAXParseException "Text too long", before it is
// stored, so that the reader's format error reports it.
//
// Failures (PAL::AssertFailure): "No dispatcher registered" (push/pop of a handler on no
// stack), "Already collecting chars", "Not currently collecting chars".

#include <string>

#include "xml_utils/sax_handler_base.h"

namespace xmlu {

class SaxHandler : public SaxHandlerBase {
public:
  SaxHandler() = default;

  void characters(const SaxString& chars, std::size_t length) override;

  void pushHandler(const PAL::SmartPtr<SaxHandler>& child);
  void popHandler();
  // The handler that was current when this one was pushed; empty for a bottom handler.
  PAL::SmartPtr<SaxHandler> parent() const;

  // Collects a value: at most the dispatcher's value limit.
  void startChars();
  // Collects at most `characters` (a path, for instance), or with kLongText the dispatcher's
  // text limit (the arrays of a peak list).
  static const std::size_t kLongText;
  void startChars(std::size_t characters);
  void endChars();
  SaxString chars() const { return SaxString(m_buffer); }
  bool collecting() const { return m_collecting; }

private:
  [[noreturn]] void refuseLongText() const;

  bool m_collecting = false;
  std::size_t m_limit = 0;  // 0: the dispatcher's value limit
  std::wstring m_buffer;
  // The characters m_buffer holds (a character beyond the Basic Multilingual Plane once).
  std::size_t m_bufferCharacters = 0;
};

}  // namespace xmlu
