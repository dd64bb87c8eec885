// Scan groups: acceptance rules, charge and m/z range bookkeeping, the merged spectrum with
// its weighted precursor m/z, the scan collection and the scanGroup element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "ds/datasource_intf.h"
#include "eng/peak.h"
#include "eng/scan.h"
#include "eng/scan_group.h"
#include "pal/recording_event_handler.h"
#include "spectrum_fixtures.h"
#include "xml_utils/writer.h"

using namespace spectrum_test;
using raxoeng::ProcOpts;
using raxoeng::Scan;
using raxoeng::ScanGroup;

namespace {

// Serves one centroided spectrum per scan id.
class FakeIntf : public raxoeng::DataSourceIntf {
public:
  // Keyed by scan id. Both readers below look up with operator[], so an id nobody registered
  // yields an empty spectrum instead of a failure.
  std::map<uint32_t, SpectrumPoints> spectra;

  void openForBrowse(const std::wstring&, int32_t, const raxoeng::EventSocketPtr&) override {}
  raxoeng::ScanTable open(const std::wstring&, int32_t, const raxoeng::OpenParams&, const raxoeng::EventSocketPtr&,
                          const raxoeng::ProgressPtr&) override
  {
    return raxoeng::ScanTable();
  }
  int32_t getSampleCount() override { return 1; }
  raxoeng::HeaderInfo getHeaderInfo() override { return raxoeng::HeaderInfo(); }
  bool isDataAcquisitionComplete() override { return true; }
  bool isCentroided() override { return true; }
  int32_t getExperimentType() override { return 0; }
  int32_t getTICStyle() override { return 1; }
  void getRawSpecInfo(uint32_t id, raxoeng::RawSpecInfo& info) override
  {
    info.pointCount = static_cast<int32_t>(spectra[id].size());
    info.centroided = true;
  }
  raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t id, const raxoeng::EventSocketPtr&) override
  {
    return record(0, -1, 0, spectra[id]);
  }
};

// Holds the data source and the options that a test's scans and groups use. A scan gets only a
// weak pointer to the source, so the fixture has to live for as long as any group may still read
// spectra through its scans.
struct GroupFixture {
  PAL::SmartPtr<FakeIntf> intf{new FakeIntf()};
  PAL::SmartPtr<ProcOpts> options{new ProcOpts()};

  // Builds a scan and registers its single centroid under the same id. The centroid follows from
  // the id alone: scan 3 has one point at m/z 103 with intensity 30. The `intensity` argument goes
  // only into the header, where it acts as the weight for the precursor m/z, so it does not change
  // the points. Reusing an id within one fixture rewrites the same point.
  PAL::SmartPtr<Scan> scan(uint32_t id, const raxoeng::ScanType& type, double mz, int16_t charge,
                           double intensity = 1.0, int32_t cycle = 1)
  {
    raxoeng::ScanHeader header;
    header.id = id;
    header.scanType = type;
    header.retentionTime = id * 2.0;
    header.intensity = intensity;
    header.precursorMz = mz;
    header.precursorCharge = charge;
    intf->spectra[id] = {{100.0 + id, 10.0 * id}};
    // The SmartPtr to the base interface is a temporary. The fixture's own `intf` is what keeps
    // the source alive behind the weak pointer.
    return PAL::SmartPtr<Scan>(new Scan(header, PAL::WeakPtr<raxoeng::DataSourceIntf>(
                                                    PAL::SmartPtr<raxoeng::DataSourceIntf>(intf)),
                                        cycle));
  }
};

}  // namespace

TEST(ScanGroupAccept, ToleranceWindow)
{
  GroupFixture f;
  f.options->setPrecursorGroupingTolerance(0.5);
  struct Case {
    double mz;
    bool accepted;
  };
  for (const Case& c : {Case{499.95, true}, Case{499.85, false}, Case{500.55, false}, Case{500.5, true}}) {
    ScanGroup group(0, f.options);
    ASSERT_TRUE(group.tryAddScan(f.scan(1, ms2(), 500.0, 2), 500.0, 2, {}));
    ASSERT_TRUE(group.tryAddScan(f.scan(2, ms2(), 500.4, 2), 500.4, 2, {}));
    EXPECT_EQ(group.tryAddScan(f.scan(3, ms2(), c.mz, 2), c.mz, 2, {}), c.accepted) << c.mz;
    // A refused scan must leave the group as it was, so the count stays at 2.
    EXPECT_EQ(group.scanCount(), c.accepted ? 3u : 2u);
  }
}

