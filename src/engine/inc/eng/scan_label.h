#pragma once
// The maker's label of one scan as a 16-byte value with the layout of ScanLabelRec:
// a kind, then fields whose meaning depends on the kind.
//
//   kind -1  no label (the default)
//   kind  0  period, cycle, experiment
//   kind  1  function (16-bit), index
//   kind  2  event, segment (one byte each)
//   kind  3  well text (narrow, NUL-terminated, at most 11 characters)
//
// Each getter belongs to one kind; asked on a label of another kind it fails with
// PAL::AppError 0x80040807 / 0xC8020007 (source "scan_label").

#include <cstdint>
#include <string>

#include "ds/types.h"

namespace raxoeng {

class ScanLabel {
public:
    // Kind -1, every other byte 0.
    ScanLabel();
    explicit ScanLabel(const ScanLabelRec& record);
    ScanLabel(const ScanLabel&) = default;
    ScanLabel& operator=(const ScanLabel&) = default;

    int32_t kind() const { return m_record.kind; }
    const ScanLabelRec& record() const { return m_record; }

    int32_t period() const;      // kind 0
    int32_t cycle() const;       // kind 0
    int32_t experiment() const;  // kind 0
    int32_t function() const;    // kind 1
    int32_t index() const;       // kind 1
    int32_t event() const;       // kind 2, 0..255
    int32_t segment() const;     // kind 2, 0..255
    // Kind 3: the well text up to its first NUL (at most 12 bytes are read), widened.
    std::wstring text() const;

private:
    void requireKind(int32_t kind, int32_t line) const;

    ScanLabelRec m_record;
};

static_assert(sizeof(ScanLabel) == 16, "ScanLabel is 16 bytes");

}  // namespace raxoeng
