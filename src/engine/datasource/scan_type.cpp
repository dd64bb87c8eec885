// The engine's checked forms of the scan type: set, setScanType and the queries.

#include <string>

#include "ds/types.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {
namespace {

const char* const kSource = "scan_type";

// Both ends are inclusive. The table of ranges is indexed directly by class number, so a class
// must be checked before its range is looked up.
struct LevelRange {
    int16_t lowest;
    int16_t highest;
};

// MS level range of each scan class 0..6.
constexpr LevelRange kLevelRanges[] = {{1, 16}, {1, 16}, {1, 1}, {1, 1}, {1, 1}, {2, 16}, {1, 16}};

[[noreturn]] void appError(uint32_t hresult, uint32_t messageId, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(hresult), PAL::Message(messageId), line, kSource);
}

}  // namespace

ScanType::ScanType(int32_t cls, int16_t level, int32_t polarity) { set(cls, level, polarity); }

ScanType::ScanType(raxoScanType_e type) { setScanType(type); }

// Validates class, level and polarity in that order and assigns only at the end, so a failed call
// leaves the object's former values. The level limits depend on the class: class 5 has the range 2
// to 16, so level 1 throws there, while class 2 accepts level 1 alone.
void ScanType::set(int32_t cls, int16_t level, int32_t polarity) {
    if (cls < raxoScanClassUnknown || cls > raxoScanClassCalib) appError(0x8004041C, 0xC801001C, 110);
    if (cls == raxoScanClassUnknown) appError(0x80040849, 0xC8020049, 105);
    const LevelRange range = kLevelRanges[cls];
    if (level < range.lowest || level > range.highest) {
        PAL::Message message(0xC802004A);
        message.arg(static_cast<int>(cls)).arg(static_cast<int>(range.lowest)).arg(static_cast<int>(range.highest));
        throw PAL::AppError(static_cast<int32_t>(0x8004084A), message, 122, kSource);
    }
    if (polarity == raxoIonPolarityUnknown) appError(0x8004084B, 0xC802004B, 133);
    if (polarity < raxoIonPolarityPos || polarity > raxoIonPolarityNeg) appError(0x8004041C, 0xC801001C, 138);
    assign(cls, level, polarity);
}

// Polarity becomes positive for each accepted type, because the type value carries none. An
// unlisted type throws before a field is changed.
void ScanType::setScanType(int32_t type) {
    switch (type) {
    case raxoScanTypeMS: scanClass = raxoScanClassMS; msLevel = 1; break;
    case raxoScanTypeZoom: scanClass = raxoScanClassZoom; msLevel = 1; break;
    case raxoScanTypeMSMS: scanClass = raxoScanClassMS; msLevel = 2; break;
    case raxoScanTypeMSX: scanClass = raxoScanClassMS; msLevel = 3; break;
    default: appError(0x8004080B, 0xC802000B, 286);
    }
    ionPolarity = raxoIonPolarityPos;
}

// This loses detail, so a round trip through setScanType need not restore the object: level 5
// gives raxoScanTypeMSX, which sets level 3, and a SIM scan of level 1 comes back as Zoom.
raxoScanType_e ScanType::scanType() const {
    if (msLevel == 1) return isZoomOrSim() ? raxoScanTypeZoom : raxoScanTypeMS;
    if (msLevel == 2) return raxoScanTypeMSMS;
    if (msLevel == -1) return raxoScanTypeUnknown;
    return raxoScanTypeMSX;
}

bool ScanType::isComplete() const { return scanClass != -1 && ionPolarity != -1 && msLevel != -1; }

bool ScanType::isZoomOrSim() const { return scanClass == raxoScanClassZoom || scanClass == raxoScanClassSIM; }

// An unknown level throws instead of answering false, so callers must know that the level is set.
bool ScanType::isMsLevelAtLeast(int16_t level) const {
    if (level < 1 || level > 16) throw PAL::AssertFailure(L"ms_level range error", 178, kSource);
    if (msLevel == -1) throw PAL::AssertFailure(L"Unknown MS level", 182, kSource);
    return msLevel >= level;
}

bool ScanType::levelMatches(int16_t level) const {
    // Level -2 is a wildcard for any known level.
    if (level == -2) return msLevel != -1;
    return msLevel == level;
}

// Unlike operator==, an unknown field never matches, not even another unknown one. The test is not
// symmetric, since the wildcard level -2 is honoured only in `other`.
bool ScanType::matches(const ScanType& other) const {
    if (scanClass == -1 || other.scanClass == -1) return false;
    if (msLevel == -1 || !levelMatches(other.msLevel)) return false;
    if (ionPolarity == -1 || ionPolarity != other.ionPolarity) return false;
    return scanClass == other.scanClass;
}

bool ScanType::operator==(const ScanType& other) const {
    return scanClass == other.scanClass && ionPolarity == other.ionPolarity && msLevel == other.msLevel;
}

// Built from the same three fields that operator== compares, so equal types give equal text, such
// as {cl=1;ms=2;po=0}.
std::wstring ScanType::keyText() const {
    return L"{cl=" + std::to_wstring(scanClass) + L";ms=" + std::to_wstring(msLevel) + L";po=" +
           std::to_wstring(ionPolarity) + L"}";
}

}  // namespace raxoeng
