#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/dialog_model.h"

namespace plat {
namespace ui {

// The notifications a property page hears from its controls.
enum class Notification { EditChange, SelectionChange, Clicked, DeltaPos, KillFocus };

// The dialog of a property page: a child dialog without OK or Cancel of its own, whose
// controls tell the page what the user did (EN_CHANGE, CBN_SELCHANGE, BN_CLICKED,
// UDN_DELTAPOS, and the loss of focus of a list) through `onNotify`. Drop-down lists and list
// boxes keep their items with item data and a sorted flag; list boxes of multiple selection
// keep a selected flag per item and their caret in the control's `selection`; up-down
// controls keep a range, a position and the edit they drive (their buddy).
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
  // A click on item `index` of a list box of multiple selection: the item becomes the caret
  // and is selected or deselected (LBN_SELCHANGE).
  void pick(int id, int index, bool selected);
  void loseFocus(int id);                       // KillFocus

  // Drop-down lists. `addItem` keeps sorted lists in order of their texts and returns the
  // new item's index.
  void setSorted(int id, bool sorted) { sorted_[id] = sorted; }
  bool isSorted(int id) const;
  int addItem(int id, const std::wstring& text, std::intptr_t data);
  void clearItems(int id);
  // The first item carrying `data` becomes the selection; none when no item carries it.
  void selectByData(int id, std::intptr_t data);
  // The index of the first item whose text begins with `text` (`whole`: is `text`), the
  // letters A to Z compared without regard to case, as the lists' own searches do; -1 for none.
  int findItemText(int id, const std::wstring& text, bool whole) const;
  // The data of the selected item, or `fallback` when none is selected.
  std::intptr_t selectedData(int id, std::intptr_t fallback) const;
  // The text of the selected item, empty when none is selected.
  std::wstring selectedText(int id) const;
  // Items of a list box of multiple selection.
  void setItemSelected(int id, int index, bool selected);
  bool isItemSelected(int id, int index) const;
  std::vector<int> selectedItems(int id) const;

  // Radio buttons: `id` is checked, every other button from `first` to `last` cleared.
  void checkRadio(int first, int last, int id);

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
