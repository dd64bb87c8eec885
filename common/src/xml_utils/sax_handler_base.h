#pragma once
// The inner layer of every SAX element handler: the link to the dispatcher whose stack
// holds the handler, the parent handler, and the SAX events with their default behaviour
// (nothing, except fatalError, which throws a copy of the parser's exception, and
// resolveEntity, which returns null).
//
// String arguments are valid during the call only; a handler that keeps a value copies
// its text(). Handlers live on the heap and are owned through PAL::SmartPtr: the
// dispatcher's stack and each child's parent link share them.

#include <cstddef>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "pal/smart_ptr.h"
#include "xml_utils/sax_attributes.h"
#include "xml_utils/sax_string.h"

namespace xmlu {

class SaxDispatcher;
class SaxHandler;

class SaxHandlerBase {
public:
  SaxHandlerBase() = default;
  SaxHandlerBase(const SaxHandlerBase&) = delete;
  SaxHandlerBase& operator=(const SaxHandlerBase&) = delete;
  virtual ~SaxHandlerBase();

  virtual void startDocument() {}
  virtual void endDocument() {}
  virtual void startPrefixMapping(const SaxString& prefix, const SaxString& uri) {}
  virtual void endPrefixMapping(const SaxString& prefix) {}
  virtual void startElement(const SaxString& uri, const SaxString& localName,
                            const SaxString& qualifiedName, const SaxAttributes& attributes) {}
  virtual void endElement(const SaxString& uri, const SaxString& localName,
                          const SaxString& qualifiedName) {}
  virtual void characters(const SaxString& chars, std::size_t length) {}
  virtual void ignorableWhitespace(const SaxString& chars, std::size_t length) {}
  virtual void processingInstruction(const SaxString& target, const SaxString& data) {}
  virtual void skippedEntity(const SaxString& name) {}
  virtual xercesc::InputSource* resolveEntity(const SaxString& publicId,
                                              const SaxString& systemId)
  {
    return nullptr;
  }
  virtual void error(const xercesc::SAXParseException& exception) {}
  virtual void fatalError(const xercesc::SAXParseException& exception);
  virtual void warning(const xercesc::SAXParseException& exception) {}
  virtual void notationDecl(const SaxString& name, const SaxString& publicId,
                            const SaxString& systemId) {}
  virtual void unparsedEntityDecl(const SaxString& name, const SaxString& publicId,
                                  const SaxString& systemId, const SaxString& notationName) {}
  virtual void startDTD(const SaxString& name, const SaxString& publicId,
                        const SaxString& systemId) {}
  virtual void endDTD() {}
  virtual void startEntity(const SaxString& name) {}
  virtual void endEntity(const SaxString& name) {}
  virtual void startCDATA() {}
  virtual void endCDATA() {}
  virtual void comment(const SaxString& chars, std::size_t length) {}
  virtual void elementDecl(const SaxString& name, const SaxString& model) {}
  virtual void attributeDecl(const SaxString& elementName, const SaxString& attributeName,
                             const SaxString& type, const SaxString& mode,
                             const SaxString& value) {}
  virtual void internalEntityDecl(const SaxString& name, const SaxString& value) {}
  virtual void externalEntityDecl(const SaxString& name, const SaxString& publicId,
                                  const SaxString& systemId) {}

  // Called by the dispatcher only. registerDispatcher fails with "Dispatcher already
  // registered" when the handler is on a stack; unregisterDispatcher with "No dispatcher
  // registered" when it is on none.
  void registerDispatcher(SaxDispatcher* dispatcher, const PAL::SmartPtr<SaxHandler>& parent);
  void unregisterDispatcher();

  SaxDispatcher* dispatcher() const { return m_dispatcher; }
  const PAL::SmartPtr<SaxHandler>& parentLink() const { return m_parent; }

private:
  SaxDispatcher* m_dispatcher = nullptr;
  PAL::SmartPtr<SaxHandler> m_parent;
};

}  // namespace xmlu
