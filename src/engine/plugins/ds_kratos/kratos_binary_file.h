#pragma once
// AximaFile: the base of the four Axima file readers (run, statistics, raw spectrum and
// calibration). It keeps the file's path, opens it in binary mode, and reads typed values in
// a byte order that can be switched at any point, because the Axima files mix big-endian
// and little-endian sections.
//
// A file that exists only compressed (path + ".gz") is decompressed by the gzip program into
// a private temporary file (AximaCopies: created and unlinked at once, so nobody else can
// reach it and nothing is left behind, and bounded in size); the user's files are never
// changed. The copy is made at the first open and kept by the copies object given at
// construction (shared by the readers of one data set, so each file is decompressed once per
// data set) or, without one, by copies of this object's own.
//
// A file missing under its exact name is looked for in its folder without regard to the case
// of its letters, as data sets copied from other systems may name their files in capitals.
//
// Failures:
//  - a read that finds fewer bytes than it needs: PAL::AssertFailure "Unexpected end of file
//    in <path> at offset <offset>. EOF = 16" (0 when the end-of-file indicator is not set);
//    requireRemaining gives the same failure before a count or length sizes anything;
//  - a file that cannot be opened (also when neither it nor its compressed copy exists, or
//    when gzip fails on the compressed copy): AppError 0x80040802 / 0xC8020002 (path);
//  - gzip that cannot be started: AppError 0x8004082E / 0xC802002E;
//  - a compressed file that decompresses past the size limit: AppError 0x80040870 (AximaCopies).
// Objects are used by one thread at a time (the plug-in's calls are serialised).

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"

namespace raxoeng {

class AximaCopies;

class AximaFile {
public:
    explicit AximaFile(const std::wstring& path, const std::shared_ptr<AximaCopies>& copies = nullptr);
    AximaFile(const AximaFile&) = delete;
    AximaFile& operator=(const AximaFile&) = delete;
    virtual ~AximaFile();

    // Decompresses a compressed-only file (once per object), then opens it; the event socket
    // is accepted and not used.
    void open(const EventSocketPtr& events);
    void close();
    // True when there is no file at the path and there is one at the path + ".gz" (names on
    // disk matched without regard to case).
    bool onlyCompressedExists() const;

    void setLittleEndian(bool littleEndian) { m_littleEndian = littleEndian; }

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    float readF32();
    double readF64();
    void readBytes(void* buffer, std::size_t n);
    // n bytes as a byte string; the length is checked against the file first.
    std::string readByteString(uint64_t n);
    // One line up to a line feed, a carriage return (with the line feed after it) or the end.
    std::string readLine();

    // Moves forward n bytes; fewer bytes left is the end-of-file failure.
    void skip(uint64_t n);
    // Moves to an offset from the start; false when the offset lies beyond the file's end.
    bool seekTo(uint64_t offset);
    uint64_t position() const;
    uint64_t size() const { return m_size; }
    // The end-of-file failure when fewer than n bytes remain from the current position.
    void requireRemaining(uint64_t n) const;

    const std::wstring& path() const { return m_path; }

    // Runs a program (found through PATH, the arguments as a list, no shell) with its
    // standard output on outputFd and waits for it; returns its exit status (-1 when it did
    // not exit normally). AppError 0x8004082E when it cannot be started.
    static int runHidden(const std::vector<std::string>& arguments, int outputFd);
    // Starts the program as runHidden does and returns its process id without waiting.
    static pid_t spawnHidden(const std::vector<std::string>& arguments, int outputFd);

private:
    [[noreturn]] void failEndOfFile(uint64_t offset, bool eof, int32_t line) const;
    void readValue(void* value, std::size_t width, int32_t line);
    void makePrivateCopy();
    // Throws the open failure of the file with its cause, the system error `error`.
    [[noreturn]] void failOpen(int error) const;

    std::wstring m_path;
    std::wstring m_compressedPath;
    std::FILE* m_stream = nullptr;
    bool m_littleEndian = false;
    uint64_t m_size = 0;
    std::shared_ptr<AximaCopies> m_copies;
    int m_privateCopy = -1;  // descriptor of the decompressed copy (owned by m_copies), -1 when there is none
};

}  // namespace raxoeng
