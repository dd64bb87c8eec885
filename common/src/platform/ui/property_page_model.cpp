/*
 * Opens a page on its first activation only, and turns the control id returned by a handler into
 * acceptance or refusal, with focus on refusal.
 */
#include "platform/ui/property_page_model.h"

namespace plat {
namespace ui {

void PropertyPageModel::activate() {
  if (!created_) {
    created_ = true;
    open();
  }
  onSetActive();
}

bool PropertyPageModel::leave() { return accepted(onKillActive()); }

bool PropertyPageModel::confirm() { return accepted(onPageOk()); }

bool PropertyPageModel::accepted(int id) {
  if (id == 0) return true;
  setFocus(id);
  return false;
}

}  // namespace ui
}  // namespace plat
