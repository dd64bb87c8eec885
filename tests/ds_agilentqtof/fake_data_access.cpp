// A stand-in for the MassHunter data-access component, for the plug-in's tests: an in-process
// server library (DllGetClassObject, DllRegisterServer) whose "data folders" are text files of
// lines:
//   date <automation date>            acquisition date
//   ionmodes <n> / device <n>         the whole file's ionisation modes and device index
//   method <device> <text>            the method text of a device
//   format <n>                        the whole file's spectra format (default 2, profile)
//   scan <minutes> <tic> <level> <polarity> <type bits> <precursors|-> <points|->
//                                     precursors "mz;mz", points "mz:intensity,mz:intensity"
//   count <n> / ticlength <n>         chromatogram point count, intensity array length
//   speclength <n>                    intensity array length of every spectrum
//   fail <call> <hresult in hex>      the call fails (open, close, tic, spectrum, method)
// It counts the data readers created and alive and the close calls.

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "masshunter_com.h"
#include "fake_com_server.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"

namespace {

using namespace masshunter;

// One `scan` line of the text file. The defaults also count by themselves:
// FileInformation::GetScanInformation passes on an untouched Scan, which reads as level 1,
// polarity 0 and type bits 1.
struct Scan {
    double minutes = 0, tic = 0;
    long level = 1, polarity = 0, bits = 1;
    std::vector<double> precursors;
    std::vector<std::pair<double, double>> points;
};

// What one text file says. DataReader holds it by value; the information and chromatogram objects
// keep plain references into it and no reference count on the reader, so the reader has to outlive
// them.
struct DataFolder {
    double date = 0;
    long ionModes = 0, device = 0, format = 2;
    std::map<long, std::wstring> methods;
    std::vector<Scan> scans;
    // For `count` only -1 means absent, so `count -3` is passed on as -3, while the two lengths
    // treat any negative number as absent.
    long count = -1, ticLength = -1, specLength = -1;  // -1: from the scans
    std::map<std::string, HRESULT> failures;
};

// These belong to the library, not to one reader, and nothing here sets them back, so a caller
// compares with an earlier reading.
std::atomic<int> g_created{0};
std::atomic<int> g_alive{0};
std::atomic<int> g_closed{0};

// Splits at semicolons: `500.25;600` gives {500.25, 600}. A lone `-` stands for an empty list,
// because fields are split at blanks and an empty one could not hold its place in the line.
std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> values;
    if (text == "-") return values;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ';')) values.push_back(std::stod(item));
    return values;
}

std::vector<std::pair<double, double>> pointsOf(const std::string& text) {
    std::vector<std::pair<double, double>> points;
    if (text == "-") return points;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const auto colon = item.find(':');
        points.emplace_back(std::stod(item.substr(0, colon)), std::stod(item.substr(colon + 1)));
    }
    return points;
}

// Adds to `data` without clearing it: a repeated setting replaces the earlier value, while scans
// are appended in file order. Lines with an unknown key are passed over. False is returned only
// when the file cannot be opened.
bool readFolder(const std::string& path, DataFolder& data) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "date") fields >> data.date;
        else if (key == "ionmodes") fields >> data.ionModes;
        else if (key == "device") fields >> data.device;
        else if (key == "format") fields >> data.format;
        else if (key == "method") {
            long device = 0;
            std::string text;
            // `>>` stops at a blank, so a method text is a single word and anything after it on
            // the line is dropped.
            fields >> device >> text;
            data.methods[device] = PAL::fromUtf8(text);
        } else if (key == "scan") {
            Scan scan;
            std::string precursors, points;
            // The order of the fields is fixed. `scan 0.6 10 2 0 8 500.25;600 100:4` is minute
            // 0.6, ion current 10, level 2, polarity 0, type bits 8, two precursors and one point.
            fields >> scan.minutes >> scan.tic >> scan.level >> scan.polarity >> scan.bits >> precursors >> points;
            scan.precursors = numbersOf(precursors);
            scan.points = pointsOf(points);
            data.scans.push_back(scan);
        } else if (key == "count") fields >> data.count;
        else if (key == "ticlength") fields >> data.ticLength;
        else if (key == "speclength") fields >> data.specLength;
        else if (key == "fail") {
            std::string call, code;
            fields >> call >> code;
            // Parsed as unsigned, since a failing HRESULT has its top bit set: 80004005 exceeds a
            // signed 32-bit number and turns negative in the cast.
            data.failures[call] = static_cast<HRESULT>(std::stoul(code, nullptr, 16));
        }
    }
    return true;
}

// A negative `length` means one element for each value; any other length cuts the values off or
// fills up with zeros, so {1, 2} with length 3 becomes 1, 2, 0. T has to match `type` (double for
// VT_R8, float for VT_R4), because SafeArrayPutElement copies the element's raw bytes from the
// address it gets.
template <class T>
SAFEARRAY* arrayOf(VARTYPE type, const std::vector<T>& values, long length) {
    const long size = length < 0 ? static_cast<long>(values.size()) : length;
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(size));
    for (LONG i = 0; i < size; ++i) {
        const T value = i < static_cast<LONG>(values.size()) ? values[i] : T();
        SafeArrayPutElement(array, &i, &value);
    }
    return array;
}

