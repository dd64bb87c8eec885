// Scans, scan collections and scan labels over the scripted plug-in's scans 1..100.

#include "data_test_support.h"
#include "scan_label.h"

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

using com::ComPtr;
using datatest::DataApiTest;
using scripted::makeScan;

namespace {

// Passed to makeScan for a scan whose precursor charge is not known.
constexpr int16_t kNoCharge = raxoeng::kUnknownCharge;

// Scans 1..100 of MS level 1 (class MS, positive) at `id` seconds; 50..52 are MS/MS scans of
// survey scan 49 (precursor m/z 9.5; 500 with charge 41; 500 without charge), 53 is negative,
// 54 a zoom scan.
scripted::Source hundredScans() {
  scripted::Source source;
  // The time is the id in seconds and the intensity ten times the id, so scan 1 has 10.0 and scan
  // 90 lies at 90 s; HeaderValues and TimeInUnits rely on this.
  for (uint32_t id = 1; id <= 100; ++id) source.scans.push_back(makeScan(id, 0, 1, 0, id, id * 10.0));
  // Index 49 holds id 50, since ids start at 1. Replacing entries in place keeps the count at 100
  // and the ids in ascending order.
  source.scans[49] = makeScan(50, 0, 2, 0, 50, 1, 9.5, kNoCharge, 49);
  source.scans[50] = makeScan(51, 0, 2, 0, 51, 1, 500, 41, 49);
  source.scans[51] = makeScan(52, 0, 2, 0, 52, 1, 500, kNoCharge, 49);
  // Differs from the plain scans in the fourth argument, the polarity; the next line differs in
  // the second, the scan class.
  source.scans[52] = makeScan(53, 0, 1, 1, 53);
  source.scans[53] = makeScan(54, 1, 1, 0, 54);
  return source;
}

LONG countOf(IScanCollection* scans) {
  // Starts at -1 so that a failed call cannot pass for an empty collection.
  LONG count = -1;
  EXPECT_EQ(scans->get_Count(&count), S_OK);
  return count;
}

LONG idAt(IScanCollection* scans, LONG position) {
  ComPtr<IScan> scan;
  EXPECT_EQ(scans->get_Item(position, scan.put()), S_OK);
  // -1 is no scan id, so a missing scan cannot match an expected id.
  LONG id = -1;
  if (scan) scan->get_Id(&id);
  return id;
}

class ScanTest : public DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    m_collection = newCollection();
    // Local on purpose of scope: the tests work through the collection and its scans after this
    // reference is gone.
    ComPtr<IDataSourceObj> source;
    ASSERT_EQ(open(m_collection.get(), writeScripted("scans.fixture", hundredScans()), source), S_OK);
    ComPtr<IScanCollection> scans;
    ASSERT_EQ(m_collection->get_Scans(scans.put()), S_OK);
    // The newer interface is needed for SubsetByScanType and RemoveByScanType.
    m_scans = ComPtr<IScanCollection2>::queryFrom(scans.get());
    ASSERT_TRUE(m_scans);
  }
  void TearDown() override {
    m_scans.reset();
    m_collection.reset();
    DataApiTest::TearDown();
  }

  // Looks a scan up by id and returns its newer interface, which get_Type2 needs. Meant for ids
  // that exist, since a failed lookup is recorded as a test failure.
  ComPtr<IScan2> scan(LONG id) {
    ComPtr<IScan> found;
    EXPECT_EQ(m_scans->get_Scan(id, found.put()), S_OK);
    return ComPtr<IScan2>::queryFrom(found.get());
  }

  ComPtr<IScanCollection2> m_scans;
  ComPtr<IDataSourceCollection2> m_collection;
};

TEST_F(ScanTest, ScanByIdAndPosition) {
  EXPECT_EQ(countOf(m_scans.get()), 100);
  EXPECT_EQ(idAt(m_scans.get(), 1), 1);
  LONG id = 0;
  ASSERT_EQ(scan(57)->get_Id(&id), S_OK);
  EXPECT_EQ(id, 57);
  ComPtr<IScan> none;
  // An unknown id has an error code of its own. Positions differ again: 0 is an invalid argument,
  // while 101, one past the end, is a plain failure.
  EXPECT_EQ(m_scans->get_Scan(101, none.put()), static_cast<HRESULT>(0x80040808));
  EXPECT_FALSE(none);
  EXPECT_EQ(m_scans->get_Item(0, none.put()), E_INVALIDARG);
  EXPECT_EQ(m_scans->get_Item(101, none.put()), E_FAIL);
}

