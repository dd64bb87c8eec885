/*
 * Keeps one key's subkeys and values in two maps indexed by the folded name, so names differing
 * only in case reach the same entry. A child node is owned by its map slot.
 */
#include "platform/registry/key_node.h"

#include "platform/registry/name_fold.h"

namespace registry::detail {

KeyNode* KeyNode::findChild(const std::wstring& name) const {
  auto it = children_.find(foldName(name));
  return it == children_.end() ? nullptr : it->second.get();
}

KeyNode& KeyNode::ensureChild(const std::wstring& name, bool* created) {
  // Indexing inserts a null pointer for an absent name, so a null slot means the child is new; it
  // must be filled before returning.
  std::unique_ptr<KeyNode>& slot = children_[foldName(name)];
  if (created) *created = !slot;
  if (!slot) slot = std::make_unique<KeyNode>(name);
  return *slot;
}

// Erasing the entry destroys the whole subtree, so pointers obtained from findChild into it
// dangle.
bool KeyNode::removeChild(const std::wstring& name) { return children_.erase(foldName(name)) > 0; }

const Value* KeyNode::findValue(const std::wstring& name) const {
  auto it = values_.find(foldName(name));
  return it == values_.end() ? nullptr : &it->second.value;
}

void KeyNode::setValue(const std::wstring& name, Value value) {
  // An existing entry is left untouched here, so its name keeps its first case; the data is
  // replaced below.
  auto inserted = values_.try_emplace(foldName(name), NamedValue{name, Value()});
  inserted.first->second.value = std::move(value);
}

bool KeyNode::removeValue(const std::wstring& name) { return values_.erase(foldName(name)) > 0; }

void KeyNode::clear() {
  children_.clear();
  values_.clear();
}

}  // namespace registry::detail
