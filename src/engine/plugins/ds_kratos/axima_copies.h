#pragma once
// AximaCopies: the decompressed private copies of the compressed files of one Axima data set.
// Every reader of the data set asks this object for the copy of its file, so that one open of
// a data set decompresses each file once, however many samples or spots read it.
//
// A copy is a temporary file that only this process can reach (created private and unlinked
// at once); the gzip program writes it through a pipe, and this object counts what arrives.
// A file that decompresses to more than the limit stops there: gzip is stopped, the partial
// copy is closed (its space freed, nothing left on disk) and the open fails with AppError
// 0x80040870 / 0xC8020070 (the path, and the limit passed). The limit is the DWORD value
// "AximaMaxDecompressedMiB" of the key HKEY_LOCAL_MACHINE "SOFTWARE\Halvorn\RAXO" in MiB;
// absent, 0 or of another type it is kDefaultLimitMiB.
//
// Other failures: gzip fails (a damaged or foreign file) or no temporary file can be made:
// AppError 0x80040802 / 0xC8020002 (path); gzip cannot be started: AppError 0x8004082E /
// 0xC802002E. Used by one thread at a time (the plug-in's calls are serialised).

#include <cstdint>
#include <map>
#include <string>

namespace raxoeng {

class AximaCopies {
public:
    static constexpr uint32_t kDefaultLimitMiB = 4096;

    // The limit from the setting.
    AximaCopies();
    explicit AximaCopies(uint64_t limitBytes) : m_limit(limitBytes) {}
    AximaCopies(const AximaCopies&) = delete;
    AximaCopies& operator=(const AximaCopies&) = delete;
    ~AximaCopies();

    // A descriptor of the decompressed copy of the file at compressedPath (a name on disk),
    // made at the first request; it stays owned by this object (readers duplicate it).
    // `path` names the file in errors.
    int copyOf(const std::string& compressedPath, const std::wstring& path);

    uint64_t limit() const { return m_limit; }

private:
    int decompress(const std::string& compressedPath, const std::wstring& path) const;

    uint64_t m_limit;
    std::map<std::string, int> m_copies;
};

}  // namespace raxoeng
