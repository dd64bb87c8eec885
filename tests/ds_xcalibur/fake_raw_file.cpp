// A stand-in for the Thermo raw-file component, for the Xcalibur plug-in's tests: an
// in-process server library (DllGetClassObject, DllRegisterServer) whose "raw files" are text
// files of lines:
//   first <n>                      the first scan number (default 1)
//   last <n>                       the last scan number (default: from the scans)
//   acquiring 1                    the file is still being acquired
//   fail open|filter|spectrum <hresult in hex>   the named call fails with that code
//   name <text> / operator <text>  header values
//   scan <minutes> <tic> <centroided 0|1> <charge|-> <precursors|-> <points|-> <filter text>
// precursors: "mz:charge;mz:charge"; points: "mz:intensity,mz:intensity".

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fake_com_server.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "xrawfile_com.h"

namespace {

using namespace xrawfile;

// One scan line. A default-constructed Scan also answers for scan numbers without a line, see
// at(); its empty points and precursors give no pairs in pairsOf().
struct Scan {
    double minutes = 0, tic = 0;
    int centroided = 0;
    std::string charge, precursors, points, filter;
};

struct RawData {
    long first = 1;
    // A negative value means that no last number was given; readRawData() then derives it.
    long last = -1;
    bool acquiring = false;
    std::map<std::string, HRESULT> failures;
    // Holds the header texts and also the chrocount and listsize overrides, keyed by the first
    // word of their line. A repeated key keeps its latest text.
    std::map<std::string, std::string> values;
    std::vector<Scan> scans;
};

// Splits at the separator, then each item at its first colon: "500:2;600:3" with ';' gives {500,
// 2} and {600, 3}. Both "-" and an empty text give no pairs. An item without a colon becomes both
// halves, since npos + 1 wraps to 0; an item that is not a number makes std::stod throw.
std::vector<std::pair<double, double>> pairsOf(const std::string& text, char separator) {
    std::vector<std::pair<double, double>> pairs;
    if (text == "-") return pairs;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, separator)) {
        const auto colon = item.find(':');
        pairs.emplace_back(std::stod(item.substr(0, colon)), std::stod(item.substr(colon + 1)));
    }
    return pairs;
}

// Returns false only when the file cannot be opened. The lines are added to what data already
// holds, so a second call with the same object puts its scans behind the earlier ones.
bool readRawData(const std::string& path, RawData& data) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "first") fields >> data.first;
        else if (key == "last") fields >> data.last;
        else if (key == "acquiring") data.acquiring = true;
        else if (key == "fail") {
            std::string what, code;
            fields >> what >> code;
            // Read as unsigned because failure codes have the top bit set: 80002114 is too large
            // for a signed 32-bit number.
            data.failures[what] = static_cast<HRESULT>(std::stoul(code, nullptr, 16));
        } else if (key == "scan") {
            Scan scan;
            // These six fields are split at blanks, so none may contain one, and an absent value
            // needs its "-" to keep the later fields in place.
            fields >> scan.minutes >> scan.tic >> scan.centroided >> scan.charge >> scan.precursors >> scan.points;
            // The filter contains blanks and therefore takes the rest of the line, including the
            // blank that separates it from the points.
            std::getline(fields, scan.filter);
            data.scans.push_back(scan);
        } else if (!key.empty()) {
            std::string rest;
            std::getline(fields, rest);
            // Drops the blank after the key: "name Sample 1" stores "Sample 1". A key alone stores
            // an empty text.
            data.values[key] = rest.empty() ? rest : rest.substr(1);
        }
    }
    // With first 5 and ten scans this gives 5 + 10 - 1 = 14. Without scans the last number lies
    // one below the first.
    if (data.last < 0) data.last = data.first + static_cast<long>(data.scans.size()) - 1;
    return true;
}

// Builds a 2 by n array of doubles: index {0, i} holds the first half of pair i, {1, i} the
// second. No pairs give a second dimension of length 0. The caller owns the result.
SAFEARRAY* pairArray(const std::vector<std::pair<double, double>>& pairs) {
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(pairs.size()), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_R8, 2, bounds);
    for (LONG i = 0; i < static_cast<LONG>(pairs.size()); ++i) {
        LONG a[2] = {0, i};
        LONG b[2] = {1, i};
        SafeArrayPutElement(array, a, &pairs[i].first);
        SafeArrayPutElement(array, b, &pairs[i].second);
    }
    return array;
}

