#pragma once

#include <string>
#include <vector>

#include "app/wizard_context.h"
#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

class WizardPreferences;

// The preference page "Stop Masses" (112): the active masses, which are removed from every
// peak list before a search, and inactive ones kept for later, each a text with three
// decimals. The page works on its own two lists, filled once when the page is created and
// written back when it is left and on OK. The list boxes show their entries sorted; the lists
// keep the order the entries came in, which is the stored order.
class PropPageStopMasses : public WizardToolTipPropPage {
 public:
  static constexpr int kTemplateId = 112;
  static constexpr int kInactive = 1013;
  static constexpr int kActive = 1014;
  static constexpr int kAllToInactive = 1041;  // "<<"
  static constexpr int kToInactive = 1042;     // "<"
  static constexpr int kToActive = 1043;       // ">"
  static constexpr int kAllToActive = 1044;    // ">>"
  static constexpr int kAdd = 1045;
  static constexpr int kDelete = 1046;

  PropPageStopMasses(const WizardContext& context, WizardPreferences& preferences);

  // The mass a user typed as the list keeps it: the number the text starts with, with three
  // decimals; empty when the text starts with no number or the mass shows as "0.000".
  static std::wstring formatMass(const std::wstring& text);

  // Events of the list boxes besides a selection change: a double click moves the selected
  // entry to the other list; gaining the focus clears the other box's selection.
  void doubleClick(int listId);
  void focusList(int listId);

  const std::vector<std::wstring>& activeMasses() const { return active_; }
  const std::vector<std::wstring>& inactiveMasses() const { return inactive_; }

 protected:
  void onInit() override;
  int onKillActive() override;
  int onPageOk() override;
  void onCommand(int id) override;
  void onNotify(int id, plat::ui::Notification what, int delta) override;
  void addToolTips() override;

 private:
  void refill();
  void updateButtons();
  // Makes `listId` the box with the selection: the other one loses its selection.
  void selectOnly(int listId);
  // Moves the entry selected in box `fromId` to the end of the other list and selects it there.
  void moveSelected(int fromId);
  void moveAll(std::vector<std::wstring>& from, std::vector<std::wstring>& to);
  void add();
  void removeSelected();
  void store();

  WizardContext context_;
  WizardPreferences& preferences_;
  std::vector<std::wstring> active_;
  std::vector<std::wstring> inactive_;
};

}  // namespace wizard