TEST(ScanGroupAccept, RejectionsAreLogged)
{
  GroupFixture f;
  PAL::RecordingEventHandler recorder;
  ScanGroup group(4, f.options);
  ASSERT_TRUE(group.tryAddScan(f.scan(1, ms2(), 600.0, 2), 600.0, 2, recorder.socket()));
  // This header has m/z 0 and charge 32767, values that raise an assertion for a scan of the
  // matching type. Here the call simply returns false, because the differing scan type already
  // settles the matter.
  EXPECT_FALSE(group.tryAddScan(f.scan(2, ms1(), 0.0, 32767), recorder.socket()));        // type
  EXPECT_FALSE(group.tryAddScan(f.scan(3, ms2(), 600.1, 3), 600.1, 3, recorder.socket()));  // charge
  EXPECT_FALSE(group.tryAddScan(f.scan(4, ms2(), 602.0, 2), 602.0, 2, recorder.socket()));  // window
  const std::vector<uint32_t> ids = recorder.logMessageIds();
  // Only the presence of each id is checked. Neither the order nor the number of repeats matters
  // to this test.
  for (uint32_t id : {0x4C030013u, 0x4C03000Du, 0x4C030014u, 0x4C030015u, 0x4C030016u}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  }

  // Mass range: Mr of m/z 251 at charge 2 is 499.985 (below 500); exactly 500 is accepted.
  ScanGroup light(5, f.options);
  // The limit applies to the first scan of an empty group too: (251 - 1.00728) x 2 = 499.985.
  EXPECT_FALSE(light.tryAddScan(f.scan(5, ms2(), 251.0, 2), 251.0, 2, {}));
  const double exact = 250.0 + raxoeng::kProtonMass;
  EXPECT_TRUE(light.tryAddScan(f.scan(6, ms2(), exact, 2), exact, 2, {}));
}

// Separates the two ways in. tryAddScan answers false for a scan that does not fit, but asserts
// when the m/z or charge it must judge by is unknown. addScan applies no tolerance or charge rule,
// yet still asserts on a duplicate scan or a differing scan type.
TEST(ScanGroupAccept, PreconditionFailures)
{
  GroupFixture f;
  ScanGroup group(0, f.options);
  PAL::SmartPtr<Scan> s1 = f.scan(1, ms2(), 600.0, 2);
  group.addScan(s1, 600.0, 2, {});
  EXPECT_EQ(assertText([&] { group.addScan(s1, 600.0, 2, {}); }), L"Duplicate scan in group");
  EXPECT_EQ(assertText([&] { group.tryAddScan(f.scan(2, ms2(), 0.0, 2), 0.0, 2, {}); }), L"Unknown precursor m/z");
  // 32767 is the marker for an unknown charge, not a real charge state.
  EXPECT_EQ(assertText([&] { group.tryAddScan(f.scan(3, ms2(), 600.0, 32767), 600.0, 32767, {}); }),
            L"Unknown precursor charge");
  EXPECT_EQ(assertText([&] { group.addScan(f.scan(4, ms1(), 0.0, 2), 600.0, 2, {}); }),
            L"Different scan types assigned to same group");

  // m/z 0.0 makes the range unknown for good.
  ScanGroup open(1, f.options);
  open.addScan(f.scan(10, ms2(), 600.0, 2), 600.0, 2, {});
  // addScan takes the unknown m/z 0.0 that tryAddScan refuses.
  open.addScan(f.scan(11, ms2(), 0.0, 2), 0.0, 2, {});
  // A later scan with a valid m/z does not restore the range: the minimum stays 0.0, and from then
  // on tryAddScan has nothing to compare with and asserts.
  open.addScan(f.scan(12, ms2(), 601.0, 2), 601.0, 2, {});
  EXPECT_EQ(open.minPrecursorMz(), 0.0);
  EXPECT_EQ(assertText([&] { open.tryAddScan(f.scan(13, ms2(), 600.0, 2), 600.0, 2, {}); }),
            L"Precursor m/z range not defined");
}

