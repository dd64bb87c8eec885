#pragma once
// An ordered list of data-source specifications, as a project keeps it (its dataSources
// element) and as a client builds it. Specifications are identified by object identity,
// never by content: two equal specifications may both be listed. Copying copies every
// specification (a deep copy, same order, same flag).
//
// Failures (source "datasource_spec_colln"): an empty pointer to add or remove is
// AssertFailure "ds_specp is NULL" (lines 106, 125); adding an object already listed is
// AppError 0x8004043A / 0xC801003A (114); removing one not listed is AppError 0x8004043B /
// 0xC801003B (133); item with a position beyond the end is std::out_of_range.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ds/datasource_intf.h"
#include "eng/ds_spec.h"
#include "pal/progress.h"
#include "pal/smart_ptr.h"

namespace xmlu {
class XmlWriter;
}  // namespace xmlu

namespace raxoeng {

class DataSourceSpecCollection {
public:
    using SpecPtr = PAL::SmartPtr<DataSourceSpec>;

    // verifyHashes: whether data sources opened from this collection verify their hash
    // (true for a project's collection).
    explicit DataSourceSpecCollection(bool verifyHashes);
    DataSourceSpecCollection(const DataSourceSpecCollection& other);
    DataSourceSpecCollection& operator=(const DataSourceSpecCollection& other);

    void add(const SpecPtr& spec);
    void remove(const SpecPtr& spec);
    std::size_t count() const { return m_specs.size(); }
    SpecPtr item(std::size_t position) const { return m_specs.at(position); }
    void clear() { m_specs.clear(); }
    bool verifyHashes() const { return m_verifyHashes; }

    void resetOpenErrors();
    void setOpenErrors(const PAL::AppError& error);
    void requireSchemaVersion(int32_t major, int32_t& minor) const;

    // The dataSources element: each specification's dataSource element with its position as
    // id, a debug event 0x4C030053 for each data-source specification and one step of `progress` (either may
    // be empty).
    void write(xmlu::XmlWriter& writer, const EventSocketPtr& socket, const PAL::SmartPtr<PAL::Progress>& progress) const;

private:
    std::vector<SpecPtr> m_specs;
    bool m_verifyHashes;
};

}  // namespace raxoeng
