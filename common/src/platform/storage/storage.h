#pragma once
// One storage (folder) of a compound file: it lists its elements and opens them by name.
//
// Contract for every implementation:
// - Names are UTF-16 code units in std::wstring. They are compared as the compound-file format
//   compares them: equal length and equal after upper-casing each code unit (simple Unicode
//   upper-case mapping), so "idx", "Idx" and "IDX" name the same element.
// - A name that is empty, longer than 31 code units or contains '/', '\\', ':' or '!' throws
//   StorageError(STG_E_INVALIDNAME). A name that is not there, or names an element of the other
//   kind (a stream asked for as a storage or the reverse), throws StorageError(STG_E_FILENOTFOUND).
// - `elements` lists the direct children in the order of the file's directory tree (in-order,
//   which is name order in a well-formed file). Sizes are plausible: every stream size was checked
//   against the file when the file was opened.
// - Every failure throws StorageError carrying the result code the Windows structured-storage API
//   gives for it (STG_E_FILENOTFOUND, STG_E_INVALIDNAME, STG_E_DOCFILECORRUPT, STG_E_READFAULT,
//   ...). Nothing is reported through return values.
// - Storages are read-only and immutable once opened: one storage object and the storages and
//   streams opened from it may be used from several threads at once, except that each single
//   stream object is used by one thread at a time (see stream.h).
// - Every opened storage or stream keeps the file open on its own; objects may be destroyed in
//   any order.

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/element_info.h"
#include "platform/storage/stream.h"

namespace storage {

class Storage {
 public:
  virtual ~Storage() = default;

  virtual const std::wstring& name() const = 0;
  virtual std::vector<ElementInfo> elements() const = 0;

  virtual std::unique_ptr<Storage> openStorage(const std::wstring& name) const = 0;
  virtual std::unique_ptr<Stream> openStream(const std::wstring& name) const = 0;
};

}  // namespace storage
