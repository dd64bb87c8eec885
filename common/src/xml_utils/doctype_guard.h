#pragma once
// Refuses documents whose DOCTYPE declaration has an internal or external subset (the
// parser reports only those; a bare "<!DOCTYPE name>" declares and loads nothing). The
// system's formats have no DOCTYPE, and refusing it keeps external entities, entity
// expansion and DTD loading out of every read. Registered with the parser as its lexical handler: startDTD reports a fatal
// error ("DOCTYPE declarations are not allowed") at the declaration's position through the
// given error handler and ends the parse with it.

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>

namespace xmlu {

class SaxDispatcher;

class DoctypeGuard : public xercesc::LexicalHandler {
public:
  // The dispatcher of the parse gives the position and receives the error.
  explicit DoctypeGuard(SaxDispatcher& dispatcher) : m_dispatcher(&dispatcher) {}

  void startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
  // Counted as a node of the document (SaxDispatcher::countNode).
  void comment(const XMLCh* chars, const XMLSize_t length) override;
  void endCDATA() override {}
  void endDTD() override {}
  void endEntity(const XMLCh* name) override {}
  void startCDATA() override {}
  void startEntity(const XMLCh* name) override {}

private:
  SaxDispatcher* m_dispatcher;
};

}  // namespace xmlu
