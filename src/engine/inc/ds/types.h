#pragma once
// Records of the plug-in contract: the types that cross between the engine and every
// data-source plug-in. The plug-ins are built apart from the engine, so the byte layout
// of the fixed-layout records below is binding; the static_asserts pin every size and
// offset (little-endian, as laid out on Linux x86-64).
//
// Where the original interface speaks of `long` (sample numbers, counts, scan ids, enum
// values), this contract uses 32-bit integers: `long` is 64-bit on Linux and would change
// the meaning of the calls, while none of these records holds a `long` or a pointer.
// Both sides share one C++ run-time and one copy of the common library (pal), so
// containers, wide strings and PAL::SmartPtr cross the boundary in both directions.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

// ---- Enumerations (values as in the engine's type library) --------------------------------

enum raxoDataSourceFormat_e : int32_t {
    raxoDataSourceFormatText = 0,
    raxoDataSourceFormatAnalyst = 1,
    raxoDataSourceFormatMasslynx = 2,
    raxoDataSourceFormatVoyager = 3,
    raxoDataSourceFormatXcalibur = 4,
    raxoDataSourceFormatZiridoTof = 5,
    raxoDataSourceFormatZiridoTrap = 6,
    raxoDataSourceFormatKratos = 7,
    raxoDataSourceFormatLCMSSolution = 8,
    raxoDataSourceFormatAgilentTrap = 9,
    raxoDataSourceFormatMzXML = 10,
    raxoDataSourceFormatAgilentTof = 11,
    raxoDataSourceFormatZiridoBAF = 12,
    raxoDataSourceFormatAgilentQTof = 13,
};

enum raxoScanClass_e : int32_t {
    raxoScanClassUnknown = -1,
    raxoScanClassMS = 0,
    raxoScanClassZoom = 1,
    raxoScanClassNL = 2,
    raxoScanClassNG = 3,
    raxoScanClassSIM = 4,
    raxoScanClassSRM = 5,
    raxoScanClassCalib = 6,
};

enum raxoIonPolarity_e : int32_t {
    raxoIonPolarityUnknown = -1,
    raxoIonPolarityPos = 0,
    raxoIonPolarityNeg = 1,
};

enum raxoScanType_e : int32_t {
    raxoScanTypeUnknown = -1,
    raxoScanTypeMS = 0,
    raxoScanTypeZoom = 1,
    raxoScanTypeMSMS = 2,
    raxoScanTypeMSX = 3,
};

enum raxoExperimentType_e : int32_t {
    raxoExperimentTypeUnknown = -1,
    raxoExperimentTypeMS = 0,
    raxoExperimentTypeMultipleMS = 1,
    raxoExperimentTypeMSMS = 2,
    raxoExperimentTypeMultipleMSMS = 3,
    raxoExperimentTypeTriplePlay = 4,
    raxoExperimentTypeLCMSMS = 5,
    raxoExperimentTypeComplex = 6,
};

enum raxoTICStyle_e : int32_t {
    raxoTICStyleAuto = 0,
    raxoTICStyleStandard = 1,
    raxoTICStyleRaw = 2,
    raxoTICStyleAnalyst = 3,
};

enum raxoUnits_e : int32_t {
    raxoUnitsUnknown = -1,
    raxoUnitsScanNumber = 0,
    raxoUnitsMicroseconds = 1,
    raxoUnitsMilliseconds = 2,
    raxoUnitsSeconds = 3,
    raxoUnitsMinutes = 4,
    raxoUnitsHours = 5,
    raxoUnitsDays = 6,
    raxoUnitsMZRatio = 7,
    raxoUnitsDa = 8,
    raxoUnitsIntensity = 9,
};

// ---- Constants -----------------------------------------------------------------------------

constexpr uint32_t kUnknownScanId = 0x7FFFFFFF;  // no scan
constexpr uint32_t kMaxScanId = 0x7FFFFFFE;
constexpr int16_t kUnknownCharge = 32767;
constexpr int16_t raxoInternalConstChargeAbsMin = 1;
constexpr int16_t raxoInternalConstChargeAbsMax = 40;
// Version of this contract; the engine always passes it to a plug-in's factory export.
constexpr uint32_t kInterfaceVersion = 14;

// ---- Scan type (12 bytes) ------------------------------------------------------------------

