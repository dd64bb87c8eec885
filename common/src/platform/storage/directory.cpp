/*
 * Turns the flat entry table into a child list per storage and answers lookups from those lists.
 * The constructor starts at the root and works through a stack of storages still to expand;
 * collectChildren fills one list and pushes the storages it finds, while reachEntry checks each
 * link before it is followed. The reached marks are shared by the whole walk, so an entry can
 * belong to only one storage.
 */
#include "platform/storage/directory.h"

#include <string>

#include "platform/storage/name_case.h"
#include "platform/storage/storage_error.h"

namespace storage {
namespace {

[[noreturn]] void corrupt(const std::string& why) {
  throw StorageError(STG_E_DOCFILECORRUPT, "compound file: directory: " + why);
}

}  // namespace

Directory::Directory(std::vector<DirectoryEntry> entries) : entries_(std::move(entries)) {
  if (entries_.empty() || !entries_[kRootIndex].isRoot()) {
    corrupt("the first entry is not the root");
  }
  // One list per entry, at the same index; streams and unreached entries keep an empty one.
  children_.resize(entries_.size());
  std::vector<bool> reached(entries_.size(), false);
  reached[kRootIndex] = true;
  std::vector<uint32_t> pendingStorages{kRootIndex};
  while (!pendingStorages.empty()) {
    const uint32_t storageIndex = pendingStorages.back();
    pendingStorages.pop_back();
    collectChildren(storageIndex, reached, pendingStorages);
  }
}

uint32_t Directory::reachEntry(uint32_t index, std::vector<bool>& reached) const {
  if (index >= entries_.size()) {
    corrupt("a link points outside the directory");
  }
  if (reached[index]) {
    corrupt("the tree reaches entry " + std::to_string(index) + " twice");
  }
  const DirectoryEntry& entry = entries_[index];
  if (!entry.isStorage() && !entry.isStream()) {
    corrupt("a link points to entry " + std::to_string(index) + ", which is neither storage nor stream");
  }
  reached[index] = true;
  return index;
}

// In-order walk of one storage's tree. Each entry is marked when first reached, so the walk
// ends after at most one visit per entry whatever the links say.
void Directory::collectChildren(uint32_t storageIndex, std::vector<bool>& reached,
                                std::vector<uint32_t>& pendingStorages) {
  std::vector<uint32_t>& children = children_[storageIndex];
  std::vector<uint32_t> path;
  uint32_t node = entries_[storageIndex].child;
  while (node != kNoStream || !path.empty()) {
    while (node != kNoStream) {
      path.push_back(reachEntry(node, reached));
      node = entries_[node].leftSibling;
    }
    // Having gone left as far as possible, the walk emits a node and then turns to its right
    // subtree. Child link 2, with siblings 1 on the left and 3 on the right, gives 1, 2, 3.
    const uint32_t current = path.back();
    path.pop_back();
    children.push_back(current);
    if (entries_[current].isStorage()) {
      pendingStorages.push_back(current);
    }
    node = entries_[current].rightSibling;
  }
}

std::optional<uint32_t> Directory::find(uint32_t storageIndex, const std::wstring& name) const {
  for (const uint32_t index : children_[storageIndex]) {
    if (namesEqualIgnoringCase(entries_[index].name, name)) {
      return index;
    }
  }
  return std::nullopt;
}

std::vector<uint32_t> Directory::reachableStreams() const {
  std::vector<uint32_t> streams;
  // Streams come out grouped by the index of their parent storage, not in depth-first order.
  for (const auto& children : children_) {
    for (const uint32_t index : children) {
      if (entries_[index].isStream()) {
        streams.push_back(index);
      }
    }
  }
  return streams;
}

}  // namespace storage
