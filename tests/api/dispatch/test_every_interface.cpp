// Every dual interface of the engine's type library driven through IDispatch::Invoke, member by
// member, from the table written from the library's description. The objects are the ones a
// client meets on the main road: a two-scan mzXML run opened, its scans picked with the fit data
// kept, options, monitors, specifications, a project with a member stream and search-status
// records. For every member:
// - the member is found by name;
// - one argument too many gives DISP_E_BADPARAMCOUNT;
// - a required argument left out gives DISP_E_BADPARAMCOUNT (methods and getters) or
//   DISP_E_PARAMNOTOPTIONAL (puts), and one passed as missing gives DISP_E_PARAMNOTOPTIONAL;
// - each argument of a wrong type, the others right, gives DISP_E_TYPEMISMATCH naming it;
// - a property get returns its declared type, or fails only as the table of expected failures
//   below says, as DISP_E_EXCEPTION with the member's code.
// None of these calls but the property gets reaches a member.

#include "data_test_support.h"
#include "eng/peak_detector.h"
#include "platform/com/type_library.h"
#include "platform/com/variant_holder.h"
#include "raxoapi_dispatch_table.h"
#include "streamkitapi_idl.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using com::ComPtr;
using datatest::missingArgument;
using datatest::Text;
using dispatchtable::Interface;
using dispatchtable::Member;
using dispatchtable::Param;

constexpr HRESULT hr(uint32_t value) { return static_cast<HRESULT>(value); }
const HRESULT kNotSet = hr(0x8004041Au);
const HRESULT kNotInLabel = hr(0x80040807u);

// Property gets that fail on the objects of this fixture, and why: (interface, member or null
// for every member, code).
struct ExpectedFailure {
  const wchar_t* interfaceName;
  const wchar_t* member;
  HRESULT code;
};
const ExpectedFailure kExpectedFailures[] = {
    // The run's MS/MS scan has a precursor m/z but no charge, and a label of no kind.
    {L"IScan", L"PrecursorCharge", kNotSet},
    {L"IScan2", L"PrecursorCharge", kNotSet},
    {L"IScanLabel", nullptr, kNotInLabel},
    {L"IScanLabel2", nullptr, kNotInLabel},
};

const ExpectedFailure* expectedFailure(const Interface& itf, const Member& member) {
  for (const ExpectedFailure& f : kExpectedFailures)
    if (std::wstring(f.interfaceName) == itf.name && (f.member == nullptr || std::wstring(f.member) == member.name))
      return &f;
  return nullptr;
}

std::string narrow(const wchar_t* text) { return PAL::toUtf8(text); }

VARIANT scalarOf(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  switch (vt) {
    case VT_I4: v.lVal = 1; break;
    case VT_I2: v.iVal = 1; break;
    case VT_R8: v.dblVal = 1.0; break;
    case VT_R4: v.fltVal = 1.0f; break;
    case VT_BOOL: v.boolVal = VARIANT_FALSE; break;
    case VT_BSTR: v.bstrVal = SysAllocString(L""); break;
    default: v.vt = VT_EMPTY; break;  // interfaces: a null object; VARIANT: empty
  }
  return v;
}

// A value that no parameter type but VARIANT accepts: an array of numbers.
VARIANT wrongValue() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  return v;
}

// The arguments of one call, in declaration order, with the variants that out parameters
// refer to; cleared at the end.
class Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  ~Arguments() {
    for (VARIANT& v : m_values) VariantClear(&v);
    for (VARIANT& v : m_targets) VariantClear(&v);
  }

  // Right values for every parameter: scalars, null objects, missing optional variants and
  // references for out parameters.
  void fill(const Member& member) {
    m_targets.resize(member.paramCount);
    for (VARIANT& v : m_targets) VariantInit(&v);
    for (unsigned i = 0; i < member.paramCount; ++i) m_values.push_back(rightValue(member.params[i], i));
  }
  void replace(unsigned index, VARIANT value) {
    VariantClear(&m_values[index]);
    m_values[index] = value;
  }
  void push(VARIANT value) { m_values.push_back(value); }
  unsigned count() const { return static_cast<unsigned>(m_values.size()); }

  // DISPPARAMS over the values (reversed, as COM passes them); a put names its value.
  DISPPARAMS params(bool put) {
    m_reversed.assign(m_values.rbegin(), m_values.rend());
    return DISPPARAMS{m_reversed.empty() ? nullptr : m_reversed.data(), put ? &m_putId : nullptr, count(),
                      put ? 1u : 0u};
  }

 private:
  VARIANT rightValue(const Param& p, unsigned index) {
    if (p.out) {
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_BYREF | VT_VARIANT;
      v.pvarVal = &m_targets[index];
      return v;
    }
    if (p.vt == VT_VARIANT && p.optional) return missingArgument();
    return scalarOf(p.vt);
  }

  std::vector<VARIANT> m_values;
  std::vector<VARIANT> m_targets;
  std::vector<VARIANT> m_reversed;
  DISPID m_putId = DISPID_PROPERTYPUT;
};

