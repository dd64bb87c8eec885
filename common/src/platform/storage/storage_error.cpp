/*
 * Stores the result code beside the text that std::runtime_error keeps.
 */
#include "platform/storage/storage_error.h"

namespace storage {

StorageError::StorageError(HRESULT code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

}  // namespace storage
