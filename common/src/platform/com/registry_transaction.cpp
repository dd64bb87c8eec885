/*
 * Queues edits to a hive as closures and runs them in one HiveStore::update. The setters and
 * deleters touch nothing when called; commit replays the closures in the order they were added,
 * each working on the tree the earlier ones left. The two static readers bypass the queue and go
 * through registry::Key, so they do not see changes still waiting for commit.
 */
#include "platform/com/registry_transaction.h"

#include "platform/registry/hive_store.h"
#include "platform/registry/key.h"
#include "platform/registry/key_node.h"

namespace com {

namespace {

using registry::detail::KeyNode;

// Empty names are dropped, so doubled, leading or trailing separators do not matter: "A\\B\" gives
// A and B, and an empty path gives no names.
std::vector<std::wstring> splitPath(const std::wstring& path) {
  std::vector<std::wstring> names;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find(L'\\', start);
    const std::wstring name = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!name.empty()) names.push_back(name);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return names;
}

KeyNode& ensurePath(KeyNode& root, const std::wstring& path) {
  KeyNode* node = &root;
  for (const std::wstring& name : splitPath(path)) node = &node->ensureChild(name);
  return *node;
}

// The parent of the key at `path` and the key's own name; null parent when a key on the way
// is missing.
KeyNode* parentOf(KeyNode& root, const std::wstring& path, std::wstring& last) {
  std::vector<std::wstring> names = splitPath(path);
  // An empty path means the root itself, which has no parent, so both deletions leave it alone.
  if (names.empty()) return nullptr;
  last = names.back();
  names.pop_back();
  KeyNode* node = &root;
  for (const std::wstring& name : names) {
    node = node->findChild(name);
    if (node == nullptr) return nullptr;
  }
  return node;
}

}  // namespace

void RegistryTransaction::setString(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value) {
  // The strings are captured by value because the closure runs later, when the caller's arguments
  // may be gone.
  m_changes.push_back([keyPath, name, value](KeyNode& root) {
    ensurePath(root, keyPath).setValue(name, registry::Value::string(value));
  });
}

void RegistryTransaction::createKey(const std::wstring& keyPath) {
  m_changes.push_back([keyPath](KeyNode& root) { ensurePath(root, keyPath); });
}

void RegistryTransaction::deleteTree(const std::wstring& keyPath) {
  m_changes.push_back([keyPath](KeyNode& root) {
    std::wstring last;
    if (KeyNode* parent = parentOf(root, keyPath, last)) parent->removeChild(last);
  });
}

void RegistryTransaction::deleteIfEmpty(const std::wstring& keyPath) {
  // Emptiness is judged at commit time, so a key whose last subkey is deleted earlier in the same
  // transaction counts as empty.
  m_changes.push_back([keyPath](KeyNode& root) {
    std::wstring last;
    KeyNode* parent = parentOf(root, keyPath, last);
    if (parent == nullptr) return;
    const KeyNode* node = parent->findChild(last);
    if (node != nullptr && node->children().empty() && node->values().empty()) parent->removeChild(last);
  });
}

HRESULT RegistryTransaction::commit() {
  const LONG error = registry::HiveStore::update(m_hive, [this](KeyNode& root) {
    // The changes report no failure of their own, so the callback gives ERROR_SUCCESS once all
    // have run.
    for (const auto& change : m_changes) change(root);
    return static_cast<LONG>(ERROR_SUCCESS);
  });
  // Cleared on failure too: to try again, the caller must queue the changes anew.
  m_changes.clear();
  return HRESULT_FROM_WIN32(static_cast<uint32_t>(error));
}

HRESULT RegistryTransaction::readString(registry::Hive hive, const std::wstring& keyPath, const std::wstring& name,
                                        std::wstring& value) {
  value.clear();
  registry::Key key;
  LONG error = registry::Key::open(hive, keyPath, key);
  if (error == ERROR_SUCCESS) error = key.queryString(name, value);
  if (error == ERROR_FILE_NOT_FOUND) return S_FALSE;
  return HRESULT_FROM_WIN32(static_cast<uint32_t>(error));
}

HRESULT RegistryTransaction::readRequiredString(registry::Hive hive, const std::wstring& keyPath,
                                                const std::wstring& name, std::wstring& value, HRESULT absent) {
  const HRESULT hr = readString(hive, keyPath, name, value);
  if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE)) return hr;
  return hr == S_OK && !value.empty() ? S_OK : absent;
}

}  // namespace com
