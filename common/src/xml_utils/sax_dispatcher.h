#pragma once
// Receives every event of one parse and forwards it to the handler on top of its stack.
//
// Forwarding: with an empty stack an event is dropped (fatalError then throws a copy of
// the parser's exception, resolveEntity returns null). Otherwise the top handler is held
// by a shared reference for the call, so a handler that pops itself stays alive until
// its call returns; string arguments reach it through a pool of five reused SaxStrings
// that borrow the parser's characters.
//
// Exceptions thrown by a handler are wrapped (XCS_SAXExceptionWrapper<T>) for these T:
// PAL::WindowsError, _com_error, PAL::AppError, PAL::AssertFailure, PAL::SystemError,
// PAL::StrCvtError, PAL::StrDecodeError, PAL::StrCodeCvtError, std::bad_alloc,
// std::bad_cast, std::bad_typeid, std::bad_exception, std::domain_error,
// std::invalid_argument, std::length_error, std::out_of_range, std::range_error,
// std::overflow_error, std::underflow_error. SAX exceptions pass unchanged; anything
// else becomes PAL::AssertFailure "Unwrapped exception caught", wrapped.
//
// Stack failures (PAL::AssertFailure): "Handler ptr is NULL", "No handlers present",
// "Dispatcher already registered", "No dispatcher registered".
// One dispatcher per parse, used by the parsing thread only.

#include <vector>

#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/ContentHandler.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>

#include "pal/smart_ptr.h"
#include "xml_utils/bounded_memory_manager.h"
#include "xml_utils/sax_handler.h"
#include "xml_utils/sax_string.h"

namespace xmlu {

class SaxDispatcher : public xercesc::EntityResolver,
                      public xercesc::DTDHandler,
                      public xercesc::ContentHandler,
                      public xercesc::ErrorHandler,
                      public xercesc::LexicalHandler,
                      public xercesc::DeclHandler {
public:
  SaxDispatcher();
  SaxDispatcher(const SaxDispatcher&) = delete;
  SaxDispatcher& operator=(const SaxDispatcher&) = delete;
  // Releases the argument pool and every handler still on the stack.
  ~SaxDispatcher() override;

  void pushHandler(const PAL::SmartPtr<SaxHandler>& handler);
  void popHandler();
  std::size_t depth() const { return m_stack.size(); }
  // The parser's locator during a parse; null before the parser sets it.
  const xercesc::Locator* locator() const { return m_locator; }

  // Bounds, in characters of the decoded text; a longer value fails the parse as a document
  // that is not well formed ("Attribute value too long", "Text too long").
  // The text limit: the most any text may hold, also one that a handler collects as a long
  // text (SaxHandler::startChars(SaxHandler::kLongText)).
  static const std::size_t kDefaultTextLimit;
  void setTextLimit(std::size_t characters) { m_textLimit = characters; }
  std::size_t textLimit() const { return m_textLimit; }
  // The value limit (never above the text limit): the most an attribute value may hold, and
  // every other text node, collected or not, unless its handler collects it as a long text.
  // By default it equals the text limit.
  void setValueLimit(std::size_t characters) { m_valueLimit = characters; }
  std::size_t valueLimit() const { return m_valueLimit < m_textLimit ? m_valueLimit : m_textLimit; }
  // The parse's memory manager, whose block bound follows the limits: blocks for a value of the
  // value limit, and for the text limit while a handler collects a long text. May be null.
  // With one, every element (with its attributes), text that holds more than white space,
  // processing instruction and comment (countNode) counts against the document's budget as the
  // parser reports it.
  void setMemoryManager(BoundedMemoryManager* memory);
  // Counts a node the dispatcher does not see itself (a comment, reported to the lexical handler).
  void countNode();
  // Called by a handler that starts or ends collecting text of at most `characters`.
  void beginText(std::size_t characters);
  void endText();

  // EntityResolver
  xercesc::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;
  // DTDHandler
  void notationDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
  void unparsedEntityDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId,
                          const XMLCh* notationName) override;
  void resetDocType() override {}
  // ContentHandler
  void characters(const XMLCh* chars, XMLSize_t length) override;
  void endDocument() override;
  void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName) override;
  void ignorableWhitespace(const XMLCh* chars, XMLSize_t length) override;
  void processingInstruction(const XMLCh* target, const XMLCh* data) override;
  void setDocumentLocator(const xercesc::Locator* locator) override
  {
    m_locator = locator;
    if (m_memory != nullptr) m_memory->setLocator(locator);
  }
  void startDocument() override;
  void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName,
                    const xercesc::Attributes& attributes) override;
  void startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) override;
  void endPrefixMapping(const XMLCh* prefix) override;
  void skippedEntity(const XMLCh* name) override;
  // ErrorHandler
  void warning(const xercesc::SAXParseException& exception) override;
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;
  void resetErrors() override {}
  // LexicalHandler
  void comment(const XMLCh* chars, XMLSize_t length) override;
  void endCDATA() override;
  void endDTD() override;
  void endEntity(const XMLCh* name) override;
  void startCDATA() override;
  void startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
  void startEntity(const XMLCh* name) override;
  // DeclHandler
  void elementDecl(const XMLCh* name, const XMLCh* model) override;
  void attributeDecl(const XMLCh* elementName, const XMLCh* attributeName, const XMLCh* type,
                     const XMLCh* mode, const XMLCh* value) override;
  void internalEntityDecl(const XMLCh* name, const XMLCh* value) override;
  void externalEntityDecl(const XMLCh* name, const XMLCh* publicId,
                          const XMLCh* systemId) override;

private:
  // Points pool entries 0.. at the given parser strings.
  const SaxString& arg(int index, const XMLCh* text);
  // Fails the parse (SAXParseException) when an attribute value is longer than the value limit.
  void refuseLongAttributes(const xercesc::Attributes& attributes) const;
  // A text node ends or starts: the value limit holds again.
  void newTextNode();
  // Counts the characters of the current text node; fails the parse past its limit. A text
  // node that holds more than white space counts against the document's budget once.
  void countText(const XMLCh* chars, XMLSize_t length);
  void boundBlocks();
  // Runs `call` on the top handler inside the exception guard; false with an empty stack.
  template <class Call>
  bool forward(Call call);

  const xercesc::Locator* m_locator = nullptr;
  std::size_t m_textLimit = kDefaultTextLimit;
  std::size_t m_valueLimit = kDefaultTextLimit;
  std::size_t m_textNodeLimit = 0;  // of the current text node; 0: the value limit
  std::size_t m_textNodeLength = 0;
  bool m_textCounted = false;
  BoundedMemoryManager* m_memory = nullptr;
  std::vector<SaxString> m_pool;
  std::vector<PAL::SmartPtr<SaxHandler>> m_stack;
};

}  // namespace xmlu
