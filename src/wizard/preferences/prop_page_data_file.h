#pragma once

#include "preferences/engine_options_check.h"
#include "app/wizard_context.h"
#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

class ProcessingPreferences;
class WizardPreferences;

// The page "Data Transformation" (107): uncentroiding and regridding of the current data
// type's processing preferences, how multiple scans are combined, and whether plain text files
// are peak lists. The engine judges the three numbers before any is stored; a refused one is
// shown with the engine's text and keeps the user on its field.
class PropPageDataFile : public WizardToolTipPropPage {
 public:
  static constexpr int kTemplateId = 107;
  static constexpr int kUncentroidPoints = 1025;
  static constexpr int kHalfWidth = 1036;
  static constexpr int kRegridPoints = 1037;
  static constexpr int kAggregation = 1039;
  static constexpr int kTreatAsPeakLists = 1055;
  static constexpr int kTreatAsProfile = 1056;

  PropPageDataFile(const WizardContext& context, WizardPreferences& preferences);

  // Has the engine judge the values and stores them; the text-file choice is stored whatever
  // the engine says. 0, or the control of the first refused value.
  int validateAndStore();

 protected:
  void onInit() override;
  void onSetActive() override;
  int onKillActive() override { return validateAndStore(); }
  int onPageOk() override { return validateAndStore(); }
  void onNotify(int id, plat::ui::Notification what, int delta) override;
  void addToolTips() override;

 private:
  void judge(EngineOptionsCheck& engine, int& failed);
  void store();

  WizardContext context_;
  WizardPreferences& preferences_;
  ProcessingPreferences* processing_ = nullptr;
};

}  // namespace wizard
