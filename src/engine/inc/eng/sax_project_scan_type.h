#pragma once
// Reads the "scanType" element of a project's data source: "class", "msLevel" and
// optionally "ionPolarity" (0, positive, when left out), checked by ScanType::set.
// Structural errors are PAL::AssertFailure (source "sax_project_ds_spec").

#include <cstdint>

#include "ds/types.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class SaxProjectScanTypeHandler : public XmlParserHandler {
public:
  SaxProjectScanTypeHandler(ScanType& target, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  ScanType& m_target;
  int32_t m_class = -1;
  int16_t m_msLevel = -1;
  int32_t m_polarity = 0;
  int32_t m_state = 0;
};

}  // namespace raxoeng
