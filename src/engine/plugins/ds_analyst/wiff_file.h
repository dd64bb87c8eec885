#pragma once
// A WIFF file: the root storage, the sample and method subtrees, the file record, the
// sample list and the companion ".scan" file with the data offset of each sample in it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "platform/storage/storage.h"
#include "scan_file.h"
#include "wiff_records.h"
#include "wiff_sample.h"

namespace raxoeng {

class WiffFile {
public:
    WiffFile() = default;
    WiffFile(const WiffFile&) = delete;
    WiffFile& operator=(const WiffFile&) = delete;

    // Opens and checks the file at `path`: kNotWiffFile, kNotAnalystFile, kUnknownScanFile,
    // kMrmMethod (thrown, naming the method, when a sample of MRM transitions is met),
    // kFileNotFound when no file is there, kScanFileGiven when the path names a companion
    // scan file, another compound-file reader's code when the file cannot be opened, else
    // kOk. Mandatory parts that are missing or unreadable throw WiffError.
    int32_t open(const std::wstring& path, const EventSocketPtr& events);

    // The WIFF file whose companion scan file `path` would be ("<name>.wiff" for
    // "<name>.wiff.scan", the suffix in any letter case); empty when the name is none.
    static std::wstring wiffOfScanFile(const std::wstring& path);

    const WiffFileRecord& fileRecord() const { return m_fileRecord; }
    int32_t sampleCount() const { return static_cast<int32_t>(m_samples.size()); }
    const WiffSampleEntry& sampleEntry(int32_t number) const;
    bool hasScanFile() const { return m_scanFile != nullptr; }

    // Creates and loads sample `number` (1-based). Number 0 or above the sample count gives
    // kOk and no sample. The caller owns the sample, also when the result is a failure.
    int32_t createSample(int32_t number, bool browse, const EventSocketPtr& events, std::unique_ptr<WiffSample>& sample);

private:
    // Looks for the companion file beside the WIFF file and checks it; false when it is
    // there but not recognised.
    bool openScanFile(const std::string& wiffPath, const EventSocketPtr& events);
    bool checkScanFileHeader() const;
    bool checkSampleHeader(uint64_t position, uint32_t number) const;
    // Where the data of sample `number` end, counted from its data start; false when the
    // sample cannot be loaded.
    bool sampleDataLength(int32_t number, const EventSocketPtr& events, uint64_t& length);

    std::unique_ptr<storage::Storage> m_root;
    std::unique_ptr<storage::Storage> m_sampleSubtree;
    std::unique_ptr<storage::Storage> m_methodSubtree;
    WiffFileRecord m_fileRecord;
    std::vector<WiffSampleEntry> m_samples;
    std::unique_ptr<ScanFile> m_scanFile;
    std::vector<uint64_t> m_scanDataOffsets;
};

}  // namespace raxoeng
