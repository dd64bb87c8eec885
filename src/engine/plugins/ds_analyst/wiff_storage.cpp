#include "wiff_storage.h"

#include "platform/storage/open_storage_file.h"
#include "platform/storage/storage_error.h"
#include "wiff_codes.h"
#include "wiff_error.h"

namespace raxoeng {

// A file that is missing or no compound file at all gets the reader's own code; other
// failures keep the compound-file reader's.
std::unique_ptr<storage::Storage> openWiffRoot(const std::string& path) {
    try {
        return storage::openStorageFile(path);
    } catch (const storage::StorageError& error) {
        if (error.code() == STG_E_FILENOTFOUND || error.code() == STG_E_PATHNOTFOUND)
            throw WiffError(wiff::kFileNotFound);
        if (error.code() == STG_E_INVALIDHEADER) throw WiffError(wiff::kNotWiffFile);
        throw WiffError(error.code());
    }
}

std::unique_ptr<storage::Storage> openChildStorage(const storage::Storage* parent, const std::wstring& name) {
    if (parent == nullptr) throw WiffError(wiff::kResultPointer);
    try {
        return parent->openStorage(name);
    } catch (const storage::StorageError& error) {
        throw WiffError(error.code());
    }
}

std::unique_ptr<storage::Storage> tryOpenChildStorage(const storage::Storage* parent, const std::wstring& name) {
    if (parent == nullptr) return nullptr;
    try {
        return parent->openStorage(name);
    } catch (const storage::StorageError&) {
        return nullptr;  // the caller treats a missing storage at its next use
    }
}

std::wstring numberedName(const wchar_t* prefix, int64_t number) { return prefix + std::to_wstring(number); }

}  // namespace raxoeng
