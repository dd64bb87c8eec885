#pragma once
// The text shown for the result code of a job or a server request: the code's message, with
// "( details )" behind it when there are details; a code of neither table gives "Unknown
// error '%x'" filled with its low 16 bits, without details.

#include <cstdint>
#include <string>

#include "job/job_result_codes.h"

namespace wizard {

std::wstring jobErrorText(int32_t code, const std::wstring& details);

// The text of an engine call that failed with `failure`: the description of the calling
// thread's error information, or the code's standard text when there is none.
std::wstring engineErrorText(int32_t failure);

}  // namespace wizard
