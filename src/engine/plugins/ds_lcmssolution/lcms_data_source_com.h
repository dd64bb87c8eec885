#pragma once
// The data interface of the Shimadzu LCMSsolution component that the LCMSsolution plug-in
// calls. The component is an outside one: a test component serves the same interface from a
// fixture. A custom interface derived directly from IUnknown, its methods in table order;
// every method returns an HRESULT, and a failure leaves error information of this interface.
// Out texts are BSTRs and out variants hold arrays that the caller frees.

#include "platform/com/com_base.h"
#include "platform/com/interfaces.h"
#include "platform/com/variant.h"

namespace lcmssolution {

// {B6E57576-4FEA-4642-9C99-B0CB4A53EA15}
constexpr CLSID kClsidLcmsData = {0xB6E57576, 0x4FEA, 0x4642, {0x9C, 0x99, 0xB0, 0xCB, 0x4A, 0x53, 0xEA, 0x15}};
// {74E5F083-57EF-4D0E-9CB8-D25845A1E582}
constexpr IID kIidLcmsDataSource = {0x74E5F083, 0x57EF, 0x4D0E, {0x9C, 0xB8, 0xD2, 0x58, 0x45, 0xA1, 0xE5, 0x82}};

struct LcmsDataSource : IUnknown {
    // The file's properties; `reserved` is passed as a null text.
    virtual HRESULT GetFileProperties(BSTR reserved, DATE* created, BSTR* operatorName, DATE* modified,
                                      BSTR* modifiedBy, BSTR* sampleName, BSTR* sampleId, BSTR* trayName,
                                      BSTR* vialNumber) = 0;
    // The file's comment; `reserved` is passed as a null text, `unused` is not read.
    virtual HRESULT GetFileComment(BSTR reserved, LONG* unused, BSTR* comment) = 0;
    virtual HRESULT OpenFile(BSTR path) = 0;
    virtual HRESULT CloseFile() = 0;
    // Five arrays of 32-bit integers, one element per scan (scan j at index j - 1): retention
    // times in milliseconds, TIC intensities, event words, precursor m/z times 10000 and MS
    // levels (low byte); `count` is the number of elements.
    virtual HRESULT GetScanArrays(VARIANT* times, VARIANT* tics, VARIANT* events, VARIANT* precursors,
                                  VARIANT* levels, LONG* count) = 0;
    virtual HRESULT GetScanCount(LONG* count) = 0;
    // The point count of scan `scanId` (1-based); the plug-in passes `mode` 1.
    virtual HRESULT GetPointCount(LONG scanId, LONG* count, LONG mode) = 0;
    // The points of scan `scanId`: arrays of 32-bit integers, m/z times 10000 and intensities;
    // the plug-in passes `mode` 0.
    virtual HRESULT GetSpectrumArrays(LONG scanId, VARIANT* mz, VARIANT* intensities, LONG* count, LONG mode) = 0;
};

}  // namespace lcmssolution

COM_DECLARE_INTERFACE_ID(lcmssolution::LcmsDataSource, lcmssolution::kIidLcmsDataSource)
