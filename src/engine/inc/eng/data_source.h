#pragma once
// One opened raw data file (one sample of it), seen through its plug-in. A data source
// exists only once opened: the constructor opens it, for browsing (sample count, header)
// or fully (scans and spectra), and a failed open leaves nothing behind.
//
// It keeps its own copy of the data-source specification it was opened from, holds the only strong
// reference to the plug-in's interface object for its whole life, and, after a full open,
// the scan pool built from the plug-in's scan table. Every call into the plug-in goes
// through the interface object's call* wrappers, which hold its kernel mutex; the data
// source has no lock of its own, as its state is fixed once constructed.
//
// Open, with events on the log socket (level 4) when it is not empty:
//   0x4C020003 (sample, path) for a full open or 0x4C020004 for a browse open first;
//   a full open then calls the plug-in's open (under a progress root 0x4C021388 on the
//   progress socket, when there is one), requires complete acquisition (AppError 0x80040821
//   / 0xC8020021, source "datasource" line 134), reads the header, builds the scan pool
//   and sends 0x4C020007 (scan count); with verification it then checks the hash;
//   both end with 0x4C020005.
// Any failure after the interface object was made releases it, then passes the exception
// on unchanged. A factory that makes no object is AssertFailure "m_intfp is NULL" (line 94).
//
// Destruction releases the scan pool, then the interface object, then the data-source specification;
// scans still held elsewhere then fail their plug-in calls.

#include <cstdint>
#include <string>

#include "ds/datasource_intf.h"
#include "eng/data_source_header.h"
#include "eng/ds_spec.h"
#include "eng/scan_pool.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class DataSource {
public:
    DataSource(const DataSourceSpec& spec, bool browse, bool verifyHash, const EventSocketPtr& logSocket,
               const EventSocketPtr& progressSocket);
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;
    ~DataSource();

    const DataSourceSpec& spec() const { return m_spec; }

    // A new header holding what the plug-in's getHeaderInfo returns now.
    PAL::SmartPtr<DataSourceHeader> header() const;
    // Empty after a browse open.
    PAL::SmartPtr<ScanPool> scanPool() const { return m_pool; }

    int32_t sampleCount() const;
    bool isDataAcquisitionComplete() const;
    bool isCentroided() const;
    int32_t experimentType() const;

    // Compares the data file's digest with the data-source specification's stored hash: an empty stored
    // hash takes the digest (debug event 0x8C02001F); a different one is AppError 0x80040837 /
    // 0xC8020037 (stored, computed).
    void verifyHash(const EventSocketPtr& socket);
    // The digest text of the data file; this system computes none and returns the empty text.
    std::wstring computeHash(const EventSocketPtr& socket) const;

private:
    void open(bool browse, bool verify, const EventSocketPtr& logSocket, const EventSocketPtr& progressSocket);
    void openFully(const std::wstring& path, int32_t sample, bool verify, const EventSocketPtr& logSocket,
                   const EventSocketPtr& progressSocket);

    DataSourceSpec m_spec;
    PAL::SmartPtr<DataSourceIntf> m_intf;
    PAL::SmartPtr<ScanPool> m_pool;
};

}  // namespace raxoeng
