/*
 * Carries out the registry calls on keys that hold just a hive and a list of names, so each read
 * or change finds its node afresh. Reads go through loadKey, which loads the hive and follows the
 * names down. Changes pass HiveStore::update a function that follows the names again in the tree
 * it is given, alters that tree and returns an error code. Paths are split and checked before the
 * hive is loaded, and keys handed back carry the names as stored, not as the caller spelled them.
 */
#include "platform/registry/key.h"

#include "platform/registry/hive_store.h"
#include "platform/registry/hive_text_writer.h"
#include "platform/registry/key_node.h"

#include <cstring>
#include <memory>

namespace registry {

namespace {

using detail::KeyNode;

// An enum variable can hold a number that is none of its constants, so this is tested before the
// store is asked.
bool isKnownHive(Hive hive) {
  return hive == Hive::LocalMachine || hive == Hive::CurrentUser || hive == Hive::ClassesRoot;
}

// Names are UTF-16 code units: a wchar_t above 0xFFFF could not be stored as it is.
bool holdsOnlyCodeUnits(const std::wstring& text) {
  for (wchar_t c : text) {
    if (static_cast<uint32_t>(c) > 0xFFFF) return false;
  }
  return true;
}

LONG splitPath(const std::wstring& path, std::vector<std::wstring>& names) {
  names.clear();
  if (!holdsOnlyCodeUnits(path)) return ERROR_INVALID_PARAMETER;
  std::wstring text = path;
  if (!text.empty() && text.back() == L'\\') text.pop_back();
  if (text.empty()) return path.empty() ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
  std::size_t start = 0;
  // The <= lets a text still ending in a backslash go round once more, where its empty last name
  // is caught.
  while (start <= text.size()) {
    std::size_t end = text.find(L'\\', start);
    if (end == std::wstring::npos) end = text.size();
    if (end == start) return ERROR_BAD_PATHNAME;
    names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

std::wstring joinNames(const std::vector<std::wstring>& names) {
  std::wstring path;
  for (const std::wstring& name : names) {
    // An empty path can stand for "no name yet" because splitPath lets no empty name through.
    if (!path.empty()) path += L'\\';
    path += name;
  }
  return path;
}

// Follows `names` down from `node`, appending the stored names met to `found` when given.
// Works on the shared read-only trees of readers and on the private tree of a change alike.
template <typename Node>
Node* descend(Node* node, const std::vector<std::wstring>& names, std::vector<std::wstring>* found) {
  // With no names the result is the starting node itself. After a miss, found still holds the
  // names met before it, so callers use it only on success.
  for (const std::wstring& name : names) {
    node = node->findChild(name);
    if (node == nullptr) return nullptr;
    if (found) found->push_back(node->name());
  }
  return node;
}

// The loaded hive and a key's node in it, for the read-only calls.
struct LoadedKey {
  std::shared_ptr<const KeyNode> root;
  const KeyNode* node = nullptr;
  std::vector<std::wstring> storedNames;
};

LONG loadKey(bool valid, Hive hive, const std::vector<std::wstring>& names, LoadedKey& loaded) {
  if (!valid || !isKnownHive(hive)) return ERROR_INVALID_HANDLE;
  const LONG result = HiveStore::load(hive, loaded.root);
  if (result != ERROR_SUCCESS) return result;
  loaded.node = descend(loaded.root.get(), names, &loaded.storedNames);
  // The names belong to a key handed out earlier, so a miss here means that the key has gone, not
  // that a wrong path was asked for.
  return loaded.node == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

}  // namespace

// Does not touch the hive file; trouble with the hive shows in the first call made on the key.
Key Key::root(Hive hive) { return Key(hive, {}); }

LONG Key::open(Hive hive, const std::wstring& path, Key& out) { return root(hive).openSubKey(path, out); }

LONG Key::create(Hive hive, const std::wstring& path, Key& out, bool* created) {
  return root(hive).createSubKey(path, out, created);
}

std::wstring Key::path() const { return joinNames(names_); }

LONG Key::openSubKey(const std::wstring& subPath, Key& out) const {
  std::vector<std::wstring> subNames;
  LONG result = splitPath(subPath, subNames);
  if (result != ERROR_SUCCESS) return result;
  LoadedKey loaded;
  result = loadKey(valid_, hive_, names_, loaded);
  if (result != ERROR_SUCCESS) return result;
  // Appends to the names loadKey has already gathered, so storedNames becomes the full path from
  // the root. A miss in this part is the caller's path, hence a different error from a vanished
  // key.
  if (descend(loaded.node, subNames, &loaded.storedNames) == nullptr) return ERROR_FILE_NOT_FOUND;
  out = Key(hive_, std::move(loaded.storedNames));
  return ERROR_SUCCESS;
}

LONG Key::createSubKey(const std::wstring& subPath, Key& out, bool* created) const {
  if (!valid_ || !isKnownHive(hive_)) return ERROR_INVALID_HANDLE;
  std::vector<std::wstring> subNames;
  LONG result = splitPath(subPath, subNames);
  if (result != ERROR_SUCCESS) return result;
  // The limit counts from the hive root, so this key's own depth is added. readKey refuses deeper
  // paths, and a hive holding one could not be read back.
  if (names_.size() + subNames.size() > detail::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  std::vector<std::wstring> storedNames;
  // Overwritten for each name, so the last one decides: with A present and B new, A\B gives false,
  // then true. An empty subPath leaves it false.
  bool lastCreated = false;
  result = HiveStore::update(hive_, [&](KeyNode& root) {
    // Starts the list afresh inside the function, so the names would not be doubled if it were run
    // again.
    storedNames.clear();
    KeyNode* node = descend(&root, names_, &storedNames);
    if (node == nullptr) return ERROR_KEY_DELETED;
    for (const std::wstring& name : subNames) {
      node = &node->ensureChild(name, &lastCreated);
      storedNames.push_back(node->name());
    }
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) return result;
  // The caller's outputs are set only after the update has succeeded.
  if (created) *created = lastCreated;
  out = Key(hive_, std::move(storedNames));
  return ERROR_SUCCESS;
}

LONG Key::queryValue(const std::wstring& name, Value& out) const {
  LoadedKey loaded;
  const LONG result = loadKey(valid_, hive_, names_, loaded);
  if (result != ERROR_SUCCESS) return result;
  const Value* value = loaded.node->findValue(name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  // Copied out because the loaded tree is held only for the length of this call.
  out = *value;
  return ERROR_SUCCESS;
}

LONG Key::queryValue(const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) const {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  Value value;
  const LONG result = queryValue(name, value);
  if (result != ERROR_SUCCESS) return result;
  // Set before the size is looked at, so the caller learns the type even when the buffer is too
  // small.
  if (type) *type = static_cast<DWORD>(value.type());
  if (size == nullptr) return ERROR_SUCCESS;
  const DWORD needed = value.size();
  if (data != nullptr && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // For an empty value data() may be null, which memcpy must not be given even for a length of 0.
  if (data != nullptr && needed > 0) std::memcpy(data, value.bytes().data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG Key::queryDword(const std::wstring& name, DWORD& out) const {
  Value value;
  const LONG result = queryValue(name, value);
  if (result != ERROR_SUCCESS) return result;
  if (value.type() != ValueType::Dword) return ERROR_UNSUPPORTED_TYPE;
  // The type already matches here, so a failure means that the data has the wrong size for it.
  return value.asDword(out) ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

LONG Key::queryQword(const std::wstring& name, ULONGLONG& out) const {
  Value value;
  const LONG result = queryValue(name, value);
  if (result != ERROR_SUCCESS) return result;
  if (value.type() != ValueType::Qword) return ERROR_UNSUPPORTED_TYPE;
  return value.asQword(out) ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

LONG Key::queryString(const std::wstring& name, std::wstring& out) const {
  Value value;
  const LONG result = queryValue(name, value);
  if (result != ERROR_SUCCESS) return result;
  return value.asString(out) ? ERROR_SUCCESS : ERROR_UNSUPPORTED_TYPE;
}

LONG Key::queryMultiString(const std::wstring& name, std::vector<std::wstring>& out) const {
  Value value;
  const LONG result = queryValue(name, value);
  if (result != ERROR_SUCCESS) return result;
  return value.asMultiString(out) ? ERROR_SUCCESS : ERROR_UNSUPPORTED_TYPE;
}

LONG Key::setValue(const std::wstring& name, const Value& value) const {
  if (!valid_ || !isKnownHive(hive_)) return ERROR_INVALID_HANDLE;
  // Value names do not pass through splitPath, so they need their own check before being stored.
  if (!holdsOnlyCodeUnits(name)) return ERROR_INVALID_PARAMETER;
  return HiveStore::update(hive_, [&](KeyNode& root) {
    KeyNode* node = descend(&root, names_, nullptr);
    if (node == nullptr) return ERROR_KEY_DELETED;
    node->setValue(name, value);
    return ERROR_SUCCESS;
  });
}

LONG Key::deleteValue(const std::wstring& name) const {
  if (!valid_ || !isKnownHive(hive_)) return ERROR_INVALID_HANDLE;
  return HiveStore::update(hive_, [&](KeyNode& root) {
    KeyNode* node = descend(&root, names_, nullptr);
    if (node == nullptr) return ERROR_KEY_DELETED;
    return node->removeValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG Key::deleteSubKey(const std::wstring& subPath) const {
  if (!valid_ || !isKnownHive(hive_)) return ERROR_INVALID_HANDLE;
  std::vector<std::wstring> subNames;
  LONG result = splitPath(subPath, subNames);
  if (result != ERROR_SUCCESS) return result;
  // The target is named from the hive root, so an empty subPath means this key itself, and its
  // parent can still be found. No names at all means the hive root.
  std::vector<std::wstring> targetNames = names_;
  targetNames.insert(targetNames.end(), subNames.begin(), subNames.end());
  if (targetNames.empty()) return ERROR_ACCESS_DENIED;
  // A copy, since pop_back destroys the element that back() refers to.
  const std::wstring leaf = targetNames.back();
  targetNames.pop_back();
  return HiveStore::update(hive_, [&](KeyNode& root) {
    // Looked up on its own so that a vanished handle key is told apart from a missing target below
    // it.
    if (descend(&root, names_, nullptr) == nullptr) return ERROR_KEY_DELETED;
    KeyNode* parent = descend(&root, targetNames, nullptr);
    KeyNode* target = parent ? parent->findChild(leaf) : nullptr;
    if (target == nullptr) return ERROR_FILE_NOT_FOUND;
    if (!target->children().empty()) return ERROR_ACCESS_DENIED;
    parent->removeChild(leaf);
    return ERROR_SUCCESS;
  });
}

LONG Key::deleteTree(const std::wstring& subPath) const {
  if (!valid_ || !isKnownHive(hive_)) return ERROR_INVALID_HANDLE;
  std::vector<std::wstring> subNames;
  LONG result = splitPath(subPath, subNames);
  if (result != ERROR_SUCCESS) return result;
  // clear() empties the node in place and needs no parent, so this also works on a hive root.
  if (subNames.empty()) {
    return HiveStore::update(hive_, [&](KeyNode& root) {
      KeyNode* node = descend(&root, names_, nullptr);
      if (node == nullptr) return ERROR_KEY_DELETED;
      node->clear();
      return ERROR_SUCCESS;
    });
  }
  const std::wstring leaf = subNames.back();
  subNames.pop_back();
  return HiveStore::update(hive_, [&](KeyNode& root) {
    KeyNode* node = descend(&root, names_, nullptr);
    if (node == nullptr) return ERROR_KEY_DELETED;
    KeyNode* parent = descend(node, subNames, nullptr);
    // Here the whole branch goes with its top node, with no test for subkeys as in deleteSubKey.
    if (parent == nullptr || !parent->removeChild(leaf)) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
  });
}

LONG Key::enumSubKeys(std::vector<std::wstring>& names) const {
  LoadedKey loaded;
  const LONG result = loadKey(valid_, hive_, names_, loaded);
  if (result != ERROR_SUCCESS) return result;
  // Cleared only after the load has succeeded, so on an error the caller's list stays as it was.
  names.clear();
  // The name is taken from the node, which keeps the case it was created with, and not from the
  // map's own key.
  for (const auto& entry : loaded.node->children()) names.push_back(entry.second->name());
  return ERROR_SUCCESS;
}

LONG Key::enumValues(std::vector<std::pair<std::wstring, Value>>& values) const {
  LoadedKey loaded;
  const LONG result = loadKey(valid_, hive_, names_, loaded);
  if (result != ERROR_SUCCESS) return result;
  values.clear();
  for (const auto& entry : loaded.node->values()) values.emplace_back(entry.second.name, entry.second.value);
  return ERROR_SUCCESS;
}

LONG Key::exportText(std::string& out) const {
  LoadedKey loaded;
  const LONG result = loadKey(valid_, hive_, names_, loaded);
  if (result != ERROR_SUCCESS) return result;
  out.clear();
  // Only key and value lines are written, without header or end line, so readHiveText would not
  // accept the result as a hive file. The full path is passed, so keys are named from the hive
  // root.
  detail::writeKeyTree(*loaded.node, joinNames(loaded.storedNames), out);
  return ERROR_SUCCESS;
}

}  // namespace registry
