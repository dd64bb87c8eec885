// A stand-in for the Shimadzu LCMSsolution component, for the plug-in's tests: an in-process
// server library (DllGetClassObject, DllRegisterServer) whose "data files" are text files of
// lines:
//   created <automation date> / modified <automation date>
//   texts <operator>|<modified by>|<sample name>|<sample id>|<tray>|<vial>
//   comment <text>
//   scan <ms> <tic> <event word> <precursor x 10000> <level> <points|->
//                                  event word and level in decimal or 0x hex; points "mz:intensity"
//                                  pairs (m/z times 10000) separated by ","
//   scancount <n> / elements <n>   the scan count and the element count of the scan arrays
//   levellength <n>                length of the MS-level array
//   eventtype <vartype>            element type of the event-word array (default 3, VT_I4)
//   pointcount <n> / speclength <n>  point count of every spectrum, its intensity array length
//   fail <call> <hresult in hex>   the call fails (open, close, props, scans, points, spectrum)
// It counts the instances created and alive, the close calls and the point-count calls.

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lcms_data_source_com.h"
#include "fake_com_server.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"

namespace {

using namespace lcmssolution;

// The text file is parsed once by readFile() into a DataFile, and LcmsData answers the later COM
// calls from that copy. OpenFile() therefore has to come first: until then the object reports
// empty texts and no scans. The file can also override counts, array lengths and an element type,
// so that an answer contradicts the real data, or name calls that fail() through failure(). The
// global counters are shared by all instances and are read through FakeLcmsCounters().
struct Scan {
    long ms = 0, tic = 0, eventWord = 0, precursor = 0, level = 1;
    std::vector<std::pair<long, long>> points;
};

// A value of -1 means that the file did not override it and the real size is reported. The six
// texts exist from the start, so readFile() can assign them by index and the missing ones stay
// empty.
struct DataFile {
    double created = 0, modified = 0;
    std::vector<std::wstring> texts = std::vector<std::wstring>(6);
    std::wstring comment;
    std::vector<Scan> scans;
    long scanCount = -1, elements = -1, levelLength = -1, eventType = VT_I4, pointCount = -1, specLength = -1;
    std::map<std::string, HRESULT> failures;
};

std::atomic<int> g_created{0};
std::atomic<int> g_alive{0};
std::atomic<int> g_closed{0};
std::atomic<int> g_pointCountCalls{0};

// After the key was extracted the stream still stands on the blank behind it, and substr(1) drops
// that one character only. "comment  a" thus gives " a" with one blank kept. The test for an empty
// text is needed because substr(1) would throw on it.
std::string rest(std::istringstream& fields) {
    std::string text;
    std::getline(fields, text);
    return text.empty() ? text : text.substr(1);
}

// Returns false only if the file cannot be opened. Lines with an unknown key are ignored, a
// repeated single value replaces the earlier one, and scan lines add up in file order.
bool readFile(const std::string& path, DataFile& data) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "created") fields >> data.created;
        else if (key == "modified") fields >> data.modified;
        else if (key == "texts") {
            std::stringstream list(rest(fields));
            std::string item;
            // Fewer than six items leave the remaining texts empty and further ones are ignored:
            // "ann|bob|S1" sets texts 0 to 2.
            for (std::size_t i = 0; i < 6 && std::getline(list, item, '|'); ++i) data.texts[i] = PAL::fromUtf8(item);
        } else if (key == "comment") data.comment = PAL::fromUtf8(rest(fields));
        else if (key == "scan") {
            Scan scan;
            std::string word, level, points;
            fields >> scan.ms >> scan.tic >> word >> scan.precursor >> level >> points;
            // Base 0 lets the prefix decide, so 16 and 0x10 give the same word.
            scan.eventWord = static_cast<long>(std::stoul(word, nullptr, 0));
            scan.level = static_cast<long>(std::stoul(level, nullptr, 0));
            // A lone "-" becomes an empty list, so the loop does not run and the scan has no
            // points.
            std::stringstream list(points == "-" ? "" : points);
            std::string item;
            while (std::getline(list, item, ',')) {
                const auto colon = item.find(':');
                // "1000000:50" becomes the pair (1000000, 50), which stands for m/z 100 with
                // intensity 50.
                scan.points.emplace_back(std::stol(item.substr(0, colon)), std::stol(item.substr(colon + 1)));
            }
            data.scans.push_back(scan);
        } else if (key == "scancount") fields >> data.scanCount;
        else if (key == "elements") fields >> data.elements;
        else if (key == "levellength") fields >> data.levelLength;
        else if (key == "eventtype") fields >> data.eventType;
        else if (key == "pointcount") fields >> data.pointCount;
        else if (key == "speclength") fields >> data.specLength;
        else if (key == "fail") {
            std::string call, code;
            fields >> call >> code;
            // Failure codes such as 80004005 exceed the signed 32-bit range, so they are parsed as
            // unsigned and then cast to the negative HRESULT.
            data.failures[call] = static_cast<HRESULT>(std::stoul(code, nullptr, 16));
        }
    }
    return true;
}

