#pragma once

#include <map>

#include "platform/ui/dialog_model.h"

namespace plat {
namespace ui {

// The notifications a property page hears from its controls.
enum class Notification { EditChange, SelectionChange, Clicked, DeltaPos };

// The dialog of a property page: a child dialog without OK or Cancel of its own, whose
// controls tell the page what the user did (EN_CHANGE, CBN_SELCHANGE, BN_CLICKED,
// UDN_DELTAPOS) through `onNotify`. Drop-down lists keep their items with item data and a
// sorted flag; up-down controls keep a range, a position and the edit they drive (their buddy).
class PageDialog : public DialogModel {
 public:
  using DialogModel::DialogModel;

  // Events of the user.
  void type(int id, const std::wstring& text);  // EN_CHANGE
  void choose(int id, int index);               // CBN_SELCHANGE; index -1 clears the selection
  void press(int id);                           // BN_CLICKED; a check box toggles first
  // One click of an up-down arrow: UDN_DELTAPOS with `delta`, then the position moves within
  // the range and the buddy shows it (its EN_CHANGE follows).
  void spin(int id, int delta);

  // Drop-down lists. `addItem` keeps sorted lists in order of their texts and returns the
  // new item's index.
  void setSorted(int id, bool sorted) { sorted_[id] = sorted; }
  bool isSorted(int id) const;
  int addItem(int id, const std::wstring& text, std::intptr_t data);
  void clearItems(int id);

  // Up-down controls.
  void attachBuddy(int upDown, int buddy) { buddies_[upDown] = buddy; }
  int buddy(int upDown) const;
  void setRange(int upDown, int low, int high);

 protected:
  // The page's handler; `delta` is the arrow's step for DeltaPos, else 0.
  virtual void onNotify(int /*id*/, Notification /*what*/, int /*delta*/) {}

 private:
  std::map<int, bool> sorted_;
  std::map<int, int> buddies_;
};

}  // namespace ui
}  // namespace plat
