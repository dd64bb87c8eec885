#pragma once
// Private to plat_registry: one key of a hive held in memory, with its values and subkeys.
// Names keep the case they were created with; lookups fold case (see name_fold.h), and the maps
// are ordered by the folded name, which is the enumeration order.

#include "platform/registry/value.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace registry::detail {

// Keys nest at most this deep below a hive's root, as on Windows; it also bounds recursion.
constexpr std::size_t kMaxKeyDepth = 512;

class KeyNode {
 public:
  struct NamedValue {
    std::wstring name;
    Value value;
  };
  using Children = std::map<std::wstring, std::unique_ptr<KeyNode>>;   // folded name -> key
  using Values = std::map<std::wstring, NamedValue>;                 // folded name -> value

  explicit KeyNode(std::wstring name = {}) : name_(std::move(name)) {}

  const std::wstring& name() const { return name_; }
  const Children& children() const { return children_; }
  const Values& values() const { return values_; }

  KeyNode* findChild(const std::wstring& name) const;
  // The child of that name, created (with this case) when absent; *created says which.
  KeyNode& ensureChild(const std::wstring& name, bool* created = nullptr);
  bool removeChild(const std::wstring& name);

  const Value* findValue(const std::wstring& name) const;
  // Replaces the data of an existing value (keeping its name's case) or adds a new one.
  void setValue(const std::wstring& name, Value value);
  bool removeValue(const std::wstring& name);

  // Drops every value and subkey.
  void clear();

 private:
  std::wstring name_;
  Children children_;
  Values values_;
};

}  // namespace registry::detail
