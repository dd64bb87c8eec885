#pragma once
// The directory of a compound file: its entries and, for the root and every storage reachable
// from it, the list of its children.
//
// The children of a storage form a red-black tree (child link, then left and right sibling
// links). The tree is walked in order with an explicit stack, without trusting its balance or its
// order, so a degenerate tree costs no recursion depth. Lookup by name compares every child (see
// name_case.h), so a tree whose order is wrong still finds its elements.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/directory_entry.h"

namespace storage {

class Directory {
 public:
  static constexpr uint32_t kRootIndex = 0;

  Directory() = default;
  // Walks the tree from the root entry (index 0). Throws StorageError(STG_E_DOCFILECORRUPT) when
  // there is no root entry, when a link points outside the table or to an unused entry or a
  // second root, or when an entry is reached twice (a tree that loops or shares a subtree).
  explicit Directory(std::vector<DirectoryEntry> entries);

  const DirectoryEntry& entry(uint32_t index) const { return entries_[index]; }

  // Children of a storage (or of the root) in tree order; empty for a stream.
  const std::vector<uint32_t>& children(uint32_t index) const { return children_[index]; }

  // The first child of `storageIndex` whose name equals `name` ignoring case.
  std::optional<uint32_t> find(uint32_t storageIndex, const std::wstring& name) const;

  // Every stream reached from the root.
  std::vector<uint32_t> reachableStreams() const;

 private:
  void collectChildren(uint32_t storageIndex, std::vector<bool>& reached, std::vector<uint32_t>& pendingStorages);
  uint32_t reachEntry(uint32_t index, std::vector<bool>& reached) const;

  std::vector<DirectoryEntry> entries_;
  std::vector<std::vector<uint32_t>> children_;
};

}  // namespace storage
