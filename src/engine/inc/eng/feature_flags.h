#pragma once
// The switches that travel beside the processing options: retain fit data keeps the fit
// data of every peak. Whoever creates the flags initialises them from the registry
// (readRetainFitDataSetting, eng/proc_opts.h).

namespace raxoeng {

class FeatureFlags {
public:
  // Retain fit data from the registry switch RetainFitData.
  FeatureFlags();
  explicit FeatureFlags(bool retainFitData) : m_retainFitData(retainFitData) {}

  bool retainFitData() const { return m_retainFitData; }
  void setRetainFitData(bool value) { m_retainFitData = value; }

private:
  bool m_retainFitData;
};

}  // namespace raxoeng
