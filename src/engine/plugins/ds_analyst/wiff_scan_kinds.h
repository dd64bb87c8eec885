#pragma once
// Classification of a WIFF scan type code and polarity code into a scan type, and the three
// kinds of scans a sample has been seen to hold (set by every classification, never cleared).

#include <cstdint>

#include "ds/types.h"

namespace raxoeng {

class WiffScanKinds {
public:
    // Codes 0, 5, 8, 15, 16: MS level 1; 7: neutral loss; 12: zoom; 2, 6, 9, 10, 11, 14:
    // MS level 2; 13: MS level 3; any other code: unknown class, level and polarity.
    // Polarity code 0 is positive, 1 negative, any other unknown.
    ScanType classify(int32_t scanTypeCode, int32_t polarityCode);

    bool hasMs() const { return m_hasMs; }
    bool hasMsMs() const { return m_hasMsMs; }
    bool hasZoom() const { return m_hasZoom; }

private:
    bool m_hasMs = false;
    bool m_hasMsMs = false;
    bool m_hasZoom = false;
};

// "{cl=" class ";ms=" level ";po=" polarity "}", the key text of a scan type.
std::wstring scanTypeKeyText(const ScanType& type);

}  // namespace raxoeng