// IUnknown and IDispatch of one interface I with identifier `iid`.
template <class I>
class Object : public I {
public:
    // A new object already carries one reference, as m_refs starts at 1. It passes to whoever
    // receives the pointer, so the methods that hand out `new` objects do not call AddRef.
    explicit Object(const IID& iid) : m_iid(iid) {}
    virtual ~Object() = default;
    // The three identifiers lead to the same pointer. A match adds a reference that the caller has
    // to release; a miss sets the result to null.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid) {
            *object = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // Kept in a local variable because m_refs is gone once the object has deleted itself.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

protected:
    // Gives S_OK, which is 0, unless the file tells `call` to fail, so callers return early on any
    // other value. For `fail tic 80004005` it first records the text `fake tic failure` as error
    // information, then returns the code, and the client can find both.
    HRESULT failure(const DataFolder& data, const std::string& call) const {
        const auto found = data.failures.find(call);
        if (found == data.failures.end()) return S_OK;
        com::recordErrorInfo(m_iid, L"FakeDataAccess", PAL::fromUtf8("fake " + call + " failure"));
        return found->second;
    }

private:
    IID m_iid;
    std::atomic<ULONG> m_refs{1};
};

class Precursor final : public Object<IPrecursor> {
public:
    explicit Precursor(std::vector<double> values) : Object(kIidPrecursor), m_values(std::move(values)) {}
    // The numbers fit vtable places: IUnknown and IDispatch take 0 to 6, so 7 is the first of the
    // interface's own and GetPrecursorMz comes at 9. The classes below count the same way.
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT GetPrecursorMz(SAFEARRAY** values) override {
        *values = arrayOf<double>(VT_R8, m_values, -1);
        return S_OK;
    }

private:
    std::vector<double> m_values;
};

// Answers from two sources: type bits, level, polarity and precursors come from its own copy of
// one scan, while format, ionisation modes and device index are the whole file's and equal for all
// scans.
class ScanInformation final : public Object<IScanInformation> {
public:
    ScanInformation(const Scan& scan, const DataFolder& data) : Object(kIidScanInformation), m_scan(scan), m_data(data) {}
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT GetScanTypes(LONG* bits) override { return give(m_scan.bits, bits); }
    HRESULT GetSpectraFormat(LONG* format) override { return give(m_data.format, format); }
    HRESULT GetIonModes(LONG* modes) override { return give(m_data.ionModes, modes); }
    HRESULT GetDeviceIndex(LONG* index) override { return give(m_data.device, index); }
    HRESULT GetMsLevel(LONG* level) override { return give(m_scan.level, level); }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    HRESULT Reserved18() override { return E_NOTIMPL; }
    HRESULT GetIonPolarity(LONG* polarity) override { return give(m_scan.polarity, polarity); }
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    HRESULT Reserved22() override { return E_NOTIMPL; }
    HRESULT Reserved23() override { return E_NOTIMPL; }
    HRESULT Reserved24() override { return E_NOTIMPL; }
    HRESULT Reserved25() override { return E_NOTIMPL; }
    HRESULT GetPrecursor(LONG bits, IPrecursor** precursor) override {
        // The caller has to pass exactly the type bits that GetScanTypes gives for this scan. On a
        // mismatch the out pointer is left as it was.
        if (bits != m_scan.bits) return E_INVALIDARG;
        *precursor = new Precursor(m_scan.precursors);
        return S_OK;
    }

private:
    static HRESULT give(long value, LONG* out) {
        *out = value;
        return S_OK;
    }
    Scan m_scan;
    const DataFolder& m_data;
};

class FileInformation final : public Object<IFileInformation> {
public:
    explicit FileInformation(const DataFolder& data) : Object(kIidFileInformation), m_data(data) {}
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT GetAcquisitionTime(DATE* date) override {
        *date = m_data.date;
        return S_OK;
    }
    HRESULT GetScanInformation(IScanInformation** information) override {
        *information = new ScanInformation(Scan(), m_data);
        return S_OK;
    }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT Reserved11() override { return E_NOTIMPL; }
    HRESULT Reserved12() override { return E_NOTIMPL; }
    HRESULT Reserved13() override { return E_NOTIMPL; }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT GetDeviceMethod(LONG device, BSTR* text) override {
        if (const HRESULT hr = failure(m_data, "method")) return hr;
        // A device without a `method` line is no error: it gets an empty text and S_OK.
        const auto found = m_data.methods.find(device);
        *text = com::allocBstr(found == m_data.methods.end() ? L"" : found->second);
        return S_OK;
    }

private:
    const DataFolder& m_data;
};

