/*
 * Builds a shared CompoundFile from the path and returns its root entry, index 0, as a storage.
 */
#include "platform/storage/open_storage_file.h"

#include "platform/storage/compound_file.h"
#include "platform/storage/compound_storage.h"

namespace storage {

std::unique_ptr<Storage> openStorageFile(const std::string& path) {
  return std::make_unique<CompoundStorage>(std::make_shared<const CompoundFile>(path), Directory::kRootIndex);
}

}  // namespace storage