// Class, ion polarity and MS level of a scan; -1 in a field means unknown.
// assign and the class setters are the plain assignment shared with the plug-ins (inline
// here); set, setScanType and the queries are the engine's checked forms (raxo_api).
struct ScanType {
    int32_t scanClass = -1;    // raxoScanClass_e
    int32_t ionPolarity = -1;  // raxoIonPolarity_e
    int16_t msLevel = -1;      // 1..16

    ScanType() = default;
    ScanType(int32_t cls, int16_t level, int32_t polarity);  // -1s, then set()
    explicit ScanType(raxoScanType_e type);                    // -1s, then setScanType()

    // Plain assignment: class -1 is AssertFailure "Class must be assigned", a level
    // outside 1..16 "MS level range error"; the polarity is stored unchecked.
    void assign(int32_t cls, int16_t level, int32_t polarity);
    // Class setters with their own level rules (AssertFailure "Unexpected MS level").
    void assignNL(int16_t level, int32_t polarity);
    void assignNG(int16_t level, int32_t polarity);
    void assignSIM(int16_t level, int32_t polarity);
    void assignSRM(int16_t level, int32_t polarity);
    // 2 x level - 1 for Zoom and SIM, 2 x level - 2 for the other classes, -1 when the
    // level or the class is unknown; a class outside -1..6 is AssertFailure "Unknown scan class".
    int32_t levelIndex() const;

    // Checked assignment (engine): AppErrors in the order of the checks.
    void set(int32_t cls, int16_t level, int32_t polarity);
    void setScanType(int32_t type);
    raxoScanType_e scanType() const;
    bool isComplete() const;
    bool isZoomOrSim() const;
    bool isMsLevelAtLeast(int16_t level) const;
    // -2 stands for any known level.
    bool levelMatches(int16_t level) const;
    bool matches(const ScanType& other) const;
    bool operator==(const ScanType& other) const;
    bool operator!=(const ScanType& other) const { return !(*this == other); }
    // "{cl=" class ";ms=" level ";po=" polarity "}"
    std::wstring keyText() const;
};

// ---- Open parameters (32 bytes) ------------------------------------------------------------

struct OpenParams {
    enum : uint32_t {
        kScanTypeSet = 1,
        kPrecursorMzSet = 2,
        kPrecursorChargeSet = 4,
        kCentroidedSet = 8,
    };
    uint32_t flags = 0;
    ScanType scanType;  // all -1 when kScanTypeSet is clear
    double precursorMz = 0.0;
    int16_t precursorCharge = kUnknownCharge;
    bool centroided = false;
    uint8_t unused[5] = {};  // carries nothing: no plug-in reads it
};

// ---- Scan label (16 bytes) -----------------------------------------------------------------

// The maker's own label of a scan; kind -1 none, 0 period/cycle/experiment, 1 function and
// index, 2 event and segment, 3 the well of a sample plate (NUL-terminated, at most 11
// characters).
struct ScanLabelRec {
    struct PeriodCycleExperiment {
        int32_t period;
        int32_t cycle;
        int32_t experiment;
    };
    struct FunctionIndex {
        int16_t function;
        int32_t index;
    };
    struct EventSegment {
        uint8_t event;
        uint8_t segment;
    };
    int32_t kind = -1;
    union {
        PeriodCycleExperiment pce;
        FunctionIndex fi;
        EventSegment es;
        char well[12];
    };
    ScanLabelRec() : pce{0, 0, 0} {}
};

// ---- Scan header (64 bytes) ----------------------------------------------------------------

struct ScanHeader {
    uint32_t id = 0;  // 1..kMaxScanId, strictly ascending in a scan table
    ScanType scanType;
    ScanLabelRec label;
    double retentionTime = 0.0;  // seconds
    double intensity = 0.0;      // total intensity of the scan
    double precursorMz = 0.0;    // 0.0 when there is none
    int16_t precursorCharge = kUnknownCharge;  // sign follows the polarity
    uint32_t precursorId = kUnknownScanId;     // survey scan, kUnknownScanId when none
};

// ---- Raw spectrum info (8 bytes) -----------------------------------------------------------

struct RawSpecInfo {
    int32_t pointCount = 0;
    bool centroided = false;
};

// Header items by key: 0 sample name, 1 sample id, 2 comment, 3 creation date, 4 operator,
// 5 version, 6 instrument, 7 instrument method, 8 extended information ("name|value").
using HeaderInfo = std::multimap<int32_t, std::wstring>;

// The scans of an opened source, contiguous records in id order.
using ScanTable = PAL::SmartPtr<std::vector<ScanHeader>>;

// ---- Layout pins ---------------------------------------------------------------------------

