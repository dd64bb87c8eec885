#pragma once

// An in-memory analysis that the fake READ reader serves: spectra with times, precursor
// masses, codes, parameter values and profile and/or line data, plus meta data and typed
// parameter definitions.

#include <string>
#include <vector>

#include "aida/parameter_definition_data.h"
#include "aida/read_interfaces.h"

namespace zirido_fake {

struct FakeSpectrumRecord {
  int number = 1;
  double time = 0.0;
  bool hasTime = true;
  std::vector<double> precursorMasses;
  int polarity = 255;
  int modeCode = 255;
  int acquisitionMode = 255;
  ZDAL::AIDA::ParameterValues<int> intValues;
  ZDAL::AIDA::ParameterValues<double> doubleValues;
  ZDAL::AIDA::ParameterValues<std::string> stringValues;
  bool hasProfile = true;
  std::vector<double> profileMasses;
  std::vector<double> profileIntensities;
  bool hasLines = false;
  std::vector<double> lineMasses;
  std::vector<double> lineIntensities;
  // When not 0, reading the masses of either data face throws the AIDA content error of this
  // code with the message "masses"; kBadAlloc throws std::bad_alloc instead.
  static constexpr int kBadAlloc = -1;
  int massesError = 0;
};

struct FakeAnalysisRecord {
  std::string acquisitionGuid;
  std::string analysisName = "fake analysis";
  std::string operatorName;
  std::string acquisitionDateTime;
  std::string instrumentName;
  std::string method;
  std::string sampleName;
  std::string comment;
  ZDAL::AIDA::READ::InstrumentTypeRecord instrument;
  // Returned by GetSpectra; 0 chooses from the spectrum count (-1, 1 or 256).
  int layout = 0;
  std::vector<FakeSpectrumRecord> spectra;
  ZDAL::AIDA::ParameterIdMap parameterIds;
  ZDAL::AIDA::ParameterDefinitionMap<int> intDefinitions;
  ZDAL::AIDA::ParameterDefinitionMap<double> doubleDefinitions;
  ZDAL::AIDA::ParameterDefinitionMap<std::string> stringDefinitions;
};

// The analysis that CreateFakeAcquiredData serves next, and the paths it was asked for.
void SetFakeAnalysis(const FakeAnalysisRecord& analysis);
const std::vector<std::string>& FakeCreatorPaths();
void ClearFakeCreatorPaths();
// A READ creator over the analysis set last.
boost::shared_ptr<ZDAL::AIDA::READ::IAcquiredData> CreateFakeAcquiredData(const std::string& path);

}  // namespace zirido_fake
