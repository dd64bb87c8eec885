#pragma once
// AximaStatsFile: the statistics record of one sample, read from base path + ".stats" at the
// offset that the run file gives for the sample. The 80-byte record is stored most
// significant byte first; the reader keeps the raw-file offset and bin count of the sample's
// spectrum and its ion polarity.
//
// An offset beyond the file's end is AssertFailure "Failed to seek to location in stats
// file"; a record cut short is the end-of-file failure of AximaFile.

#include <cstdint>
#include <string>

#include "kratos_binary_file.h"

namespace raxoeng {

class AximaStatsFile : public AximaFile {
public:
    AximaStatsFile(const std::wstring& basePath, const EventSocketPtr& events, uint32_t offset,
                   const std::shared_ptr<AximaCopies>& copies = nullptr);

    uint32_t rawOffset() const { return m_rawOffset; }
    uint32_t pointCount() const { return m_pointCount; }
    // Bit 0x02 of the flags byte at record offset 24.
    bool isNegative() const { return (m_flags[0] & 0x02) != 0; }

private:
    uint32_t m_rawOffset = 0;
    uint32_t m_pointCount = 0;
    unsigned char m_flags[4] = {};
};

}  // namespace raxoeng