static_assert(sizeof(ScanType) == 12, "ScanType is 12 bytes");
static_assert(offsetof(ScanType, scanClass) == 0 && offsetof(ScanType, ionPolarity) == 4 &&
                  offsetof(ScanType, msLevel) == 8,
              "ScanType layout");

static_assert(sizeof(OpenParams) == 32, "OpenParams is 32 bytes");
static_assert(offsetof(OpenParams, flags) == 0 && offsetof(OpenParams, scanType) == 4 &&
                  offsetof(OpenParams, precursorMz) == 16 && offsetof(OpenParams, precursorCharge) == 24 &&
                  offsetof(OpenParams, centroided) == 26 && offsetof(OpenParams, unused) == 27,
              "OpenParams layout");
static_assert(sizeof(bool) == 1, "one-byte flags");

static_assert(sizeof(ScanLabelRec) == 16, "ScanLabelRec is 16 bytes");
static_assert(offsetof(ScanLabelRec, kind) == 0 && offsetof(ScanLabelRec, pce) == 4, "ScanLabelRec layout");
static_assert(offsetof(ScanLabelRec::PeriodCycleExperiment, cycle) == 4 &&
                  offsetof(ScanLabelRec::PeriodCycleExperiment, experiment) == 8,
              "label kind 0: period at 4, cycle at 8, experiment at 12");
static_assert(offsetof(ScanLabelRec::FunctionIndex, index) == 4, "label kind 1: function at 4, index at 8");
static_assert(offsetof(ScanLabelRec::EventSegment, segment) == 1, "label kind 2: event at 4, segment at 5");

static_assert(sizeof(ScanHeader) == 64, "ScanHeader is 64 bytes");
static_assert(offsetof(ScanHeader, id) == 0 && offsetof(ScanHeader, scanType) == 4 &&
                  offsetof(ScanHeader, label) == 16 && offsetof(ScanHeader, retentionTime) == 32 &&
                  offsetof(ScanHeader, intensity) == 40 && offsetof(ScanHeader, precursorMz) == 48 &&
                  offsetof(ScanHeader, precursorCharge) == 56 && offsetof(ScanHeader, precursorId) == 60,
              "ScanHeader layout");

static_assert(sizeof(RawSpecInfo) == 8, "RawSpecInfo is 8 bytes");
static_assert(offsetof(RawSpecInfo, pointCount) == 0 && offsetof(RawSpecInfo, centroided) == 4,
              "RawSpecInfo layout");

// ---- Inline assignment shared with the plug-ins --------------------------------------------

namespace types_detail {
constexpr const char* kSource = "ds/types.h";
[[noreturn]] inline void fail(const wchar_t* text, int32_t line) {
    throw PAL::AssertFailure(text, line, kSource);
}
}  // namespace types_detail

inline void ScanType::assign(int32_t cls, int16_t level, int32_t polarity) {
    if (cls == raxoScanClassUnknown) types_detail::fail(L"Class must be assigned", 172);
    if (level < 1 || level > 16) types_detail::fail(L"MS level range error", 174);
    scanClass = cls;
    msLevel = level;
    ionPolarity = polarity;
}

inline void ScanType::assignNL(int16_t level, int32_t polarity) {
    if (level != 1) types_detail::fail(L"Unexpected MS level", 197);
    assign(raxoScanClassNL, 1, polarity);
}

inline void ScanType::assignNG(int16_t level, int32_t polarity) {
    if (level != 1) types_detail::fail(L"Unexpected MS level", 205);
    assign(raxoScanClassNG, level, polarity);
}

inline void ScanType::assignSIM(int16_t level, int32_t polarity) {
    if (level != 1) types_detail::fail(L"Unexpected MS level", 213);
    assign(raxoScanClassSIM, level, polarity);
}

inline void ScanType::assignSRM(int16_t level, int32_t polarity) {
    if (level < 2) types_detail::fail(L"Unexpected MS level", 221);
    assign(raxoScanClassSRM, level, polarity);
}

inline int32_t ScanType::levelIndex() const {
    if (msLevel == -1) return -1;
    if (scanClass < -1 || scanClass > raxoScanClassCalib) types_detail::fail(L"Unknown scan class", 257);
    if (scanClass == raxoScanClassUnknown) return -1;
    if (scanClass == raxoScanClassZoom || scanClass == raxoScanClassSIM) return 2 * msLevel - 1;
    return 2 * msLevel - 2;
}

}  // namespace raxoeng
