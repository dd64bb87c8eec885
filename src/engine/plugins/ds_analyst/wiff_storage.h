#pragma once
// Opening the storages of a WIFF file, with the compound-file reader's failures turned
// into WiffError carrying the reader's result code.

#include <memory>
#include <string>

#include "platform/storage/storage.h"

namespace raxoeng {

// The root storage of the file at `path` (UTF-8); throws WiffError with kFileNotFound when no
// file is there, kNotWiffFile when it is no compound file, else the open's code.
std::unique_ptr<storage::Storage> openWiffRoot(const std::string& path);
// A child storage; throws WiffError with the failure's code (also for a null parent).
std::unique_ptr<storage::Storage> openChildStorage(const storage::Storage* parent, const std::wstring& name);
// A child storage, or null when it cannot be opened.
std::unique_ptr<storage::Storage> tryOpenChildStorage(const storage::Storage* parent, const std::wstring& name);
// "Sample" + 3 gives "Sample3".
std::wstring numberedName(const wchar_t* prefix, int64_t number);

}  // namespace raxoeng
