// A stand-in for the Data Explorer automation server, for the Voyager plug-in's tests. It is
// an in-process server library (DllGetClassObject, DllRegisterServer) whose documents are the
// data files themselves: besides the acquisition settings that the plug-in reads from the
// bytes, a document file holds lines "fake.<name>=<value>" that give what the server serves:
//   fake.points=100:10,200:20     the spectrum's points (m/z:intensity)
//   fake.spectrumType=3           SpectrumType
//   fake.polarity=2               long setting 0 (absent: the setting does not exist)
//   fake.precursor=512.5          double setting 14 (absent: does not exist)
//   fake.instrument=Voyager DE    text setting 2;  fake.lab=Lab 7  text setting 5
//   fake.name=..., fake.id=..., fake.comment=...   sample information
//   fake.fail=open|data           the named call fails with E_FAIL and error information
// FakeDataExplorerDeclareSpectrumType(bool) chooses whether the type library declares the
// member SpectrumType (dispatch id 75).

#include <dlfcn.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_explorer_com.h"
#include "fake_com_server.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/registry_transaction.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/type_library.h"

namespace {

using namespace dataexplorer;

// Both library descriptions below carry this id. They differ only in the members they declare.
constexpr GUID kLibId = {0x5B1D0C6E, 0x7A41, 0x4E52, {0x9D, 0x0E, 0x3C, 0x61, 0x2F, 0x88, 0x10, 0xA7}};

// SpectrumType has to stay last: the description without it uses this same array and just gives a
// member count of 1.
const com::DispatchMember kSpectrumMembers[] = {
    {L"GetData", 74, DISPATCH_METHOD, 2, 4, nullptr, L""},
    {L"SpectrumType", 75, DISPATCH_PROPERTYGET, 0, 0, nullptr, L""},
};
const com::InterfaceDesc kInterfacesWith[] = {
    {L"ISpectrum", &kIidSpectrum, L"", L"IDispatch", true, false, kSpectrumMembers, 2}};
const com::InterfaceDesc kInterfacesWithout[] = {
    {L"ISpectrum", &kIidSpectrum, L"", L"IDispatch", true, false, kSpectrumMembers, 1}};
const com::TypeLibDesc kLibWith = {L"FakeDataExplorer", &kLibId, 1, 0, 0, L"", nullptr, 0, kInterfacesWith, 1, nullptr, 0};
const com::TypeLibDesc kLibWithout = {L"FakeDataExplorer", &kLibId, 1, 0, 0, L"", nullptr, 0, kInterfacesWithout, 1, nullptr, 0};
// Read each time the type library is asked for, so a test can switch between the two descriptions
// while the server stays loaded.
std::atomic<bool> g_declareSpectrumType{false};

using Settings = std::map<std::string, std::string>;

// Records the text first, so that a caller who sees E_FAIL can fetch it as the COM error
// information.
HRESULT failWithInfo(const IID& iid, const std::wstring& text) {
    com::recordErrorInfo(iid, L"FakeDataExplorer", text);
    return E_FAIL;
}

// The caller owns the string returned, as is the rule for a BSTR handed out through COM.
BSTR bstrOf(const std::string& text) { return com::allocBstr(PAL::fromUtf8(text)); }

// Reference counting and QueryInterface for an object of one interface.
template <class Interface>
class Object : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == com::InterfaceId<Interface>::value()) {
            *object = static_cast<Interface*>(this);
            // The pointer handed out is a new reference, which the caller must release.
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The new count is kept in a local variable because m_refs is gone once the object has
        // deleted itself.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Protected, so that outside code cannot delete an object and has to call Release. Virtual, so
    // that "delete this" also destroys the derived class's settings.
    virtual ~Object() = default;

private:
    // Starts at 1 for whoever creates the object. That is why the getters below can store a new
    // object in their out parameter without calling AddRef.
    std::atomic<ULONG> m_refs{1};
};

