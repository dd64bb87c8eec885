#pragma once
// The interfaces of the Data Explorer automation server that the Voyager plug-in calls, and
// nothing else of them. The server is an outside component: a test server serves the same
// interfaces from a fixture. Every method returns an HRESULT; an interface pointer handed
// out carries one reference for the caller.
//
// The server's type library is found through the registry (Interface\{spectrum}\TypeLib and
// TypeLib\{libid}\<version>\0\win32); its library file exports kTypeLibExport, which returns
// the compiled library description (or null), in place of an embedded type-library resource.

#include "platform/com/com_base.h"
#include "platform/com/interfaces.h"
#include "platform/com/variant.h"

namespace dataexplorer {

// {6CFCC298-CE27-11D1-8B51-0060971CB54B}
constexpr CLSID kClsidApplication = {0x6CFCC298, 0xCE27, 0x11D1, {0x8B, 0x51, 0x00, 0x60, 0x97, 0x1C, 0xB5, 0x4B}};
constexpr IID kIidApplication = {0x3FED40F1, 0xD409, 0x11D1, {0x8B, 0x56, 0x00, 0x60, 0x97, 0x1C, 0xB5, 0x4B}};
constexpr IID kIidDocuments = {0x3FED40F5, 0xD409, 0x11D1, {0x8B, 0x56, 0x00, 0x60, 0x97, 0x1C, 0xB5, 0x4B}};
constexpr IID kIidDocument = {0x3FED40F2, 0xD409, 0x11D1, {0x8B, 0x56, 0x00, 0x60, 0x97, 0x1C, 0xB5, 0x4B}};
constexpr IID kIidSpectrum = {0x3FED40F3, 0xD409, 0x11D1, {0x8B, 0x56, 0x00, 0x60, 0x97, 0x1C, 0xB5, 0x4B}};
constexpr IID kIidSampleInfo = {0x3562A552, 0xE122, 0x11D1, {0x8A, 0xA5, 0x00, 0x60, 0x97, 0x29, 0x92, 0x96}};
constexpr IID kIidInstrumentSettings = {0x0D605808, 0x2B05, 0x11D3, {0x8F, 0x95, 0x00, 0xC0, 0x4F, 0x72, 0xE5, 0x5D}};

constexpr const char* kTypeLibExport = "HalvornGetTypeLib";

// Setting numbers of the instrument settings.
constexpr LONG kSettingPolarity = 0;   // long: 1 positive, 2 negative
constexpr LONG kSettingInstrument = 2;  // text
constexpr LONG kSettingLabName = 5;     // text
constexpr LONG kSettingPrecursor = 14;  // double: precursor mass of an MS/MS spectrum

struct ISpectrum : IUnknown {
    // The points between two m/z bounds (0, 0 = all) as a two-dimensional array of doubles,
    // element {i, 0} the m/z and {i, 1} the intensity; `count` is the number of points.
    virtual HRESULT GetData(double low, double high, VARIANT* data, LONG* count) = 0;
    virtual HRESULT get_SpectrumType(LONG* type) = 0;
};

struct ISampleInfo : IUnknown {
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT get_Identifier(BSTR* value) = 0;
    virtual HRESULT get_SampleType(LONG* value) = 0;
    virtual HRESULT get_InjectionVolume(double* value) = 0;
    virtual HRESULT get_Amount(double* value) = 0;
    virtual HRESULT get_InternalStandardAmount(double* value) = 0;
    virtual HRESULT get_DilutionFactor(double* value) = 0;
    virtual HRESULT get_Comment(BSTR* value) = 0;
    virtual HRESULT get_VialNumber(BSTR* value) = 0;
    virtual HRESULT get_RackNumber(BSTR* value) = 0;
};

struct IInstrumentSettings : IUnknown {
    virtual HRESULT GetLongSetting(LONG number, LONG index, LONG* value, VARIANT_BOOL* exists) = 0;
    virtual HRESULT GetDoubleSetting(LONG number, LONG index, double* value, VARIANT_BOOL* exists) = 0;
    virtual HRESULT GetStringSetting(LONG number, LONG index, BSTR* value, VARIANT_BOOL* exists) = 0;
};

struct IDocument : IUnknown {
    virtual HRESULT get_Spectrum(ISpectrum** spectrum) = 0;
    virtual HRESULT get_SampleInfo(ISampleInfo** info) = 0;
    virtual HRESULT get_CreationDate(BSTR* text) = 0;
    virtual HRESULT get_InstrumentSettings(IInstrumentSettings** settings) = 0;
    virtual HRESULT Close() = 0;
};

struct IDocuments : IUnknown {
    virtual HRESULT Open(BSTR path, IDocument** document) = 0;
};

struct IApplication : IUnknown {
    virtual HRESULT get_Documents(IDocuments** documents) = 0;
};

}  // namespace dataexplorer

COM_DECLARE_INTERFACE_ID(dataexplorer::IApplication, dataexplorer::kIidApplication)
COM_DECLARE_INTERFACE_ID(dataexplorer::IDocuments, dataexplorer::kIidDocuments)
COM_DECLARE_INTERFACE_ID(dataexplorer::IDocument, dataexplorer::kIidDocument)
COM_DECLARE_INTERFACE_ID(dataexplorer::ISpectrum, dataexplorer::kIidSpectrum)
COM_DECLARE_INTERFACE_ID(dataexplorer::ISampleInfo, dataexplorer::kIidSampleInfo)
COM_DECLARE_INTERFACE_ID(dataexplorer::IInstrumentSettings, dataexplorer::kIidInstrumentSettings)
