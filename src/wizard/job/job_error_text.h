#pragma once
// The text shown for the result code of a job or a server request: the code's message, with
// "( details )" behind it when there are details; a code of neither table gives "Unknown
// error '%x'" filled with its low 16 bits, without details.

#include <cstdint>
#include <string>

#include "job/job_result_codes.h"

namespace wizard {

std::wstring jobErrorText(int32_t code, const std::wstring& details);

}  // namespace wizard
