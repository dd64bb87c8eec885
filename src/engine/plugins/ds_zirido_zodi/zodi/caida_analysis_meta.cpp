/*
 * Copies a reader's parameter definitions into ZODI entries and passes on its descriptive texts
 * and instrument family. The three definition getters share addDefinitions, which converts each
 * reader record with makeEntry, filters it with isKept and inserts it by key. The string getters
 * share text, which takes the reader method to call as a member pointer.
 */
#include "zodi/caida_analysis_meta.h"

#include "zodi/zodi_guard.h"

namespace ZODI {

namespace {

constexpr int kUnknownFamily = 255;

template <typename ReaderType, typename T>
boost::shared_ptr<DefinitionEntry<T>> makeEntry(int id, const ZDAL::AIDA::ParameterDefinitionData<ReaderType>& data)
{
  boost::shared_ptr<DefinitionEntry<T>> entry(new DefinitionEntry<T>());
  entry->key.id = id;
  entry->name = data.GetName();
  data.GetDisplayName(entry->displayName);
  data.GetGroup(entry->group);
  data.GetPermittedValuesText(entry->valueListText);
  data.GetText4(entry->text4);
  data.GetUnit(entry->unit);
  ReaderType value{};
  // Without kDefinitionDone the entry keeps the value that DefinitionEntry gives it, and it is
  // still delivered if isKept accepts it.
  if (data.GetValue(value) == ZDAL::AIDA::kDefinitionDone) entry->value = static_cast<T>(value);
  return entry;
}

template <typename T>
bool isKept(const DefinitionEntry<T>& entry)
{
  // A name, display name or unit alone is not enough: group, value list or text4 must be filled.
  // An entry whose text4 is exactly MS is dropped even with a group.
  const bool described = !entry.group.empty() || !entry.valueListText.empty() || !entry.text4.empty();
  return described && entry.text4 != "MS";
}

}  // namespace

CAIDAAnalysisMeta::CAIDAAnalysisMeta(boost::shared_ptr<ZDAL::AIDA::READ::IAcquiredDataMetaInfo> meta)
    : m_meta(std::move(meta))
{
  if (!m_meta) throw ZODIBaseException(1);
}

// Adds to out without clearing it, so a kept key that is already there, from an earlier call for
// instance, throws code 20; entries inserted before the throw remain.
template <typename ReaderType, typename T>
void CAIDAAnalysisMeta::addDefinitions(DefinitionMap<T>& out)
{
  Guarded([&] {
    ZDAL::AIDA::ParameterDefinitionMap<ReaderType> definitions;
    m_meta->GetParameterDefinitions(definitions);
    for (const auto& [id, data] : definitions) {
      boost::shared_ptr<DefinitionEntry<T>> entry = makeEntry<ReaderType, T>(id, data);
      if (!isKept(*entry)) continue;
      if (!out.emplace(entry->key, entry).second) throw ZODIContentsException(20);
    }
  });
}

void CAIDAAnalysisMeta::GetStringDefinitions(DefinitionMap<std::string>& out)
{
  addDefinitions<std::string>(out);
}

void CAIDAAnalysisMeta::GetDoubleDefinitions(DefinitionMap<double>& out)
{
  addDefinitions<double>(out);
}

void CAIDAAnalysisMeta::GetIntDefinitions(DefinitionMap<long>& out)
{
  // ReaderType is int while T is deduced as long from the map; makeEntry converts the value.
  addDefinitions<int>(out);
}

int CAIDAAnalysisMeta::text(int (ZDAL::AIDA::READ::IAcquiredDataMetaInfo::*getter)(std::string&), std::string& out)
{
  return Guarded([&] {
    // Clearing first keeps the caller's old text from surviving a getter that writes nothing; the
    // reader's status goes back unchanged.
    out.clear();
    return ((*m_meta).*getter)(out);
  });
}

int CAIDAAnalysisMeta::GetAnalysisName(std::string& out)
{
  return text(&ZDAL::AIDA::READ::IAcquiredDataMetaInfo::GetAnalysisName, out);
}

int CAIDAAnalysisMeta::GetOperatorName(std::string& out)
{
  return text(&ZDAL::AIDA::READ::IAcquiredDataMetaInfo::GetOperatorName, out);
}

int CAIDAAnalysisMeta::GetAcquisitionDateTime(std::string& out)
{
  return text(&ZDAL::AIDA::READ::IAcquiredDataMetaInfo::GetAcquisitionDateTime, out);
}

int CAIDAAnalysisMeta::GetInstrumentName(std::string& out)
{
  return text(&ZDAL::AIDA::READ::IAcquiredDataMetaInfo::GetInstrumentName, out);
}

int CAIDAAnalysisMeta::GetAcquisitionMethod(std::string& out)
{
  return text(&ZDAL::AIDA::READ::IAcquiredDataMetaInfo::GetAcquisitionMethod, out);
}

int CAIDAAnalysisMeta::GetSampleName(std::string& out)
{
  return text(&ZDAL::AIDA::READ::IAcquiredDataMetaInfo::GetSampleName, out);
}

int CAIDAAnalysisMeta::GetComment(std::string& out)
{
  return text(&ZDAL::AIDA::READ::IAcquiredDataMetaInfo::GetComment, out);
}

void CAIDAAnalysisMeta::GetInstrumentFamily(int& out)
{
  Guarded([&] {
    ZDAL::AIDA::READ::InstrumentTypeRecord record;
    m_meta->GetInstrumentType(record);
    // Assigned last, so out keeps its value when the reader throws.
    out = FamilyOfTypeCode(record.typeCode);
  });
}

int CAIDAAnalysisMeta::FamilyOfTypeCode(uint16_t typeCode)
{
  switch (typeCode) {
    case 1:
    case 3:
      return 17;
    case 2:
      return 18;
    case 4:
      return 33;
    case 5:
      return 34;
    // Lies inside the 256 to 265 range tested below, so it has to be caught here: 262 gives 49,
    // 263 gives 255, 264 gives 49 again.
    case 263:
      return kUnknownFamily;
    case 512:
      return 65;
    case 768:
    case 769:
      return 1;
    default:
      break;
  }
  if (typeCode >= 256 && typeCode <= 265) return 49;
  return kUnknownFamily;
}

}  // namespace ZODI