TEST(ScanGroupState, ChargesAccessorsAndLinkedCopy)
{
  GroupFixture f;
  PAL::SmartPtr<ScanGroup> group(new ScanGroup(7, f.options));
  // An empty group reports the largest 32-bit signed value for both its first scan id and its last
  // cycle, so callers must not take these for real ones.
  EXPECT_EQ(group->firstScanId(), 2147483647u);
  EXPECT_EQ(group->lastCycle(), 2147483647);
  group->addScan(f.scan(5, ms2(), 600.0, 2, 1.0, 3), 600.0, 2, {});
  EXPECT_EQ(group->precursorCharge(), 2);
  group->addScan(f.scan(9, ms2(), 600.2, 3, 1.0, 4), 600.2, 3, {});
  // Members with charges 2 and 3 leave the group without a common charge, so it falls back to the
  // unknown marker 32767. absCharge passes that marker through unchanged.
  EXPECT_EQ(group->precursorCharge(), 32767);
  EXPECT_EQ(group->absCharge(), 32767);
  EXPECT_EQ(group->firstScanId(), 5u);
  EXPECT_EQ(group->lastCycle(), 4);
  EXPECT_EQ(group->minPrecursorMz(), 600.0);
  EXPECT_EQ(group->maxPrecursorMz(), 600.2);

  // The linked group takes over the scans of `group` but has its own id and charge. The sign of
  // the charge survives in precursorCharge and is dropped by absCharge.
  ScanGroup linked(group, 8, -3);
  EXPECT_EQ(linked.id(), 8);
  EXPECT_EQ(linked.precursorCharge(), -3);
  EXPECT_EQ(linked.absCharge(), 3);
  EXPECT_EQ(linked.linkedGroup().get(), group.get());
  EXPECT_TRUE(linked.sameScans(*group));
  ScanGroup other(9, f.options);
  other.addScan(f.scan(5, ms2(), 600.0, 2), 600.0, 2, {});
  // Sharing scan 5 is not enough: `group` also holds scan 9, so the two sets differ.
  EXPECT_FALSE(other.sameScans(*group));
}

TEST(ScanGroupSpectrum, WeightedPrecursorAndMergedPoints)
{
  struct Case {
    double intensities[3];
    double expectedMz;
  };
  for (const Case& c : {Case{{1, 1, 2}, 500.25}, Case{{1, 0, 2}, 500.2}}) {
    GroupFixture f;
    ScanGroup group(0, f.options);
    const double mzs[3] = {500.0, 500.2, 500.4};
    for (int k = 0; k < 3; ++k) {
      group.addScan(f.scan(k + 1, ms2(), mzs[k], 2, c.intensities[k]), mzs[k], 2, {});
    }
    PAL::SmartPtr<raxoeng::Spectrum> s = group.spectrum(raxoeng::EventSocketPtr(), PAL::SmartPtr<PAL::Progress>());
    ASSERT_TRUE(static_cast<bool>(s));
    EXPECT_NEAR(s->precursorMz(), c.expectedMz, 1e-12);
    EXPECT_EQ(s->precursorCharge(), 2);
    EXPECT_TRUE(s->isPrepared());
    EXPECT_EQ(s->format(), 1);  // merged centroids, uncentroided by prepare
    // Each centroid becomes a Gaussian of sigma 0.2 whose height is the centroid's intensity,
    // hence an area of intensity x 0.2 x sqrt(2 pi). The sum of the points times the grid step
    // approximates the total area for the intensities 10, 20 and 30 of scans 1 to 3.
    EXPECT_NEAR(intensitySum(s->points()) * s->stepping(), (10 + 20 + 30) * 0.2 * std::sqrt(2 * M_PI), 1e-3);
  }
  GroupFixture f;
  ScanGroup empty(0, f.options);
  // A group without scans returns a null pointer, which callers have to test before use.
  EXPECT_FALSE(static_cast<bool>(empty.spectrum(raxoeng::EventSocketPtr(), PAL::SmartPtr<PAL::Progress>())));
}

