/*
 * Attaches a page's tooltips once, on the first mouse move.
 */
#include "preferences/wizard_tool_tip_prop_page.h"

namespace wizard {

void WizardToolTipPropPage::mouseMove() {
  if (toolTips_) return;
  toolTips_ = true;
  addToolTips();
}

}  // namespace wizard
