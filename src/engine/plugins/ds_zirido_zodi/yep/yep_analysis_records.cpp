/*
 * Reads the stored records of one analysis and derives the ion source, instrument name and
 * instrument version from them. ReadAnalysisEntry has to run first, because the module, value
 * record and instrument lookups take their keys from m_entry. FillVarTab then loads the table of
 * m_parameters, the object that later resolves parameter names. Value records are not cached: each
 * request looks up the module id and the block again.
 */
#include "yep/yep_analysis_records.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>

#include "aida/aida_content_exception.h"
#include "ntds-core/datastorageservice/structs/component_data_entry.h"
#include "ntds-core/datastorageservice/structs/instrument_data_entry.h"
#include "yep/checked_block.h"
#include "yep/instrument_information.h"
#include "yep/module_blocks.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"

namespace ZDAL::AIDA::YEP {

using namespace ZFL::GENERIC;
using Yellop::SearchKey;

namespace {

constexpr uint32_t kAnalysisEntryType = 262;
constexpr uint32_t kInstrumentEntryType = 275;
constexpr uint32_t kComponentEntryType = 277;

CBinaryReader readerOver(const CBinary& payload) { return CBinaryReader(payload.Bytes().data(), payload.GetSize()); }

}  // namespace

ValueRecordView AnalysisValueRecord::View() const
{
  // The view starts after the 4-byte version word, and the subtraction needs a payload of at least
  // 4 bytes. ReadAnalysisValueRecord reads that word before handing out a record. The view points
  // into payload, so the record must outlive it.
  const std::vector<uint8_t>& bytes = payload.Bytes();
  return ValueRecordView(bytes.data() + 4, bytes.size() - 4);
}

std::string CutInstrumentText(const std::string& text)
{
  // An underscore takes precedence over a space wherever it stands: "a b_c" gives "a b", "a b"
  // gives "a", and "ab" stays whole.
  size_t cut = text.rfind('_');
  if (cut == std::string::npos) cut = text.rfind(' ');
  return cut == std::string::npos ? text : text.substr(0, cut);
}

CYepAnalysisRecords::CYepAnalysisRecords(std::shared_ptr<Yellop::CYellop> container)
    : m_container(std::move(container))
{
}

CAnalysisDataEntry ReadStoredAnalysisEntry(Yellop::CYellop& container)
{
  Yellop::CSearchOptions query;
  // Only the type is set, without keys, so the query relies on the container having a single entry
  // of this type.
  query.useType = true;
  query.type = kAnalysisEntryType;
  CAnalysisDataEntry entry;
  ReadRecordBlock(container, container.FindUnique(query, true), entry);
  return entry;
}

// The assignment happens after a complete read, so a failure leaves the former m_entry in place.
void CYepAnalysisRecords::ReadAnalysisEntry() { m_entry = ReadStoredAnalysisEntry(*m_container); }

int32_t CYepAnalysisRecords::GetModuleID() { return YEP::GetModuleID(*m_container, m_entry); }

void CYepAnalysisRecords::FillVarTab()
{
  CBinary payload;
  // The spectrum number is 0 here, as it is for the value record, since both belong to the
  // analysis and not to one spectrum.
  ReadModuleBlock(*m_container, word(1), word(2), 0, kModuleParameterTable, GetModuleID(), payload);
  if (payload.GetSize() == 0) throw CAIDAContentException(144, "YepReadAnalysis_Helper", 497, "CYepReadAnalysis::FillVarTab");
  CBinaryReader reader = readerOver(payload);
  m_parameters.Table().Read(reader);
}

void CYepAnalysisRecords::readValuePayload(CBinary& out)
{
  ReadModuleBlock(*m_container, word(1), word(2), 0, kModuleValueRecord, GetModuleID(), out);
}

AnalysisValueRecord CYepAnalysisRecords::ReadAnalysisValueRecord()
{
  AnalysisValueRecord record;
  readValuePayload(record.payload);
  CBinaryReader reader = readerOver(record.payload);
  reader >> record.versionWord;
  return record;
}

uint32_t CYepAnalysisRecords::AnalysisVersionWord()
{
  AnalysisValueRecord record;
  readValuePayload(record.payload);
  // Returning early turns a missing record into version word 0 instead of a failed read, which
  // lets LoadHeaderList go on without a value record.
  if (record.payload.GetSize() == 0) return 0;
  CBinaryReader reader = readerOver(record.payload);
  reader >> record.versionWord;
  return record.versionWord;
}

int CYepAnalysisRecords::GetIonSourceType()
{
  const AnalysisValueRecord record = ReadAnalysisValueRecord();
  return IonSourceCode(m_parameters.LookupPermittedName(record.View(), "iSourceType", "Ion Source Type"));
}

std::string CYepAnalysisRecords::GetInstrumentName()
{
  const AnalysisValueRecord record = ReadAnalysisValueRecord();
  InstrumentInformation information;
  if (ReadInstrumentInformation(record.View(), information)) return information.instrumentName;
  const std::string name = m_parameters.LookupPermittedName(record.View(), "iInstrType", "Instrument");
  // The instrument entry is searched only when both earlier sources give no name, and it is then a
  // required block.
  return name.empty() ? instrumentEntryName() : name;
}

std::string CYepAnalysisRecords::instrumentEntryName()
{
  const uint32_t id = m_container->FindUnique(
      BlockQuery(kInstrumentEntryType, {SearchKey::Of(word(5)), SearchKey::Of(word(6)), SearchKey::Wildcard(),
                                        SearchKey::Wildcard(), SearchKey::Absent()}),
      true);
  CInstrumentDataEntry entry;
  ReadRecordBlock(*m_container, id, entry);
  return CutInstrumentText(entry.instrumentText);
}

float CYepAnalysisRecords::GetInstrumentVersion()
{
  const SearchKey w5 = SearchKey::Of(word(5));
  const SearchKey w6 = SearchKey::Of(word(6));
  const SearchKey any = SearchKey::Wildcard();
  const std::vector<uint32_t> all = m_container->FindAll(BlockQuery(kComponentEntryType, {w5, w6, any, any, any}));
  // A lone component entry is taken whatever its fourth key. With none or several, the fourth key
  // must be 1000, so three entries keyed 1000, 2000 and 3000 give the first of these.
  const uint32_t id = all.size() == 1
                          ? all.front()
                          : m_container->FindUnique(
                                BlockQuery(kComponentEntryType, {w5, w6, any, SearchKey::Of(1000), any}), true);
  CComponentDataEntry entry;
  ReadRecordBlock(*m_container, id, entry);
  // lexical_cast accepts no surrounding blanks: " 6.1 " would throw untrimmed, while "6.1"
  // converts. Empty text still throws.
  return boost::lexical_cast<float>(boost::algorithm::trim_copy(entry.versionText));
}

}  // namespace ZDAL::AIDA::YEP
