#pragma once
// The one exception type of the compound-file reader: a failure with its Windows result code
// (one of the STG_E_* values of win_types.h) and a text for logs and messages.

#include <stdexcept>
#include <string>

#include "platform/win/win_types.h"

namespace storage {

class StorageError : public std::runtime_error {
 public:
  StorageError(HRESULT code, const std::string& message);

  // The failing result code, as the Windows structured-storage API would return it.
  HRESULT code() const noexcept { return code_; }

 private:
  HRESULT code_;
};

}  // namespace storage
