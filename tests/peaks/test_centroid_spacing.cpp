// The charge a centroided spectrum shows at a precursor m/z, read from its centroids' spacing:
// 1.0, 0.5, 0.33 apart for 1+, 2+, 3+, whatever width the centroids would be uncentroided to.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "eng/centroid_spacing.h"
#include "eng/signal.h"

namespace {

using raxoeng::CentroidSpacing;
using raxoeng::SpectrumPoints;

struct Envelope {
  double mz;      // monoisotopic m/z
  int charge;     // positive
  double height;  // of the tallest isotope
};

// One centroid per isotope of every envelope down to 2% of its tallest, each moved by up to
// `error` times its m/z (a seeded draw, as an instrument's m/z errors), plus `extra` points.
SpectrumPoints centroids(const std::vector<Envelope>& envelopes, double error = 0.0,
                         const SpectrumPoints& extra = {})
{
  SpectrumPoints points = extra;
  std::vector<double> terms;
  std::mt19937 draw(7);
  for (const Envelope& e : envelopes) {
    raxoeng::isotopeEnvelope(e.mz * e.charge, terms);
    const double top = *std::max_element(terms.begin(), terms.end());
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (terms[k] < 0.02 * top) continue;
      const double mz = e.mz + static_cast<double>(k) * raxoeng::Signal::kIsotopeSpacing / e.charge;
      const double share = 2.0 * static_cast<double>(draw()) / static_cast<double>(std::mt19937::max()) - 1.0;
      points.push_back({mz * (1.0 + share * error), e.height * terms[k] / top});
    }
  }
  std::sort(points.begin(), points.end(), [](const raxoeng::DsPoint& a, const raxoeng::DsPoint& b) { return a.mz < b.mz; });
  return points;
}

// Envelopes of finer spacing elsewhere in the survey: its centroids can show charges up to 4.
const std::vector<Envelope> kOthers = {{450.27, 4, 20000.0}, {820.41, 3, 9000.0}, {1210.6, 2, 30000.0}};

std::vector<Envelope> withOthers(std::vector<Envelope> envelopes)
{
  envelopes.insert(envelopes.end(), kOthers.begin(), kOthers.end());
  return envelopes;
}

