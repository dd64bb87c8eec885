// Peak lists through the COM interface: formatted text as lines, exports to a client's stream,
// the precursor values and the list's scans, over engine lists built by hand.

#include "export_fixtures.h"
#include "peaks_api_support.h"
#include "pal/code_cvt.h"
#include "recording_stream.h"

#include <set>

namespace {

using apitest::ApiTest;
using apitest::RecordingStream;
using com::ComPtr;
using peakapi::comList;
using peakapi::formatOptions;
using peakapi::missingArgument;

// Checks what a client sees of a single peak list: a test wraps an engine list with comList and
// calls the COM methods on the wrapper. Results come back as out-parameters, as text in a VARIANT,
// or through a RecordingStream, which logs the begin and end calls beside the text written. SetUp
// has to register libstreamkit.so first, since the line output fails without its class. Failures
// are judged by HRESULT and, where it matters, by the error record as well.
class PeakListTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
  }

  // A list of two peaks with precursor 500.25 and the given charges (none: an MS list).
  PAL::SmartPtr<raxoeng::PeakList> listWithCharges(const std::set<int16_t>& charges) {
    const double precursor = charges.empty() ? 0.0 : 500.25;
    PAL::SmartPtr<raxoeng::PeakList> list(
        new raxoeng::PeakList(m_source.pool, m_source.group(1, {10}, 2),
                              export_test::peaks({export_test::peak(175.119, 10.0, 1), export_test::peak(262.151, 20.0, 1)}),
                              precursor, charges));
    list->setId(1);
    return list;
  }

  // Returns a borrowed pointer: m_streams takes over the inner unknown, so the stream lives as
  // long as the fixture and callers must not release it.
  RecordingStream* newStream() {
    RecordingStream* stream = nullptr;
    EXPECT_EQ(com::createObject(&stream), S_OK);
    m_streams.push_back(ComPtr<IUnknown>::attach(stream->innerUnknown()));
    return stream;
  }

  export_test::Source m_source;
  std::vector<ComPtr<IUnknown>> m_streams;
};

TEST_F(PeakListTest, FormattedPgfComesAsLinesWithoutBreaks) {
  ComPtr<IPeakList3> list = comList(listWithCharges({2}));
  com::VariantHolder lines;
  ASSERT_EQ(list->GenerateFormattedPeakData(formatOptions(raxoPeakListFormatPGF).get(), lines.get()), S_OK);
  const std::vector<std::wstring> text = peakapi::elementsOf(*lines.get(), VT_BSTR);
  EXPECT_NE(std::find(text.begin(), text.end(), L"BEGIN IONS"), text.end());
  EXPECT_NE(std::find(text.begin(), text.end(), L"END IONS"), text.end());
  for (const std::wstring& line : text) EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos) << line;
}

TEST_F(PeakListTest, MzDataIsExportedButNotFormattedAsLines) {
  ComPtr<IPeakList3> list = comList(listWithCharges({2, 3}));
  auto mzData = formatOptions(raxoPeakListFormatMZData);
  com::VariantHolder lines;
  // The same options object is refused here and accepted by the export below, so the limit lies in
  // the line output. The VARIANT must stay empty on refusal.
  EXPECT_EQ(list->GenerateFormattedPeakData(mzData.get(), lines.get()), E_INVALIDARG);
  EXPECT_EQ(lines->vt, VT_EMPTY);

  RecordingStream* stream = newStream();
  ASSERT_EQ(list->ExportPeakList(stream->innerUnknown(), mzData.get(), missingArgument()), S_OK);
  EXPECT_NE(stream->written.find("<mzData"), std::string::npos);
  EXPECT_NE(stream->written.find("</mzData>"), std::string::npos);
  EXPECT_EQ(stream->calls, (std::vector<std::string>{"begin 2", "end commit"}));
}