// `count` changes only GetPointCount and `ticlength` only GetIntensities, so a file can make
// either disagree with the times, which always follow the scans.
class Chromatogram final : public Object<IChromatogram> {
public:
    explicit Chromatogram(const DataFolder& data) : Object(kIidChromatogram), m_data(data) {}
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT GetPointCount(LONG* count) override {
        *count = m_data.count != -1 ? m_data.count : static_cast<LONG>(m_data.scans.size());
        return S_OK;
    }
    HRESULT GetTimes(SAFEARRAY** minutes) override {
        std::vector<double> values;
        for (const Scan& scan : m_data.scans) values.push_back(scan.minutes);
        *minutes = arrayOf<double>(VT_R8, values, -1);
        return S_OK;
    }
    HRESULT GetIntensities(SAFEARRAY** intensities) override {
        std::vector<float> values;
        for (const Scan& scan : m_data.scans) values.push_back(static_cast<float>(scan.tic));
        *intensities = arrayOf<float>(VT_R4, values, m_data.ticLength);
        return S_OK;
    }

private:
    const DataFolder& m_data;
};

class Spectrum final : public Object<ISpectrum> {
public:
    Spectrum(const Scan& scan, long specLength) : Object(kIidSpectrum), m_scan(scan), m_specLength(specLength) {}
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT GetMz(SAFEARRAY** values) override {
        std::vector<double> mz;
        for (const auto& point : m_scan.points) mz.push_back(point.first);
        *values = arrayOf<double>(VT_R8, mz, -1);
        return S_OK;
    }
    // `speclength` acts here and not in GetMz: with 3 and two points, the m/z array has two
    // elements and this one three.
    HRESULT GetIntensities(SAFEARRAY** values) override {
        std::vector<float> intensities;
        for (const auto& point : m_scan.points) intensities.push_back(static_cast<float>(point.second));
        *values = arrayOf<float>(VT_R4, intensities, m_specLength);
        return S_OK;
    }

private:
    Scan m_scan;
    long m_specLength;
};

// The other objects are reached from this one. Until OpenDataFile has filled m_data the scan list
// is empty, and GetSpectrum and GetScanInformation answer E_INVALIDARG.
class DataReader final : public Object<IDataReader> {
public:
    DataReader() : Object(kIidDataReader) {
        ++g_created;
        ++g_alive;
    }
    ~DataReader() override { --g_alive; }

    HRESULT OpenDataFile(BSTR path, VARIANT_BOOL* opened) override {
        // The length comes from the BSTR itself, not from a closing zero. An unreadable file ends
        // here with a bare E_FAIL and no error text.
        if (!readFolder(PAL::toUtf8(std::wstring(path, SysStringLen(path))), m_data)) return E_FAIL;
        *opened = VARIANT_TRUE;
        // This can be decided only now, since the `fail open` line stands in the file that was
        // just read.
        return failure(m_data, "open");
    }
    HRESULT CloseDataFile() override {
        // Counted before the failure is looked up, so a close that is told to fail still shows in
        // the counter.
        ++g_closed;
        return failure(m_data, "close");
    }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT GetFileInformation(IFileInformation** information) override {
        *information = new FileInformation(m_data);
        return S_OK;
    }
    HRESULT Reserved11() override { return E_NOTIMPL; }
    HRESULT GetScanInformation(double minutes, IScanInformation** information) override {
        for (const Scan& scan : m_data.scans) {
            // Doubles are compared exactly: the caller has to hand back the very minutes that
            // GetTimes gave, not a value converted to seconds and back. Of scans with equal times
            // the first is found.
            if (scan.minutes != minutes) continue;
            *information = new ScanInformation(scan, m_data);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT GetTic(IChromatogram** chromatogram) override {
        if (const HRESULT hr = failure(m_data, "tic")) return hr;
        *chromatogram = new Chromatogram(m_data);
        return S_OK;
    }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    HRESULT Reserved18() override { return E_NOTIMPL; }
    HRESULT Reserved19() override { return E_NOTIMPL; }
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    HRESULT Reserved22() override { return E_NOTIMPL; }
    HRESULT Reserved23() override { return E_NOTIMPL; }
    HRESULT Reserved24() override { return E_NOTIMPL; }
    HRESULT GetSpectrum(LONG index, LONG, LONG, ISpectrum** spectrum) override {
        if (const HRESULT hr = failure(m_data, "spectrum")) return hr;
        // The index counts from 0 in file order. The scripted failure is looked up first, so `fail
        // spectrum` wins over a bad index. The two unnamed arguments have no effect.
        if (index < 0 || index >= static_cast<LONG>(m_data.scans.size())) return E_INVALIDARG;
        *spectrum = new Spectrum(m_data.scans[index], m_data.specLength);
        return S_OK;
    }

private:
    DataFolder m_data;
};

}  // namespace

FAKE_COM_SERVER_EXPORTS(DataReader, kClsidDataAccess)

// Data readers created and still alive, and close calls, since the library was loaded.
extern "C" __attribute__((visibility("default"))) void FakeDataAccessCounters(int* created, int* alive, int* closed) {
    *created = g_created;
    *alive = g_alive;
    *closed = g_closed;
}
