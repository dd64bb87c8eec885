#pragma once
// A storage (or the root) of an open compound file; see storage.h for the contract.

#include <cstdint>
#include <memory>

#include "platform/storage/compound_file.h"
#include "platform/storage/storage.h"

namespace storage {

class CompoundStorage : public Storage {
 public:
  CompoundStorage(std::shared_ptr<const CompoundFile> file, uint32_t entryIndex);

  const std::wstring& name() const override;
  std::vector<ElementInfo> elements() const override;
  std::unique_ptr<Storage> openStorage(const std::wstring& name) const override;
  std::unique_ptr<Stream> openStream(const std::wstring& name) const override;

 private:
  uint32_t findChild(const std::wstring& name, bool wantStorage) const;

  std::shared_ptr<const CompoundFile> file_;
  uint32_t entryIndex_;
};

}  // namespace storage