// Open() fills m_data and the scan and header calls answer from it, so Open() has to come first.
class RawFile final : public IRawFile2 {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // The three interfaces share one pointer. COM requires this for IUnknown, whose pointer
        // identifies the object.
        if (iid == IID_IUnknown || iid == kIidRawFile || iid == kIidRawFile2) {
            *object = static_cast<IRawFile2*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // Kept in a local because m_refs no longer exists after delete this.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Open(BSTR path) override {
        // The length comes from the BSTR itself, not from a terminator. Reading precedes the
        // failure lookup because the "fail open" line stands in the file being read.
        if (!readRawData(PAL::toUtf8(std::wstring(path, SysStringLen(path))), m_data)) return 0x80002114;
        if (m_data.failures.count("open")) return m_data.failures["open"];
        return S_OK;
    }
    // Only counts the call; m_data is kept.
    HRESULT Close() override {
        ++s_closed;
        return S_OK;
    }
    HRESULT InAcquisition(SHORT* state) override {
        *state = m_data.acquiring ? 1 : 0;
        return S_OK;
    }
    // Only controller type 0, number 1 exists; any other pair fails.
    HRESULT SetCurrentController(LONG type, LONG number) override {
        return type == 0 && number == 1 ? S_OK : static_cast<HRESULT>(0x80002104);
    }
    HRESULT GetFirstSpectrumNumber(LONG* number) override {
        *number = m_data.first;
        return S_OK;
    }
    HRESULT GetLastSpectrumNumber(LONG* number) override {
        *number = m_data.last;
        return S_OK;
    }
    // Ignores its unnamed arguments and returns one {minutes, tic} pair per scan line. A chrocount
    // line changes only the reported count, not the array, so the two can disagree.
    HRESULT GetChroData(LONG, LONG, LONG, BSTR, BSTR, BSTR, double, double*, double*, LONG, LONG, VARIANT* data,
                        VARIANT* flags, LONG* count) override {
        std::vector<std::pair<double, double>> points;
        for (const Scan& scan : m_data.scans) points.emplace_back(scan.minutes, scan.tic);
        VariantInit(flags);
        VariantInit(data);
        data->vt = VT_ARRAY | VT_R8;
        data->parray = pairArray(points);
        *count = m_data.values.count("chrocount") ? std::stol(m_data.values["chrocount"]) : static_cast<LONG>(points.size());
        return S_OK;
    }
    // A number without a scan line gives an empty filter and S_OK, not a failure.
    HRESULT GetFilterForScanNum(LONG scan, BSTR* filter) override {
        *filter = com::allocBstr(PAL::fromUtf8(at(scan).filter));
        return S_OK;
    }
    // The BSTR argument is not looked at: whatever value is asked for, the answer is the scan's
    // charge, with "-" reported as 0.
    HRESULT GetTrailerExtraValueForScanNum(LONG scan, BSTR, VARIANT* value) override {
        VariantInit(value);
        value->vt = VT_I4;
        value->lVal = at(scan).charge == "-" ? 0 : std::stol(at(scan).charge);
        return S_OK;
    }
    HRESULT IsCentroidScanForScanNum(LONG scan, SHORT* centroided) override {
        // Checks the stated range, not the scan lines. With "last 3" and a single scan line,
        // number 2 passes and at() then reports it as not centroided.
        if (scan < m_data.first || scan > m_data.last) return 0x80002101;
        *centroided = static_cast<SHORT>(at(scan).centroided);
        return S_OK;
    }
    HRESULT GetMassListFromScanNum(LONG* scan, BSTR, LONG, LONG, LONG, LONG, double*, VARIANT* list, VARIANT* flags,
                                   LONG* size) override {
        // Returns before the outputs are touched, so list, flags and size stay as the caller left
        // them.
        if (m_data.failures.count("spectrum")) return m_data.failures["spectrum"];
        const auto points = pairsOf(at(*scan).points, ',');
        VariantInit(flags);
        VariantInit(list);
        list->vt = VT_ARRAY | VT_R8;
        // The array holds the points of the scan line even when a listsize line makes the reported
        // size larger.
        list->parray = pairArray(points);
        *size = m_data.values.count("listsize") ? std::stol(m_data.values["listsize"]) : static_cast<LONG>(points.size());
        return S_OK;
    }
    HRESULT GetPrecursorInfoFromScanNum(LONG scan, VARIANT* info, LONG* count) override {
        const auto records = pairsOf(at(scan).precursors, ';');
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(records.size() * kPrecursorRecordBytes));
        void* bytes = nullptr;
        SafeArrayAccessData(array, &bytes);
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Records lie back to back. In each, the m/z is a double at byte 8 and the charge a
            // 16-bit integer at byte 16, so "700.25:2" stores 700.25 and 2. Without records the
            // loop never uses the pointer.
            uint8_t* record = static_cast<uint8_t*>(bytes) + i * kPrecursorRecordBytes;
            // pairsOf() gives the charge as a double; it must be narrowed before its bytes are
            // copied.
            const int16_t charge = static_cast<int16_t>(records[i].second);
            std::memcpy(record + 8, &records[i].first, 8);
            std::memcpy(record + 16, &charge, 2);
        }
        // Has to balance SafeArrayAccessData(), since a locked array cannot be destroyed by the
        // caller.
        SafeArrayUnaccessData(array);
        VariantInit(info);
        info->vt = VT_ARRAY | VT_UI1;
        info->parray = array;
        *count = static_cast<LONG>(records.size());
        return S_OK;
    }
    HRESULT GetSampleName(BSTR* v) override { return text("name", v); }
    HRESULT GetSampleId(BSTR* v) override { return text("id", v); }
    HRESULT GetComment(BSTR* v) override { return text("comment", v); }
    HRESULT GetOperator(BSTR* v) override { return text("operator", v); }
    HRESULT GetInstrumentName(BSTR* v) override { return text("instrument", v); }
    HRESULT GetInstrumentMethod(BSTR* v) override { return text("method", v); }
    HRESULT GetProcessingMethod(BSTR* v) override { return text("process", v); }
    HRESULT GetVialPosition(BSTR* v) override { return text("vial", v); }
    // An OLE automation date counts days from 1899-12-30: 45000 is 2023-03-15, and .25 of a day is
    // 06:00.
    HRESULT GetCreationDate(double* date) override {
        *date = 45000.25;
        return S_OK;
    }
    HRESULT GetVersionNumber(LONG* version) override {
        *version = 66;
        return S_OK;
    }
    // The header test in test_xcalibur_plugin.cpp expects these fixed numbers as text, for example
    // "Injection Volume|5".
    HRESULT GetInjectionVolume(double* v) override { return number(5.0, v); }
    HRESULT GetDilutionFactor(double* v) override { return number(1.0, v); }
    HRESULT GetMassResolution(double* v) override { return number(0.5, v); }
    HRESULT GetLowMass(double* v) override { return number(50.0, v); }
    HRESULT GetHighMass(double* v) override { return number(2000.0, v); }

    // Static, so the count outlives the objects and adds up over all of them.
    static std::atomic<int> s_closed;

private:
    // Maps a scan number to its line: with first 5, number 7 is index 2. Numbers outside the
    // stored scans get the shared empty scan, which keeps the vector access in bounds.
    const Scan& at(LONG scan) {
        static const Scan none;
        const long index = scan - m_data.first;
        return index >= 0 && index < static_cast<long>(m_data.scans.size()) ? m_data.scans[index] : none;
    }
    // A key without a line gives an empty string and S_OK; operator[] also adds that key to the
    // map.
    HRESULT text(const std::string& key, BSTR* value) {
        *value = com::allocBstr(PAL::fromUtf8(m_data.values[key]));
        return S_OK;
    }
    static HRESULT number(double n, double* value) {
        *value = n;
        return S_OK;
    }

    // Starts at one: the creator holds the first reference and gives it up with Release().
    std::atomic<ULONG> m_refs{1};
    RawData m_data;
};

std::atomic<int> RawFile::s_closed{0};

}  // namespace

FAKE_COM_SERVER_EXPORTS(RawFile, kClsidRawFile)

extern "C" __attribute__((visibility("default"))) int FakeRawFileClosed() { return RawFile::s_closed; }
