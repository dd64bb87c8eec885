#pragma once

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"
#include "zodi/i_analysis_meta_info.h"

namespace ZODI {

// The meta data of an analysis over the reader's meta-data object.
class CAIDAAnalysisMeta : public IAnalysisMetaInfo {
public:
  // An empty reader object is ZODIBaseException 1.
  explicit CAIDAAnalysisMeta(boost::shared_ptr<ZDAL::AIDA::READ::IAcquiredDataMetaInfo> meta);

  void GetStringDefinitions(DefinitionMap<std::string>& out) override;
  void GetDoubleDefinitions(DefinitionMap<double>& out) override;
  void GetIntDefinitions(DefinitionMap<long>& out) override;
  int GetAnalysisName(std::string& out) override;
  int GetOperatorName(std::string& out) override;
  int GetAcquisitionDateTime(std::string& out) override;
  void GetInstrumentFamily(int& out) override;
  int GetInstrumentName(std::string& out) override;
  int GetAcquisitionMethod(std::string& out) override;
  int GetSampleName(std::string& out) override;
  int GetComment(std::string& out) override;

  // The family code of a reader's instrument type code.
  static int FamilyOfTypeCode(uint16_t typeCode);

private:
  template <typename ReaderType, typename T>
  void addDefinitions(DefinitionMap<T>& out);
  int text(int (ZDAL::AIDA::READ::IAcquiredDataMetaInfo::*getter)(std::string&), std::string& out);

  boost::shared_ptr<ZDAL::AIDA::READ::IAcquiredDataMetaInfo> m_meta;
};

}  // namespace ZODI