// An array variant of `length` elements (-1: all values) of type `type`, holding `values`.
void arrayVariant(VARIANT* out, const std::vector<long>& values, long length, VARTYPE type = VT_I4) {
    const long size = length < 0 ? static_cast<long>(values.size()) : length;
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(size));
    for (LONG i = 0; i < size; ++i) {
        const long value = i < static_cast<LONG>(values.size()) ? values[i] : 0;
        const int32_t asInt = static_cast<int32_t>(value);
        const double asDouble = static_cast<double>(value);
        // SafeArrayPutElement copies as many bytes as the element type has, so the pointer must
        // lead to a matching value: a double for VT_R8, otherwise a 32-bit integer, because long
        // may be wider.
        SafeArrayPutElement(array, &i, type == VT_R8 ? static_cast<const void*>(&asDouble) : &asInt);
    }
    VariantInit(out);
    out->vt = VT_ARRAY | type;
    // The variant now owns the array, and whoever receives it releases both with VariantClear.
    out->parray = array;
}

// An object starts with one reference, which belongs to its creator, and deletes itself when the
// last one is released.
class LcmsData final : public LcmsDataSource {
public:
    LcmsData() {
        ++g_created;
        ++g_alive;
    }
    ~LcmsData() { --g_alive; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == kIidLcmsDataSource) {
            *object = static_cast<LcmsDataSource*>(this);
            // The pointer handed out carries its own reference, which the caller gives back with
            // Release().
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The new count is kept in a local variable because m_refs no longer exists after the
        // delete.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // The path argument is not used: the answers come from the file that OpenFile() read last. The
    // strings are allocated for the caller, who has to free them.
    HRESULT GetFileProperties(BSTR, DATE* created, BSTR* operatorName, DATE* modified, BSTR* modifiedBy,
                              BSTR* sampleName, BSTR* sampleId, BSTR* trayName, BSTR* vialNumber) override {
        *created = m_data.created;
        *modified = m_data.modified;
        *operatorName = com::allocBstr(m_data.texts[0]);
        *modifiedBy = com::allocBstr(m_data.texts[1]);
        *sampleName = com::allocBstr(m_data.texts[2]);
        *sampleId = com::allocBstr(m_data.texts[3]);
        *trayName = com::allocBstr(m_data.texts[4]);
        *vialNumber = com::allocBstr(m_data.texts[5]);
        return failure("props");
    }
    HRESULT GetFileComment(BSTR, LONG* unused, BSTR* comment) override {
        *unused = 0;
        *comment = com::allocBstr(m_data.comment);
        return S_OK;
    }
    HRESULT OpenFile(BSTR path) override {
        // A file that cannot be read gives a plain E_FAIL without error information. A scripted
        // "open" failure is listed in the file itself, so it can take effect only after parsing.
        if (!readFile(PAL::toUtf8(std::wstring(path, SysStringLen(path))), m_data)) return E_FAIL;
        return failure("open");
    }
    HRESULT CloseFile() override {
        // Counted before the scripted failure is looked up, so a close that fails still counts.
        ++g_closed;
        return failure("close");
    }
    HRESULT GetScanArrays(VARIANT* times, VARIANT* tics, VARIANT* events, VARIANT* precursors, VARIANT* levels,
                          LONG* count) override {
        // S_OK is zero, so this returns only for a scripted code, and then the output arguments
        // stay untouched.
        if (const HRESULT hr = failure("scans")) return hr;
        std::vector<long> t, i, e, p, l;
        for (const Scan& scan : m_data.scans) {
            t.push_back(scan.ms);
            i.push_back(scan.tic);
            e.push_back(scan.eventWord);
            p.push_back(scan.precursor);
            l.push_back(scan.level);
        }
        arrayVariant(times, t, -1);
        arrayVariant(tics, i, -1);
        // The event words alone can get another element type, and the levels below alone another
        // length, so a test can upset one array while the others stay consistent.
        arrayVariant(events, e, -1, static_cast<VARTYPE>(m_data.eventType));
        arrayVariant(precursors, p, -1);
        arrayVariant(levels, l, m_data.levelLength);
        *count = m_data.elements != -1 ? m_data.elements : static_cast<LONG>(m_data.scans.size());
        return S_OK;
    }
    HRESULT GetScanCount(LONG* count) override {
        *count = m_data.scanCount != -1 ? m_data.scanCount : static_cast<LONG>(m_data.scans.size());
        return S_OK;
    }
    HRESULT GetPointCount(LONG scanId, LONG* count, LONG mode) override {
        // Counted ahead of the checks, so refused calls are included in the total.
        ++g_pointCountCalls;
        if (mode != 1) return E_INVALIDARG;
        if (const HRESULT hr = failure("points")) return hr;
        // Scan ids start at 1: id 1 is scans[0], and 0 or anything above the number of scans is
        // refused.
        if (scanId < 1 || scanId > static_cast<LONG>(m_data.scans.size())) return E_INVALIDARG;
        *count = m_data.pointCount != -1 ? m_data.pointCount : static_cast<LONG>(m_data.scans[scanId - 1].points.size());
        return S_OK;
    }
    HRESULT GetSpectrumArrays(LONG scanId, VARIANT* mz, VARIANT* intensities, LONG* count, LONG mode) override {
        // This call accepts mode 0 only, while GetPointCount() accepts mode 1 only.
        if (mode != 0) return E_INVALIDARG;
        if (const HRESULT hr = failure("spectrum")) return hr;
        if (scanId < 1 || scanId > static_cast<LONG>(m_data.scans.size())) return E_INVALIDARG;
        std::vector<long> m, i;
        for (const auto& point : m_data.scans[scanId - 1].points) {
            m.push_back(point.first);
            i.push_back(point.second);
        }
        arrayVariant(mz, m, -1);
        // Only the intensities take the overriding length; the m/z array keeps its real one. With
        // two points and speclength 1 the arrays hold two and one elements.
        arrayVariant(intensities, i, m_data.specLength);
        *count = m_data.pointCount != -1 ? m_data.pointCount : static_cast<LONG>(m.size());
        return S_OK;
    }

private:
    // Returns S_OK unless the file lists the call. Otherwise it first records error information,
    // for example "fake scans failure", so that the caller can fetch a text along with the code.
    HRESULT failure(const std::string& call) {
        const auto found = m_data.failures.find(call);
        if (found == m_data.failures.end()) return S_OK;
        com::recordErrorInfo(kIidLcmsDataSource, L"FakeLcmsData", PAL::fromUtf8("fake " + call + " failure"));
        return found->second;
    }

    std::atomic<ULONG> m_refs{1};
    DataFile m_data;
};

}  // namespace

FAKE_COM_SERVER_EXPORTS(LcmsData, kClsidLcmsData)

// Instances created and still alive, close calls and point-count calls since the library
// was loaded.
extern "C" __attribute__((visibility("default"))) void FakeLcmsCounters(int* created, int* alive, int* closed,
                                                                          int* pointCountCalls) {
    *created = g_created;
    *alive = g_alive;
    *closed = g_closed;
    *pointCountCalls = g_pointCountCalls;
}
