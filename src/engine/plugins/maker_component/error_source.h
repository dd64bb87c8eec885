#pragma once
// The errors of one source file of a plug-in: the plug-in's own AppError and the assertion
// failure, each raised with the name of that file and the line the caller gives, and the
// refusals that every interface object reading through a maker's component raises with
// their own codes and messages.

#include <cstdint>
#include <string>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/message.h"
#include "plugin_local.h"

namespace raxoeng {
namespace component RAXO_PLUGIN_LOCAL {

class ErrorSource {
public:
    explicit constexpr ErrorSource(const char* name) : m_name(name) {}

    [[noreturn]] void appError(uint32_t hresult, const PAL::Message& message, int32_t line) const {
        throw PAL::AppError(static_cast<int32_t>(hresult), message, line, m_name);
    }
    [[noreturn]] void assertion(const wchar_t* text, int32_t line) const {
        throw PAL::AssertFailure(text, line, m_name);
    }

    // The object is open already.
    [[noreturn]] void alreadyOpen(int32_t line) const { appError(0x80040800, PAL::Message(0xC8020000), line); }
    // The object is not open (or open for browsing only where scans are asked for).
    [[noreturn]] void notOpen(int32_t line) const { appError(0x80040801, PAL::Message(0xC8020001), line); }
    // The file `path` could not be opened; `cause` says why.
    [[noreturn]] void openFailed(const std::wstring& path, const std::wstring& cause, int32_t line) const {
        appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(cause), line);
    }
    // The file has no sample of the number asked for.
    [[noreturn]] void noSuchSample(int32_t line) const { appError(0x80040804, PAL::Message(0xC8020004), line); }
    // The open asked for filters (open flags), which these data sources do not take.
    [[noreturn]] void filtersRefused(int32_t line) const { appError(0x8004081B, PAL::Message(0xC802001B), line); }
    // The data holds more scans than a scan table can number.
    [[noreturn]] void tooManyScans(int32_t line) const { appError(0x80040819, PAL::Message(0xC8020019), line); }
    // The scan table could not be read; `cause` says why.
    [[noreturn]] void scanTableFailed(const std::wstring& cause, int32_t line) const {
        appError(0x8004081A, PAL::Message(0xC802001A).arg(cause), line);
    }
    // The header information could not be read; `cause` says why.
    [[noreturn]] void headerFailed(const std::wstring& cause, int32_t line) const {
        appError(0x80040816, PAL::Message(0xC8020016).arg(cause), line);
    }
    // The spectrum of scan `scanId` could not be read; `cause` says why.
    [[noreturn]] void spectrumFailed(uint32_t scanId, const std::wstring& cause, int32_t line) const {
        appError(0x8004081C, PAL::Message(0xC802001C).arg(static_cast<unsigned int>(scanId)).arg(cause), line);
    }

private:
    const char* m_name;
};

}  // namespace component
}  // namespace raxoeng