// The charge is checked before the stream is touched: 32767, the largest SHORT, is not in {2, 3},
// so not even a begin is recorded. That lets the same stream serve the second export, where charge
// 3 must be written and charge 2 left out.
TEST_F(PeakListTest, UnassignedPreChargeWritesNothing) {
  ComPtr<IPeakList3> list = comList(listWithCharges({2, 3}));
  RecordingStream* stream = newStream();
  EXPECT_EQ(list->ExportPeakListWithPreCharge(stream->innerUnknown(), formatOptions(raxoPeakListFormatPGF).get(),
                                              32767, missingArgument()),
            static_cast<HRESULT>(0x8004080Eu));
  EXPECT_TRUE(stream->calls.empty());
  EXPECT_TRUE(stream->written.empty());

  ASSERT_EQ(list->ExportPeakListWithPreCharge(stream->innerUnknown(), formatOptions(raxoPeakListFormatPGF).get(), 3,
                                              missingArgument()),
            S_OK);
  EXPECT_NE(stream->written.find("CHARGE=3+"), std::string::npos) << stream->written;
  EXPECT_EQ(stream->written.find("CHARGE=2"), std::string::npos) << stream->written;
}

TEST_F(PeakListTest, PrecursorChargeIsTheLargestInMagnitude) {
  struct ChargeCase {
    std::set<int16_t> charges;
    std::vector<std::wstring> listed;
    SHORT charge;
  };
  // std::set sorts, so {3, 2} is listed as 2, 3. The single charge is picked by absolute value and
  // keeps its sign: {-3, -2} gives -3. In {-2, 2} the magnitudes tie and the positive charge wins.
  const ChargeCase cases[] = {{{3, 2}, {L"2", L"3"}, 3}, {{-3, -2}, {L"-3", L"-2"}, -3}, {{-2, 2}, {L"-2", L"2"}, 2}};
  for (const ChargeCase& c : cases) {
    ComPtr<IPeakList3> list = comList(listWithCharges(c.charges));
    com::VariantHolder listed;
    ASSERT_EQ(list->get_PrecursorChargeList(listed.get()), S_OK);
    EXPECT_EQ(peakapi::elementsOf(*listed.get(), VT_I2), c.listed);
    LONG count = 0;
    SHORT charge = 0;
    double mz = 0.0;
    EXPECT_EQ(list->get_PrecursorChargeCount(&count), S_OK);
    EXPECT_EQ(count, static_cast<LONG>(c.listed.size()));
    EXPECT_EQ(list->get_PrecursorCharge(&charge), S_OK);
    EXPECT_EQ(charge, c.charge);
    EXPECT_EQ(list->get_PrecursorMZRatio(&mz), S_OK);
    EXPECT_EQ(mz, 500.25);
  }
}

