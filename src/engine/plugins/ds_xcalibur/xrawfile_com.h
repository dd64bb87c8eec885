#pragma once
// The interfaces of the Thermo raw-file component that the Xcalibur plug-in calls, and
// nothing else of them. The component is an outside one: a test component serves the same
// interfaces from a fixture. Every method returns an HRESULT; failures of the base
// interface's operations carry its identifier in their error information, failures of the
// precursor operation the extended interface's.

#include "platform/com/com_base.h"
#include "platform/com/interfaces.h"
#include "platform/com/variant.h"

namespace xrawfile {

// {1D23188D-53FE-4C25-B032-DC70ACDBDC02}
constexpr CLSID kClsidRawFile = {0x1D23188D, 0x53FE, 0x4C25, {0xB0, 0x32, 0xDC, 0x70, 0xAC, 0xDB, 0xDC, 0x02}};
constexpr IID kIidRawFile = {0x11B488A0, 0x69B1, 0x41FC, {0xA6, 0x60, 0xFE, 0x8D, 0xF2, 0xA3, 0x1F, 0x5B}};
constexpr IID kIidRawFile2 = {0x19A00B1E, 0x1559, 0x42B1, {0x9A, 0x46, 0x08, 0xA5, 0xE5, 0x99, 0xED, 0xEE}};

struct IRawFile : IUnknown {
    virtual HRESULT Open(BSTR path) = 0;
    virtual HRESULT Close() = 0;
    // Non-zero while the file is still being acquired.
    virtual HRESULT InAcquisition(SHORT* state) = 0;
    virtual HRESULT SetCurrentController(LONG type, LONG number) = 0;
    virtual HRESULT GetFirstSpectrumNumber(LONG* number) = 0;
    virtual HRESULT GetLastSpectrumNumber(LONG* number) = 0;
    // One point per scan: a two-dimensional array of doubles, {0, i} the time in minutes and
    // {1, i} the intensity of scan i.
    virtual HRESULT GetChroData(LONG type1, LONG op, LONG type2, BSTR filter, BSTR range1, BSTR range2,
                                double delay, double* start, double* end, LONG smoothingType,
                                LONG smoothingValue, VARIANT* data, VARIANT* flags, LONG* count) = 0;
    virtual HRESULT GetFilterForScanNum(LONG scan, BSTR* filter) = 0;
    virtual HRESULT GetTrailerExtraValueForScanNum(LONG scan, BSTR label, VARIANT* value) = 0;
    virtual HRESULT IsCentroidScanForScanNum(LONG scan, SHORT* centroided) = 0;
    // The points of a scan: a two-dimensional array of doubles, {0, i} the m/z and {1, i}
    // the intensity of point i.
    virtual HRESULT GetMassListFromScanNum(LONG* scan, BSTR filter, LONG intensityCutoffType,
                                           LONG intensityCutoffValue, LONG maxPeaks, LONG centroid,
                                           double* peakWidth, VARIANT* list, VARIANT* flags, LONG* size) = 0;
    virtual HRESULT GetSampleName(BSTR* value) = 0;
    virtual HRESULT GetSampleId(BSTR* value) = 0;
    virtual HRESULT GetComment(BSTR* value) = 0;
    virtual HRESULT GetOperator(BSTR* value) = 0;
    virtual HRESULT GetInstrumentName(BSTR* value) = 0;
    virtual HRESULT GetInstrumentMethod(BSTR* value) = 0;
    virtual HRESULT GetProcessingMethod(BSTR* value) = 0;
    virtual HRESULT GetVialPosition(BSTR* value) = 0;
    virtual HRESULT GetCreationDate(double* date) = 0;
    virtual HRESULT GetVersionNumber(LONG* version) = 0;
    virtual HRESULT GetInjectionVolume(double* value) = 0;
    virtual HRESULT GetDilutionFactor(double* value) = 0;
    virtual HRESULT GetMassResolution(double* value) = 0;
    virtual HRESULT GetLowMass(double* value) = 0;
    virtual HRESULT GetHighMass(double* value) = 0;
};

// Precursor records: a one-dimensional array of `count` records of 24 bytes; in each, the
// double at byte 8 is the precursor m/z and the 16-bit integer at byte 16 its charge.
struct IRawFile2 : IRawFile {
    virtual HRESULT GetPrecursorInfoFromScanNum(LONG scan, VARIANT* info, LONG* count) = 0;
};

constexpr std::size_t kPrecursorRecordBytes = 24;

}  // namespace xrawfile

COM_DECLARE_INTERFACE_ID(xrawfile::IRawFile, xrawfile::kIidRawFile)
COM_DECLARE_INTERFACE_ID(xrawfile::IRawFile2, xrawfile::kIidRawFile2)
