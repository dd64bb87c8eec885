#pragma once
// The bytes of an mzXML file, read through one buffer.
//
// Lines come back in the reader's fixed window form: from the current position a window
// of at most 1024 bytes is considered; the line is the bytes up to and including the
// first line feed among the window's first n-1 bytes (n the bytes left in the window),
// else those n-1 bytes. Lines are therefore at most 1023 bytes; a longer line comes back
// in consecutive pieces, and the last byte of the file is never part of a line. The
// buffer only saves the system calls: the pieces are the same as with one read per line.
//
// Every position is checked against the size of the file: a position at or past its end
// reads nothing. Failures of the operating system's reads end the data like end of file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace raxoeng {

class MzXmlFile {
public:
    static constexpr std::size_t kLineWindow = 1024;
    // The bytes the buffer holds at most.
    static constexpr std::size_t kBufferSize = 256 * 1024;

    MzXmlFile() = default;
    MzXmlFile(const MzXmlFile&) = delete;
    MzXmlFile& operator=(const MzXmlFile&) = delete;
    ~MzXmlFile();

    // Opens a regular file for reading (UTF-8 name); false when it is missing, unreadable
    // or not a regular file.
    bool open(const std::string& name);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Size of the file when it was opened.
    int64_t size() const { return m_size; }

    int64_t position() const { return m_position; }
    // Moves the position; a position outside 0..size is refused (false, unchanged).
    bool seek(int64_t position);

    // The next line piece as described above; false (and an empty line) when there is none.
    bool readLine(std::string& line);
    // The same piece as a view into the buffer, valid until the next call on this object.
    bool readLineView(std::string_view& line);

    // The bytes from `offset` on that the buffer holds after a read of at least `wanted` of
    // them (fewer only where the file ends; at most kBufferSize), valid until the next call
    // on this object; empty at or past the end. The position is not moved.
    std::string_view bytesAt(int64_t offset, std::size_t wanted);

    // Up to `length` bytes from `offset`, bounded by the end of the file; the position is
    // not moved. Returns the byte count read.
    std::size_t readAt(int64_t offset, std::size_t length, char* bytes) const;

    // True when the bytes at `offset` start with `text`. Checks at offsets that follow each
    // other closely (the scans of an index of small scans) are served from one block read.
    bool startsWith(int64_t offset, const std::string& text);

private:
    // Makes the buffer hold the bytes from `offset` on, at least `wanted` of them unless the
    // file ends first; returns the bytes available from `offset`.
    std::size_t fill(int64_t offset, std::size_t wanted);

    int m_fd = -1;
    int64_t m_size = 0;
    int64_t m_position = 0;
    // Allocated on the first read and left uncleared: only bytes read from the file are
    // ever looked at.
    std::unique_ptr<char[]> m_buffer;
    int64_t m_bufferStart = 0;   // file offset of m_buffer[0]
    std::size_t m_bufferLength = 0;
    // startsWith's bytes: read at the first offset they did not cover.
    std::vector<char> m_probe;
    int64_t m_probeStart = 0;    // file offset of m_probe[0]
    std::size_t m_probeLength = 0;
    int64_t m_lastProbe = -1;    // the offset of the previous check
};

}  // namespace raxoeng