bool isPut(const Member& m) { return m.kind == DISPATCH_PROPERTYPUT || m.kind == DISPATCH_PROPERTYPUTREF; }

class EveryInterfaceTest : public datatest::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
    useLinkedPlugins({"libraxo_ds_mzxml.so"});
    m_run = m_folder + "/run-2scans.mzXML";
    std::filesystem::copy_file(HALVORN_TEST_DATA_DIR "/mzxml/run-2scans.mzXML", m_run);
    ASSERT_NO_FATAL_FAILURE(makeObjects());
  }
  void TearDown() override {
    m_queried.clear();
    m_objects.clear();
    SysFreeString(m_taskId);
    m_taskId = nullptr;
    apitest::pumpUntil([] { return raxoeng::PeakDetector::sweepReleasedJobs() == 0; });
    DataApiTest::TearDown();
  }

  template <class T>
  ComPtr<T> keep(ComPtr<T> object) {
    EXPECT_TRUE(object);
    if (object) m_objects.push_back(ComPtr<IUnknown>::queryFrom(object.get()));
    return object;
  }

  void makeObjects();
  IDispatch* instanceOf(const Interface& itf);
  void checkMember(IDispatch* dispatch, const Interface& itf, const Member& member);
  void checkGet(IDispatch* dispatch, DISPID id, const Interface& itf, const Member& member);

  std::string m_run;
  std::vector<ComPtr<IUnknown>> m_objects;
  std::vector<ComPtr<IUnknown>> m_queried;
  BSTR m_taskId = nullptr;
};

