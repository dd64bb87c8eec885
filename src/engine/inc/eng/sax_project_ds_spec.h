#pragma once
// Reads the "dataSources" element of a project document into the project's data-source
// specifications. Each "dataSource" holds format, path, sample and verifyHash, then
// optionally scanType, preMZ (base64 in the document's byte order), preCharge and
// centroided, in this order. After its path the data-source specification gets the project's home
// without rebasing, which resolves the data file. The count attribute is only compared
// with what arrives ("Too many dataSource tags", "Data source count mismatch").
// Structural errors are PAL::AssertFailure (source "sax_project_ds_spec"); refused values
// are the setters' AppErrors; a bad preMZ is PAL::StrDecodeError.

#include <cstdint>

#include "ds/types.h"
#include "eng/ds_spec.h"
#include "eng/multi_path.h"
#include "eng/xml_parser_handler.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class Project;

class SaxProjectDsSpecHandler : public XmlParserHandler {
public:
  SaxProjectDsSpecHandler(Project& project, int32_t byteOrder, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void startLeaf(const wchar_t* name, bool allowed, int32_t next);
  std::wstring endLeaf(const wchar_t* name, int32_t expected, int32_t next);
  void pushChild(const PAL::SmartPtr<xmlu::SaxHandler>& child, const xmlu::SaxString& uri,
                 const xmlu::SaxString& localName, const xmlu::SaxString& qualifiedName,
                 const xmlu::SaxAttributes& attributes);

  Project& m_project;
  int32_t m_byteOrder;
  uint32_t m_expected = 0;
  PAL::SmartPtr<DataSourceSpec> m_spec;
  MultiPath m_multiPath;
  ScanType m_scanType;
  int32_t m_state = 0;
};

}  // namespace raxoeng
