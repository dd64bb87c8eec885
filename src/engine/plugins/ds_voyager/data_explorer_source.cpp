/*
 * Drives the Data Explorer automation server through COM to fetch one document's points, settings
 * and sample texts. createApplication has to succeed before openDocument, which parks the document
 * in the interface holder; the getters then fetch it from there through document(), and settings()
 * builds on that. Failed results go through checkCom or throwComFailure, so a getter either
 * delivers or throws, while createApplication reports failure by its return value and
 * closeDocument reports nothing. Whether the server declares SpectrumType is kept in a flag shared
 * by all instances, which the type-library probe sets.
 */
#include "data_explorer_source.h"

#include <dlfcn.h>

#include <sstream>

#include "com_call.h"
#include "com_global_interface_table.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "platform/com/registry_transaction.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/type_library.h"
#include "platform/com/variant_holder.h"

namespace raxoeng {
namespace {

// The probe sets the flag only if the name resolves to exactly this dispatch id; the name alone is
// not enough.
constexpr DISPID kSpectrumTypeDispId = 75;
// VT_ARRAY (0x2000) combined with VT_R8 (5).
constexpr VARTYPE kArrayOfDoubleBits = 0x2005;
constexpr HRESULT kCannotLoadLibrary = static_cast<HRESULT>(0x80029C4Au);  // the type library cannot be loaded

std::wstring guidText(const GUID& guid) {
    // A GUID in braces takes 38 characters plus the terminator, so 40 leaves enough room for every
    // value.
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return std::wstring(text);
}

// Formats with the stream defaults: a double keeps six significant digits, so 1234.5678 becomes
// 1234.57 in the classic locale. The stream takes the global C++ locale, which can change the
// decimal point and grouping.
template <class T>
std::wstring numberText(T value) {
    std::wostringstream out;
    out << value;
    return out.str();
}

// Destroys a SAFEARRAY when it goes out of scope.
class ArrayGuard {
public:
    explicit ArrayGuard(SAFEARRAY* array) : m_array(array) {}
    ~ArrayGuard() { SafeArrayDestroy(m_array); }
    // The guard owns its array, so a copy would lead to the same array being destroyed twice.
    ArrayGuard(const ArrayGuard&) = delete;
    ArrayGuard& operator=(const ArrayGuard&) = delete;

private:
    SAFEARRAY* m_array;
};

// The library file registered for an interface's type library; an HRESULT failure when the
// registration is missing.
HRESULT typeLibraryFile(const IID& iid, std::wstring& file) {
    const std::wstring interfaceKey = L"Interface\\" + guidText(iid) + L"\\TypeLib";
    std::wstring libid;
    std::wstring version;
    const registry::Hive hive = registry::Hive::ClassesRoot;
    using com::RegistryTransaction;
    // A damaged hive keeps its own HRESULT: it is not a library that is not registered.
    HRESULT hr = RegistryTransaction::readRequiredString(hive, interfaceKey, L"", libid, TYPE_E_LIBNOTREGISTERED);
    if (SUCCEEDED(hr))
        hr = RegistryTransaction::readRequiredString(hive, interfaceKey, L"Version", version, TYPE_E_LIBNOTREGISTERED);
    // The library id and version are parts of the next key, so both must have been read before
    // that key is built.
    if (FAILED(hr)) return hr;
    const std::wstring fileKey = L"TypeLib\\" + libid + L"\\" + version + L"\\0\\win32";
    return RegistryTransaction::readRequiredString(hive, fileKey, L"", file, TYPE_E_LIBNOTREGISTERED);
}

// Loads the type library of `file` without registering it and asks for the dispatch id of
// `name` in the interface `iid`.
HRESULT dispIdOfName(const std::wstring& file, const IID& iid, const wchar_t* name, DISPID& id) {
    // RTLD_NOW makes an unresolved symbol fail here instead of during a later call, and RTLD_LOCAL
    // keeps the library's symbols from resolving references in libraries loaded afterwards.
    void* library = ::dlopen(PAL::fileNameToBytes(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return kCannotLoadLibrary;
    using Getter = const com::TypeLibDesc* (*)();
    const auto getter = reinterpret_cast<Getter>(::dlsym(library, dataexplorer::kTypeLibExport));
    const com::TypeLibDesc* lib = getter != nullptr ? getter() : nullptr;
    // Stays in force when the export is missing or returns null, so both cases look to the caller
    // like a library that did not load.
    HRESULT hr = kCannotLoadLibrary;
    if (lib != nullptr) {
        // Declared in this inner block so that the type info is released before dlclose can unmap
        // the library whose description it was made from.
        com::ComPtr<ITypeInfo> info;
        hr = com::getTypeInfoOfGuid(*lib, iid, info.put());
        if (SUCCEEDED(hr)) {
            LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
            hr = info->GetIDsOfNames(names, 1, &id);
        }
    }
    ::dlclose(library);
    return hr;
}

}  // namespace

bool DataExplorerSource::s_spectrumTypeSupported = false;

DataExplorerSource::DataExplorerSource() : m_document(dataexplorer::kIidDocument, &ComGlobalInterfaceTable::obtain) {}

// Only drops the table entry; the document's own Close is called by closeDocument.
DataExplorerSource::~DataExplorerSource() { m_document.revoke(); }

bool DataExplorerSource::createApplication(const EventSocketPtr& events) {
    com::ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(dataexplorer::kClsidApplication, nullptr, CLSCTX_SERVER, IID_IUnknown,
                                  unknown.putVoid());
    com::ComPtr<dataexplorer::IApplication> application;
    // The query writes its result to hr, so a server that starts but lacks the application
    // interface takes the same failure path as one that cannot be created.
    if (SUCCEEDED(hr)) application = com::ComPtr<dataexplorer::IApplication>::queryFrom(unknown.get(), &hr);
    // The queried pointer holds its own reference, so the first one can go; after a failed query
    // this gives up the newly created object.
    unknown.reset();
    if (FAILED(hr)) {
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(0x4C032EE2).arg(static_cast<unsigned int>(hr), 0, 16, true));
        // Drops an application left from an earlier call, so that a following openDocument throws
        // E_POINTER instead of using the old server.
        m_application.reset();
        return false;
    }
    m_application = application;
    // A failed probe ends in a warning at most; the server stays usable and the method still
    // returns true.
    probeTypeLibrary(events);
    sendLogEvent(events, PAL::LogEvent::kDebug1,
                 PAL::Message(0x4C030039).arg(static_cast<unsigned int>(s_spectrumTypeSupported ? 1 : 0)));
    return true;
}

void DataExplorerSource::probeTypeLibrary(const EventSocketPtr& events) {
    std::wstring file;
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = typeLibraryFile(dataexplorer::kIidSpectrum, file);
    if (SUCCEEDED(hr)) hr = dispIdOfName(file, dataexplorer::kIidSpectrum, L"SpectrumType", id);
    // A library without the name is an expected answer, not an error: return without a warning and
    // leave the flag as it is.
    if (hr == DISP_E_UNKNOWNNAME) return;
    if (FAILED(hr)) {
        sendLogEvent(events, PAL::LogEvent::kWarning,
                     PAL::Message(0x8C020016).arg(L"AB Data Explorer").arg(static_cast<unsigned int>(hr), 0, 16, true));
        return;
    }
    if (id == kSpectrumTypeDispId) s_spectrumTypeSupported = true;
}

void DataExplorerSource::openDocument(const std::wstring& path) {
    if (!m_application) throwComFailure(E_POINTER);
    com::ComPtr<dataexplorer::IDocuments> documents;
    checkCom(m_application->get_Documents(documents.put()));
    // A server may report success and still hand out no pointer; that is turned into a failure
    // here before the pointer is used.
    if (!documents) throwComFailure(E_NOINTERFACE);
    com::ComPtr<dataexplorer::IDocument> opened;
    BSTR pathText = com::allocBstr(path);
    const HRESULT hr = documents->Open(pathText, opened.put());
    // Freed before the result is checked, because checkCom throws on failure and the string would
    // then leak.
    SysFreeString(pathText);
    checkCom(hr);
    if (!opened) throwComFailure(E_NOINTERFACE);
    // The holder takes the document over for later calls; the local reference ends with this
    // method.
    checkCom(m_document.attach(static_cast<IUnknown*>(opened.get())));
}

void DataExplorerSource::closeDocument() {
    // A cookie of 0 means that nothing is registered, so closing twice or without an open document
    // does nothing.
    if (m_document.cookie() == 0) return;
    com::ComPtr<dataexplorer::IDocument> held;
    // The result of Close is dropped, and if the document cannot be fetched the entry is still
    // revoked below.
    if (SUCCEEDED(m_document.copyTo(held.putVoid())) && held) held->Close();
    // Give up the local reference first, so that it does not outlive the table entry.
    held.reset();
    m_document.revoke();
}

// The returned pointer owns a reference. Used as a temporary, as in document()->get_Spectrum(...),
// it lives to the end of the full expression and so covers the call.
com::ComPtr<dataexplorer::IDocument> DataExplorerSource::document() {
    com::ComPtr<dataexplorer::IDocument> held;
    checkCom(m_document.copyTo(held.putVoid()));
    if (!held) throwComFailure(E_POINTER);
    return held;
}

// Each call fetches the document and its settings anew, so a caller with several queries should
// keep the result, as addHeaderItems does.
com::ComPtr<dataexplorer::IInstrumentSettings> DataExplorerSource::settings() {
    com::ComPtr<dataexplorer::IInstrumentSettings> result;
    checkCom(document()->get_InstrumentSettings(result.put()));
    if (!result) throwComFailure(E_POINTER);
    return result;
}

int32_t DataExplorerSource::polarity() {
    LONG value = 0;
    VARIANT_BOOL exists = 0;
    checkCom(settings()->GetLongSetting(dataexplorer::kSettingPolarity, 0, &value, &exists));
    // A setting that does not exist counts as positive, whereas an existing value other than 1 or
    // 2, such as 0, is unknown.
    if (exists == 0 || value == 1) return raxoIonPolarityPos;
    if (value == 2) return raxoIonPolarityNeg;
    return raxoIonPolarityUnknown;
}

bool DataExplorerSource::precursorSetting(double& mz) {
    double value = 0.0;
    VARIANT_BOOL exists = 0;
    checkCom(settings()->GetDoubleSetting(dataexplorer::kSettingPrecursor, 0, &value, &exists));
    // `mz` keeps its old value when the setting is absent.
    if (exists == 0) return false;
    mz = value;
    return true;
}

// Calls the member without looking at the flag set by the probe; asking spectrumTypeSupported()
// first is left to the caller.
int32_t DataExplorerSource::spectrumType() {
    com::ComPtr<dataexplorer::ISpectrum> spectrum;
    checkCom(document()->get_Spectrum(spectrum.put()));
    if (!spectrum) throwComFailure(E_POINTER);
    LONG type = 0;
    checkCom(spectrum->get_SpectrumType(&type));
    return type;
}

// Items with a key of their own carry the bare text, while those under key 8 carry a label in
// front, as in "Vial Number|12". A failing call throws midway and leaves the items added so far in
// `header`.
void DataExplorerSource::addHeaderItems(HeaderInfo& header) {
    const auto doc = document();
    BSTR text = nullptr;
    checkCom(doc->get_CreationDate(&text));
    header.emplace(3, takeBstr(text));
    com::ComPtr<dataexplorer::ISampleInfo> sample;
    checkCom(doc->get_SampleInfo(sample.put()));
    if (!sample) throwComFailure(E_POINTER);
    const auto textOf = [](HRESULT (dataexplorer::ISampleInfo::*get)(BSTR*), dataexplorer::ISampleInfo* info) {
        BSTR value = nullptr;
        const HRESULT hr = (info->*get)(&value);
        // Taken over before the check, since checkCom may throw and a string handed out with a
        // failure would stay unreleased.
        std::wstring result = takeBstr(value);
        checkCom(hr);
        return result;
    };
    const auto numberOf = [](HRESULT (dataexplorer::ISampleInfo::*get)(double*), dataexplorer::ISampleInfo* info) {
        double value = 0.0;
        checkCom((info->*get)(&value));
        return numberText(value);
    };
    dataexplorer::ISampleInfo* info = sample.get();
    header.emplace(0, textOf(&dataexplorer::ISampleInfo::get_Name, info));
    header.emplace(1, textOf(&dataexplorer::ISampleInfo::get_Identifier, info));
    header.emplace(2, textOf(&dataexplorer::ISampleInfo::get_Comment, info));
    header.emplace(8, L"Vial Number|" + textOf(&dataexplorer::ISampleInfo::get_VialNumber, info));
    header.emplace(8, L"Rack Number|" + textOf(&dataexplorer::ISampleInfo::get_RackNumber, info));
    LONG sampleType = 0;
    checkCom(info->get_SampleType(&sampleType));
    header.emplace(8, L"Sample Type|" + numberText(sampleType));
    header.emplace(8, L"Dilution Factor|" + numberOf(&dataexplorer::ISampleInfo::get_DilutionFactor, info));
    header.emplace(8, L"Amount|" + numberOf(&dataexplorer::ISampleInfo::get_Amount, info));
    header.emplace(8, L"Injection Volume|" + numberOf(&dataexplorer::ISampleInfo::get_InjectionVolume, info));
    header.emplace(8, L"Internal Standard Amount|" +
                          numberOf(&dataexplorer::ISampleInfo::get_InternalStandardAmount, info));
    const auto instrument = settings();
    // Overwrites `value` even when the setting does not exist; only the return value tells whether
    // to use it.
    const auto settingText = [&instrument](LONG number, std::wstring& value) {
        BSTR text = nullptr;
        VARIANT_BOOL exists = 0;
        const HRESULT hr = instrument->GetStringSetting(number, 0, &text, &exists);
        value = takeBstr(text);
        checkCom(hr);
        return exists != 0;
    };
    std::wstring value;
    // A missing setting adds no item at all, unlike the sample fields above, which are added
    // whatever they contain.
    if (settingText(dataexplorer::kSettingInstrument, value)) header.emplace(6, value);
    if (settingText(dataexplorer::kSettingLabName, value)) header.emplace(8, L"Lab Name|" + value);
}

void DataExplorerSource::readPoints(DsPointVector& points, uint32_t scanId, const EventSocketPtr& events) {
    com::ComPtr<dataexplorer::ISpectrum> spectrum;
    checkCom(document()->get_Spectrum(spectrum.put()));
    if (!spectrum) throwComFailure(E_POINTER);
    com::VariantHolder data;
    LONG count = 0;
    checkCom(spectrum->GetData(0.0, 0.0, data.get(), &count));
    if (count < 0) throw PAL::AssertFailure(L"num_pts < 0", 470, "voyager_intf");
    // This settles only that the variant holds a two-dimensional array; the element type is
    // checked further down on the array itself.
    if ((data->vt & kArrayOfDoubleBits) == 0 || (data->vt & VT_ARRAY) == 0 || data->parray == nullptr ||
        SafeArrayGetDim(data->parray) != 2)
        throwComFailure(E_INVALIDARG);
    // The count comes from the server; it sizes nothing before the array proves to hold it.
    LONG lower = 0;
    LONG upper = -1;
    checkCom(SafeArrayGetLBound(data->parray, 1, &lower));
    checkCom(SafeArrayGetUBound(data->parray, 1, &upper));
    // Bounds are inclusive: 0 to 99 hold 100 rows, so a count of 100 passes and 101 is refused.
    // Widening to 64 bits keeps the subtraction from overflowing with extreme bounds.
    if (static_cast<int64_t>(upper) - lower + 1 < count) throwComFailure(E_INVALIDARG);
    sendLogEvent(events, PAL::LogEvent::kDebug3,
                 PAL::Message(0x4C030004).arg(static_cast<int>(count)).arg(static_cast<unsigned int>(scanId)));
    SAFEARRAY* copy = nullptr;
    checkCom(SafeArrayCopy(data->parray, &copy));
    // The copy belongs to this method, and the guard frees it also when a check below throws; the
    // original stays with `data`.
    ArrayGuard guard(copy);
    VARTYPE elementType = VT_EMPTY;
    // SafeArrayGetElement writes as many bytes as an element has, so another type would fill a
    // double only partly or write past it.
    if (FAILED(SafeArrayGetVartype(copy, &elementType)) || elementType != VT_R8) throwComFailure(E_INVALIDARG);
    // Points are appended, so room is made for those already present plus the new ones.
    points.reserve(points.size() + static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        DsPoint point{0.0, 0.0};
        LONG mzIndex[2] = {i, 0};
        LONG intensityIndex[2] = {i, 1};
        // The call checks the indices against the array's bounds, so a second dimension without
        // column 0 or 1 throws here. Points appended before a failure remain in `points`.
        checkCom(SafeArrayGetElement(copy, mzIndex, &point.mz));
        checkCom(SafeArrayGetElement(copy, intensityIndex, &point.intensity));
        points.push_back(point);
    }
}

}  // namespace raxoeng
