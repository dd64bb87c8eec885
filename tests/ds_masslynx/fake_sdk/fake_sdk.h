#pragma once
// A stand-in for the MassLynx raw-data SDK for the plug-in's tests: seven modules with the
// entry points the plug-in calls, serving the functions and scans of a small fixture.
//
// The data cluster loads "<raw folder>/fake_sdk.txt", one statement a line:
//   function TYPE ION CONTINUUM          starts a function ("_" in TYPE stands for a blank)
//   scan MINUTES TIC [PRECURSOR] [m:i ...]  adds a scan to the last function
//   lockspray FUNCTION PRESENT COUNT     the raw data's lock-spray description
//   maldi                                the data set is MALDI data
//   range FUNCTION FIRST LAST            a MALDI reference-scan range
//   survey 0|1                           MS/MS survey data present (default 1)
//   precursors FUNCTION COUNT MZ         precursor count and m/z without survey data
//   fail KEY CODE                        a result code for one kind of call: load,
//                                        functioncount, scancount, tic:F, raw, combined:FIRST,
//                                        loadscans, massmeasure, survey, precursormass
//   throw MODE                           MassMeasure throws: 1 with smoothing on, 2 always
//   functioncount N / scancount F N / pointcount N   answers that overstate the data
// Everything here is test code: the objects are shared between the fake modules through
// this header.

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "mlraw_api.h"

// No overstated answer configured.
constexpr int64_t kNoAnswer = std::numeric_limits<int64_t>::min();

struct FakeScan {
    float minutes = 0;
    float tic = 0;
    float precursor = 0;
    std::vector<float> masses;
    std::vector<float> intensities;
};

struct FakeFunction {
    std::string type;
    std::string ionMode;
    bool continuum = false;
    std::vector<FakeScan> scans;
    int64_t scanCountAnswer = -1;
    int32_t precursorCount = 0;
    float noSurveyMz = 0;
    std::vector<MaldiScanRange> ranges;
};

struct MLRawDataCluster {
    std::vector<FakeFunction> functions;
    int32_t lockFunction = -1;
    bool lockPresent = false;
    uint32_t lockCount = 0;
    bool maldi = false;
    bool survey = true;
    int64_t functionCountAnswer = -1;
    int64_t pointCountAnswer = kNoAnswer;
    int32_t throwMode = 0;
    std::map<std::string, int32_t> failures;

    int32_t failure(const std::string& key) const {
        const auto found = failures.find(key);
        return found == failures.end() ? 0 : found->second;
    }
    bool validFunction(int32_t f) const { return f >= 0 && static_cast<std::size_t>(f) < functions.size(); }
};

struct MLRawAccessInterface {
    MLRawDataCluster* cluster;
};
struct MLRawSpecInterface {
    MLRawDataCluster* cluster;
};
struct MLRawMSMSInterface {
    MLRawDataCluster* cluster;
};
struct MLRawMaldiInterface {
    MLRawDataCluster* cluster;
};

struct MLSpectrum {
    std::vector<float> masses;
    std::vector<float> intensities;
    int64_t pointCountAnswer = kNoAnswer;
    int32_t throwMode = 0;
    int32_t measureResult = 0;
};

struct BackGroundSubPars {
    int32_t percentBelow = 0;
    int32_t polyOrder = -1;
};
struct SmoothPars {
    int32_t type = 0;
    int32_t count = 0;
    int32_t width = 0;
};
struct CenterPars {
    int32_t type = 0;
    int32_t minWidth = 0;
    int32_t topPercent = 0;
};
struct MassMeasurePars {
    CenterPars center;
    SmoothPars smooth;
    BackGroundSubPars background;
    bool doSmooth = false;
    bool doSubtract = false;
    bool doTofAcm = true;
};

// Fills a spectrum with the points of a scan (shared by the spectrum interface module).
inline void fakeAppendScan(const FakeScan& scan, MLSpectrum* spectrum) {
    spectrum->masses.insert(spectrum->masses.end(), scan.masses.begin(), scan.masses.end());
    spectrum->intensities.insert(spectrum->intensities.end(), scan.intensities.begin(), scan.intensities.end());
}

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