void EveryInterfaceTest::makeObjects() {
  // The run, its header and scans.
  auto sources = keep(create<IDataSourceCollection2>(CLSID_DataSourceCollection));
  ComPtr<IDataSourceObj> source;
  ASSERT_EQ(open(sources.get(), m_run, source, datatest::kMzXml), S_OK);
  keep(source);
  ComPtr<IDataSourceHeader> header;
  ASSERT_EQ(source->get_Header(header.put()), S_OK);
  keep(header);
  ComPtr<IScanCollection> scans;
  ASSERT_EQ(sources->get_Scans(scans.put()), S_OK);
  keep(scans);
  ComPtr<IScan> scan;  // the MS/MS scan
  ASSERT_EQ(scans->get_Item(2, scan.put()), S_OK);
  keep(scan);
  ComPtr<IScanLabel> label;
  ASSERT_EQ(scan->get_Label(label.put()), S_OK);
  keep(label);
  ComPtr<IScanTypeCollection> types;
  ASSERT_EQ(ComPtr<IScanCollection2>::queryFrom(scans.get())->GetUniqueScanTypes(types.put()), S_OK);
  keep(types);
  ComPtr<IScanType> type;
  ASSERT_EQ(types->get_Item(1, type.put()), S_OK);
  keep(type);

  // The driver with fit data kept; its spectrum, TIC and one job over the scans.
  auto driver = keep(create<IStrovel3>(CLSID_Strovel));
  auto features = keep(create<IStrovelFeatures>(CLSID_StrovelFeatures));
  ASSERT_EQ(features->put_RetainFitData(1), S_OK);
  ASSERT_EQ(driver->putref_Features(features.get()), S_OK);
  ComPtr<IProcessingOptions> options;
  ASSERT_EQ(driver->get_ProcessingOptions(options.put()), S_OK);
  keep(options);
  const apitest::OptionViews views = apitest::optionViews(options.get());
  keep(views.ms);
  auto msms = keep(views.msms);
  keep(views.timeDomain);
  keep(views.selection);
  // MS/MS charges from the defaults and one peak per list suffice, as the desktop program sets them.
  com::VariantHolder none;
  none->vt = VT_ARRAY | VT_VARIANT;
  none->parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  ASSERT_EQ(msms->put_PrecursorChargeSources(*none.get()), S_OK);
  ASSERT_EQ(msms->put_MinPeakCount(1), S_OK);
  ASSERT_EQ(driver->put_ProcessingOptions(options.get()), S_OK);
  ComPtr<ISpectrum> spectrum;
  ASSERT_EQ(driver->CreateSpectrum(scans.get(), spectrum.put()), S_OK);
  keep(spectrum);
  auto ticOptions = keep(create<ITICOptions>(CLSID_TICOptions));
  ComPtr<ITIC2> tic;
  ASSERT_EQ(driver->CreateTIC2(scans.get(), ticOptions.get(), tic.put()), S_OK);
  keep(tic);
  ComPtr<IPeakListCollection> lists;
  ASSERT_EQ(driver->CreatePeakLists(scans.get(), lists.put()), S_OK);
  keep(lists);
  raxoProcessingStatus_e status = raxoProcessingStatusInProgress;
  apitest::pumpUntil([&] {
    lists->get_Status(&status);
    return status != raxoProcessingStatusInProgress;
  });
  ASSERT_EQ(status, raxoProcessingStatusCompleted);
  ComPtr<IPeakList> list;
  ASSERT_EQ(lists->get_Item(1, list.put()), S_OK);
  keep(list);
  ComPtr<IPeakCollection> peaks;
  ASSERT_EQ(list->get_Peaks(peaks.put()), S_OK);
  keep(peaks);
  ComPtr<IPeak> peak;
  ASSERT_EQ(peaks->get_Item(1, peak.put()), S_OK);
  keep(peak);
  ComPtr<IXYTrace> trace;
  ASSERT_EQ(ComPtr<IPeak3>::queryFrom(peak.get())->get_FitTrace(trace.put()), S_OK);
  keep(trace);
  keep(create<IPeakListFormatOptions3>(CLSID_PeakListFormatOptions));

  // Monitors.
  auto monitor = keep(create<IMonitor>(CLSID_Monitor));
  auto composite = keep(create<ICompositeMonitor>(CLSID_CompositeMonitor));
  ASSERT_EQ(composite->AssignToAll(monitor.get()), S_OK);

  // A specification of the run in a collection, and open parameters with every value set.
  auto spec = keep(create<IDataSourceSpec>(CLSID_DataSourceSpec));
  Text path(m_run);
  ASSERT_EQ(spec->put_Format(raxoDataSourceFormatMzXML), S_OK);
  ASSERT_EQ(spec->put_Path(path), S_OK);
  ASSERT_EQ(spec->put_Sample(1), S_OK);
  auto specs = keep(create<IDataSourceSpecCollection>(CLSID_DataSourceSpecCollection));
  ASSERT_EQ(specs->Add(spec.get()), S_OK);
  auto params = keep(create<IDataSourceParams2>(CLSID_DataSourceParams));
  ASSERT_EQ(params->put_ScanType(raxoScanTypeMSMS), S_OK);
  ASSERT_EQ(params->put_PrecursorMZRatio(500.25), S_OK);
  ASSERT_EQ(params->put_PrecursorCharge(2), S_OK);
  ASSERT_EQ(params->put_IsCentroided(VARIANT_TRUE), S_OK);

  // A project of the run with a member stream open, and search-status records.
  auto manager = keep(create<IRAXOProjectManager>(CLSID_RAXOProjectManager));
  ComPtr<IRAXOProject> project;
  Text projectPath(m_folder + "/work.raxo");
  ASSERT_EQ(manager->Create(projectPath, 0, sources.get(), missingArgument(), project.put()), S_OK);
  keep(project);
  ComPtr<IRAXOProjectIOStream> stream;
  ASSERT_EQ(project->OpenStream(raxoProjectStmFlagWrite, raxoProjectStmDrevo, missingArgument(), stream.put()), S_OK);
  keep(stream);
  auto search = keep(create<IParvexSearchStatus>(CLSID_ParvexSearchStatus));
  m_taskId = SysAllocString(L"task-1");
  ASSERT_EQ(search->put_TaskId(m_taskId), S_OK);
  auto searches = keep(create<IParvexSearchStatusCollection>(CLSID_ParvexSearchStatusCollection));
  ASSERT_EQ(searches->Add(search.get()), S_OK);
}

// The first object of the fixture that answers the interface, as that interface's IDispatch.
IDispatch* EveryInterfaceTest::instanceOf(const Interface& itf) {
  for (const auto& object : m_objects) {
    void* found = nullptr;
    if (FAILED(object->QueryInterface(*itf.iid, &found)) || found == nullptr) continue;
    // A dual interface begins with IDispatch's slots.
    auto* dispatch = static_cast<IDispatch*>(found);
    m_queried.push_back(ComPtr<IUnknown>::attach(dispatch));
    return dispatch;
  }
  return nullptr;
}

