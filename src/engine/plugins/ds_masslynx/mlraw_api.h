#pragma once
// The C interface of the MassLynx raw-data SDK modules as this plug-in calls them.
//
// The SDK is seven modules in the folder "mlraw" beside the plug-in's folder (see
// MassLynxSdk). Each module exports the C functions named below; the plug-in resolves them
// from exactly those module handles (never by a search), once, after all seven loaded.
//
// Objects (the data cluster, the interface objects, spectra and parameter sets) are opaque
// handles created and destroyed by their own module. Every function that returns int32_t
// returns an SDK result code: 0 success, otherwise a code of MassLynxError's name table.
// Functions and scans are 0-based. Where an SDK call fills a caller array, the caller also
// passes the array's capacity in elements and the SDK writes at most that many.
// MLSpectrum_MassMeasure may throw a C++ exception; nothing else throws.

#include <cstddef>
#include <cstdint>

extern "C" {

struct MLRawDataCluster;
struct MLRawAccessInterface;
struct MLRawSpecInterface;
struct MLRawMSMSInterface;
struct MLRawMaldiInterface;
struct MLSpectrum;
struct MassMeasurePars;
struct BackGroundSubPars;
struct SmoothPars;
struct CenterPars;

// One precursor record of an MS/MS function without survey data (40 bytes); the precursor
// m/z is the 4-byte real at offset 20.
struct MSMSPrecursor {
    unsigned char bytes[40];
};

// One reference-scan range of a MALDI function (12 bytes): the second and third integers
// are the first and last scan (0-based, inclusive).
struct MaldiScanRange {
    int32_t kind;
    int32_t firstScan;
    int32_t lastScan;
};

static_assert(sizeof(MSMSPrecursor) == 40, "MSMSPrecursor is 40 bytes");
static_assert(sizeof(MaldiScanRange) == 12 && offsetof(MaldiScanRange, firstScan) == 4 &&
                  offsetof(MaldiScanRange, lastScan) == 8,
              "MaldiScanRange layout");

}  // extern "C"

namespace raxoeng {

// The SDK entry points, resolved by name from the loaded modules.
struct MassLynxEntries {
    // mlraw: the data cluster.
    MLRawDataCluster* (*clusterCreate)();                                           // construct
    void (*clusterDestroy)(MLRawDataCluster*);                                      // destroy
    int32_t (*loadData)(MLRawDataCluster*, const char* path);                       // load a raw data set
    int32_t (*functionCount)(MLRawDataCluster*, uint32_t* count);                   // count the functions
    int32_t (*lockSprayFunction)(MLRawDataCluster*, int32_t* function, bool* present, uint32_t* scanCount);
    int32_t (*scanCount)(MLRawDataCluster*, int32_t function, uint32_t* count);     // scans of a function
    int32_t (*isContinuum)(MLRawDataCluster*, int32_t function, bool* continuum);   // continuum flag
    // Fills two zero-filled buffers of 33 bytes: the type text and the ion-mode text.
    int32_t (*functionType)(MLRawDataCluster*, int32_t function, char* type, char* ionMode);
    bool (*isMaldi)(MLRawDataCluster*);
    int32_t (*loadScans)(MLRawDataCluster*, int32_t function, int32_t firstScan, int32_t lastScan, int32_t a,
                         int32_t b);
    int32_t (*processSetting)(int32_t value);  // process-wide, before every raw-spectrum read

    // mlrawacifc
    MLRawAccessInterface* (*accessCreate)(MLRawDataCluster*);
    void (*accessDestroy)(MLRawAccessInterface*);
    int32_t (*getTICChromatogram)(MLRawAccessInterface*, int32_t function, float* intensities, float* minutes,
                                  uint32_t capacity);

    // mlrawspecifc
    MLRawSpecInterface* (*specCreate)(MLRawDataCluster*);
    void (*specDestroy)(MLRawSpecInterface*);
    int32_t (*getRawSpectrum)(MLRawSpecInterface*, int32_t function, int32_t scan, MLSpectrum*);
    int32_t (*getCombinedSpec)(MLRawSpecInterface*, int32_t function, int32_t firstScan, int32_t lastScan,
                               float real, MLSpectrum*, const char* name);

    // mlspectrum
    MLSpectrum* (*spectrumCreate)();
    void (*spectrumDestroy)(MLSpectrum*);
    int32_t (*spectrumPointCount)(const MLSpectrum*);
    const float* (*spectrumMasses)(const MLSpectrum*);
    const float* (*spectrumIntensities)(const MLSpectrum*);
    int32_t (*massMeasure)(MLSpectrum*, const MassMeasurePars*, bool flag);

    // mlrawmsmsifc
    MLRawMSMSInterface* (*msmsCreate)(MLRawDataCluster*, bool flag);
    void (*msmsDestroy)(MLRawMSMSInterface*);
    int32_t (*hasSurveyData)(MLRawMSMSInterface*, bool* survey);
    int32_t (*getPrecursorMass)(MLRawMSMSInterface*, int32_t function, int32_t scan, float* mass);
    int32_t (*getPrecursorCount)(MLRawMSMSInterface*, int32_t function, int32_t* count, bool flag);
    int32_t (*getPrecursorsNoSurvey)(MLRawMSMSInterface*, int32_t function, MSMSPrecursor* records, int32_t a,
                                     int32_t b, bool flag);

    // mlrawmaldiifc
    MLRawMaldiInterface* (*maldiCreate)(MLRawDataCluster*);
    void (*maldiDestroy)(MLRawMaldiInterface*);
    int32_t (*getReferenceScanRangeCount)(MLRawMaldiInterface*, int32_t function, int32_t* count);
    int32_t (*getReferenceScanRanges)(MLRawMaldiInterface*, int32_t function, MaldiScanRange* ranges,
                                      int32_t capacity);

    // procpars: parameter sets, constructed with no settings file (a null name).
    BackGroundSubPars* (*backgroundCreate)(const char* settingsFile);
    void (*backgroundDestroy)(BackGroundSubPars*);
    void (*backgroundSetPercentBelow)(BackGroundSubPars*, int32_t value);
    void (*backgroundSetPolyOrder)(BackGroundSubPars*, int32_t value);
    SmoothPars* (*smoothCreate)(const char* settingsFile);
    void (*smoothDestroy)(SmoothPars*);
    void (*smoothSetSmoothType)(SmoothPars*, int32_t value);
    void (*smoothSetNumberOfSmooths)(SmoothPars*, int32_t value);
    void (*smoothSetSmoothWidth)(SmoothPars*, int32_t value);
    CenterPars* (*centerCreate)(const char* settingsFile);
    void (*centerDestroy)(CenterPars*);
    void (*centerSetCenterType)(CenterPars*, int32_t value);
    void (*centerSetMinPeakWidthChannels)(CenterPars*, int32_t value);
    void (*centerSetTopPercent)(CenterPars*, int32_t value);
    MassMeasurePars* (*massMeasureCreate)(const char* settingsFile, bool flag);
    void (*massMeasureDestroy)(MassMeasurePars*);
    void (*massMeasureSetCenterPars)(MassMeasurePars*, const CenterPars*);
    void (*massMeasureSetSmoothPars)(MassMeasurePars*, const SmoothPars*);
    void (*massMeasureSetBackGroundSubPars)(MassMeasurePars*, const BackGroundSubPars*);
    void (*massMeasureSetDoSmooth)(MassMeasurePars*, bool value);
    void (*massMeasureSetDoSubtract)(MassMeasurePars*, bool value);
    void (*massMeasureSetDoTofAcm)(MassMeasurePars*, bool value);
};

}  // namespace raxoeng
