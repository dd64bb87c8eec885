#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog_model.h"
#include "platform/ui/property_page_model.h"

namespace plat {
namespace ui {

// A modal property sheet without a display: a caption, pages in tab order (not owned; they
// must outlive the sheet), the page shown first, and OK and Cancel. The Apply button (id
// 12321) is never shown. A sheet has no template of its own: its template id is 0.
//
// The start page is named by its template id. In single-page mode only the start page is
// kept: `setStartPage` must come before the pages are added. Otherwise the start page is
// shown first when it is among the pages, else the first page.
//
// OK asks the shown page to be left, then every created page to confirm, in tab order; the
// first refusal keeps the sheet open on the refusing page. Cancel tells every created page and
// ends the sheet. The modal result is DialogModel's: kResultOk or kResultCancel.
class PropertySheetModel : public DialogModel {
 public:
  static constexpr int kTemplateId = 0;
  static constexpr int kIdApply = 12321;

  explicit PropertySheetModel(const std::wstring& caption);

  void setStartPage(int templateId, bool singlePage);
  int startPage() const { return startPage_; }
  bool singlePage() const { return singlePage_; }
  void addPage(PropertyPageModel& page);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPageModel& page(int index) const { return *pages_.at(index); }
  // The index of the page with `templateId`, or -1.
  int findPage(int templateId) const;
  // The index of the shown page, -1 before `open`.
  int activeIndex() const { return active_; }
  PropertyPageModel* activePage() const;

  // The user chooses a tab: the shown page must let itself be left first. False when it
  // refused (it stays shown, with the focus on the control it named).
  bool selectPage(int index);

 protected:
  void onInit() override;
  void onOk() override;
  void onCancel() override;

 private:
  std::vector<PropertyPageModel*> pages_;
  int startPage_ = 0;
  bool singlePage_ = false;
  int active_ = -1;
};

}  // namespace ui
}  // namespace plat