TEST_F(PeakListTest, MsListHasNoPrecursor) {
  ComPtr<IPeakList3> list = comList(export_test::msList(m_source));
  double mz = 0.0;
  SHORT charge = 0;
  LONG count = -1;
  EXPECT_EQ(list->get_PrecursorMZRatio(&mz), static_cast<HRESULT>(0x8004041Au));
  // The error record names IPeakList although the call went through IPeakList3. It is taken here
  // because the next getter fails too and could replace it.
  EXPECT_EQ(apitest::takeError().guid, IID_IPeakList);
  EXPECT_EQ(list->get_PrecursorCharge(&charge), static_cast<HRESULT>(0x8004041Au));
  com::VariantHolder listed;
  // A missing precursor is an error for the single values but not for the list, which comes back
  // empty with S_OK and a count of 0.
  ASSERT_EQ(list->get_PrecursorChargeList(listed.get()), S_OK);
  EXPECT_TRUE(peakapi::elementsOf(*listed.get(), VT_I2).empty());
  EXPECT_EQ(list->get_PrecursorChargeCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  raxoScanType_e type = raxoScanTypeUnknown;
  EXPECT_EQ(list->get_ScanType(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeMS);
  ComPtr<IScanCollection> scans;
  ASSERT_EQ(list->get_Scans(scans.put()), S_OK);
  EXPECT_EQ(scans->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  ComPtr<IXYTrace> trace;
  // A list built by hand has no fit data and answers with the same code as one from a job that
  // kept none.
  EXPECT_EQ(list->get_BaselineFitTrace(trace.put()), static_cast<HRESULT>(0x80040850u));
  EXPECT_EQ(list->get_SummedFitTrace(trace.put()), static_cast<HRESULT>(0x80040850u));
}

TEST_F(PeakListTest, FailingClientStreamNamesItsHresult) {
  ComPtr<IPeakList3> list = comList(listWithCharges({2}));
  RecordingStream* stream = newStream();
  stream->failWrite = true;
  stream->failure = E_FAIL;
  // The client's failure is not returned directly: the method answers 0x8004042D and puts the
  // original code into the text, where E_FAIL reads as 0x80004005. Begin was already recorded, so
  // the export must close with abandon in place of commit.
  EXPECT_EQ(list->ExportPeakList(stream->innerUnknown(), formatOptions(raxoPeakListFormatPGF).get(), missingArgument()),
            static_cast<HRESULT>(0x8004042Du));
  const std::wstring text = apitest::takeError().description;
  EXPECT_NE(text.find(L"(0x80004005)"), std::wstring::npos) << PAL::toUtf8(text);
  EXPECT_EQ(stream->calls, (std::vector<std::string>{"begin 2", "end abandon"}));
}

// Null arguments give E_POINTER, a live object of the wrong kind gives E_NOINTERFACE. The cast
// works for this because the stream is a real COM object: its pointer offers the IUnknown methods,
// which are enough for the server to ask what it is.
TEST_F(PeakListTest, ArgumentsAreChecked) {
  ComPtr<IPeakList3> list = comList(listWithCharges({2}));
  RecordingStream* stream = newStream();
  auto pgf = formatOptions(raxoPeakListFormatPGF);
  EXPECT_EQ(list->ExportPeakList(nullptr, pgf.get(), missingArgument()), E_POINTER);
  EXPECT_EQ(list->ExportPeakList(stream->innerUnknown(), nullptr, missingArgument()), E_POINTER);
  // Options that are not this server's object.
  EXPECT_EQ(list->ExportPeakList(stream->innerUnknown(),
                                 reinterpret_cast<IPeakListFormatOptions*>(stream->innerUnknown()), missingArgument()),
            E_NOINTERFACE);
  EXPECT_EQ(list->GenerateFormattedPeakData(pgf.get(), nullptr), E_POINTER);
  EXPECT_TRUE(stream->written.empty());
}

TEST_F(PeakListTest, MissingStringVectorServerIsReported) {
  // Undoes the registration from SetUp. The list can still be created and called; what fails is
  // the class that the line output needs, and that error reaches the client.
  ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllUnregisterServer"), S_OK);
  ComPtr<IPeakList3> list = comList(listWithCharges({2}));
  com::VariantHolder lines;
  EXPECT_EQ(list->GenerateFormattedPeakData(formatOptions(raxoPeakListFormatPGF).get(), lines.get()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(lines->vt, VT_EMPTY);
}

TEST_F(PeakListTest, TitleUsesDefaultFormatOptions) {
  ComPtr<IPeakList3> list = comList(export_test::msmsList(m_source));
  BSTR title = nullptr;
  ASSERT_EQ(list->get_Title(&title), S_OK);
  // text owns its characters, so the BSTR, which belongs to the caller, can be freed before the
  // check.
  const std::wstring text = com::bstrText(title);
  SysFreeString(title);
  // rfind from position 0 can match only at the start, so this is a prefix test; what follows
  // "rt=" is left open.
  EXPECT_EQ(text.rfind(L"3: Scan 10 (rt=", 0), 0u) << PAL::toUtf8(text);
}

}  // namespace