// Holds its own copy of the settings, so it stays usable after its document is closed or released.
class Spectrum : public Object<ISpectrum> {
public:
    explicit Spectrum(Settings settings) : m_settings(std::move(settings)) {}
    // Ignores the two range arguments and serves all points as a two-dimensional array of doubles,
    // one row per point. A "fake.count" line changes only the count reported, not the array: with
    // two points and fake.count=5 the caller is told 5 but gets two rows.
    HRESULT GetData(double, double, VARIANT* data, LONG* count) override {
        // Looking up a missing key with [] adds it with an empty text, which is why the settings
        // here are not const.
        if (m_settings["fail"] == "data") return failWithInfo(kIidSpectrum, L"The spectrum is damaged");
        std::vector<std::pair<double, double>> points;
        std::stringstream list(m_settings["points"]);
        std::string item;
        while (std::getline(list, item, ',')) {
            const auto colon = item.find(':');
            // For "100:10" the colon is at 3, so the parts are "100" and "10". Text that is no
            // number makes stod throw.
            points.emplace_back(std::stod(item.substr(0, colon)), std::stod(item.substr(colon + 1)));
        }
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(points.size()), 0}, {2, 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_R8, 2, bounds);
        for (LONG i = 0; i < static_cast<LONG>(points.size()); ++i) {
            // Column 0 of a row holds the m/z, column 1 the intensity.
            LONG mz[2] = {i, 0};
            LONG in[2] = {i, 1};
            SafeArrayPutElement(array, mz, &points[i].first);
            SafeArrayPutElement(array, in, &points[i].second);
        }
        // The array passes to the caller inside the variant, and clearing the variant frees it.
        VariantInit(data);
        data->vt = VT_ARRAY | VT_R8;
        data->parray = array;
        *count = m_settings.count("count") ? std::stol(m_settings["count"]) : static_cast<LONG>(points.size());
        return S_OK;
    }
    // Answers 0 when the file has no such line. The method works whether or not the type library
    // declares the member.
    HRESULT get_SpectrumType(LONG* type) override {
        *type = std::stol(m_settings.count("spectrumType") ? m_settings["spectrumType"] : "0");
        return S_OK;
    }

private:
    Settings m_settings;
};

// The texts come from the document's settings, while the sample type and the amounts are fixed.
class SampleInfo : public Object<ISampleInfo> {
public:
    explicit SampleInfo(Settings settings) : m_settings(std::move(settings)) {}
    HRESULT get_Name(BSTR* v) override { return text("name", v); }
    HRESULT get_Identifier(BSTR* v) override { return text("id", v); }
    HRESULT get_SampleType(LONG* v) override {
        *v = 2;
        return S_OK;
    }
    // The four fixed amounts are exact in binary, so they can be compared without a tolerance.
    HRESULT get_InjectionVolume(double* v) override { return number(1.5, v); }
    HRESULT get_Amount(double* v) override { return number(0.125, v); }
    HRESULT get_InternalStandardAmount(double* v) override { return number(1234567.0, v); }
    HRESULT get_DilutionFactor(double* v) override { return number(10.0, v); }
    HRESULT get_Comment(BSTR* v) override { return text("comment", v); }
    HRESULT get_VialNumber(BSTR* v) override { return text("vial", v); }
    HRESULT get_RackNumber(BSTR* v) override { return text("rack", v); }

private:
    // A key that is missing from the file gives an empty text and still succeeds.
    HRESULT text(const std::string& key, BSTR* value) {
        *value = bstrOf(m_settings[key]);
        return S_OK;
    }
    static HRESULT number(double n, double* value) {
        *value = n;
        return S_OK;
    }
    Settings m_settings;
};

// A setting that does not exist is no error: the call returns S_OK with the exists flag false and
// a zero or empty value.
class InstrumentSettings : public Object<IInstrumentSettings> {
public:
    explicit InstrumentSettings(Settings settings) : m_settings(std::move(settings)) {}
    HRESULT GetLongSetting(LONG number, LONG, LONG* value, VARIANT_BOOL* exists) override {
        *value = 0;
        *exists = number == kSettingPolarity && m_settings.count("polarity") ? VARIANT_TRUE : VARIANT_FALSE;
        if (*exists) *value = std::stol(m_settings["polarity"]);
        return S_OK;
    }
    HRESULT GetDoubleSetting(LONG number, LONG, double* value, VARIANT_BOOL* exists) override {
        *value = 0.0;
        *exists = number == kSettingPrecursor && m_settings.count("precursor") ? VARIANT_TRUE : VARIANT_FALSE;
        if (*exists) *value = std::stod(m_settings["precursor"]);
        return S_OK;
    }
    HRESULT GetStringSetting(LONG number, LONG, BSTR* value, VARIANT_BOOL* exists) override {
        // Only the instrument and lab numbers lead to a named key; other numbers get an empty one.
        const char* key = number == kSettingInstrument ? "instrument" : number == kSettingLabName ? "lab" : "";
        *exists = m_settings.count(key) ? VARIANT_TRUE : VARIANT_FALSE;
        *value = bstrOf(*exists ? m_settings[key] : std::string());
        return S_OK;
    }

private:
    Settings m_settings;
};

// Raised when a document is created and lowered by its Close, not by its destruction. A document
// that was released without Close therefore stays in the count, where a test can see it.
std::atomic<int> g_openDocuments{0};

