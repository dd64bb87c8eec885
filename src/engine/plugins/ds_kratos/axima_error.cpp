/*
 * Builds the errors shared by the Axima readers, passing on the caller's line and source so that
 * they name the place of detection, and widens raw text.
 */
#include "axima_error.h"

#include "pal/app_error.h"
#include "pal/message.h"

namespace raxoeng {

void throwAximaDamaged(const std::wstring& path, const std::wstring& what, int32_t line, const char* source) {
    PAL::Message message(0xC8020070);
    message.arg(path).arg(what);
    throw PAL::AppError(static_cast<int32_t>(0x80040870), message, line, source);
}

void throwAximaUnusableText(const std::wstring& text, const std::wstring& path, int32_t line, const char* source) {
    PAL::Message message(0xC8020071);
    message.arg(text).arg(path);
    throw PAL::AppError(static_cast<int32_t>(0x80040871), message, line, source);
}

std::wstring aximaBytesToWide(const std::string& bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    // Going through unsigned char avoids sign extension where char is signed: byte 0xE9 becomes
    // character 0xE9.
    for (const char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace raxoeng
