#pragma once
// A failure inside the WIFF reader, carried with its result code: a code of the reader
// (wiff_codes.h), of the compound-file reader, or kResultFail / kResultPointer. The
// interface object turns it into the plug-in's PAL::AppError; it never leaves the plug-in.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace raxoeng {

class WiffError : public std::runtime_error {
public:
    explicit WiffError(int32_t code, std::wstring subject = std::wstring());

    int32_t code() const noexcept { return m_code; }
    // What the failure concerns where the code alone does not say (the method of an MRM
    // sample); empty otherwise.
    const std::wstring& subject() const noexcept { return m_subject; }

private:
    int32_t m_code;
    std::wstring m_subject;
};

}  // namespace raxoeng