class Document : public Object<IDocument> {
public:
    explicit Document(Settings settings) : m_settings(std::move(settings)) { ++g_openDocuments; }
    // Each call makes a new object, whose first reference belongs to the caller.
    HRESULT get_Spectrum(ISpectrum** out) override {
        *out = new Spectrum(m_settings);
        return S_OK;
    }
    HRESULT get_SampleInfo(ISampleInfo** out) override {
        *out = new SampleInfo(m_settings);
        return S_OK;
    }
    HRESULT get_CreationDate(BSTR* text) override {
        *text = bstrOf("2024-02-03 04:05:06");
        return S_OK;
    }
    HRESULT get_InstrumentSettings(IInstrumentSettings** out) override {
        *out = new InstrumentSettings(m_settings);
        return S_OK;
    }
    HRESULT Close() override {
        // The flag lets a second Close succeed without lowering the count again.
        if (!m_closed) --g_openDocuments;
        m_closed = true;
        return S_OK;
    }

private:
    Settings m_settings;
    bool m_closed = false;
};

// Picks the "fake." lines out of a file that may also hold binary data. A file that cannot be
// opened gives an empty map, not an error.
Settings readSettings(const std::string& path) {
    Settings settings;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // With position 0, rfind tests the start of the line only, so "fake." further along a line
        // does not count.
        if (line.rfind("fake.", 0) != 0) continue;
        const auto equal = line.find('=');
        if (equal == std::string::npos) continue;
        // For "fake.points=100:10" the equals sign is at 11, so the key is the 6 characters from
        // 5, "points", and the value starts at 12. Only the first equals sign splits, so a value
        // may contain more of them. A repeated name keeps its last value.
        settings[line.substr(5, equal - 5)] = line.substr(equal + 1);
    }
    return settings;
}

class Documents : public Object<IDocuments> {
public:
    HRESULT Open(BSTR path, IDocument** document) override {
        *document = nullptr;
        // A BSTR carries its own length, so the path is taken by that and not up to a terminating
        // zero.
        const std::string name = PAL::toUtf8(std::wstring(path, SysStringLen(path)));
        // Needed because readSettings gives the same empty map for a missing file as for one
        // without settings.
        std::ifstream probe(name);
        if (!probe) return failWithInfo(kIidDocuments, L"The document cannot be found");
        const Settings settings = readSettings(name);
        if (settings.count("fail") && settings.at("fail") == "open")
            return failWithInfo(kIidDocuments, L"The document is damaged");
        *document = new Document(settings);
        return S_OK;
    }
};

class Application : public Object<IApplication> {
public:
    HRESULT get_Documents(IDocuments** documents) override {
        *documents = new Documents();
        return S_OK;
    }
};

std::wstring guidText(const GUID& guid) {
    // A GUID's text takes 38 characters with its braces and hyphens, plus the terminating zero, so
    // 40 is enough.
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// Asks the loader which library holds this function's address, so the registration names the file
// that was really loaded.
std::wstring ownPath() {
    Dl_info info{};
    ::dladdr(reinterpret_cast<void*>(&ownPath), &info);
    return PAL::fromUtf8(info.dli_fname);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return fake_com::classObject<Application>(kClsidApplication, clsid, iid, object);
}

// Says that the library is still needed, so the flag and the document count are not lost between
// uses.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }

// Registers the description with SpectrumType whatever the flag says; the flag only decides what
// HalvornGetTypeLib returns.
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    com::RegistryTransaction changes(registry::Hive::ClassesRoot);
    changes.setString(fake_com::serverKeyOf(kClsidApplication), L"", ownPath());
    com::addTypeLibRegistration(changes, kLibWith, ownPath());
    return changes.commit();
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    com::RegistryTransaction changes(registry::Hive::ClassesRoot);
    // Removes the class's whole key, not just the path value that registration set.
    changes.deleteTree(L"CLSID\\" + guidText(kClsidApplication));
    com::addTypeLibRemoval(changes, kLibWith);
    return changes.commit();
}

// The description returned is static data of this library: the caller must not free it, and it is
// valid only while the library is loaded.
extern "C" __attribute__((visibility("default"))) const com::TypeLibDesc* HalvornGetTypeLib() {
    return g_declareSpectrumType ? &kLibWith : &kLibWithout;
}

// Takes effect at the next HalvornGetTypeLib call; a description already handed out does not
// change.
extern "C" __attribute__((visibility("default"))) void FakeDataExplorerDeclareSpectrumType(bool declare) {
    g_declareSpectrumType = declare;
}

// Lets a test check that the plug-in closed each document it opened: the count is then back to 0.
extern "C" __attribute__((visibility("default"))) int FakeDataExplorerOpenDocuments() { return g_openDocuments; }
