#pragma once

#include "preferences/engine_options_check.h"
#include "app/wizard_context.h"
#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

class ProcessingPreferences;
class WizardPreferences;

// The page "Peak Picking" (108): the peak detector's limits of the current data type's
// processing preferences. The engine judges every number before anything is stored; a refused
// value is shown with the engine's text and keeps the user on its field, and then not even the
// two check boxes are stored.
class PropPagePeakPicking : public WizardToolTipPropPage {
 public:
  static constexpr int kTemplateId = 108;
  static constexpr int kMaxPeakCount = 1025;
  static constexpr int kMinPeakMz = 1027;
  static constexpr int kMaxCharge = 1028;
  static constexpr int kBaseline = 1029;
  static constexpr int kWidthMin = 1030;
  static constexpr int kWidthExpected = 1031;
  static constexpr int kWidthMax = 1032;
  static constexpr int kCorrelation = 1033;
  static constexpr int kSignalNoise = 1034;
  static constexpr int kRejectOutliers = 1035;
  // The upper end of the m/z range that the engine is asked to accept.
  static constexpr double kMaxPeakMz = 100000.0;

  PropPagePeakPicking(const WizardContext& context, WizardPreferences& preferences);

  // Has the engine judge the values and stores them all. 0, or the control of the first
  // refused value.
  int validateAndStore();

 protected:
  void onSetActive() override;
  int onKillActive() override { return validateAndStore(); }
  int onPageOk() override { return validateAndStore(); }
  void addToolTips() override;

 private:
  void judge(EngineOptionsCheck& engine, int& failed);
  void store(ProcessingPreferences& processing) const;

  WizardContext context_;
  WizardPreferences& preferences_;
};

}  // namespace wizard
