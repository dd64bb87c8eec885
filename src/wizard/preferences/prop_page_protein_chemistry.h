#pragma once

#include <string>
#include <vector>

#include "app/wizard_context.h"
#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

class WizardPreferences;

// The page "Protein Chemistry" (110): database, taxonomy, enzyme, missed cleavages and the
// fixed and variable modifications, chosen among the lists the current server gave at the last
// parameter retrieval. A modification is never both fixed and variable, and at most nine are
// variable. It stores on leaving and on OK and never refuses.
class PropPageProteinChemistry : public WizardToolTipPropPage {
 public:
  static constexpr int kTemplateId = 110;
  static constexpr int kDatabase = 1000;
  static constexpr int kTaxonomy = 1001;
  static constexpr int kEnzyme = 1002;
  static constexpr int kMissedCleavages = 1003;
  static constexpr int kFixedModifications = 1004;
  static constexpr int kVariableModifications = 1005;
  // The most variable modifications a search may ask for.
  static constexpr int kMaxVariableModifications = 9;
  // "Change settings", shown when one more is chosen.
  static constexpr unsigned kTooManyMessage = 130;

  PropPageProteinChemistry(const WizardContext& context, WizardPreferences& preferences);

 protected:
  void onInit() override;
  void onSetActive() override;
  int onKillActive() override;
  int onPageOk() override { return onKillActive(); }
  void onNotify(int id, plat::ui::Notification what, int delta) override;
  void addToolTips() override;

 private:
  void fill(int id, const std::vector<std::wstring>& entries);
  // Selects the entry equal to `value` (letter case ignored); false when there is none.
  bool selectEqual(int id, const std::wstring& value);
  void selectFirst(int id);
  void selectMembers(int id, const std::vector<std::wstring>& members);
  // Deselects in `to` every entry selected in `from`.
  void exclude(int from, int to);
  void limitVariable();
  // Stores the selected entry's text of `id` into `value`; nothing when none is selected.
  void storeSelected(int id, std::wstring& value) const;
  std::vector<std::wstring> selectedTexts(int id) const;

  WizardContext context_;
  WizardPreferences& preferences_;
};

}  // namespace wizard