TEST_F(ScanTest, SubsetAndRemoveMakeNewCollections) {
  // Both bounds are inclusive: 10..20 holds 11 scans and leaves 100 - 11 = 89. A valid range
  // without scans, 200..300, is no error: the subset is empty and the removal keeps all 100.
  struct Case {
    LONG min, max;
    HRESULT subset;
    LONG subsetCount;
    LONG removeCount;
  };
  const Case cases[] = {
      {10, 20, S_OK, 11, 89},
      {200, 300, S_OK, 0, 100},
      {0, 5, static_cast<HRESULT>(0x80040419), 0, 0},
      {6, 5, static_cast<HRESULT>(0x80040419), 0, 0},
      {1, 2147483647, static_cast<HRESULT>(0x80040419), 0, 0},
      {-1, 5, static_cast<HRESULT>(0x80040419), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    ComPtr<IScanCollection> subset, removed;
    ASSERT_EQ(m_scans->Subset(c.min, c.max, subset.put()), c.subset);
    ASSERT_EQ(m_scans->Remove(c.min, c.max, removed.put()), c.subset);
    // On failure the output stays null, so there is nothing to count.
    if (FAILED(c.subset)) {
      EXPECT_FALSE(subset);
      continue;
    }
    EXPECT_EQ(countOf(subset.get()), c.subsetCount);
    EXPECT_EQ(countOf(removed.get()), c.removeCount);
  }
  // Subset and Remove return new collections, so the one they were called on must still hold every
  // scan.
  EXPECT_EQ(countOf(m_scans.get()), 100);
}

// A bad id or bound is told as the client gave it: a negative id keeps its sign, and a bound
// that is no scan id is told as outside the ids, not as a reversed range.
TEST_F(ScanTest, BadIdsAndBoundsAreToldAsGiven) {
  // Each case keeps its call as a function because the cases use three different methods; `call`
  // names the case in a failure message.
  struct Case {
    const char* call;
    std::function<HRESULT()> run;
    HRESULT expected;
    std::wstring description;
  };
  // The highest valid id is one below the largest LONG, so 2147483647 is refused as a bound though
  // it fits the type.
  const std::wstring outside = L"The value is outside its valid range (1 to 2147483646).";
  const std::wstring reversed = L"The minimum of the range is greater than its maximum.";
  ComPtr<IScan> scan;
  ComPtr<IScanCollection> scans;
  const HRESULT noScan = static_cast<HRESULT>(0x80040808u);
  const HRESULT badRange = static_cast<HRESULT>(0x80040419u);
  const Case cases[] = {
      {"Scan(-5)", [&] { return m_scans->get_Scan(-5, scan.put()); }, noScan, L"There is no scan with the id -5."},
      {"Scan(0)", [&] { return m_scans->get_Scan(0, scan.put()); }, noScan, L"There is no scan with the id 0."},
      {"Scan(101)", [&] { return m_scans->get_Scan(101, scan.put()); }, noScan, L"There is no scan with the id 101."},
      {"Scan(2147483647)", [&] { return m_scans->get_Scan(2147483647, scan.put()); }, noScan,
       L"There is no scan with the id 2147483647."},
      {"Subset(1, 2147483647)", [&] { return m_scans->Subset(1, 2147483647, scans.put()); }, badRange, outside},
      {"Remove(1, 2147483647)", [&] { return m_scans->Remove(1, 2147483647, scans.put()); }, badRange, outside},
      {"Subset(0, 5)", [&] { return m_scans->Subset(0, 5, scans.put()); }, badRange, outside},
      {"Subset(-1, 5)", [&] { return m_scans->Subset(-1, 5, scans.put()); }, badRange, outside},
      {"Subset(1, -5)", [&] { return m_scans->Subset(1, -5, scans.put()); }, badRange, outside},
      {"Subset(6, 5)", [&] { return m_scans->Subset(6, 5, scans.put()); }, badRange, reversed},
      {"Remove(6, 5)", [&] { return m_scans->Remove(6, 5, scans.put()); }, badRange, reversed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(), c.expected) << c.call;
    // Taken right after the call, so that the record belongs to this case and not to the next.
    const apitest::ErrorRecord error = apitest::takeError();
    EXPECT_EQ(error.description, c.description) << c.call;
    // The error names IScanCollection, although the calls go through an IScanCollection2 pointer.
    EXPECT_EQ(error.guid, IID_IScanCollection) << c.call;
  }
}

// Taking 6..10 out of 1..15 leaves 1..5 and 11..15. Position 7 passes the five scans of the first
// range and lands on the second scan of the other one, id 12.
TEST_F(ScanTest, ScanOfTwoRangesIsFoundByPosition) {
  ComPtr<IScanCollection> first, twoRanges;
  ASSERT_EQ(m_scans->Subset(1, 15, first.put()), S_OK);
  ASSERT_EQ(first->Remove(6, 10, twoRanges.put()), S_OK);
  ASSERT_EQ(countOf(twoRanges.get()), 10);
  ComPtr<IScan> byId, byPosition;
  ASSERT_EQ(twoRanges->get_Scan(12, byId.put()), S_OK);
  ASSERT_EQ(twoRanges->get_Item(7, byPosition.put()), S_OK);
  // Compares pointers, not ids: looking up by id and by position must give the same object.
  EXPECT_EQ(byId.get(), byPosition.get());
  // Id 8 lies between the lowest and highest id but in the gap, so checking the outer bounds alone
  // would wrongly find it.
  EXPECT_EQ(twoRanges->get_Scan(8, byId.put()), static_cast<HRESULT>(0x80040808));
}

TEST_F(ScanTest, HeaderValues) {
  auto survey = scan(1);
  raxoScanType_e type = raxoScanTypeUnknown;
  ASSERT_EQ(survey->get_Type(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeMS);
  double value = 0;
  ASSERT_EQ(survey->get_Intensity(&value), S_OK);
  EXPECT_EQ(value, 10.0);
  EXPECT_EQ(survey->get_PrecursorMZRatio(&value), static_cast<HRESULT>(0x8004041A));
  SHORT charge = 0;
  EXPECT_EQ(survey->get_PrecursorCharge(&charge), static_cast<HRESULT>(0x8004041A));
  LONG precursor = 0;
  // A missing precursor scan has a different error code from a missing precursor m/z or charge.
  EXPECT_EQ(survey->get_PrecursorId(&precursor), static_cast<HRESULT>(0x8004081D));
  EXPECT_EQ(apitest::takeError().description, L"Scan 1 has no precursor scan.");

  ComPtr<IScanLabel> label;  // the scan table gives no label
  ASSERT_EQ(survey->get_Label(label.put()), S_OK);
  LONG labelValue = 0;
  // The label object exists even without a label; it is its members that fail.
  EXPECT_EQ(label->get_Period(&labelValue), static_cast<HRESULT>(0x80040807));

  auto msms = scan(51);
  ASSERT_EQ(msms->get_Type(&type), S_OK);
  EXPECT_EQ(type, raxoScanTypeMSMS);
  ASSERT_EQ(msms->get_PrecursorMZRatio(&value), S_OK);
  EXPECT_EQ(value, 500.0);
  ASSERT_EQ(msms->get_PrecursorCharge(&charge), S_OK);
  EXPECT_EQ(charge, 41);
  ASSERT_EQ(msms->get_PrecursorId(&precursor), S_OK);
  EXPECT_EQ(precursor, 49);
  ComPtr<IScanType> scanType;
  ASSERT_EQ(msms->get_Type2(scanType.put()), S_OK);
  SHORT level = 0;
  ASSERT_EQ(scanType->get_MSLevel(&level), S_OK);
  EXPECT_EQ(level, 2);
  // The type handed out by a scan cannot be changed by the client.
  EXPECT_EQ(scanType->Set(raxoScanClassMS, 1, raxoIonPolarityPos), E_ACCESSDENIED);
}

TEST_F(ScanTest, IsProcessable) {
  // Scans 50 to 52 are all MS/MS scans and differ only in precursor: m/z 9.5 or charge 41 makes a
  // scan not processable, while m/z 500 without a known charge is accepted. Survey scan 1 has no
  // precursor and is processable.
  const std::pair<LONG, VARIANT_BOOL> cases[] = {
      {50, VARIANT_FALSE}, {51, VARIANT_FALSE}, {52, VARIANT_TRUE}, {1, VARIANT_TRUE}};
  for (const auto& c : cases) {
    // 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so a value that was never written
    // fails the comparison.
    VARIANT_BOOL processable = 1;
    ASSERT_EQ(scan(c.first)->get_IsProcessable(&processable), S_OK);
    EXPECT_EQ(processable, c.second) << "scan " << c.first;
  }
}

TEST_F(ScanTest, TimeInUnits) {
  // Scan 90 lies at 90 s, that is 1.5 min, 90000 ms or 0.025 h. Scan number and m/z are units but
  // not of time, so they must be refused.
  const std::tuple<raxoUnits_e, HRESULT, double> cases[] = {
      {raxoUnitsMinutes, S_OK, 1.5},
      {raxoUnitsSeconds, S_OK, 90},
      {raxoUnitsMilliseconds, S_OK, 90000},
      {raxoUnitsHours, S_OK, 90.0 / 3600},
      {raxoUnitsScanNumber, static_cast<HRESULT>(0x8004081E), 0},
      {raxoUnitsMZRatio, static_cast<HRESULT>(0x8004081E), 0},
  };
  auto at90 = scan(90);
  for (const auto& c : cases) {
    double time = 0;
    ASSERT_EQ(at90->get_Time(std::get<0>(c), &time), std::get<1>(c)) << std::get<0>(c);
    if (SUCCEEDED(std::get<1>(c))) {
      EXPECT_DOUBLE_EQ(time, std::get<2>(c)) << std::get<0>(c);
    }
  }
}

TEST_F(ScanTest, UniqueScanTypesAndSubsetsByType) {
  ComPtr<IScanTypeCollection> types;
  ASSERT_EQ(m_scans->GetUniqueScanTypes(types.put()), S_OK);
  // The types are not in the order of the scans: 50 to 52 come before 53 and 54 by id, yet their
  // shared level 2 type is expected last.
  const std::tuple<SHORT, raxoScanClass_e, raxoIonPolarity_e> expected[] = {
      {1, raxoScanClassMS, raxoIonPolarityPos},
      {1, raxoScanClassMS, raxoIonPolarityNeg},
      {1, raxoScanClassZoom, raxoIonPolarityPos},
      {2, raxoScanClassMS, raxoIonPolarityPos},
  };
  LONG count = 0;
  ASSERT_EQ(types->get_Count(&count), S_OK);
  ASSERT_EQ(count, 4);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IScanType> type;
    ASSERT_EQ(types->get_Item(i + 1, type.put()), S_OK);
    SHORT level = 0;
    raxoScanClass_e cls = raxoScanClassUnknown;
    raxoIonPolarity_e polarity = raxoIonPolarityUnknown;
    type->get_MSLevel(&level);
    type->get_Class(&cls);
    type->get_IonPolarity(&polarity);
    EXPECT_EQ(std::make_tuple(level, cls, polarity), expected[i]) << "item " << i + 1;
  }

  // Keep the MS/MS type only: the three MS/MS scans, or all others.
  ComPtr<IScanType> msms;
  // Item 4 is the level 2 type, as checked by the loop above.
  ASSERT_EQ(types->get_Item(4, msms.put()), S_OK);
  auto chosen = create<IScanTypeCollection>(CLSID_ScanTypeCollection);
  // The collection receives a copy, so the type object obtained from the scans stays out of it.
  ComPtr<IScanType> copy;
  ASSERT_EQ(msms->Copy(copy.put()), S_OK);
  ASSERT_EQ(chosen->Add(copy.get()), S_OK);
  auto empty = create<IScanTypeCollection>(CLSID_ScanTypeCollection);
  // The chosen type matches scans 50 to 52, giving 3 kept and 97 left after removal. An empty type
  // collection matches nothing: the subset is empty and the removal takes nothing away.
  const std::tuple<IScanTypeCollection*, LONG, LONG> cases[] = {{chosen.get(), 3, 97}, {empty.get(), 0, 100}};
  for (const auto& c : cases) {
    ComPtr<IScanCollection2> kept, dropped;
    ASSERT_EQ(m_scans->SubsetByScanType(std::get<0>(c), kept.put()), S_OK);
    ASSERT_EQ(m_scans->RemoveByScanType(std::get<0>(c), dropped.put()), S_OK);
    EXPECT_EQ(countOf(kept.get()), std::get<1>(c));
    EXPECT_EQ(countOf(dropped.get()), std::get<2>(c));
  }
  ComPtr<IScanCollection2> none;
  EXPECT_EQ(m_scans->SubsetByScanType(nullptr, none.put()), E_POINTER);
  // A collection of this server that is no scan-type collection.
  auto foreign = create<IDataSourceSpecCollection>(CLSID_DataSourceSpecCollection);
  // The cast only satisfies the compiler. The object lacks the interface, and the server must find
  // that out by asking rather than use the pointer as it is.
  EXPECT_EQ(m_scans->SubsetByScanType(reinterpret_cast<IScanTypeCollection*>(foreign.get()), none.put()),
            E_NOINTERFACE);
}

TEST_F(ScanTest, EnumeratorOutlivesItsCollection) {
  ComPtr<IScanCollection> subset;
  ASSERT_EQ(m_scans->Subset(3, 4, subset.put()), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(subset->get__NewEnum(unknown.put()), S_OK);
  subset.reset();
  m_scans.reset();
  // At this point the subset and the fixture's collection are released and the sources closed, so
  // the enumerator alone has to keep scans 3 and 4 usable. TearDown later resets the empty m_scans
  // again, which has no effect.
  ASSERT_EQ(m_collection->CloseAll(), S_OK);
  const auto scans = apitest::enumerated<IScan>(unknown.get());
  ASSERT_EQ(scans.size(), 2u);
  for (size_t i = 0; i < scans.size(); ++i) {
    ASSERT_TRUE(scans[i]);
    LONG id = 0;
    ASSERT_EQ(scans[i]->get_Id(&id), S_OK);
    EXPECT_EQ(id, static_cast<LONG>(3 + i));
  }
}

// Labels come from the maker's scan table; the scripted plug-in serves none, so the label
// object is made from a label value here.
TEST(ScanLabelTest, MembersOfTheLabelKindOnly) {
  // A plain TEST without the fixture, so it starts COM itself and must balance that with
  // CoUninitialize at the end.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  raxoeng::ScanLabelRec record;
  // The kind decides which members answer: kind 2 has event and segment, kind 3 a well. The others
  // fail with the same error code.
  record.kind = 2;
  record.es.event = 3;
  record.es.segment = 1;
  ComPtr<IScanLabel> label;
  ASSERT_EQ(raxoapi::ScanLabel::create(raxoeng::ScanLabel(record), label.put()), S_OK);
  LONG value = 0;
  ASSERT_EQ(label->get_Event(&value), S_OK);
  EXPECT_EQ(value, 3);
  ASSERT_EQ(label->get_Segment(&value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(label->get_Period(&value), static_cast<HRESULT>(0x80040807));
  // The error carries the interface that declares the member: IScanLabel for Period, IScanLabel2
  // for Well.
  EXPECT_EQ(apitest::takeError().guid, IID_IScanLabel);
  auto label2 = ComPtr<IScanLabel2>::queryFrom(label.get());
  BSTR well = nullptr;
  EXPECT_EQ(label2->get_Well(&well), static_cast<HRESULT>(0x80040807));
  // The failed call must not leave a text behind, as the variable is used again for the well label
  // below.
  EXPECT_EQ(well, nullptr);
  EXPECT_EQ(apitest::takeError().guid, IID_IScanLabel2);

  raxoeng::ScanLabelRec wellRecord;
  wellRecord.kind = 3;
  // Four bytes are the three characters and the terminating zero.
  std::memcpy(wellRecord.well, "B12", 4);
  ComPtr<IScanLabel> wellLabel;
  ASSERT_EQ(raxoapi::ScanLabel::create(raxoeng::ScanLabel(wellRecord), wellLabel.put()), S_OK);
  ASSERT_EQ(ComPtr<IScanLabel2>::queryFrom(wellLabel.get())->get_Well(&well), S_OK);
  EXPECT_EQ(datatest::taken(well), L"B12");
  EXPECT_EQ(wellLabel->get_Event(&value), static_cast<HRESULT>(0x80040807));
  // The labels must be released while COM is still initialised. Left to the end of the scope,
  // their destructors would run after CoUninitialize.
  wellLabel.reset();
  label.reset();
  label2.reset();
  CoUninitialize();
}

}  // namespace
