#pragma once
// Element handlers of the project document (root "raxoProject", schema raxo_project_1):
// the document handler and the handler of the root's children. The children must come
// as properties, projectStreams, dataSources, each once and in this order; each has a
// handler of its own (sax_project_props.h, sax_project_streams.h, sax_project_ds_spec.h).
// Structural errors are PAL::AssertFailure (source "sax_project"): "Unexpected X tag",
// "Unexpected closing X tag", "Unexpected or unknown startElement/endElement event",
// "Unexpected startDocument/endDocument event", "Namespace name or version mismatch",
// "majorVersion attribute missing", "minorVersion attribute missing", "Unsupported schema
// version" (major other than 1, minor above 4), "Deprecated pre-release schema not
// supported" (minor 0), "endian attribute missing", "Unknown endian type".

#include <cstdint>

#include "eng/xml_parser_handler.h"
#include "pal/progress.h"

namespace raxoeng {

class Project;

class SaxProjectDocHandler : public XmlParserHandler {
public:
  SaxProjectDocHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log,
                       const PAL::SmartPtr<PAL::Progress>& node);
  void startDocument() override;
  void endDocument() override;
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  Project& m_project;
  PAL::SmartPtr<PAL::Progress> m_node;
  int32_t m_state = 0;
};

class SaxProjectHandler : public XmlParserHandler {
public:
  SaxProjectHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log,
                    const PAL::SmartPtr<PAL::Progress>& node);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void checkRoot(const xmlu::SaxString& uri, const xmlu::SaxAttributes& attributes);
  void push(const PAL::SmartPtr<xmlu::SaxHandler>& child, const xmlu::SaxString& uri,
            const xmlu::SaxString& localName, const xmlu::SaxString& qualifiedName,
            const xmlu::SaxAttributes& attributes);

  Project& m_project;
  PAL::SmartPtr<PAL::Progress> m_node;
  int32_t m_byteOrder = 0;
  int32_t m_state = 0;
};

}  // namespace raxoeng
