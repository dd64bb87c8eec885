/*
 * Presents one directory entry of a shared compound file as a storage that can be listed and
 * opened. Both open calls go through findChild, which checks the name, searches the direct
 * children and confirms the kind before a new object is built. The new object gets its own shared
 * pointer to the file, so it does not depend on this storage staying alive.
 */
#include "platform/storage/compound_storage.h"

#include <optional>
#include <string>

#include "platform/storage/compound_stream.h"
#include "platform/storage/name_case.h"
#include "platform/storage/storage_error.h"

namespace storage {
namespace {

constexpr size_t kMaxNameLength = 31;

// Where wchar_t is 32 bits wide, a unit above 0xFFFF cannot be a UTF-16 code unit, so it is
// refused as well.
bool isForbiddenNameUnit(wchar_t unit) {
  return unit == L'/' || unit == L'\\' || unit == L':' || unit == L'!' || static_cast<uint32_t>(unit) > 0xFFFF;
}

void checkName(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxNameLength) {
    throw StorageError(STG_E_INVALIDNAME, "compound file: invalid element name '" + nameForMessage(name) +
                                              "' (length " + std::to_string(name.size()) + ")");
  }
  for (const wchar_t unit : name) {
    if (isForbiddenNameUnit(unit)) {
      throw StorageError(STG_E_INVALIDNAME, "compound file: invalid element name '" + nameForMessage(name) + "'");
    }
  }
}

}  // namespace

CompoundStorage::CompoundStorage(std::shared_ptr<const CompoundFile> file, uint32_t entryIndex)
    : file_(std::move(file)), entryIndex_(entryIndex) {}

const std::wstring& CompoundStorage::name() const {
  return file_->directory().entry(entryIndex_).name;
}

std::vector<ElementInfo> CompoundStorage::elements() const {
  const Directory& directory = file_->directory();
  std::vector<ElementInfo> elements;
  for (const uint32_t index : directory.children(entryIndex_)) {
    const DirectoryEntry& entry = directory.entry(index);
    if (entry.isStorage()) {
      elements.push_back({entry.name, ElementType::Storage, 0});
    } else {
      elements.push_back({entry.name, ElementType::Stream, entry.size});
    }
  }
  return elements;
}

// A name found with the wrong kind gets the same error as a missing one. Directory lets only
// storages and streams become children, so "not a storage" here means a stream.
uint32_t CompoundStorage::findChild(const std::wstring& name, bool wantStorage) const {
  checkName(name);
  const Directory& directory = file_->directory();
  const std::optional<uint32_t> index = directory.find(entryIndex_, name);
  if (!index || directory.entry(*index).isStorage() != wantStorage) {
    throw StorageError(STG_E_FILENOTFOUND, std::string("compound file: no ") + (wantStorage ? "storage" : "stream") +
                                               " named '" + nameForMessage(name) + "' in '" +
                                               nameForMessage(this->name()) + "'");
  }
  return *index;
}

std::unique_ptr<Storage> CompoundStorage::openStorage(const std::wstring& name) const {
  return std::make_unique<CompoundStorage>(file_, findChild(name, true));
}

std::unique_ptr<Stream> CompoundStorage::openStream(const std::wstring& name) const {
  const uint32_t index = findChild(name, false);
  // The stream takes the name as stored in the directory, so opening "IDX" may yield a stream
  // named "Idx".
  return std::make_unique<CompoundStream>(file_, file_->directory().entry(index).name, file_->streamLayout(index));
}

}  // namespace storage
