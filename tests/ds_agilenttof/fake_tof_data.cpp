// A stand-in for the Agilent TOF component, for the plug-in's tests: an in-process server
// library (DllGetClassObject, DllRegisterServer) whose "WIFF files" are text files of lines:
//   type <n>                        file type (default 2)
//   samples <n>                     sample count (default 1)
//   info <time> <name>|<id>|<comment>|<method>|<process>
//   source <text>                   ion source
//   param <name>|<value>            one parameter record
//   period                          starts a period
//   experiment <polarity> <format> <scan type>    starts an experiment of the current period
//   cycle <seconds> <tic> <points|->              points "mz:intensity,mz:intensity"
//   cyclecount <n> / ticlength <n> / lbound <n>   overrides for the current experiment's
//                                   cycle count, intensity array length, time array lower bound
//   speclength <n>                  intensity array length of every spectrum
//   fail <call> <hresult in hex>    the call fails (type, open, close, samples, info, params,
//                                   periods, spectrum)
// It counts the instances created and alive and the close calls.

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agilent_tof_com.h"
#include "fake_com_server.h"
#include "pal/code_cvt.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"

namespace {

using namespace agilenttof;

// One point of the chromatogram with its spectrum: GetChromatogram hands out seconds and tic,
// GetSpectrum hands out points. The position in Experiment::cycles is the index by which
// GetSpectrum finds it.
struct Cycle {
    double seconds = 0, tic = 0;
    std::vector<std::pair<double, double>> points;
};

struct Experiment {
    ExperimentInfo info{};
    std::vector<Cycle> cycles;
    // -1 means no override. GetCycleCount compares with exactly -1, so "cyclecount -5" goes out as
    // the answer -5.
    long cycleCount = -1;
    // Here a negative value of whatever size means no override, because doubles() tests for less
    // than zero.
    long ticLength = -1;
    long lowerBound = 0;
};

struct TofFile {
    long type = 2;
    long samples = 1;
    long time = 0;
    // GetSampleInfo reads entries 0 to 4 without checking the size, so there must be five strings
    // even when the text file has no info line.
    std::vector<std::wstring> info{L"", L"", L"", L"", L""};
    std::wstring source;
    std::vector<std::pair<std::wstring, std::wstring>> params;
    std::vector<std::vector<Experiment>> periods;
    long specLength = -1;
    std::map<std::string, HRESULT> failures;
};

std::atomic<int> g_created{0};
std::atomic<int> g_alive{0};
std::atomic<int> g_closed{0};

// A trailing separator gives no empty last part and an empty text gives no part at all: "Vcap|"
// becomes the single part "Vcap". Callers must allow for fewer parts than they expect.
std::vector<std::wstring> split(const std::string& text, char separator) {
    std::vector<std::wstring> parts;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, separator)) parts.push_back(PAL::fromUtf8(item));
    return parts;
}

// Extraction with >> stops in front of the blank after a field, so the remainder starts with that
// blank and substr(1) drops it: " ESI" becomes "ESI". Further blanks inside the text are kept.
std::string rest(std::istringstream& fields) {
    std::string text;
    std::getline(fields, text);
    return text.empty() ? text : text.substr(1);
}

// "100:1,101:2" gives (100, 1) and (101, 2) in the order written. A cycle without points needs the
// "-", since its field is read as one word and cannot be left blank.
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

// Returns false only if the file cannot be opened. A setting without a line keeps the value it
// had, which is the TofFile default on a first read, and a line with an unknown key is skipped.
bool readFile(const std::string& path, TofFile& file) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        // Looked up again for each line, because adding a period or an experiment can move the
        // vectors' elements. It is null until the latest period has an experiment, so cycle,
        // cyclecount, ticlength and lbound lines must come after an experiment line.
        Experiment* current = file.periods.empty() || file.periods.back().empty() ? nullptr : &file.periods.back().back();
        if (key == "type") fields >> file.type;
        else if (key == "samples") fields >> file.samples;
        else if (key == "info") {
            fields >> file.time;
            file.info = split(rest(fields), '|');
            // split() may return fewer than five parts, for example two for "A|B"; the missing
            // ones become empty strings here so that GetSampleInfo can index all five.
            file.info.resize(5);
        } else if (key == "source") file.source = PAL::fromUtf8(rest(fields));
        else if (key == "param") {
            const auto parts = split(rest(fields), '|');
            file.params.emplace_back(parts.at(0), parts.size() > 1 ? parts[1] : L"");
        } else if (key == "period") file.periods.emplace_back();
        else if (key == "experiment") {
            Experiment experiment;
            fields >> experiment.info.polarity >> experiment.info.dataFormat >> experiment.info.scanType;
            file.periods.back().push_back(experiment);
        } else if (key == "cycle") {
            Cycle cycle;
            std::string points;
            fields >> cycle.seconds >> cycle.tic >> points;
            cycle.points = pointsOf(points);
            current->cycles.push_back(cycle);
        } else if (key == "cyclecount") fields >> current->cycleCount;
        else if (key == "ticlength") fields >> current->ticLength;
        else if (key == "lbound") fields >> current->lowerBound;
        else if (key == "speclength") fields >> file.specLength;
        else if (key == "fail") {
            std::string call, code;
            fields >> call >> code;
            // stoul rather than stoi, because failure codes have the top bit set: 80004005 does
            // not fit a positive 32-bit int. The cast turns it into the negative HRESULT E_FAIL.
            file.failures[call] = static_cast<HRESULT>(std::stoul(code, nullptr, 16));
        }
    }
    return true;
}

