/*
 * Declares a readable, seekable view of one stream whose data is located by a layout fixed at
 * construction.
 */
#pragma once
// A stream of an open compound file; see stream.h for the contract.

#include <memory>

#include "platform/storage/compound_file.h"
#include "platform/storage/stream.h"

namespace storage {

class CompoundStream : public Stream {
 public:
  CompoundStream(std::shared_ptr<const CompoundFile> file, std::wstring name, StreamLayout layout);

  const std::wstring& name() const override { return name_; }
  uint64_t size() const override { return layout_.size; }
  uint64_t position() const override { return position_; }

  size_t read(void* buffer, size_t count) override;
  uint64_t seek(int64_t offset, SeekOrigin origin) override;

 private:
  // Shared ownership keeps the file alive for as long as this stream exists.
  std::shared_ptr<const CompoundFile> file_;
  std::wstring name_;
  StreamLayout layout_;
  // Next byte to read; may exceed layout_.size after a seek.
  uint64_t position_ = 0;
};

}  // namespace storage
