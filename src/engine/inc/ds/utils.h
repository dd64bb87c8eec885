#pragma once
// Helpers shared by the engine and every plug-in: the raw-spectrum-info cache, the
// precursor tracker, the component-interface holder, scan ordering by time, text
// conversions, date texts and loading of further libraries beside a module.
// Everything here is inline, so a plug-in needs only the common library (pal).

#include <cstdint>
#include <ctime>
#include <cwchar>
#include <locale>
#include <string>

#include "ds/com_failure.h"
#include "ds/global_interface_ptr.h"
#include "ds/precursor_tracker.h"
#include "ds/raw_spec_info_cache.h"
#include "ds/types.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/dynamic_library.h"
#include "pal/event_socket.h"
#include "pal/file_path.h"
#include "pal/log_event.h"
#include "pal/msg_catalog.h"
#include "pal/str_code_cvt_error.h"
#include "pal/windows_error.h"
#include "platform/win/variant_time.h"

namespace raxoeng {

namespace utils_detail {
constexpr const char* kSource = "ds/utils.h";

// Wide-character strftime of a broken-down time into at most `limit` characters; empty
// when the text does not fit. The result holds UTF-16 units of the (ASCII) formatted text.
inline std::wstring formatTime(const std::tm& fields, const std::wstring& format, std::size_t limit) {
    std::wstring buffer(limit, L'\0');
    const std::size_t length = std::wcsftime(&buffer[0], limit, format.c_str(), &fields);
    buffer.resize(length);
    return buffer;
}
}  // namespace utils_detail

// Sends a log event of the given level when the socket is not empty.
inline void sendLogEvent(const PAL::SmartPtr<PAL::EventSocket>& events, int32_t level, const PAL::Message& message) {
    if (!events) return;
    events->send(PAL::SmartPtr<PAL::Event>(new PAL::LogEvent(level, message)));
}

// Orders scan headers by retention time (for plug-ins that gather scans out of time order).
inline bool ScanHeaderEarlier(const ScanHeader& a, const ScanHeader& b) {
    return a.retentionTime < b.retentionTime;
}

// Wide text to narrow text through the user-default locale. A text without a narrow form
// is AppError 0x80040424 / 0xC8010024 (locale name, text, conversion error, offset).
inline std::string WideToString(const std::wstring& text) {
    const std::locale loc = PAL::FilePath::userDefaultLocale();
    try {
        return PAL::narrow(text, loc);
    } catch (const PAL::StrCodeCvtError& error) {
        std::wstring localeName;
        try {
            localeName = PAL::widen(loc.name(), std::locale::classic());
        } catch (const PAL::StrCodeCvtError&) {
            localeName = L"???";
        }
        PAL::Message message(0xC8010024);
        message.arg(localeName).arg(text).arg(error.text()).arg(static_cast<unsigned int>(error.offset()));
        throw PAL::AppError(static_cast<int32_t>(0x80040424), message, 205, utils_detail::kSource);
    }
}

inline std::wstring StringToWide(const std::string& text, const std::locale& loc) { return PAL::widen(text, loc); }

inline std::wstring UserStringToWide(const std::string& text) {
    return PAL::widen(text, PAL::FilePath::userDefaultLocale());
}

// A C time value as local time, formatted into at most 128 characters; empty when the
// value has no local time or the text does not fit. Plug-ins pass "%Y-%m-%d %H:%M:%S".
inline std::wstring TimeToText(std::time_t value, const std::wstring& format) {
    std::tm fields{};
    if (::localtime_r(&value, &fields) == nullptr) return std::wstring();
    return utils_detail::formatTime(fields, format, 128);
}

// An automation date (days since 1899-12-30) formatted into at most 256 characters;
// "Invalid DateTime" for a date outside the representable range.
inline std::wstring ComDateToText(double date, const std::wstring& format) {
    SYSTEMTIME parts{};
    if (VariantTimeToSystemTime(date, &parts) == 0) return L"Invalid DateTime";
    std::tm fields{};
    fields.tm_year = parts.wYear - 1900;
    fields.tm_mon = parts.wMonth - 1;
    fields.tm_mday = parts.wDay;
    fields.tm_hour = parts.wHour;
    fields.tm_min = parts.wMinute;
    fields.tm_sec = parts.wSecond;
    fields.tm_wday = parts.wDayOfWeek;
    return utils_detail::formatTime(fields, format, 256);
}

// The text of a failed component call: its description, else the system's text of its code.
inline std::wstring ComErrorText(const ComFailure& failure) {
    if (!failure.description.empty()) return failure.description;
    static const PAL::MsgCatalog systemTable(L"");
    return systemTable.text(static_cast<uint32_t>(failure.hresult));
}

// Loads a library from a folder into `module` (nothing when it is already loaded).
// A failure sends a level-5 event 0xC801000C (file name, error code in hexadecimal) and
// is rethrown as PAL::WindowsError; a new load sends a level-5 event 0x4C000004 with the
// module's full file name.
inline void loadLibraryLogged(const std::wstring& directory, const std::wstring& fileName,
                              PAL::ModuleHandle& module, const PAL::SmartPtr<PAL::EventSocket>& events,
                              bool retryBareName) {
    bool loaded = false;
    try {
        loaded = PAL::loadLibrary(fileName, directory, module, retryBareName);
    } catch (const PAL::WindowsError& error) {
        PAL::Message message(0xC801000C);
        message.arg(fileName).arg(error.code(), 0, 16, true);
        sendLogEvent(events, PAL::LogEvent::kDebug1, message);
        throw;
    }
    if (!loaded || !events) return;
    PAL::Message message(0x4C000004);
    message.arg(PAL::moduleFileName(module));
    sendLogEvent(events, PAL::LogEvent::kDebug1, message);
}

// Loads a library from the folder of `base` (a loaded module), as loadLibraryLogged.
// A base module without a folder is AssertFailure "Couldn't get directory for module".
inline void loadLibraryBeside(PAL::ModuleHandle base, const std::wstring& fileName, PAL::ModuleHandle& module,
                              const PAL::SmartPtr<PAL::EventSocket>& events, bool retryBareName) {
    const std::wstring directory = PAL::moduleDirectory(base);
    if (directory.empty()) throw PAL::AssertFailure(L"Couldn't get directory for module", 273, utils_detail::kSource);
    loadLibraryLogged(directory, fileName, module, events, retryBareName);
}

}  // namespace raxoeng