// The caller owns the returned array. A negative length takes the size of values; otherwise the
// array has exactly that many elements, cut off or filled up with 0.0. Two values with length 3
// give a third element of 0.0, which is how arrays of unequal size are produced.
SAFEARRAY* doubles(const std::vector<double>& values, long length, long lowerBound) {
    const long size = length < 0 ? static_cast<long>(values.size()) : length;
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, lowerBound, static_cast<ULONG>(size));
    for (long i = 0; i < size; ++i) {
        // SafeArrayPutElement counts from the array's lower bound, not from zero: with lower bound
        // 1 the first value goes to index 1.
        LONG index = lowerBound + i;
        const double value = i < static_cast<long>(values.size()) ? values[i] : 0.0;
        SafeArrayPutElement(array, &index, &value);
    }
    return array;
}

// Answers from m_file, which GetFileType fills, so that call has to come before the others; until
// then they see the defaults of TofFile. Sample numbers are ignored: each sample of a file gives
// the same answers.
class TofData final : public ITofData {
public:
    TofData() {
        ++g_created;
        ++g_alive;
    }
    ~TofData() { --g_alive; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // ITofData also serves as the object's IUnknown and IDispatch, so one pointer answers all
        // three ids. The reference added below belongs to the caller.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidTofData) {
            *object = static_cast<ITofData*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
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

    HRESULT GetFileType(BSTR path, LONG* type) override {
        // The length comes from the BSTR itself rather than from a search for a terminating zero.
        if (!readFile(PAL::toUtf8(std::wstring(path, SysStringLen(path))), m_file)) return fail("no such file", E_FAIL);
        // This can be tested only after reading, since the list of failures is in the file just
        // read. The type is then left unwritten.
        if (m_file.failures.count("type")) return failure("type");
        *type = m_file.type;
        return S_OK;
    }
    // The path is not used, as the content was loaded by GetFileType; the call exists to succeed
    // or to fail on request.
    HRESULT OpenFile(BSTR) override { return failure("open"); }
    HRESULT CloseFile() override {
        // Counted before the result is decided, so a close that is told to fail still shows up in
        // FakeTofCounters.
        ++g_closed;
        return failure("close");
    }
    HRESULT GetSampleCount(LONG* count) override {
        *count = m_file.samples;
        return failure("samples");
    }
    HRESULT GetSampleInfo(LONG, SampleInfo* info) override {
        // The fields are filled even when "fail info" makes the call return an error, and the
        // strings are newly allocated for the caller.
        info->acquisitionTime = static_cast<int32_t>(m_file.time);
        info->sampleName = com::allocBstr(m_file.info[0]);
        info->sampleId = com::allocBstr(m_file.info[1]);
        info->comment = com::allocBstr(m_file.info[2]);
        info->acquisitionMethod = com::allocBstr(m_file.info[3]);
        info->processMethod = com::allocBstr(m_file.info[4]);
        return failure("info");
    }
    HRESULT GetIonSource(LONG, BSTR* text) override {
        *text = com::allocBstr(m_file.source);
        return S_OK;
    }
    HRESULT GetParameters(LONG, BSTR, SAFEARRAY** parameters, LONG* count) override {
        if (m_file.failures.count("params")) return failure("params");
        // The first dimension picks name (0) or value (1), the second the record: the value of the
        // third parameter is at {1, 2}.
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(m_file.params.size()), 0}};
        *parameters = SafeArrayCreate(VT_BSTR, 2, bounds);
        for (LONG i = 0; i < static_cast<LONG>(m_file.params.size()); ++i) {
            LONG name[2] = {0, i};
            LONG value[2] = {1, i};
            BSTR nameText = com::allocBstr(m_file.params[i].first);
            BSTR valueText = com::allocBstr(m_file.params[i].second);
            SafeArrayPutElement(*parameters, name, nameText);
            SafeArrayPutElement(*parameters, value, valueText);
            // SafeArrayPutElement stores its own copy of a BSTR, so the two strings made for this
            // record must be freed here.
            SysFreeString(nameText);
            SysFreeString(valueText);
        }
        *count = 0;
        return S_OK;
    }
    HRESULT GetPeriodCount(LONG, LONG* count) override {
        *count = static_cast<LONG>(m_file.periods.size());
        return failure("periods");
    }
    HRESULT GetExperimentCount(LONG, LONG period, LONG* count) override {
        *count = static_cast<LONG>(m_file.periods.at(period).size());
        return S_OK;
    }
    HRESULT GetExperimentInfo(LONG, LONG period, LONG experiment, ExperimentInfo* info) override {
        *info = m_file.periods.at(period).at(experiment).info;
        return S_OK;
    }
    HRESULT GetCycleCount(LONG, LONG period, LONG experiment, LONG* count) override {
        // With an override the count no longer agrees with the cycles that GetChromatogram
        // returns, which lets a test check how the plug-in compares the two.
        const Experiment& e = m_file.periods.at(period).at(experiment);
        *count = e.cycleCount != -1 ? e.cycleCount : static_cast<LONG>(e.cycles.size());
        return S_OK;
    }
    HRESULT Reserved12() override { return E_NOTIMPL; }
    HRESULT Reserved13() override { return E_NOTIMPL; }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT GetSpectrum(LONG, LONG period, LONG experiment, double* cycle, SAFEARRAY** mz, SAFEARRAY** intensity,
                        LONG* count) override {
        // Tested before any array is made, so a failing call hands out nothing that would have to
        // be freed.
        if (m_file.failures.count("spectrum")) return failure("spectrum");
        // The cycle arrives as a pointer to a double and is cut to a whole number: 1.0 selects the
        // second cycle of the experiment.
        const Cycle& c = m_file.periods.at(period).at(experiment).cycles.at(static_cast<std::size_t>(*cycle));
        // speclength applies to the intensities alone, so it can make the two arrays differ in
        // length. The count goes out as 0 in any case; the sizes are in the arrays.
        std::vector<double> masses, intensities;
        for (const auto& point : c.points) {
            masses.push_back(point.first);
            intensities.push_back(point.second);
        }
        *mz = doubles(masses, -1, 0);
        *intensity = doubles(intensities, m_file.specLength, 0);
        *count = 0;
        return S_OK;
    }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    HRESULT GetChromatogram(LONG, LONG period, LONG experiment, double*, SAFEARRAY** times, SAFEARRAY** intensities,
                            LONG* count) override {
        // lbound shifts the time array only and ticlength resizes the intensity array only, so
        // each inconsistency can be tested by itself.
        const Experiment& e = m_file.periods.at(period).at(experiment);
        std::vector<double> seconds, tics;
        for (const Cycle& c : e.cycles) {
            seconds.push_back(c.seconds);
            tics.push_back(c.tic);
        }
        *times = doubles(seconds, -1, e.lowerBound);
        *intensities = doubles(tics, e.ticLength, 0);
        *count = 0;
        return S_OK;
    }

private:
    // Gives S_OK for a call without a fail line, so a method can end with it. Otherwise the error
    // text names the call, as in "fake spectrum failure".
    HRESULT failure(const std::string& call) {
        const auto found = m_file.failures.find(call);
        if (found == m_file.failures.end()) return S_OK;
        return fail("fake " + call + " failure", found->second);
    }
    // The text is recorded as COM error information before the code is returned, which is where
    // the plug-in can pick it up for its own message.
    static HRESULT fail(const std::string& text, HRESULT hr) {
        com::recordErrorInfo(kIidTofData, L"FakeTofData", PAL::fromUtf8(text));
        return hr;
    }

    // Starts at 1: a new object already counts the reference of its creator, so one Release
    // without a further AddRef deletes it.
    std::atomic<ULONG> m_refs{1};
    TofFile m_file;
};

}  // namespace

FAKE_COM_SERVER_EXPORTS(TofData, kClsidTofData)

// Instances created and still alive, and close calls, since the library was loaded.
extern "C" __attribute__((visibility("default"))) void FakeTofCounters(int* created, int* alive, int* closed) {
    *created = g_created;
    *alive = g_alive;
    *closed = g_closed;
}
