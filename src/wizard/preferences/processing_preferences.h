#pragma once

#include <cstdint>
#include <string>

#include "preferences/preference_values.h"

namespace wizard {

// The processing and search settings of one data-source type. Stored under three subkeys of
// "Preferences" named "<group>\<type name>": "DataFile", "Peakpicking" and "SearchParameter".
class ProcessingPreferences {
 public:
  explicit ProcessingPreferences(int32_t type) : dataSourceType(type) {}

  // The defaults: the peak-picking values from a fresh engine object, or the fallback values
  // when the engine cannot be created or one of its values cannot be read.
  void setDefaults();
  // The fallback peak-picking values of a missing engine.
  void setFallbackPeakPicking();
  void save(const PreferenceValues& values, const std::wstring& typeName) const;
  void load(const PreferenceValues& values, const std::wstring& typeName);

  int32_t dataSourceType;
  int32_t uncentroidPointsPerDa = 20;
  double uncentroidHalfWidth = 0.2;
  int32_t regridPointsPerDa = 20;
  int32_t aggregation = 0;  // 0 first scan only, 1 sum of all scans
  int32_t maxPeakCount = 500;
  double minPeakMz = 100.0;
  int32_t maxCharge = 1;
  int32_t baselineCorrect = 0;
  double peakWidthMin = 0.01;
  double peakWidthExpected = 0.1;
  double peakWidthMax = 1.0;
  double correlationThreshold = 0.7;
  double signalNoiseThreshold = 5.0;
  int32_t rejectOutliers = 0;
  double peptideTolerance = 0.1;
  std::wstring peptideToleranceUnit = L"Da";
  double upperProteinMass = 0.0;  // kDa; stored and edited only
  int32_t summary = 2;            // 1 full, 2 concise protein summary
  std::wstring reportCount = L"AUTO";

 private:
  // Reads the engine's peak-picking defaults; false when the engine or a value is unavailable.
  bool readEngineDefaults();
};

bool operator==(const ProcessingPreferences& a, const ProcessingPreferences& b);

}  // namespace wizard
