#pragma once
// Handler of the "scanGroup" element of a peak list in the peak-list archive: the scans by
// id from the scan pool, each with its stored (adjusted) precursor m/z or its own.
// Failures: PAL::AssertFailure (source "sax_pkl_arc_scan_group") "Too many scans seen for
// group", "Scan group count mismatch", "Unexpected X tag" / "Unexpected closing X tag"; a
// scan id the pool lacks gives the pool's AppError; ScanGroup::addScan's failures pass.

#include <cstdint>

#include "ds/datasource_intf.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class ProcOpts;
class Scan;
class ScanGroup;
class ScanPool;

class PklArcScanGroupHandler : public XmlParserHandler {
public:
  PklArcScanGroupHandler(PAL::SmartPtr<ScanGroup>& slot, const PAL::SmartPtr<ProcOpts>& options,
                         const PAL::SmartPtr<ScanPool>& pool, int32_t byteOrder, int16_t charge,
                         const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& parent);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName, const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  PAL::SmartPtr<ScanGroup>& m_slot;
  PAL::SmartPtr<ProcOpts> m_options;
  PAL::SmartPtr<ScanPool> m_pool;
  int32_t m_byteOrder;
  int16_t m_charge;
  ProgressPtr m_parent;
  ProgressPtr m_node;
  uint32_t m_declaredCount = 0;
  PAL::SmartPtr<Scan> m_scan;
  double m_precursorMz = 0.0;
  bool m_nil = false;
  int32_t m_state = 0;
};

}  // namespace raxoeng
