/*
 * Turns a scan type code and a polarity code into a ScanType and, as a side effect, notes in the
 * object's flags which kinds of scan have turned up, so the flags cover only the codes classified
 * so far.
 */
#include "wiff_scan_kinds.h"

#include <string>

namespace raxoeng {
namespace {

int32_t polarityOf(int32_t code) {
    if (code == 0) return raxoIonPolarityPos;
    if (code == 1) return raxoIonPolarityNeg;
    return raxoIonPolarityUnknown;
}

ScanType makeType(int32_t cls, int16_t level, int32_t polarity) {
    ScanType type;
    type.scanClass = cls;
    type.msLevel = level;
    type.ionPolarity = polarity;
    return type;
}

}  // namespace

ScanType WiffScanKinds::classify(int32_t scanTypeCode, int32_t polarityCode) {
    const int32_t polarity = polarityOf(polarityCode);
    switch (scanTypeCode) {
    case 0: case 5: case 8: case 15: case 16:
        m_hasMs = true;
        return makeType(raxoScanClassMS, 1, polarity);
    // Sets the same flag as the plain MS codes; only the returned class tells the two apart.
    case 7:
        m_hasMs = true;
        return makeType(raxoScanClassNL, 1, polarity);
    case 12:
        m_hasZoom = true;
        return makeType(raxoScanClassZoom, 1, polarity);
    case 2: case 6: case 9: case 10: case 11: case 14:
        m_hasMsMs = true;
        return makeType(raxoScanClassMS, 2, polarity);
    case 13:
        m_hasMsMs = true;
        return makeType(raxoScanClassMS, 3, polarity);
    default:
        // The polarity worked out above is dropped here, and no flag changes.
        return ScanType();
    }
}

std::wstring scanTypeKeyText(const ScanType& type) {
    return L"{cl=" + std::to_wstring(type.scanClass) + L";ms=" + std::to_wstring(type.msLevel) + L";po=" +
           std::to_wstring(type.ionPolarity) + L"}";
}

}  // namespace raxoeng
