/*
 * Builds the exception for a failed WIFF read, pairing a fixed message with the caller's result
 * code.
 */
#include "wiff_error.h"

namespace raxoeng {

WiffError::WiffError(int32_t code) : std::runtime_error("WIFF read failure"), m_code(code) {}

}  // namespace raxoeng
