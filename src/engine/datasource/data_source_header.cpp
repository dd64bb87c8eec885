/*
 * Gives access to header items stored under integer keys, where one key can have several items.
 */
#include "eng/data_source_header.h"

namespace raxoeng {

DataSourceHeader::DataSourceHeader(const HeaderInfo& items) : m_items(items) {}

std::wstring DataSourceHeader::text(int32_t key) const {
    std::wstring joined;
    const auto range = m_items.equal_range(key);
    // Items with the same key are joined without a separator, so "ab" and "cd" give "abcd". A key
    // with no items gives an empty text.
    for (auto it = range.first; it != range.second; ++it) joined += it->second;
    return joined;
}

std::vector<DataSourceHeader::NameValue> DataSourceHeader::extendedInfo() const {
    std::vector<NameValue> pairs;
    const auto range = m_items.equal_range(8);
    for (auto it = range.first; it != range.second; ++it) {
        const std::wstring& item = it->second;
        // Only the first bar splits: "a|b|c" becomes the name "a" with the value "b|c". An item
        // without a bar becomes a name with an empty value.
        const std::size_t bar = item.find(L'|');
        if (bar == std::wstring::npos)
            pairs.emplace_back(item, std::wstring());
        else
            pairs.emplace_back(item.substr(0, bar), item.substr(bar + 1));
    }
    return pairs;
}

}  // namespace raxoeng
