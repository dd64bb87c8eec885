#pragma once

#include "app/wizard_context.h"
#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

class WizardPreferences;

// The page "Search Parameters" (111): the peptide tolerance and its unit, the upper protein
// mass, the report format and the number of hits of the current data type's processing
// preferences. It stores on leaving and on OK and never refuses.
class PropPageSearch : public WizardToolTipPropPage {
 public:
  static constexpr int kTemplateId = 111;
  static constexpr int kTolerance = 1006;
  static constexpr int kToleranceUnit = 1007;
  static constexpr int kUpperProteinMass = 1008;
  static constexpr int kFullSummary = 1009;
  static constexpr int kConciseSummary = 1010;
  static constexpr int kReportCount = 1012;

  PropPageSearch(const WizardContext& context, WizardPreferences& preferences);

 protected:
  void onInit() override;
  void onSetActive() override;
  int onKillActive() override;
  int onPageOk() override { return onKillActive(); }
  void onNotify(int id, plat::ui::Notification what, int delta) override;
  void addToolTips() override;

 private:
  // Selects the first entry of `id` whose text begins with `prefix` (letter case ignored), or
  // the first entry.
  void selectByPrefix(int id, const std::wstring& prefix);

  WizardContext context_;
  WizardPreferences& preferences_;
};

}  // namespace wizard
