#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "yep/analysis_data_entry.h"
#include "yep/value_items.h"
#include "yep/yep_parameter_definitions.h"
#include "zfl/binary.h"

namespace ZDAL::AIDA::YEP {

// The analysis value record: the payload of the module's kind-1000 block, a record version
// word followed by the record.
struct AnalysisValueRecord {
  uint32_t versionWord = 0;
  ZFL::GENERIC::CBinary payload;

  ValueRecordView View() const;
};

// The stored records of one YEP analysis inside its open container: the analysis entry, the
// acquisition module with its parameter table and value record, and the instrument entries.
// Failures are the storage layer's own exceptions; callers translate them.
class CYepAnalysisRecords {
public:
  explicit CYepAnalysisRecords(std::shared_ptr<Yellop::CYellop> container);

  // The single analysis entry (block type 262), required.
  void ReadAnalysisEntry();
  // The module's parameter table; CAIDAContentException 144 when there is none.
  void FillVarTab();
  int32_t GetModuleID();
  // The analysis value record; an empty payload fails as a read of an empty buffer (code 2).
  AnalysisValueRecord ReadAnalysisValueRecord();
  // The record version word of the analysis value record; 0 when there is none.
  uint32_t AnalysisVersionWord();

  // The ion source code of the "iSourceType" (or "Ion Source Type") parameter; 0 when unknown.
  int GetIonSourceType();
  // From the kind-18 item of the value record, else the "iInstrType" (or "Instrument")
  // parameter, else the instrument entry's text cut at its last '_' (or else last ' ').
  std::string GetInstrumentName();
  // The component entry's version text as a number (boost::bad_lexical_cast when it is none).
  float GetInstrumentVersion();

  Yellop::CYellop& Container() const { return *m_container; }
  const std::shared_ptr<Yellop::CYellop>& SharedContainer() const { return m_container; }
  const CAnalysisDataEntry& Entry() const { return m_entry; }
  CYepParameterDefinitions& Parameters() { return m_parameters; }

private:
  uint32_t word(int number) const { return static_cast<uint32_t>(m_entry.Word(number)); }
  std::string instrumentEntryName();
  void readValuePayload(ZFL::GENERIC::CBinary& out);

  std::shared_ptr<Yellop::CYellop> m_container;
  CAnalysisDataEntry m_entry;
  CYepParameterDefinitions m_parameters;
};

// The single analysis entry (block type 262) of a container, read anew.
CAnalysisDataEntry ReadStoredAnalysisEntry(Yellop::CYellop& container);

// The instrument name that an instrument entry's text gives: cut at its last '_', or, when
// it has none, at its last ' '.
std::string CutInstrumentText(const std::string& text);

}  // namespace ZDAL::AIDA::YEP