void EveryInterfaceTest::checkMember(IDispatch* dispatch, const Interface& itf, const Member& member) {
  LPOLESTR name = const_cast<LPOLESTR>(member.name);
  DISPID id = DISPID_UNKNOWN;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  const bool put = isPut(member);
  VARIANT result;
  VariantInit(&result);

  if (!put) {
    Arguments tooMany;
    tooMany.fill(member);
    tooMany.push(scalarOf(VT_I4));
    DISPPARAMS params = tooMany.params(false);
    EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, member.kind, &params, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT)
        << "one argument too many";
    VariantClear(&result);
  }

  unsigned required = 0;
  for (unsigned i = 0; i < member.paramCount; ++i) required += member.params[i].optional ? 0 : 1;
  if (required > 0) {
    Arguments none;
    DISPPARAMS params = none.params(false);
    EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, member.kind, &params, &result, nullptr, nullptr),
              put ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT)
        << "no arguments";
    VariantClear(&result);
  }

  for (unsigned i = 0; i < member.paramCount; ++i) {
    const Param& p = member.params[i];
    const UINT position = member.paramCount - 1 - i;  // where DISPPARAMS holds argument i
    // A VARIANT takes every value: there is no wrong type, and the member decides about missing.
    if (p.vt == VT_VARIANT && !p.out) continue;
    if (!p.optional) {
      Arguments missing;
      missing.fill(member);
      missing.replace(i, missingArgument());
      DISPPARAMS params = missing.params(put);
      UINT argErr = 99;
      EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, member.kind, &params, &result, nullptr, &argErr),
                DISP_E_PARAMNOTOPTIONAL)
          << "argument " << narrow(p.name) << " passed as missing";
      EXPECT_EQ(argErr, position) << narrow(p.name);
      VariantClear(&result);
    }
    Arguments wrong;
    wrong.fill(member);
    wrong.replace(i, wrongValue());
    DISPPARAMS params = wrong.params(put);
    UINT argErr = 99;
    EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, member.kind, &params, &result, nullptr, &argErr), DISP_E_TYPEMISMATCH)
        << "argument " << narrow(p.name) << " of a wrong type";
    EXPECT_EQ(argErr, position) << narrow(p.name);
    VariantClear(&result);
  }

  if (member.kind == DISPATCH_PROPERTYGET) checkGet(dispatch, id, itf, member);
}

void EveryInterfaceTest::checkGet(IDispatch* dispatch, DISPID id, const Interface& itf, const Member& member) {
  // Index 1, the scan of id 1, time in seconds, the task id of the fixture's record.
  const std::map<std::wstring, std::function<VARIANT()>> values = {
      {L"lIndex", [] { return scalarOf(VT_I4); }},
      {L"lScanNum", [] { return scalarOf(VT_I4); }},
      {L"eUnits", [] {
         VARIANT v = scalarOf(VT_I4);
         v.lVal = raxoUnitsSeconds;
         return v;
       }},
      {L"sTaskId", [this] {
         VARIANT v;
         VariantInit(&v);
         v.vt = VT_BSTR;
         v.bstrVal = SysAllocString(m_taskId);
         return v;
       }},
  };
  Arguments arguments;
  for (unsigned i = 0; i < member.paramCount; ++i) {
    auto value = values.find(member.params[i].name);
    ASSERT_NE(value, values.end()) << "no value for " << narrow(member.params[i].name);
    arguments.push(value->second());
  }
  DISPPARAMS params = arguments.params(false);
  com::VariantHolder result;
  EXCEPINFO excep{};
  const HRESULT got = dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, result.get(), &excep, nullptr);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
  if (const ExpectedFailure* failure = expectedFailure(itf, member)) {
    EXPECT_EQ(got, DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, failure->code);
    return;
  }
  ASSERT_EQ(got, S_OK) << "code " << std::hex << excep.scode;
  if (member.result == VT_VARIANT) return;  // any type is the declared one
  ASSERT_EQ(result->vt, member.result);
  if (member.resultIid == nullptr || result->punkVal == nullptr) return;
  ComPtr<IUnknown> declared;
  EXPECT_EQ(result->punkVal->QueryInterface(*member.resultIid, declared.putVoid()), S_OK)
      << "the object answers its declared interface";
}

TEST_F(EveryInterfaceTest, EveryMemberAnswersThroughDispatch) {
  for (const Interface& itf : dispatchtable::kInterfaces) {
    SCOPED_TRACE(narrow(itf.name));
    IDispatch* dispatch = instanceOf(itf);
    ASSERT_NE(dispatch, nullptr) << "no object of the fixture answers " << narrow(itf.name);
    for (unsigned m = 0; m < itf.memberCount; ++m) {
      const Member& member = itf.members[m];
      SCOPED_TRACE(narrow(member.name) + (isPut(member) ? " put" : ""));
      checkMember(dispatch, itf, member);
    }
  }
}

// Every dual interface of the compiled library is in the table, so none escapes the test above.
TEST(EveryInterfaceTable, CoversEveryDualInterfaceOfTheLibrary) {
  const com::TypeLibDesc& library = raxoapiTypeLib();
  for (size_t i = 0; i < library.interfaceCount; ++i) {
    const com::InterfaceDesc& described = library.interfaces[i];
    if (!described.dual) continue;
    bool listed = false;
    for (const Interface& itf : dispatchtable::kInterfaces) listed = listed || *itf.iid == *described.iid;
    EXPECT_TRUE(listed) << narrow(described.name);
  }
}

}  // namespace