TEST(CentroidSpacing, ChargeIsTheSpacingOfTheCentroidsAtTheMz)
{
  const double half2 = raxoeng::Signal::kIsotopeSpacing / 2.0;
  struct Case {
    const char* name;
    SpectrumPoints points;
    double mz;
    int16_t ceiling;
    int16_t expected;
  };
  const int16_t unknown = raxoeng::kUnknownCharge;
  const std::vector<Case> cases = {
      {"1+, 1.0 apart", centroids(withOthers({{700.4, 1, 50000.0}})), 700.4, 3, 1},
      {"2+, 0.5 apart", centroids(withOthers({{700.4, 2, 50000.0}})), 700.4, 3, 2},
      {"3+, 0.33 apart", centroids(withOthers({{700.4, 3, 50000.0}})), 700.4, 3, 3},
      {"2+, its second isotope asked for", centroids(withOthers({{700.4, 2, 50000.0}})), 700.4 + half2, 3, 2},
      {"1+ of a small mass, two isotopes", centroids(withOthers({{420.2, 1, 8000.0}})), 420.2, 3, 1},
      {"3+, m/z errors of 10 ppm", centroids(withOthers({{900.45, 3, 50000.0}}), 1e-5), 900.45, 3, 3},
      {"1+, m/z errors of 10 ppm", centroids(withOthers({{900.45, 1, 50000.0}}), 1e-5), 900.45, 3, 1},
      {"1+ beside a stray centroid half a spacing up",
       centroids(withOthers({{1100.5, 1, 50000.0}}), 0.0, {{1100.5 + half2, 20000.0}}), 1100.5, 3, 1},
      {"1+ over a weak carpet every 0.25",
       centroids(withOthers({{800.3, 1, 50000.0}}), 0.0,
                 {{799.55, 900.0}, {799.8, 700.0}, {800.05, 800.0}, {800.55, 900.0}, {800.8, 600.0}, {801.05, 700.0}}),
       800.3, 3, 1},
      // Taken from a generated survey: the 2+ envelope's centroids lie 0.035 off the 3+ chain's
      // first step, and make a chain at 2 as long as the 3+ envelope's own.
      {"3+ overlapped by a 2+ envelope 0.47 up",
       {{1082.8167, 12682.0}, {1083.151, 26410.0}, {1083.2827, 39954.0}, {1083.4852, 27499.0}, {1083.7842, 55493.0},
        {1083.8196, 19088.0}, {1084.1539, 9938.0}, {1084.2856, 38537.0}, {1084.4882, 4139.0}, {1084.787, 17842.0},
        {1084.8225, 1437.0}, {1085.2885, 6195.0}, {1085.7899, 1721.0}},
       1082.8167, 3, 3},
      // Also from a generated survey: a 1+ envelope 0.96 above the 3+ envelope's fourth isotope
      // would carry its chain at 1 on, longer than its own, at a tolerance of a tenth of 1.0.
      {"3+ beside a 1+ envelope 0.04 off its chain at 1",
       {{644.2117, 15408.0}, {644.546, 19078.0}, {644.8803, 11811.0}, {645.2146, 4874.0}, {645.5489, 1509.0},
        {646.1755, 54962.0}, {647.1783, 22753.0}, {648.1811, 7000.0}},
       644.2117, 3, 3},
      // From generated surveys whose centroids carry m/z errors of 20 ppm: the 2+ and 3+
      // envelopes' own steps lie just past the tolerance, their chains at 1 through the
      // isotopes two and three apart within it.
      {"2+ whose steps the m/z errors carry past the tolerance",
       {{1346.1664, 1850.0}, {1346.6332, 3194.0}, {1347.168, 2757.0}, {1347.583, 1289.0}, {1347.6545, 1587.0},
        {1348.2208, 685.0}, {1348.6366, 236.0}, {1348.6403, 1114.0}},
       1346.1664, 3, unknown},
      {"3+ whose steps the m/z errors carry past the tolerance",
       {{1162.568, 1065.0}, {1162.8606, 2381.0}, {1163.1718, 2662.0}, {1163.538, 1984.0}, {1163.8564, 1109.0},
        {1164.2076, 496.0}},
       1162.568, 3, unknown},
      // From a generated survey under a carpet of 5,000 weak centroids: pairs lie anywhere, the
      // survey's step precision passes the widest tolerance, and the 3+ envelope's chain at 2
      // through the carpet would be its longest.
      {"3+ under a dense carpet of centroids",
       {{989.0732, 1471.0}, {989.2029, 2935.0}, {989.2876, 2719.0}, {989.4484, 1006.0}, {989.5702, 466.0}, {990.0917, 609.0}, {990.2618, 680.0}, {990.2918, 1185.0}, {990.3182, 2670.0}, {990.5781, 2567.0}, {990.8326, 707.0}, {990.9065, 4890.0}, {991.0905, 676.0}, {991.2416, 4657.0}, {991.4592, 615.0}, {991.576, 2957.0}, {991.8439, 2161.0}, {991.8586, 344.0}, {991.9058, 1408.0}, {992.0109, 2630.0}, {992.0891, 2710.0}},
       990.5781, 3, unknown},
      {"4+ above the ceiling of 3 (a chain at 2 as well)", centroids(withOthers({{700.4, 4, 50000.0}})), 700.4, 3,
       unknown},
      {"4+ at a ceiling of 4", centroids(withOthers({{700.4, 4, 50000.0}})), 700.4, 4, 4},
      {"6+ above the ceiling of 3 (chains at 2 and 3 as well)", centroids(withOthers({{1000.7, 6, 50000.0}})), 1000.7,
       3, unknown},
      {"6+ at a ceiling of 6", centroids(withOthers({{1000.7, 6, 50000.0}})), 1000.7, 6, 6},
      {"a lone centroid", centroids(kOthers, 0.0, {{700.4, 50000.0}}), 700.4, 3, unknown},
      {"no centroid at the m/z", centroids(withOthers({{700.4, 1, 50000.0}})), 700.9, 3, unknown},
      // An ion trap's unit-resolution survey: no two centroids closer than 0.6, so a 2+ envelope
      // could not have shown itself as one.
      {"centroids 1.0 apart, none closer than 0.6",
       {{441.72, 12000.0}, {442.48, 6000.0}, {443.55, 24000.0}, {444.32, 7000.0}, {445.35, 120000.0},
        {446.36, 58000.0}, {447.34, 30000.0}, {448.51, 9000.0}},
       445.35, 3, unknown},
      {"2+ where no centroids lie closer than 0.5", centroids({{445.35, 2, 120000.0}}), 445.35, 3, unknown},
      {"2+ where 3+ envelopes lie elsewhere", centroids({{445.35, 2, 120000.0}, {520.3, 3, 9000.0}}), 445.35, 3, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentroidSpacing(c.points).chargeAt(c.mz, c.ceiling), c.expected) << c.name;
  }
}

TEST(CentroidSpacing, ClosestIsTheSmallestGapBetweenNeighbours)
{
  EXPECT_EQ(CentroidSpacing({}).closest(), 0.0);
  EXPECT_EQ(CentroidSpacing({{500.0, 1.0}}).closest(), 0.0);
  EXPECT_DOUBLE_EQ(CentroidSpacing({{500.0, 1.0}, {500.5, 1.0}, {500.75, 1.0}, {502.0, 1.0}}).closest(), 0.25);
  EXPECT_EQ(CentroidSpacing({{500.0, 1.0}, {500.5, 1.0}}).chargeAt(500.0, 0), raxoeng::kUnknownCharge);
}

}  // namespace
