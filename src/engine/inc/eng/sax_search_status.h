#pragma once
// Element handlers of the search-status stream (root "raxoParvexSearchStatusStream").
// Structural errors are PAL::AssertFailure (source "sax_search_status") with the texts
// "Unexpected X tag", "Unexpected closing X tag", "Unexpected or unknown startElement
// event", "Unexpected or unknown endElement event", "Namespace name or version mismatch",
// "majorVersion attribute missing", "minorVersion attribute missing", "Unsupported schema
// version", "Too many search status items", "Search status count mismatch",
// "Invalid status ID", "Empty submitTime without nil attr". The stream's count attribute
// is only compared with the records that arrive; it sizes nothing.

#include <cstdint>

#include "eng/search_status.h"
#include "eng/xml_parser_handler.h"
#include "pal/progress.h"

namespace raxoeng {

class ParvexSearchStatusColln;

class SaxSearchStatusDocHandler : public XmlParserHandler {
public:
  SaxSearchStatusDocHandler(ParvexSearchStatusColln* target,
                            const PAL::SmartPtr<PAL::EventSocket>& log,
                            const PAL::SmartPtr<PAL::Progress>& root);
  void startDocument() override;
  void endDocument() override;
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  ParvexSearchStatusColln* m_target;
  PAL::SmartPtr<PAL::Progress> m_root;
  int32_t m_state = 0;
};

class SaxSearchStatusStreamHandler : public XmlParserHandler {
public:
  SaxSearchStatusStreamHandler(ParvexSearchStatusColln* target,
                               const PAL::SmartPtr<PAL::EventSocket>& log,
                               const PAL::SmartPtr<PAL::Progress>& root);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void checkVersion(const xmlu::SaxString& uri, const xmlu::SaxAttributes& attributes);

  ParvexSearchStatusColln* m_target;
  PAL::SmartPtr<PAL::Progress> m_root;
  PAL::SmartPtr<PAL::Progress> m_node;
  PAL::SmartPtr<ParvexSearchStatus> m_current;  // filled by the item handler
  uint32_t m_expected = 0;
  int32_t m_state = 0;
};

class SaxSearchStatusItemHandler : public XmlParserHandler {
public:
  // `current` receives the record read from the element.
  SaxSearchStatusItemHandler(PAL::SmartPtr<ParvexSearchStatus>& current,
                             const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  PAL::SmartPtr<ParvexSearchStatus>& m_current;
  bool m_nil = false;
  int32_t m_state = 0;
};

}  // namespace raxoeng
