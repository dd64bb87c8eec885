#pragma once
// The reader of T2D files: one time-of-flight spectrum per file with a file header, spectrum
// headers each followed by a stored (usually zlib-compressed) data block, an index of
// spectrum offsets and a file trailer, every record checked by a magic number and a CRC.
//
// Failures are reported by an error code (errorText() gives its fixed text) and a false or
// null result; nothing is thrown. Every count, offset and length read from the file is
// checked against the file's real size before it sizes a buffer or positions a read.
// Details of mismatches go to log events when a socket is given.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crc16_umts.h"
#include "ds/datasource_intf.h"
#include "t2d_records.h"
#include "t2d_spectrum.h"

namespace raxoeng {

class T2dFile {
public:
    enum Error {
        kNoError = 0,
        kNotT2d = 1,
        kDecompressionFailed = 2,
        kUnknownCalibration = 3,
        kUnknownCompression = 4,
        kUnknownDataFormat = 5,
        kUnsupported = 6,
        kCannotOpen = 7,
        kIoError = 8
    };

    T2dFile() = default;
    T2dFile(const T2dFile&) = delete;
    T2dFile& operator=(const T2dFile&) = delete;
    ~T2dFile();

    // Opens and checks the file; true only when it holds exactly one accepted spectrum.
    bool open(const std::wstring& path, const EventSocketPtr& events);
    // Reads, checks and calibrates spectrum n (index into headers()); null on failure, with
    // the spectrum's error code as the file's.
    std::unique_ptr<T2dSpectrum> readSpectrum(std::size_t n, const EventSocketPtr& events);
    void close();

    int errorCode() const { return m_error; }
    std::wstring errorText() const;
    static std::wstring errorText(int code);
    const std::vector<t2d::SpectrumHeader>& headers() const { return m_headers; }

private:
    bool fail(int code) {
        m_error = code;
        return false;
    }
    bool readAt(uint64_t offset, uint8_t* buffer, std::size_t length) const;
    bool readFileHeader(const EventSocketPtr& events);
    bool readTrailer(const EventSocketPtr& events);
    bool readIndex(const EventSocketPtr& events);
    bool readSpectrumHeader(std::size_t number, uint64_t offset, const EventSocketPtr& events);
    void applyAcceptanceRules(const t2d::SpectrumHeader& header);

    int m_error = kNoError;
    int m_openError = 0;  // the system's error when the file itself could not be opened
    int m_fd = -1;
    uint64_t m_fileSize = 0;
    std::wstring m_path;
    Crc16Umts m_crc;
    t2d::FileHeader m_fileHeader;
    t2d::FileTrailer m_trailer;
    std::vector<t2d::SpectrumHeader> m_headers;
    std::vector<uint64_t> m_index;
};

}  // namespace raxoeng
