#pragma once
// Handler of the "peakData" element of the peak-list archive: nine value elements of
// `count` values each, which become the peaks of a new peak collection.
//
// The collection is made only once all nine elements have been read and each held exactly
// `count` values, so a huge `count` never sizes an allocation by itself.
// Failures: PAL::AssertFailure (source "sax_pkl_arc_peak_data") "Already seen <name>
// field", "Unrecognised peak data tag", "One or more peak data fields missing", "Data
// value count mismatch", "Unexpected X tag" / "Unexpected closing X tag"; a stored charge
// outside +-1..40 (other than the unknown charge 32767, which the writer writes and is
// read back as it is) is AppError 0x8004080E; a selector other than -1 and 0 is
// "Unknown peak selector value".

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class PeakColln;

class PklArcPeakDataHandler : public XmlParserHandler {
public:
  PklArcPeakDataHandler(PAL::SmartPtr<PeakColln>& slot, int32_t byteOrder,
                        const PAL::SmartPtr<PAL::EventSocket>& log, const ProgressPtr& parent);
  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName, const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;

private:
  void readValue(const std::wstring& name, const std::wstring& text);
  void fillPeaks();

  PAL::SmartPtr<PeakColln>& m_slot;
  int32_t m_byteOrder;
  ProgressPtr m_parent;
  ProgressPtr m_node;
  std::size_t m_count = 0;
  std::vector<double> m_mz, m_area, m_sigma, m_rho, m_sn;
  std::vector<int16_t> m_charge;
  std::vector<uint32_t> m_rank;
  std::vector<int32_t> m_selector;
  std::vector<bool> m_ignore;
  std::bitset<9> m_seen;
  int32_t m_state = 0;
};

}  // namespace raxoeng
