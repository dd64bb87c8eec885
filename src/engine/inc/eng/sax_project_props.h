#pragma once
// Reads the "properties" element of a project document: "raxoVersion" (read and ignored),
// then "controllerId", which becomes the project's controller id whatever its value.
// Structural errors are PAL::AssertFailure (source "sax_project_props").

#include <cstdint>

#include "eng/xml_parser_handler.h"

namespace raxoeng {

class Project;

class SaxProjectPropsHandler : public XmlParserHandler {
public:
  SaxProjectPropsHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  Project& m_project;
  int32_t m_state = 0;
};

}  // namespace raxoeng
