#pragma once
// Reads the "projectStreams" element of a project document into the project's stream map.
// The count attribute is only compared with the streams that arrive ("Too many stream
// tags" at the first one beyond it, "Stream count mismatch" at the end); it sizes nothing.
// A repeated (type, segment) pair is "Duplicate segment mapping". Structural errors are
// PAL::AssertFailure (source "sax_project_streams").

#include <cstdint>
#include <string>

#include "eng/xml_parser_handler.h"
#include "pal/progress.h"

namespace raxoeng {

class Project;

class SaxProjectStreamsHandler : public XmlParserHandler {
public:
  SaxProjectStreamsHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log,
                           const PAL::SmartPtr<PAL::Progress>& node);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  Project& m_project;
  PAL::SmartPtr<PAL::Progress> m_parentNode;
  PAL::SmartPtr<PAL::Progress> m_node;
  uint32_t m_expected = 0;
  uint32_t m_read = 0;
  int32_t m_type = 0;
  uint32_t m_segment = 0;
  std::wstring m_name;
  int32_t m_state = 0;
};

}  // namespace raxoeng
