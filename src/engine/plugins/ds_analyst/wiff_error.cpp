/*
 * Stores the code and subject beside one fixed exception text.
 */
#include "wiff_error.h"

namespace raxoeng {

WiffError::WiffError(int32_t code, std::wstring subject)
    : std::runtime_error("WIFF read failure"), m_code(code), m_subject(std::move(subject)) {}

}  // namespace raxoeng
