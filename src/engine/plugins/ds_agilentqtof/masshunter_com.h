#pragma once
// The interfaces of the Agilent MassHunter data-access component that the MassHunter plug-in
// calls, and nothing else of them. The component is an outside one: a test component serves
// the same interfaces from a fixture. All are dual interfaces: after IDispatch's methods
// (table positions 0 to 6) come the component's own in their table order, numbered in the
// comments; positions the plug-in never calls are kept as placeholders so that the tables
// keep their order. Every method returns an HRESULT; a failure's error information carries
// the called interface's identifier. Arrays are one-dimensional automation arrays that the
// caller destroys; interfaces are returned with a reference the caller releases.

#include "platform/com/com_base.h"
#include "platform/com/interfaces.h"
#include "platform/com/safearray.h"

namespace masshunter {

// {F579DB88-561B-4CED-A61E-10F02C5EAC2F}
constexpr CLSID kClsidDataAccess = {0xF579DB88, 0x561B, 0x4CED, {0xA6, 0x1E, 0x10, 0xF0, 0x2C, 0x5E, 0xAC, 0x2F}};
// {DA2B5D36-F15C-4484-9496-B0415CFE0C59}
constexpr IID kIidDataReader = {0xDA2B5D36, 0xF15C, 0x4484, {0x94, 0x96, 0xB0, 0x41, 0x5C, 0xFE, 0x0C, 0x59}};
// {22857F71-9522-4475-A222-65842E4E50E7}
constexpr IID kIidFileInformation = {0x22857F71, 0x9522, 0x4475, {0xA2, 0x22, 0x65, 0x84, 0x2E, 0x4E, 0x50, 0xE7}};
// {68E1A1E8-5BA9-4A79-961A-FECCCFAE6A1D}
constexpr IID kIidScanInformation = {0x68E1A1E8, 0x5BA9, 0x4A79, {0x96, 0x1A, 0xFE, 0xCC, 0xCF, 0xAE, 0x6A, 0x1D}};
// {09C0515B-9465-4340-A2E9-B74B769A98E3}
constexpr IID kIidPrecursor = {0x09C0515B, 0x9465, 0x4340, {0xA2, 0xE9, 0xB7, 0x4B, 0x76, 0x9A, 0x98, 0xE3}};
// {23DEA6D7-ABE5-47C2-8D9C-170EBB5796CC}
constexpr IID kIidChromatogram = {0x23DEA6D7, 0xABE5, 0x47C2, {0x8D, 0x9C, 0x17, 0x0E, 0xBB, 0x57, 0x96, 0xCC}};
// The spectrum object is only ever reached through the data reader; this identifier is the
// plug-in's own name for its interface.
constexpr IID kIidSpectrum = {0x5E0C2A41, 0x7B3D, 0x4C11, {0x9A, 0x6E, 0x21, 0x4F, 0x83, 0x0D, 0xB2, 0x57}};

struct IPrecursor : IDispatch {
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT GetPrecursorMz(SAFEARRAY** values) = 0;  // 9: doubles
};

struct IScanInformation : IDispatch {
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT GetScanTypes(LONG* bits) = 0;       // 10
    virtual HRESULT GetSpectraFormat(LONG* format) = 0;  // 11
    virtual HRESULT GetIonModes(LONG* modes) = 0;        // 12
    virtual HRESULT GetDeviceIndex(LONG* index) = 0;     // 13
    virtual HRESULT GetMsLevel(LONG* level) = 0;         // 14
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT GetIonPolarity(LONG* polarity) = 0;  // 19
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT Reserved22() = 0;
    virtual HRESULT Reserved23() = 0;
    virtual HRESULT Reserved24() = 0;
    virtual HRESULT Reserved25() = 0;
    virtual HRESULT GetPrecursor(LONG scanTypes, IPrecursor** precursor) = 0;  // 26
};

struct IFileInformation : IDispatch {
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT GetAcquisitionTime(DATE* date) = 0;                      // 8: automation date
    virtual HRESULT GetScanInformation(IScanInformation** information) = 0;  // 9: the whole file's
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT GetDeviceMethod(LONG device, BSTR* text) = 0;  // 16
};

struct IChromatogram : IDispatch {
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT GetPointCount(LONG* count) = 0;            // 8
    virtual HRESULT GetTimes(SAFEARRAY** minutes) = 0;         // 9: doubles, minutes
    virtual HRESULT GetIntensities(SAFEARRAY** values) = 0;    // 10: floats
};

struct ISpectrum : IDispatch {
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT GetMz(SAFEARRAY** values) = 0;           // 9: doubles
    virtual HRESULT GetIntensities(SAFEARRAY** values) = 0;  // 10: floats
};

struct IDataReader : IDispatch {
    virtual HRESULT OpenDataFile(BSTR path, VARIANT_BOOL* opened) = 0;  // 7
    virtual HRESULT CloseDataFile() = 0;                                // 8
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT GetFileInformation(IFileInformation** information) = 0;        // 10
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT GetScanInformation(double minutes, IScanInformation** information) = 0;  // 12
    virtual HRESULT GetTic(IChromatogram** chromatogram) = 0;                      // 13
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT Reserved19() = 0;
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    virtual HRESULT Reserved22() = 0;
    virtual HRESULT Reserved23() = 0;
    virtual HRESULT Reserved24() = 0;
    virtual HRESULT GetSpectrum(LONG scanIndex, LONG reserved1, LONG reserved2, ISpectrum** spectrum) = 0;  // 25
};

}  // namespace masshunter

COM_DECLARE_INTERFACE_ID(masshunter::IDataReader, masshunter::kIidDataReader)
COM_DECLARE_INTERFACE_ID(masshunter::IFileInformation, masshunter::kIidFileInformation)
COM_DECLARE_INTERFACE_ID(masshunter::IScanInformation, masshunter::kIidScanInformation)
COM_DECLARE_INTERFACE_ID(masshunter::IPrecursor, masshunter::kIidPrecursor)
COM_DECLARE_INTERFACE_ID(masshunter::IChromatogram, masshunter::kIidChromatogram)
COM_DECLARE_INTERFACE_ID(masshunter::ISpectrum, masshunter::kIidSpectrum)
