#pragma once

#include <string>

#include "zodi/parameter_definition_entry_impl.h"

namespace ZODI {

// The meta data of an opened analysis. Every operation throws ZODI exceptions only.
class IAnalysisMetaInfo {
public:
  // Add the analysis's definitions of the type to the map, leaving out those without group,
  // value-list text and text4 and those whose text4 is "MS". A key that the map already
  // holds is ZODIContentsException 20.
  virtual void GetStringDefinitions(DefinitionMap<std::string>& out) = 0;
  virtual void GetDoubleDefinitions(DefinitionMap<double>& out) = 0;
  virtual void GetIntDefinitions(DefinitionMap<long>& out) = 0;
  template <typename T>
  void ClearDefinitions(DefinitionMap<T>& definitions)
  {
    definitions.clear();
  }
  // Texts: emptied, then written by the reader; the reader's status (2, 0 or 1).
  virtual int GetAnalysisName(std::string& out) = 0;
  virtual int GetOperatorName(std::string& out) = 0;
  virtual int GetAcquisitionDateTime(std::string& out) = 0;
  // The instrument family code folded from the reader's instrument type code.
  virtual void GetInstrumentFamily(int& out) = 0;
  virtual int GetInstrumentName(std::string& out) = 0;
  virtual int GetAcquisitionMethod(std::string& out) = 0;
  virtual int GetSampleName(std::string& out) = 0;
  virtual int GetComment(std::string& out) = 0;
  virtual ~IAnalysisMetaInfo() = default;
};

}  // namespace ZODI
