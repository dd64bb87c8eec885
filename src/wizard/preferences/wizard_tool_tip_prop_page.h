#pragma once

#include <string>

#include "platform/ui/property_page_model.h"

namespace wizard {

// The base of the preference pages that show tooltips. The tooltips are attached lazily: the
// first time the mouse moves over the page, `addToolTips` gives each control its text; until
// then the page shows none. Front ends show a control's tooltip text as its own tooltip.
class WizardToolTipPropPage : public plat::ui::PropertyPageModel {
 public:
  using plat::ui::PropertyPageModel::PropertyPageModel;

  // The mouse moved over the page.
  void mouseMove();
  bool hasToolTips() const { return toolTips_; }

 protected:
  // Attaches the page's tooltip texts to its controls; the base attaches none.
  virtual void addToolTips() {}

 private:
  bool toolTips_ = false;
};

}  // namespace wizard
