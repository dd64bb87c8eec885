/*
 * Gives checked read access to a scan's label record, whose kind number decides which group of
 * fields may be read: 0 for pce, 1 for fi, 2 for es and 3 for the well text. The accessors call
 * requireKind first, so asking for a field of another kind throws an AppError instead of returning
 * a value. Code that handles mixed labels must therefore look at the kind before it calls one.
 */
#include "eng/scan_label.h"

#include <cstring>

#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/file_path.h"

namespace raxoeng {
namespace {

const char* const kSource = "scan_label";

}  // namespace

ScanLabel::ScanLabel() = default;

ScanLabel::ScanLabel(const ScanLabelRec& record) : m_record(record) {}

void ScanLabel::requireKind(int32_t kind, int32_t line) const {
    if (m_record.kind != kind)
        throw PAL::AppError(static_cast<int32_t>(0x80040807), PAL::Message(0xC8020007), line, kSource);
}

int32_t ScanLabel::period() const {
    requireKind(0, 44);
    return m_record.pce.period;
}

int32_t ScanLabel::cycle() const {
    requireKind(0, 63);
    return m_record.pce.cycle;
}

int32_t ScanLabel::experiment() const {
    requireKind(0, 82);
    return m_record.pce.experiment;
}

int32_t ScanLabel::function() const {
    requireKind(1, 101);
    return m_record.fi.function;
}

int32_t ScanLabel::index() const {
    requireKind(1, 120);
    return m_record.fi.index;
}

int32_t ScanLabel::event() const {
    requireKind(2, 139);
    return m_record.es.event;
}

int32_t ScanLabel::segment() const {
    requireKind(2, 158);
    return m_record.es.segment;
}

std::wstring ScanLabel::text() const {
    requireKind(3, 181);
    // The 12 bytes hold at most 11 characters and a NUL; a record without a NUL is read
    // to its end, never beyond.
    const char* well = m_record.well;
    // The length is passed on to the string constructor because, without a NUL, building from the
    // pointer alone would read past the array.
    const std::size_t length = strnlen(well, sizeof(m_record.well));
    return PAL::widen(std::string(well, length), PAL::FilePath::userDefaultLocale());
}

}  // namespace raxoeng
