#pragma once

#include <string>

#include "xmass/i_xmass_parameter_definitions.h"
#include "xmass/typed_definition_maps.h"

namespace ZDAL::AIDA::XMASS {

// The definitions of the parameters of one acquisition mode, read once from the
// parameter-definition file (only those whose spectrum type is the mode's analysis type).
// Without a file, or with one that does not load, there are none.
class XmassParameterDefinitions : public IXmassParameterDefinitions {
public:
  static constexpr const char* kRegistryKey = "SOFTWARE\\Zirido Instruments\\AIDA\\VarTabDefinitionFiles";

  // The file named in the registry ("ICR_V1" for code 33, else "TOF_V3").
  explicit XmassParameterDefinitions(int acquisitionMode);
  XmassParameterDefinitions(int acquisitionMode, const std::string& definitionFile);

  // The registry value for the code; empty when there is none (a registry that cannot be
  // reached is logged as a warning).
  static std::string GetDefinitionFilePath(int acquisitionMode);

  int GetParameterIds(ParameterIdMap& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<std::string>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<double>& out) override;
  int GetParameterDefinitions(ParameterDefinitionMap<int>& out) override;
  int GetParameterDefinitions(READ::DefinitionEntries& out) override;
  boost::shared_ptr<ParameterDefinitionCollectionAllTypes> GetDefinitionCollection() const override
  {
    return m_collection;
  }
  int GetAnalysisType() const { return m_analysisType; }

private:
  void LoadDefinitions();
  template <typename T>
  int CopyMap(ParameterDefinitionMap<T>& out);
  template <typename T>
  void AddEntries(READ::DefinitionEntries& out);

  std::string m_definitionFile;
  ParameterIdMap m_parameterIds;
  TypedDefinitionMaps m_maps;
  bool m_loaded = false;
  boost::shared_ptr<ParameterDefinitionCollectionAllTypes> m_collection;
  int m_analysisType;
};

}  // namespace ZDAL::AIDA::XMASS
