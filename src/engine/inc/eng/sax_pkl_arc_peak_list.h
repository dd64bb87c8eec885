#pragma once
// Handlers of one list of the peak-list archive: "peakList" (peaks, precursor m/z and
// charges, scan group) and "linkedPeakList" (base list id, charge, scan group id).
// Structural errors are PAL::AssertFailure (source "sax_pkl_arc_peak_list") "Unexpected X
// tag" / "Unexpected closing X tag"; a linked list whose base list is not (yet) read fails
// with the target's AppError 0x80040831; the list constructors' own failures pass through.

#include <cstdint>
#include <set>

#include "ds/datasource_intf.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class PeakColln;
class PeakList;
class PklArcTarget;
class ProcOpts;
class ScanGroup;
class ScanPool;

class PklArcPeakListHandler : public XmlParserHandler {
public:
  PklArcPeakListHandler(PAL::SmartPtr<PeakList>& slot, const PAL::SmartPtr<ProcOpts>& options,
                        const PAL::SmartPtr<ScanPool>& pool, int32_t byteOrder,
                        const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& parent);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName, const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void readCharges();

  PAL::SmartPtr<PeakList>& m_slot;
  PAL::SmartPtr<ProcOpts> m_options;
  PAL::SmartPtr<ScanPool> m_pool;
  int32_t m_byteOrder;
  ProgressPtr m_parent;
  ProgressPtr m_node;
  uint32_t m_id = 0;
  PAL::SmartPtr<PeakColln> m_peaks;
  double m_precursorMz = 0.0;
  bool m_mzNil = false;
  bool m_chargeNil = false;
  std::set<int16_t> m_charges;
  PAL::SmartPtr<ScanGroup> m_group;
  int32_t m_state = 0;
};

class PklArcLinkedListHandler : public XmlParserHandler {
public:
  PklArcLinkedListHandler(PAL::SmartPtr<PeakList>& slot, const PklArcTarget* target,
                          const PAL::SmartPtr<PAL::EventSocket>& log);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName, const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  PAL::SmartPtr<PeakList>& m_slot;
  const PklArcTarget* m_target;
  uint32_t m_id = 0;
  uint32_t m_baseId = 0;
  uint32_t m_scanGroupId = 0;
  int16_t m_charge = kUnknownCharge;
  int32_t m_state = 0;
};

}  // namespace raxoeng
