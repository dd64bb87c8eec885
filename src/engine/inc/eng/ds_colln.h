#pragma once
// The client's entry point for opening raw data: opens data sources from specifications,
// keeps the open one (at most one at a time), answers browse-only questions about a file
// without keeping it open, and hands out the scans of the open data source.
//
// Every failure of an open becomes one PAL::AppError that is also stored as the
// specification's open error: an AppError unchanged; another PAL::Exception as 0x80040400 /
// 0xC8010000 with its text and location, keeping its source file and line; a standard
// exception as 0x80040400 / 0xC8010000 with its what() text; anything else as 0x80040402 /
// 0xC8010002 (source "datasource_colln").
//
// Other failures: a specification without format, path or sample, 0x80040833 / 0xC8020033
// (line 244); open while one is open or openColln with two or more specifications,
// 0x80040835 / 0xC8020035 (lines 114, 137); openColln where one failed, 0x80040834 /
// 0xC8020034 (164); item, scanPool or scans on an empty collection, 0x80040838 /
// 0xC8020038 (lines 63, 198); item beyond the end, std::out_of_range.
//
// Not locked: the object that owns it serialises access.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ds/datasource_intf.h"
#include "eng/data_source.h"
#include "eng/data_source_header.h"
#include "eng/ds_spec.h"
#include "eng/ds_spec_colln.h"
#include "eng/scan_colln.h"
#include "eng/scan_pool.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class DataSourceCollection {
public:
    using DataSourcePtr = PAL::SmartPtr<DataSource>;

    DataSourceCollection() = default;
    DataSourceCollection(const DataSourceCollection&) = delete;
    DataSourceCollection& operator=(const DataSourceCollection&) = delete;
    // Releases every data source; a failure is swallowed and the release tried once more.
    ~DataSourceCollection();

    // Opens one data source without keeping it. The data-source specification's open error is reset first and
    // receives the error of a failed open; with keepGoing that error is not thrown and the
    // result is empty.
    DataSourcePtr openSpec(DataSourceSpec& spec, bool browse, bool verifyHash, const EventSocketPtr& logSocket,
                           const EventSocketPtr& progressSocket, bool keepGoing);
    // Opens fully and keeps the data source.
    DataSourcePtr open(DataSourceSpec& spec, const EventSocketPtr& logSocket, const EventSocketPtr& progressSocket);
    // Opens the specifications all or nothing (at most one specification).
    void openColln(DataSourceSpecCollection& specs, const EventSocketPtr& logSocket,
                   const EventSocketPtr& progressSocket);

    // Browse-only questions; the file is closed again when the call returns.
    int32_t sampleCount(int32_t format, const std::wstring& path, const EventSocketPtr& logSocket);
    PAL::SmartPtr<DataSourceHeader> header(DataSourceSpec& spec, const EventSocketPtr& logSocket);

    std::size_t count() const { return m_sources.size(); }
    bool isEmpty() const { return m_sources.empty(); }
    DataSourcePtr item(std::size_t index) const;
    PAL::SmartPtr<ScanPool> scanPool() const;
    // A new collection of every scan of the first data source.
    PAL::SmartPtr<ScanCollection> scans() const;

    void closeAll() { m_sources.clear(); }
    void closeLast();

private:
    std::vector<DataSourcePtr> m_sources;
};

}  // namespace raxoeng
