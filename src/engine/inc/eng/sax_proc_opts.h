#pragma once
// Element handlers of the processing options document (root "processingOptions").
// Each writes straight into its target options through the setters of ProcOpts; the
// caller reads into a copy when the target must stay unchanged on failure.
//
// Structural errors are PAL::AssertFailure (source "sax_proc_opts"): "Unexpected X tag",
// "Unexpected closing X tag", "Unexpected or unknown startElement event",
// "Unexpected or unknown endElement event", "Namespace name or version mismatch",
// "majorVersion attribute missing", "minorVersion attribute missing",
// "Unsupported schema version", "Bad value for level attribute",
// "Duplicate charge source priority", "Unknown charge source tag",
// "Empty value for option", "Unrecognised option tag", "Bad value for <element>".
// Conversion failures are PAL::StrCvtError; range failures the AppErrors of ProcOpts.

#include <cstdint>
#include <map>

#include "ds/types.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class ProcOpts;

// Bottom handler: the document and its root element.
class ProcOptsDocHandler : public XmlParserHandler {
public:
  ProcOptsDocHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startDocument() override;
  void endDocument() override;
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  ProcOpts* m_target;
  int32_t m_state = 0;
};

// The "processingOptions" element (also inside the peak-list archive).
class ProcOptsHandler : public XmlParserHandler {
public:
  ProcOptsHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void checkVersion(const xmlu::SaxString& uri, const xmlu::SaxAttributes& attributes);

  ProcOpts* m_target;
  int32_t m_state = 0;
};

// One "scanOptions" element.
class ScanOptsHandler : public XmlParserHandler {
public:
  ScanOptsHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void applyOption(const std::wstring& name, const std::wstring& value);

  ProcOpts* m_target;
  int32_t m_state = 0;
  ScanType m_scanType;
  std::map<uint16_t, int32_t> m_sources;  // priority -> charge source
};

// The "timeDomainOptions" element.
class TimeDomainOptsHandler : public XmlParserHandler {
public:
  TimeDomainOptsHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  ProcOpts* m_target;
  int32_t m_state = 0;
  double m_minMass = -1.0;
  double m_maxMass = -1.0;
};

// The "peakSelectionOptions" element.
class PeakSelectionOptsHandler : public XmlParserHandler {
public:
  PeakSelectionOptsHandler(ProcOpts* target, const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  ProcOpts* m_target;
  int32_t m_state = 0;
  double m_minMz = -1.0;
  double m_maxMz = -1.0;
  double m_minWidth = -1.0;
  double m_expectedWidth = -1.0;
  double m_maxWidth = -1.0;
};

}  // namespace raxoeng
