/*
 * Opens a T2D file, verifies its structure and reads its spectra on demand. open() follows a
 * chain: the file header gives the trailer size, the trailer at the end of the file locates the
 * index, and the index entries locate the spectrum headers. Each of these parts must pass its
 * checksum before the next one is looked up. readSpectrum later uses a stored header and the same
 * descriptor to load the data. Failure shows as false or null, with the reason in m_error for
 * errorText().
 */
#include "t2d_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ds/utils.h"
#include "pal/regular_file.h"
#include "pal/utf8_lenient.h"
#include "pal/code_cvt.h"
#include "pal/str_code_cvt_error.h"

namespace raxoeng {
namespace {

// An index entry is a single 64-bit file offset, that of a spectrum header.
constexpr std::size_t kIndexEntryBytes = 8;

void sendMagicMismatch(const EventSocketPtr& events, const wchar_t* record, uint32_t found, uint32_t expected) {
    PAL::Message message(0x4C032EE3);
    message.arg(record).arg(static_cast<unsigned int>(found), 4, 16, true).arg(static_cast<unsigned int>(expected), 4, 16, true);
    sendLogEvent(events, PAL::LogEvent::kDebug3, message);
}

void sendCrcMismatch(const EventSocketPtr& events, const wchar_t* record, uint16_t first, uint16_t second) {
    PAL::Message message(0x4C032EE4);
    message.arg(record).arg(static_cast<unsigned int>(first), 2, 16, true).arg(static_cast<unsigned int>(second), 2, 16, true);
    sendLogEvent(events, PAL::LogEvent::kDebug3, message);
}

}  // namespace

T2dFile::~T2dFile() { close(); }

void T2dFile::close() {
    if (m_fd >= 0) ::close(m_fd);
    // Makes a repeated call harmless; open() and the destructor both call this whatever the state.
    m_fd = -1;
}

std::wstring T2dFile::errorText() const {
    // Only a failed open has a system error to add, giving "Can't open file: " and the reason.
    if (m_error == kCannotOpen && m_openError != 0) return errorText(m_error) + L": " + PAL::openFailureText(m_openError);
    return errorText(m_error);
}

std::wstring T2dFile::errorText(int code) {
    switch (code) {
    case kNotT2d: return L"Not a t2d data file";
    case kDecompressionFailed: return L"Decompression failed";
    case kUnknownCalibration: return L"Unknown Calibration";
    case kUnknownCompression: return L"Unknown Compression";
    case kUnknownDataFormat: return L"Unknown Dataformat";
    case kUnsupported: return L"Unsupported t2d file";
    case kCannotOpen: return L"Can't open file";
    case kIoError: return L"I/O error";
    // Reached by kNoError and by every code without a case above.
    default: return L"No error";
    }
}

bool T2dFile::readAt(uint64_t offset, uint8_t* buffer, std::size_t length) const {
    // Comparing with the bytes that remain avoids offset + length, which could wrap. In a file of
    // 100 bytes, offset 90 with length 20 is refused because 20 > 10; the first test keeps the
    // subtraction from going below zero.
    if (offset > m_fileSize || length > m_fileSize - offset) return false;
    std::size_t done = 0;
    while (done < length) {
        // pread may deliver less than asked, hence the loop, and it does not move the descriptor's
        // file position. A result of 0 means the file now ends earlier than its recorded size.
        const ssize_t n = ::pread(m_fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool T2dFile::open(const std::wstring& path, const EventSocketPtr& events) {
    // Closes the previous file and clears its results, so one object can open several files in
    // turn.
    close();
    m_error = kNoError;
    m_openError = 0;
    m_headers.clear();
    m_index.clear();
    struct stat info;
    m_fd = PAL::openRegularFile(PAL::fileNameToBytes(path), O_RDONLY, 0, &info);
    if (m_fd < 0) {
        // Saved at once, because a later library call may overwrite errno.
        m_openError = errno;
        return fail(kCannotOpen);
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
    // The size is taken once, at opening; the range checks in this class all measure against it.
    // Failures from here on leave the descriptor open until close(), the next open() or the
    // destructor.
    m_fileSize = static_cast<uint64_t>(info.st_size);
    m_path = path;
    if (!readFileHeader(events) || !readTrailer(events) || !readIndex(events)) return false;
    // Exactly one spectrum is accepted; an intact file with none or with several is reported as
    // unsupported.
    if (m_headers.size() != 1) return fail(kUnsupported);
    return true;
}

bool T2dFile::readFileHeader(const EventSocketPtr& events) {
    const wchar_t* const record = L"FileHeader";
    // A file shorter than the header fails in readAt's range check and so counts as not being T2D.
    if (!readAt(0, m_fileHeader.bytes.data(), t2d::FileHeader::kSize)) return fail(kNotT2d);
    if (m_fileHeader.headerSize() != t2d::FileHeader::kSize) {
        PAL::Message message(0x4C032EE5);
        message.arg(record)
            .arg(static_cast<unsigned int>(m_fileHeader.headerSize()), 2, 16, true)
            .arg(static_cast<unsigned int>(t2d::FileHeader::kSize), 2, 16, true);
        sendLogEvent(events, PAL::LogEvent::kDebug3, message);
        return fail(kNotT2d);
    }
    if (m_fileHeader.magic() != t2d::kFileHeaderMagic) {
        sendMagicMismatch(events, record, m_fileHeader.magic(), t2d::kFileHeaderMagic);
        return fail(kNotT2d);
    }
    // The checksum leaves out the first two bytes of the record, as it does for the trailer and
    // the spectrum headers.
    const uint16_t computed = m_crc.compute(&m_fileHeader.bytes[2], t2d::FileHeader::kSize - 2);
    if (computed != m_fileHeader.crc()) {
        sendCrcMismatch(events, record, computed, m_fileHeader.crc());
        return fail(kNotT2d);
    }
    return true;
}

// The trailer read here is 20 bytes; a file that declares another trailer size is a
// variant this reader does not know, and is refused before anything is read with it.
bool T2dFile::readTrailer(const EventSocketPtr& events) {
    const wchar_t* const record = L"FileTrailer";
    if (m_fileHeader.trailerSize() != t2d::FileTrailer::kSize) return fail(kUnsupported);
    // Keeps the subtraction in the next step from wrapping on a short file and the trailer from
    // overlapping the header.
    if (m_fileSize < t2d::FileHeader::kSize + t2d::FileTrailer::kSize) return fail(kNotT2d);
    if (!readAt(m_fileSize - t2d::FileTrailer::kSize, m_trailer.bytes.data(), t2d::FileTrailer::kSize))
        return fail(kNotT2d);
    if (m_trailer.magic() != t2d::kFileTrailerMagic) {
        sendMagicMismatch(events, record, m_trailer.magic(), t2d::kFileTrailerMagic);
        return fail(kNotT2d);
    }
    const uint16_t computed = m_crc.compute(&m_trailer.bytes[2], t2d::FileTrailer::kSize - 2);
    if (computed != m_trailer.crc()) {
        sendCrcMismatch(events, record, computed, m_trailer.crc());
        return fail(kNotT2d);
    }
    return true;
}

bool T2dFile::readIndex(const EventSocketPtr& events) {
    // Must start clean, because the acceptance rules record an unsupported spectrum only in
    // m_error and the last line of this method tests it.
    m_error = kNoError;
    const uint64_t count = m_trailer.spectrumCount();
    const uint64_t offset = m_trailer.indexOffset();
    // The index and every header it names must lie inside the file, so the count can
    // never size more than the file holds.
    if (offset > m_fileSize || count > (m_fileSize - offset) / kIndexEntryBytes) return fail(kNotT2d);
    if (count > m_fileSize / t2d::SpectrumHeader::kSize) return fail(kNotT2d);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count * kIndexEntryBytes));
    // The range was checked above, so a failure now comes from reading, not from a wrong offset;
    // hence the different code.
    if (!readAt(offset, bytes.data(), bytes.size())) return fail(kIoError);
    if (m_crc.compute(bytes.data(), bytes.size()) != m_trailer.indexCrc()) return fail(kNotT2d);
    m_index.resize(static_cast<std::size_t>(count));
    // Entry i starts at byte 8 * i, so the third one (i = 2) is read from bytes 16 to 23.
    for (std::size_t i = 0; i < m_index.size(); ++i) m_index[i] = t2d::u64At(&bytes[i * kIndexEntryBytes]);
    m_headers.reserve(m_index.size());
    for (std::size_t i = 0; i < m_index.size(); ++i) {
        // Messages count spectra from 1, the vectors from 0. A damaged header stops the loop,
        // while an unsupported one lets it go on, so that the remaining headers are still checked
        // and logged.
        if (!readSpectrumHeader(i + 1, m_index[i], events)) return false;
    }
    return m_error == kNoError;
}

bool T2dFile::readSpectrumHeader(std::size_t number, uint64_t offset, const EventSocketPtr& events) {
    const wchar_t* const record = L"SpectrumHeader";
    t2d::SpectrumHeader header;
    header.fileOffset = offset;
    if (!readAt(offset, header.bytes.data(), t2d::SpectrumHeader::kSize)) return fail(kNotT2d);
    if (header.magic() != t2d::kSpectrumHeaderMagic) {
        sendMagicMismatch(events, record, header.magic(), t2d::kSpectrumHeaderMagic);
        return fail(kNotT2d);
    }
    const uint16_t computed = m_crc.compute(&header.bytes[2], t2d::SpectrumHeader::kSize - 2);
    if (computed != header.crc()) {
        sendCrcMismatch(events, record, header.crc(), computed);
        return fail(kNotT2d);
    }
    // Stored and logged before the acceptance rules run, so the event also describes a spectrum
    // that is then refused.
    m_headers.push_back(header);
    PAL::Message message(0x4C032EE6);
    message.arg(static_cast<unsigned int>(number))
        .arg(header.compression() == t2d::kZlib ? L"zlib" : L"none")
        .arg(static_cast<unsigned int>(header.dataFormat()))
        .arg(static_cast<unsigned int>(header.instrumentMode()))
        .arg(static_cast<unsigned int>(header.calibrationType()));
    sendLogEvent(events, PAL::LogEvent::kDebug1, message);
    applyAcceptanceRules(header);
    // True means the header is intact, not that its variant is supported; readIndex finds that out
    // from m_error.
    return true;
}

// Only zlib-compressed 32-bit float spectra of Reflector or MS/MS mode with calibration
// type 1, 3 or 4 are read; anything else is a valid file of a variant that is not supported.
void T2dFile::applyAcceptanceRules(const t2d::SpectrumHeader& header) {
    const bool unsupported = header.compression() == t2d::kNone || header.dataFormat() != 3 ||
                             header.instrumentMode() == t2d::kLinear || header.instrumentMode() == t2d::kPsd ||
                             header.calibrationType() == 2;
    // Only sets the error and never clears it, so one unsupported header is enough to refuse the
    // file, whatever follows it.
    if (unsupported) m_error = kUnsupported;
}

// `n` counts from 0. The caller owns the returned spectrum, which is built from the stored header;
// null means failure.
std::unique_ptr<T2dSpectrum> T2dFile::readSpectrum(std::size_t n, const EventSocketPtr& events) {
    if (m_fd < 0 || n >= m_headers.size()) {
        m_error = kIoError;
        return nullptr;
    }
    auto spectrum = std::make_unique<T2dSpectrum>(m_headers[n]);
    // Calibration runs only if the data was read, since && stops at the first failure.
    const bool ok = spectrum->readData(m_fd, m_fileSize, m_crc, events) && spectrum->calibrate();
    // Copied while the spectrum still exists, as it is destroyed on the failure return. This also
    // replaces an error left by an earlier call.
    m_error = spectrum->errorCode();
    if (!ok) return nullptr;
    return spectrum;
}

}  // namespace raxoeng
