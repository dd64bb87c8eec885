#pragma once
// The sample header of a data source: a copy of the header items the plug-in gave at the
// moment it was asked (keys 0 to 8, see HeaderInfo). Read-only after construction, so it
// may be shared between threads.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ds/types.h"

namespace raxoeng {

class DataSourceHeader {
public:
    using NameValue = std::pair<std::wstring, std::wstring>;

    explicit DataSourceHeader(const HeaderInfo& items);

    // Every value stored under the key, in the container's order, joined without a
    // separator; empty when there is none.
    std::wstring text(int32_t key) const;

    std::wstring sampleName() const { return text(0); }
    std::wstring sampleId() const { return text(1); }
    std::wstring comment() const { return text(2); }
    std::wstring creationDate() const { return text(3); }
    std::wstring operatorName() const { return text(4); }
    std::wstring version() const { return text(5); }
    std::wstring instrument() const { return text(6); }
    std::wstring instrumentMethod() const { return text(7); }
    // One (name, value) pair per item under key 8: the text before the first "|" and the
    // text after it; an item without "|" is all name with an empty value.
    std::vector<NameValue> extendedInfo() const;

    const HeaderInfo& items() const { return m_items; }

private:
    HeaderInfo m_items;
};

}  // namespace raxoeng