TEST(ScanGroupSpectrum, PrecursorOfExtremeIntensitiesIsFiniteAndWithinItsMembers)
{
  // Total ion currents whose products with the m/z values, or whose sums, leave the finite
  // range, and denormal ones that hold too few digits to weigh with: the precursor m/z stays
  // the mean of the members' (never inf, nan or a value outside them). Ordinary intensities keep
  // the very value of the plain formula.
  struct Case {
    double intensities[2];
    double mzs[2];
    double expectedMz;
  };
  // Works out to 500.15. The expression is kept in this form because the result is compared below
  // to the last bit, and another order of operations could round differently.
  const double ordinary = (500.0 * 1.0 + 500.2 * 3.0) / (1.0 + 3.0);
  // The limit of a double is about 1.798e308. 3e305 x 800 = 2.4e308 already exceeds it in the
  // product, while 1e308 + 1e308 exceeds it in the sum of the weights alone. Two equal weights
  // must give the midpoint 800.4323, and 1e-322 beside 1.0 must leave the larger member's
  // 800.4325.
  for (const Case& c : {Case{{3e305, 1.0}, {800.0, 800.0}, 800.0}, Case{{1e306, 1.0}, {800.0, 800.0}, 800.0},
                        Case{{1e308, 1.0}, {800.0, 800.0}, 800.0}, Case{{1e308, 1e308}, {800.0, 800.0}, 800.0},
                        Case{{1e308, 1e308}, {800.4321, 800.4325}, 800.4323},
                        Case{{1e-322, 1e-322}, {800.4321, 800.4325}, 800.4323},
                        Case{{4.9e-324, 4.9e-324}, {800.4321, 800.4325}, 800.4323},
                        Case{{1e-322, 1.0}, {800.4321, 800.4325}, 800.4325},
                        Case{{1.0, 3.0}, {500.0, 500.2}, ordinary}}) {
    GroupFixture f;
    ScanGroup group(0, f.options);
    for (int k = 0; k < 2; ++k) {
      group.addScan(f.scan(k + 1, ms2(), c.mzs[k], 2, c.intensities[k]), c.mzs[k], 2, {});
    }
    PAL::SmartPtr<raxoeng::Spectrum> s = group.spectrum(raxoeng::EventSocketPtr(), PAL::SmartPtr<PAL::Progress>());
    ASSERT_TRUE(static_cast<bool>(s));
    const double mz = s->precursorMz();
    EXPECT_TRUE(std::isfinite(mz)) << c.intensities[0] << " " << c.intensities[1];
    // The bounds rely on each case listing its smaller m/z first.
    EXPECT_GE(mz, c.mzs[0]) << c.intensities[0];
    EXPECT_LE(mz, c.mzs[1]) << c.intensities[0];
    EXPECT_NEAR(mz, c.expectedMz, 1e-9) << c.intensities[0] << " " << c.intensities[1];
    // Picks out the last case only, since its expected value is this very variable.
    if (c.expectedMz == ordinary) {
      EXPECT_EQ(mz, ordinary);
    }
  }
  // Precursor m/z values whose sum leaves the finite range: their plain mean (a zero intensity).
  GroupFixture f;
  ScanGroup group(0, f.options);
  group.addScan(f.scan(1, ms2(), 1.5e308, 2, 0.0), 1.5e308, 2, {});
  group.addScan(f.scan(2, ms2(), 1.7e308, 2, 0.0), 1.7e308, 2, {});
  PAL::SmartPtr<raxoeng::Spectrum> s = group.spectrum(raxoeng::EventSocketPtr(), PAL::SmartPtr<PAL::Progress>());
  // 1.5e308 + 1.7e308 would overflow before the division by two. Neighbouring doubles lie about
  // 2e292 apart here, so 1e294 allows some fifty rounding steps.
  EXPECT_NEAR(s->precursorMz(), 1.6e308, 1e294);
}

// Compares the m/z assigned to the group with the one in the scan header. Scan 4 has the same
// value in both and is written as a bare element. Scan 6 has 600.5 in its header but was added
// with 600.25, so the assigned value is written. Scan 9 was added with the unknown m/z 0.0, which
// becomes a nil element.
TEST(ScanGroupXml, ScanElementsWithAdjustedPrecursors)
{
  GroupFixture f;
  ScanGroup group(3, f.options);
  group.addScan(f.scan(4, ms2(), 600.0, 2), 600.0, 2, {});
  group.addScan(f.scan(6, ms2(), 600.5, 2), 600.25, 2, {});
  group.addScan(f.scan(9, ms2(), 600.1, 2), 0.0, 2, {});
  std::ostringstream out;
  {
    // The inner block destroys the writer before the text is read, so whatever its destructor
    // still writes is included.
    xmlu::XmlWriter writer(out);
    group.writeXml(writer, PAL::SmartPtr<PAL::Progress>());
  }
  const std::string xml = out.str();
  EXPECT_NE(xml.find("<scanGroup id=\"3\" count=\"3\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<scan id=\"4\"/>"), std::string::npos) << xml;
  const std::wstring base64 = xmlu::doubleToBase64(600.25, 3);
  // Base64 text is plain ASCII, so narrowing it character by character loses nothing.
  EXPECT_NE(xml.find("<adjPreMZ>" + std::string(base64.begin(), base64.end()) + "</adjPreMZ>"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<adjPreMZ xsi:nil=\"true\"/>"), std::string::npos) << xml;
}
