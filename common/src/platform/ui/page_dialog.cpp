/*
 * Turns the user's actions on a page's controls into state changes and onNotify calls, and keeps
 * the items, selections and up-down ranges behind them. The state changes before the notification,
 * so a handler reads the new value; spin differs in announcing its step first. The calls meant for
 * the page's own code, such as addItem, selectByData and checkRadio, notify nobody. Lookups of an
 * unknown control return a default and do not create it.
 */
#include "platform/ui/page_dialog.h"

#include <algorithm>

namespace plat {
namespace ui {

void PageDialog::type(int id, const std::wstring& text) {
  setText(id, text);
  onNotify(id, Notification::EditChange, 0);
}

void PageDialog::choose(int id, int index) {
  ControlState& list = control(id);
  // An index outside the list clears the selection, and the notification is still sent.
  list.selection = index >= 0 && index < static_cast<int>(list.items.size()) ? index : -1;
  onNotify(id, Notification::SelectionChange, 0);
}

void PageDialog::press(int id) {
  setChecked(id, !isChecked(id));
  onNotify(id, Notification::Clicked, 0);
}

void PageDialog::spin(int id, int delta) {
  onNotify(id, Notification::DeltaPos, delta);
  // Read only after the handler has run, so a range or position it sets during DeltaPos is the one
  // used below. At position 100 in a range of 0 to 100, a delta of 1 leaves 100, yet the buddy is
  // written again and its EditChange sent.
  ControlState& upDown = control(id);
  const int position = std::clamp(upDown.position + delta, upDown.rangeLow, upDown.rangeHigh);
  upDown.position = position;
  const int edit = buddy(id);
  // The id 0 stands for no buddy, so such an up-down control only moves its position.
  if (edit == 0) return;
  type(edit, std::to_wstring(position));
}

bool PageDialog::isSorted(int id) const {
  const auto found = sorted_.find(id);
  return found != sorted_.end() && found->second;
}

int PageDialog::addItem(int id, const std::wstring& text, std::intptr_t data) {
  std::vector<ListItem>& items = control(id).items;
  auto at = items.end();
  if (isSorted(id)) {
    // The search relies on the items already being in order, so the sorted flag must be set before
    // the first item is added. An equal text goes after those present. Texts compare by character
    // code, which puts "Z" before "a".
    at = std::upper_bound(items.begin(), items.end(), text,
                          [](const std::wstring& t, const ListItem& item) { return t < item.text; });
  }
  const auto inserted = items.insert(at, ListItem{text, data});
  return static_cast<int>(inserted - items.begin());
}

void PageDialog::clearItems(int id) {
  ControlState& list = control(id);
  list.items.clear();
  list.selection = -1;
}

int PageDialog::buddy(int upDown) const {
  const auto found = buddies_.find(upDown);
  return found == buddies_.end() ? 0 : found->second;
}

void PageDialog::setRange(int upDown, int low, int high) {
  ControlState& state = control(upDown);
  state.rangeLow = low;
  state.rangeHigh = high;
  // The position is pulled into the new range at once; std::clamp requires that low is not above
  // high.
  state.position = std::clamp(state.position, low, high);
}

void PageDialog::pick(int id, int index, bool selected) {
  ControlState& list = control(id);
  // Unlike choose, an index outside the list changes nothing and sends no notification.
  if (index < 0 || index >= static_cast<int>(list.items.size())) return;
  list.items[index].selected = selected;
  // The caret moves to the item even when the click deselects it.
  list.selection = index;
  onNotify(id, Notification::SelectionChange, 0);
}

void PageDialog::loseFocus(int id) { onNotify(id, Notification::KillFocus, 0); }

void PageDialog::selectByData(int id, std::intptr_t data) {
  ControlState& list = control(id);
  // Cleared first, so that a search without a match leaves nothing selected.
  list.selection = -1;
  for (std::size_t index = 0; index < list.items.size(); ++index) {
    if (list.items[index].data != data) continue;
    list.selection = static_cast<int>(index);
    return;
  }
}

namespace {

// Folds A to Z alone, independent of the locale; accented letters must match exactly.
wchar_t foldCase(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool beginsWith(const std::wstring& text, const std::wstring& start, bool whole) {
  // With whole set the lengths must agree, so the prefix comparison below covers the entire text.
  // An empty start matches every text, or just empty ones when whole is set.
  if (text.size() < start.size() || (whole && text.size() != start.size())) return false;
  for (std::size_t at = 0; at < start.size(); ++at) {
    if (foldCase(text[at]) != foldCase(start[at])) return false;
  }
  return true;
}

}  // namespace

int PageDialog::findItemText(int id, const std::wstring& text, bool whole) const {
  const ControlState* list = findControl(id);
  if (list == nullptr) return -1;
  for (std::size_t index = 0; index < list->items.size(); ++index) {
    if (beginsWith(list->items[index].text, text, whole)) return static_cast<int>(index);
  }
  return -1;
}

std::intptr_t PageDialog::selectedData(int id, std::intptr_t fallback) const {
  const ControlState* list = findControl(id);
  // Code holding the control's state can write selection directly, so it is checked against the
  // list before it is used as an index.
  if (list == nullptr || list->selection < 0 || list->selection >= static_cast<int>(list->items.size())) return fallback;
  return list->items[list->selection].data;
}

std::wstring PageDialog::selectedText(int id) const {
  const ControlState* list = findControl(id);
  if (list == nullptr || list->selection < 0 || list->selection >= static_cast<int>(list->items.size())) return {};
  return list->items[list->selection].text;
}

void PageDialog::setItemSelected(int id, int index, bool selected) {
  ControlState& list = control(id);
  if (index < 0 || index >= static_cast<int>(list.items.size())) return;
  list.items[index].selected = selected;
}

bool PageDialog::isItemSelected(int id, int index) const {
  const ControlState* list = findControl(id);
  return list != nullptr && index >= 0 && index < static_cast<int>(list->items.size()) && list->items[index].selected;
}

std::vector<int> PageDialog::selectedItems(int id) const {
  std::vector<int> indices;
  const ControlState* list = findControl(id);
  if (list == nullptr) return indices;
  for (std::size_t index = 0; index < list->items.size(); ++index) {
    if (list->items[index].selected) indices.push_back(static_cast<int>(index));
  }
  return indices;
}

void PageDialog::checkRadio(int first, int last, int id) {
  for (int button = first; button <= last; ++button) {
    // Ids in the range that have no control are skipped, so gaps do not create controls; the
    // chosen button itself is created if needed. An id outside first to last is not checked.
    if (findControl(button) != nullptr || button == id) setChecked(button, button == id);
  }
}

}  // namespace ui
}  // namespace plat
