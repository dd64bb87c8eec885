#pragma once
// Reads the "path" element of a project's data source into a MultiPath: exactly the
// children "relativeWin" and then "fullWin" (attribute "alt", the network form, empty when
// absent). It records the three forms and does not resolve; its parent does that once the
// element has ended. Structural errors are PAL::AssertFailure (source
// "sax_project_multi_path"): "Unexpected X tag", "Unexpected closing X tag", "Unexpected or
// unknown startElement event", "Unexpected or unknown endElement event".

#include <cstdint>
#include <string>

#include "eng/multi_path.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class SaxProjectMultiPathHandler : public XmlParserHandler {
public:
  // `elementName` is the element this handler answers to ("path" in a project).
  SaxProjectMultiPathHandler(const std::wstring& elementName, MultiPath& target,
                             const PAL::SmartPtr<PAL::EventSocket>& log);

  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  std::wstring m_elementName;
  MultiPath& m_target;
  int32_t m_state = 0;
};

}  // namespace raxoeng
