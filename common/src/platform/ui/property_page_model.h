#pragma once

#include <string>

#include "platform/ui/page_dialog.h"

namespace plat {
namespace ui {

// A page of a property sheet, without a display. The sheet drives it:
// - `activate` when the page's tab becomes the shown one: the first time it creates the page
//   (`open`, whose `onInit` fills the controls once), then `onSetActive` moves the values in.
// - `leave` when another tab is chosen or the sheet's OK is pressed: `onKillActive` returns 0
//   to let the page go, or the id of the control the user must correct; the page then keeps
//   its tab and that control gets the focus.
// - `confirm` for OK on every page that was created: `onPageOk` returns 0 or, as when leaving,
//   the control to correct, which keeps the sheet open on this page.
// - `dismiss` for Cancel on every page that was created.
// The caption is the text of the page's tab.
class PropertyPageModel : public PageDialog {
 public:
  PropertyPageModel(int templateId, const std::wstring& caption) : PageDialog(templateId) {
    setCaption(caption);
  }

  // Events of the sheet.
  void activate();
  bool leave();
  bool confirm();
  void dismiss() { onPageCancel(); }

  // Whether the page has been created (shown at least once).
  bool created() const { return created_; }

 protected:
  virtual void onSetActive() {}
  virtual int onKillActive() { return 0; }
  virtual int onPageOk() { return 0; }
  virtual void onPageCancel() {}

 private:
  // Moves the focus to `id` when it names a control; true when `id` is 0.
  bool accepted(int id);

  bool created_ = false;
};

}  // namespace ui
}  // namespace plat
