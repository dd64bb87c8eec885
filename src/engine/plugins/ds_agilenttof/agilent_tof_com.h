#pragma once
// The data interface of the Agilent TOF component that the Agilent TOF plug-in calls, and
// nothing else of it. The component is an outside one: a test component serves the same
// interface from a fixture. It is a dual interface: after IDispatch's methods come the
// component's own, here in their table order; the positions the plug-in never calls are
// kept as placeholders so that the table keeps its order. Every method returns an HRESULT;
// a failure's error information carries this interface's identifier.
//
// Records travel as the structures below: their fields are the component's, in its order;
// text fields are BSTRs that the caller frees.

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/com/interfaces.h"
#include "platform/com/safearray.h"

namespace agilenttof {

// {BC58A0F2-A701-4155-9170-0D2E724AA132}
constexpr CLSID kClsidTofData = {0xBC58A0F2, 0xA701, 0x4155, {0x91, 0x70, 0x0D, 0x2E, 0x72, 0x4A, 0xA1, 0x32}};
// {74C53ABF-0E48-4A2D-9F12-CEE2009514E9}
constexpr IID kIidTofData = {0x74C53ABF, 0x0E48, 0x4A2D, {0x9F, 0x12, 0xCE, 0xE2, 0x00, 0x95, 0x14, 0xE9}};

// File types of method GetFileType.
constexpr int32_t kFileTypeMdsSciex = 1;
constexpr int32_t kFileTypeAgilent = 2;

// Sample information: acquisition time (seconds since 1970) and five texts.
struct SampleInfo {
    int32_t acquisitionTime;
    BSTR sampleName;
    BSTR sampleId;
    BSTR comment;
    BSTR acquisitionMethod;
    BSTR processMethod;
    uint8_t unused[24];
};

// One experiment's settings: 32 bytes of 32-bit values.
struct ExperimentInfo {
    int32_t unused0;
    int32_t polarity;    // 0 positive, 1 negative, else unknown
    int32_t dataFormat;  // 2: centroided data
    int32_t scanType;    // 8 for the scans this plug-in reads
    int32_t unused[4];
};
static_assert(sizeof(ExperimentInfo) == 32, "experiment record of 32 bytes");

constexpr int32_t kCentroidedFormat = 2;
constexpr int32_t kTofScanType = 8;

struct ITofData : IDispatch {
    virtual HRESULT GetFileType(BSTR path, LONG* type) = 0;                                        // 1
    virtual HRESULT OpenFile(BSTR path) = 0;                                                      // 2
    virtual HRESULT CloseFile() = 0;                                                              // 3
    virtual HRESULT GetSampleCount(LONG* count) = 0;                                              // 4
    virtual HRESULT GetSampleInfo(LONG sample, SampleInfo* info) = 0;                             // 5
    virtual HRESULT GetIonSource(LONG sample, BSTR* text) = 0;                                    // 6
    // Parameters as a two-dimensional array of BSTRs: {0, i} the name and {1, i} the value
    // of parameter i; `count` is not used.
    virtual HRESULT GetParameters(LONG sample, BSTR name, SAFEARRAY** parameters, LONG* count) = 0;  // 7
    virtual HRESULT GetPeriodCount(LONG sample, LONG* count) = 0;                                 // 8
    virtual HRESULT GetExperimentCount(LONG sample, LONG period, LONG* count) = 0;                // 9
    virtual HRESULT GetExperimentInfo(LONG sample, LONG period, LONG experiment, ExperimentInfo* info) = 0;  // 10
    virtual HRESULT GetCycleCount(LONG sample, LONG period, LONG experiment, LONG* count) = 0;    // 11
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    // One cycle's spectrum: m/z values and intensities, one-dimensional arrays of doubles;
    // `count` is not used.
    virtual HRESULT GetSpectrum(LONG sample, LONG period, LONG experiment, double* cycle, SAFEARRAY** mz,
                                SAFEARRAY** intensity, LONG* count) = 0;  // 16
    virtual HRESULT Reserved17() = 0;
    // One experiment's chromatogram: retention times (seconds) and total-ion intensities,
    // one element per cycle; `count` is not used.
    virtual HRESULT GetChromatogram(LONG sample, LONG period, LONG experiment, double* start, SAFEARRAY** times,
                                    SAFEARRAY** intensities, LONG* count) = 0;  // 18
};

}  // namespace agilenttof

COM_DECLARE_INTERFACE_ID(agilenttof::ITofData, agilenttof::kIidTofData)
