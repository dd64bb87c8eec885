#pragma once
// Element handlers of the peak-list archive (root "peakListArchive", schema
// raxo_pkl_archive_1): the document and the root with its options and list sequence.
// The handlers of one list, its scan group and its peak data are in sax_pkl_arc_peak_list,
// sax_pkl_arc_scan_group and sax_pkl_arc_peak_data.
//
// Structural errors are PAL::AssertFailure (source "sax_pkl_arc"): "Unexpected X tag",
// "Unexpected closing X tag", "Unexpected or unknown startElement event", "Unexpected or
// unknown endElement event", the version checks of the root ("Namespace name or version
// mismatch", "majorVersion attribute missing", "Unsupported schema version",
// "minorVersion attribute missing", "Deprecated pre-release schema not supported",
// "endian attribute missing", "Unknown endian type") and the list counts ("Too many peak
// lists", "Peak list count mismatch"). Minor versions 2 and 3 are read alike.

#include <cstdint>
#include <functional>

#include "ds/datasource_intf.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class PeakList;
class PklArcTarget;
class ProcOpts;
class ScanPool;

// Gives the scan pool of the first open data source, or raises AppError 0x80040838.
using FirstScanPool = std::function<PAL::SmartPtr<ScanPool>()>;

// Bottom handler: the document and the root element.
class PklArcDocHandler : public XmlParserHandler {
public:
  PklArcDocHandler(PklArcTarget* target, const FirstScanPool& firstScanPool,
                   const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& root);
  void startDocument() override;
  void endDocument() override;
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName, const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  PklArcTarget* m_target;
  FirstScanPool m_firstScanPool;
  ProgressPtr m_root;
  int32_t m_state = 0;
};

// The "peakListArchive" element: version checks, options, the lists.
class PklArcHandler : public XmlParserHandler {
public:
  // Takes the scan pool of the first data source (its AppError when none is open).
  PklArcHandler(PklArcTarget* target, const FirstScanPool& firstScanPool,
                const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& root);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName, const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void checkRoot(const xmlu::SaxString& uri, const xmlu::SaxAttributes& attributes);
  void requireRoomForList();
  void takeList();

  PklArcTarget* m_target;
  ProgressPtr m_root;
  ProgressPtr m_listsNode;
  uint32_t m_declaredCount = 0;
  PAL::SmartPtr<ScanPool> m_pool;
  PAL::SmartPtr<ProcOpts> m_options;
  PAL::SmartPtr<PeakList> m_list;
  int32_t m_byteOrder = 1;
  int32_t m_state = 0;
};

}  // namespace raxoeng
