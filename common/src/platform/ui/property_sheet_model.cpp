/*
 * Switches between the pages of a sheet and ends it, asking the pages first where they may refuse.
 * active_ is an index into pages_, or -1 while no page is shown; onInit sets it, so pages are
 * added before open for the start page to be found.
 */
#include "platform/ui/property_sheet_model.h"

namespace plat {
namespace ui {

PropertySheetModel::PropertySheetModel(const std::wstring& caption) : DialogModel(kTemplateId) {
  setCaption(caption);
}

void PropertySheetModel::setStartPage(int templateId, bool singlePage) {
  startPage_ = templateId;
  singlePage_ = singlePage;
}

void PropertySheetModel::addPage(PropertyPageModel& page) {
  if (singlePage_ && page.templateId() != startPage_) return;
  pages_.push_back(&page);
}

int PropertySheetModel::findPage(int templateId) const {
  for (int index = 0; index < pageCount(); ++index) {
    if (pages_[index]->templateId() == templateId) return index;
  }
  return -1;
}

PropertyPageModel* PropertySheetModel::activePage() const {
  return active_ < 0 ? nullptr : pages_[active_];
}

bool PropertySheetModel::selectPage(int index) {
  // Also true when the index is invalid or already shown: nothing was refused, but no page is
  // asked or activated.
  if (index < 0 || index >= pageCount() || index == active_) return true;
  PropertyPageModel* shown = activePage();
  if (shown != nullptr && !shown->leave()) return false;
  active_ = index;
  pages_[index]->activate();
  return true;
}

void PropertySheetModel::onInit() {
  show(kIdApply, false);
  active_ = -1;
  if (pages_.empty()) return;
  const int start = findPage(startPage_);
  // Set before activate, so the page's handlers already find it as the active one.
  active_ = start < 0 ? 0 : start;
  pages_[active_]->activate();
}

void PropertySheetModel::onOk() {
  PropertyPageModel* shown = activePage();
  if (shown != nullptr && !shown->leave()) return;
  for (int index = 0; index < pageCount(); ++index) {
    // Pages never shown are passed over, as their controls were never filled. Pages that confirmed
    // before a refusal are asked again at the next OK.
    if (!pages_[index]->created() || pages_[index]->confirm()) continue;
    // The refusing page is shown as the user left it: its texts are not loaded again.
    active_ = index;
    return;
  }
  endDialog(kResultOk);
}

void PropertySheetModel::onCancel() {
  for (PropertyPageModel* page : pages_) {
    if (page->created()) page->dismiss();
  }
  endDialog(kResultCancel);
}

}  // namespace ui
}  // namespace plat
