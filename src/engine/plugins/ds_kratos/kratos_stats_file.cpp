/*
 * The constructor does all the file work: it opens the file, seeks to the record, reads the fields
 * in stored order and closes, so the getters need only members.
 */
#include "kratos_stats_file.h"

#include "pal/assert_failure.h"

namespace raxoeng {
namespace {

const char* const kSource = "kratos_stats_file";
constexpr std::size_t kRecordBytes = 80;
constexpr std::size_t kRestBytes = kRecordBytes - 28;  // the fields after the flags (not used)

}  // namespace

AximaStatsFile::AximaStatsFile(const std::wstring& basePath, const EventSocketPtr& events, uint32_t offset,
                               const std::shared_ptr<AximaCopies>& copies)
    : AximaFile(basePath + L".stats", copies) {
    open(events);
    if (!seekTo(offset)) throw PAL::AssertFailure(L"Failed to seek to location in stats file", 73, kSource);
    setLittleEndian(false);
    m_rawOffset = readU32();
    // Discarded reads still advance the position, bringing it to byte 24 for the flags.
    readU32();
    m_pointCount = readU32();
    readU32();
    readU16();
    readU16();
    unsigned char unused[4];
    readBytes(unused, sizeof unused);
    readBytes(m_flags, sizeof m_flags);
    unsigned char rest[kRestBytes];
    // Reading the last 52 bytes makes a truncated record fail.
    readBytes(rest, sizeof rest);
    close();
}

}  // namespace raxoeng
