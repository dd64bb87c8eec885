#pragma once
// The runs of the peak-list golden cases, made in code at test time so that the tree holds no
// large inputs (the capacity benchmark makes its larger runs with it too): mzXML 2.1 runs with
// a correct scan index, and text XY spectra of
// isotope envelopes on a profile grid, or as centroids. Every value comes from plain
// arithmetic and a fixed linear congruential sequence (no library distribution, whose
// values may differ between library versions), so the same code always writes the same bytes.
//
// Shapes users have:
//   profile with its floor       every grid point stored, a noise floor under the envelopes
//   zero-suppressed profile      only the points of the envelopes, one zero on either side
//   centroided                   one stick per isotope
//   SIM windows                  MS scans of a few narrow windows each, the floor inside them
//   segments                     MS/MS scans of two m/z segments with nothing between them
//   many windows with gaps       MS/MS scans of one precursor, each a zero-suppressed window of
//                                its own, summed by the job into one list
//   two grid steps               MS/MS scans of one precursor stored at 0.01 and 0.025
//   stored without its floor     every point at or below a threshold left out (the floor's
//                                noise too), sampled finely (0.002 Da) or an MS survey scan
//   no charge                    the profile (with its floor) and centroided runs without the
//                                precursors' charges, and a centroided run of singly charged
//                                precursors without charges

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/network_floats.h"

namespace golden_runs {

struct Envelope {
  double mz;      // monoisotopic m/z
  int charge;
  double height;  // of the monoisotopic peak
};

// A fixed linear congruential sequence of small numbers in [0, 1).
class Noise {
public:
  explicit Noise(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
  double next()
  {
    m_state = m_state * 1664525u + 1013904223u;
    return static_cast<double>(m_state >> 8) / 16777216.0;
  }

private:
  uint32_t m_state;
};

// The isotope peaks of the envelopes: (m/z, height), Poisson abundances of the mass.
inline std::vector<std::pair<double, double>> isotopePeaks(const std::vector<Envelope>& envelopes)
{
  std::vector<std::pair<double, double>> peaks;
  for (const Envelope& e : envelopes) {
    const double lambda = e.mz * e.charge / 1800.0;
    double abundance = 1.0;
    for (int k = 0; k < 5; ++k) {
      if (k > 0) abundance *= lambda / k;
      if (abundance < 0.02) break;
      peaks.emplace_back(e.mz + k * 1.00335 / e.charge, e.height * abundance);
    }
  }
  return peaks;
}

// The summed Gaussian peaks of width `sigma` at `mz`.
inline double signalAt(const std::vector<std::pair<double, double>>& peaks, double mz, double sigma)
{
  double signal = 0.0;
  for (const auto& p : peaks) {
    const double d = (mz - p.first) / sigma;
    if (std::fabs(d) < 6.0) signal += p.second * std::exp(-0.5 * d * d);
  }
  return signal;
}

// MALDI envelopes (singly charged) between 800 and 1400, as time-of-flight instruments record them.
const std::vector<Envelope> kMaldi = {{842.51, 1, 9000.0}, {1045.56, 1, 20000.0}, {1179.60, 1, 12000.0},
                                      {1296.68, 1, 15000.0}};

// The intensities of a time-of-flight profile at the m/z of each bin: the peaks of width
// `sigma` on a floor of 20 to 30.
inline std::vector<double> binIntensities(const std::vector<double>& binMz, const std::vector<Envelope>& envelopes,
                                          double sigma, uint32_t seed)
{
  const auto peaks = isotopePeaks(envelopes);
  Noise noise(seed);
  std::vector<double> values;
  values.reserve(binMz.size());
  for (const double mz : binMz) values.push_back(std::floor(signalAt(peaks, mz, sigma) + 20.0 + 10.0 * noise.next()));
  return values;
}

// Profile points (m/z, intensity) over [low, high] at `step`: Gaussian peaks of width
// `sigma`, on a floor of 20 to 30 with the floor, else without it (only the points of the
// peaks and one zero on either side of each run of them).
inline std::vector<float> profile(double low, double high, double step, const std::vector<Envelope>& envelopes,
                                  double sigma, bool withFloor, uint32_t seed)
{
  const auto peaks = isotopePeaks(envelopes);
  Noise noise(seed);
  const long count = std::lround((high - low) / step) + 1;
  std::vector<double> signal(static_cast<std::size_t>(count), 0.0);
  for (long i = 0; i < count; ++i) {
    signal[static_cast<std::size_t>(i)] = signalAt(peaks, low + step * static_cast<double>(i), sigma);
  }
  std::vector<float> values;
  for (long i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const double mz = low + step * static_cast<double>(i);
    const double floorValue = 20.0 + 10.0 * noise.next();
    if (withFloor) {
      values.push_back(static_cast<float>(mz));
      values.push_back(static_cast<float>(std::floor(signal[at] + floorValue)));
      continue;
    }
    const auto above = [&](long j) { return j >= 0 && j < count && signal[static_cast<std::size_t>(j)] >= 1.0; };
    if (above(i) || above(i - 1) || above(i + 1)) {
      values.push_back(static_cast<float>(mz));
      values.push_back(static_cast<float>(above(i) ? std::floor(signal[at]) : 0.0));
    }
  }
  return values;
}

// One stick per isotope peak, its area standing for the height.
inline std::vector<float> centroids(const std::vector<Envelope>& envelopes)
{
  auto peaks = isotopePeaks(envelopes);
  std::sort(peaks.begin(), peaks.end());
  std::vector<float> values;
  for (const auto& p : peaks) {
    values.push_back(static_cast<float>(p.first));
    values.push_back(static_cast<float>(std::floor(p.second)));
  }
  return values;
}

// Twelve fragments of a precursor, mostly singly charged, between 260 and 740.
inline std::vector<Envelope> fragments(double precursor)
{
  std::vector<Envelope> out;
  for (int k = 0; k < 12; ++k) {
    const int charge = k % 4 == 3 ? 2 : 1;
    const double mz = 262.13 + 39.7 * k + 0.0113 * k * k + std::fmod(precursor, 1.0) * 0.1;
    out.push_back({mz, charge, 4000.0 + 900.0 * ((k * 7) % 11)});
  }
  return out;
}

const std::vector<Envelope> kSurvey = {{600.30, 2, 50000.0}, {605.80, 3, 20000.0}};

// One scan of a run: m/z and intensity pairs as 32-bit floats.
struct Scan {
  int num = 0;
  int msLevel = 1;
  double seconds = 0.0;
  std::vector<float> values;
  double precursor = 0.0;  // none when 0
  int charge = 0;          // none when 0
};

inline Scan scan(int num, int level, double seconds, std::vector<float> values, double precursor = 0.0, int charge = 0)
{
  return Scan{num, level, seconds, std::move(values), precursor, charge};
}

using testdata::networkFloats;

// Writes an mzXML 2.1 run scan by scan, each scan closed before the next, with its index.
class MzXmlWriter {
public:
  MzXmlWriter(std::ostream& out, std::size_t scanCount, bool centroided) : m_out(out)
  {
    put("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<mzXML xmlns=\"http://sashimi.sourceforge.net/schema_revision/mzXML_2.1\">\n"
        " <msRun scanCount=\"" + std::to_string(scanCount) + "\" startTime=\"PT1S\">\n"
        "  <dataProcessing centroided=\"" + (centroided ? "1" : "0") + "\">\n"
        "   <software type=\"conversion\" name=\"golden\" version=\"1\"/>\n  </dataProcessing>\n");
  }
  void add(const Scan& s)
  {
    m_offsets.push_back(m_size + 1);
    char text[160];
    std::snprintf(text, sizeof text, " <scan num=\"%d\" msLevel=\"%d\" peaksCount=\"%zu\" polarity=\"+\"\n"
                  "  retentionTime=\"PT%.3fS\" totIonCurrent=\"1000\">\n", s.num, s.msLevel, s.values.size() / 2, s.seconds);
    put(text);
    if (s.precursor > 0.0) {
      if (s.charge > 0)
        std::snprintf(text, sizeof text, "  <precursorMz precursorIntensity=\"10\" precursorCharge=\"%d\">%.4f</precursorMz>\n",
                      s.charge, s.precursor);
      else
        std::snprintf(text, sizeof text, "  <precursorMz precursorIntensity=\"10\">%.4f</precursorMz>\n", s.precursor);
      put(text);
    }
    put("  <peaks precision=\"32\" byteOrder=\"network\" pairOrder=\"m/z-int\">" + networkFloats(s.values) +
        "</peaks>\n </scan>\n");
  }
  void finish()
  {
    put(" </msRun>\n");
    const std::size_t indexOffset = m_size + 1;
    put(" <index name=\"scan\">\n");
    for (std::size_t i = 0; i < m_offsets.size(); ++i)
      put("  <offset id=\"" + std::to_string(i + 1) + "\">" + std::to_string(m_offsets[i]) + "</offset>\n");
    put(" </index>\n <indexOffset>" + std::to_string(indexOffset) + "</indexOffset>\n</mzXML>\n");
  }
  std::size_t size() const { return m_size; }

private:
  void put(const std::string& text)
  {
    m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
    m_size += text.size();
  }
  std::ostream& m_out;
  std::size_t m_size = 0;
  std::vector<std::size_t> m_offsets;
};

inline std::string mzxml(const std::vector<Scan>& scans, bool centroided)
{
  std::ostringstream out;
  MzXmlWriter writer(out, scans.size(), centroided);
  for (const Scan& s : scans) writer.add(s);
  writer.finish();
  return out.str();
}

// A survey scan and MS/MS scans of its two precursors (three of the first, two of the
// second), as profiles with or without their floor.
inline std::vector<Scan> profileScans(bool withFloor)
{
  const double step = 0.02, sigma = 0.03;
  std::vector<Scan> scans;
  scans.push_back(scan(1, 1, 60.0, profile(590.0, 615.0, 0.01, kSurvey, 0.02, withFloor, 1)));
  for (int i = 0; i < 3; ++i)
    scans.push_back(scan(2 + i, 2, 60.5 + 0.5 * i, profile(250.0, 750.0, step, fragments(600.30), sigma, withFloor, 2 + i),
                         600.30, 2));
  scans.push_back(scan(5, 1, 62.0, profile(590.0, 615.0, 0.01, kSurvey, 0.02, withFloor, 5)));
  for (int i = 0; i < 2; ++i)
    scans.push_back(scan(6 + i, 2, 62.5 + 0.5 * i, profile(250.0, 750.0, step, fragments(605.80), sigma, withFloor, 6 + i),
                         605.80, 3));
  return scans;
}

inline std::string profileRun(bool withFloor) { return mzxml(profileScans(withFloor), false); }

// The same scans as centroids.
inline std::vector<Scan> centroidedScans()
{
  std::vector<Scan> scans;
  scans.push_back(scan(1, 1, 60.0, centroids(kSurvey)));
  for (int i = 0; i < 3; ++i) scans.push_back(scan(2 + i, 2, 60.5 + 0.5 * i, centroids(fragments(600.30)), 600.30, 2));
  scans.push_back(scan(5, 1, 62.0, centroids(kSurvey)));
  for (int i = 0; i < 2; ++i) scans.push_back(scan(6 + i, 2, 62.5 + 0.5 * i, centroids(fragments(605.80)), 605.80, 3));
  return scans;
}

inline std::string centroidedRun() { return mzxml(centroidedScans(), true); }

// The same scans with no precursor charge in the file (as ion traps and many converters write
// them): the charge is the survey scan's to tell (600.30 is 2+, 605.80 3+ there).
inline std::vector<Scan> withoutCharges(std::vector<Scan> scans)
{
  for (Scan& s : scans) s.charge = 0;
  return scans;
}

// Singly charged precursors with no charge in the file, centroided (as MALDI TOF/TOF runs and
// many converters of small-molecule runs give them): the survey's centroids 1.0 apart show 1+
// at 652.33 and 850.43, and its 2+ and 3+ envelopes elsewhere show it could have shown more.
const std::vector<Envelope> kSinglySurvey = {
    {560.28, 3, 15000.0}, {652.33, 1, 50000.0}, {731.86, 2, 20000.0}, {850.43, 1, 30000.0}};

// The fragments of a singly charged precursor: 1+ envelopes below it.
inline std::vector<Envelope> singlyFragments(double precursor)
{
  std::vector<Envelope> out;
  for (int k = 0; k < 11; ++k) {
    const double mz = 175.12 + (precursor - 200.0) * k / 11.0 + 0.0071 * k * k;
    out.push_back({mz, 1, 3000.0 + 1100.0 * ((k * 5) % 9)});
  }
  return out;
}

inline std::string singlyCentroidedRun()
{
  std::vector<Scan> scans;
  scans.push_back(scan(1, 1, 60.0, centroids(kSinglySurvey)));
  for (int i = 0; i < 3; ++i) scans.push_back(scan(2 + i, 2, 60.5 + 0.5 * i, centroids(singlyFragments(652.33)), 652.33, 0));
  scans.push_back(scan(5, 1, 62.0, centroids(kSinglySurvey)));
  for (int i = 0; i < 2; ++i) scans.push_back(scan(6 + i, 2, 62.5 + 0.5 * i, centroids(singlyFragments(850.43)), 850.43, 0));
  return mzxml(scans, true);
}

inline std::string simWindowsRun()
{
  const std::vector<Envelope> envelopes = {{500.27, 1, 30000.0}, {650.33, 2, 25000.0}, {800.41, 1, 18000.0}};
  std::vector<Scan> scans;
  for (int i = 0; i < 4; ++i) {
    std::vector<float> values;
    for (const double low : {499.5, 649.5, 799.5}) {
      const std::vector<float> window = profile(low, low + 3.5, 0.01, envelopes, 0.02, true, 10 + i);
      values.insert(values.end(), window.begin(), window.end());
    }
    scans.push_back(scan(1 + i, 1, 30.0 + i, values));
  }
  return mzxml(scans, false);
}

// MS/MS scans of two segments (250-420 and 560-750) with nothing stored between them.
inline std::string segmentsRun()
{
  std::vector<Scan> scans;
  scans.push_back(scan(1, 1, 60.0, profile(590.0, 615.0, 0.01, kSurvey, 0.02, true, 1)));
  for (int i = 0; i < 2; ++i) {
    std::vector<float> values = profile(250.0, 420.0, 0.02, fragments(600.30), 0.03, true, 20 + i);
    const std::vector<float> high = profile(560.0, 750.0, 0.02, fragments(600.30), 0.03, true, 30 + i);
    values.insert(values.end(), high.begin(), high.end());
    scans.push_back(scan(2 + i, 2, 60.5 + 0.5 * i, values, 600.30, 2));
  }
  return mzxml(scans, false);
}

// `windows` MS/MS scans of one precursor, one after another, each a zero-suppressed window of
// 60 Da (starting 30 Da after the one before, so each overlaps the next; the 17th starts again
// at the first), summed by the job into one list; written to `out`.
inline void writeManyWindowsRun(std::ostream& out, int windows)
{
  MzXmlWriter writer(out, static_cast<std::size_t>(windows) + 1, false);
  writer.add(scan(1, 1, 60.0, profile(590.0, 615.0, 0.01, kSurvey, 0.02, true, 1)));
  for (int i = 0; i < windows; ++i) {
    const double low = 250.0 + 30.0 * (i % 16);
    writer.add(scan(2 + i, 2, 60.2 + 0.2 * i, profile(low, low + 60.0, 0.02, fragments(600.30), 0.03, false, 40 + i),
                    600.30, 2));
  }
  writer.finish();
}

// `windows` MS scans, each one window of 1 Da next to the last (400-401, 401-402, ...) with
// one singly charged envelope at 0.3 Da into it, stored without its floor (data every 0.005 Da
// where the peaks are, nothing elsewhere), summed by the job into one list; written to `out`.
inline void writeAdjacentWindowsRun(std::ostream& out, int windows)
{
  MzXmlWriter writer(out, static_cast<std::size_t>(windows), false);
  for (int i = 0; i < windows; ++i) {
    const double low = 400.0 + i;
    const std::vector<Envelope> envelope = {{low + 0.3, 1, 5000.0 + 100.0 * (i % 13)}};
    writer.add(scan(1 + i, 1, 30.0 + 0.1 * i, profile(low, low + 1.0, 0.005, envelope, 0.01, false, 100 + i)));
  }
  writer.finish();
}

inline std::string adjacentWindowsRun(int windows)
{
  std::ostringstream out;
  writeAdjacentWindowsRun(out, windows);
  return out.str();
}

inline std::string manyWindowsRun(int windows)
{
  std::ostringstream out;
  writeManyWindowsRun(out, windows);
  return out.str();
}

// Two MS/MS scans of one precursor on grids of different steps (0.01 and 0.025), with floor.
inline std::string twoStepsRun()
{
  std::vector<Scan> scans;
  scans.push_back(scan(1, 1, 60.0, profile(590.0, 615.0, 0.01, kSurvey, 0.02, true, 1)));
  scans.push_back(scan(2, 2, 60.5, profile(250.0, 750.0, 0.01, fragments(600.30), 0.03, true, 60), 600.30, 2));
  scans.push_back(scan(3, 2, 61.0, profile(250.0, 750.0, 0.025, fragments(600.30), 0.03, true, 61), 600.30, 2));
  return mzxml(scans, false);
}

// Profile points (m/z, intensity) over [low, high] at `step` as an instrument stores them
// without their floor: Gaussian peaks of width `sigma` on a floor spread evenly over
// [floorLow, floorHigh], every point at or below `threshold` left out and, with `zeroBeside`,
// one zero kept beside each stretch of the points kept.
inline std::vector<float> storedWithoutFloor(double low, double high, double step, const std::vector<Envelope>& envelopes,
                                             double sigma, double floorLow, double floorHigh, double threshold,
                                             bool zeroBeside, uint32_t seed)
{
  const auto peaks = isotopePeaks(envelopes);
  Noise noise(seed);
  const long count = std::lround((high - low) / step) + 1;
  std::vector<double> values(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    const double mz = low + step * static_cast<double>(i);
    values[static_cast<std::size_t>(i)] =
        std::floor(signalAt(peaks, mz, sigma) + floorLow + (floorHigh - floorLow) * noise.next());
  }
  const auto kept = [&](long j) { return j >= 0 && j < count && values[static_cast<std::size_t>(j)] > threshold; };
  std::vector<float> out;
  for (long i = 0; i < count; ++i) {
    if (!kept(i) && !(zeroBeside && (kept(i - 1) || kept(i + 1)))) continue;
    out.push_back(static_cast<float>(low + step * static_cast<double>(i)));
    out.push_back(static_cast<float>(kept(i) ? values[static_cast<std::size_t>(i)] : 0.0));
  }
  return out;
}

// An MS/MS scan of the fragments (a twentieth of their height: their flanks cross the threshold
// slowly) sampled every 0.002 Da on a floor of 10 to 30, every point of 45 or less left out.
inline std::string fineZeroSuppressedRun()
{
  std::vector<Envelope> weak = fragments(600.30);
  for (Envelope& e : weak) e.height /= 20.0;
  return mzxml({scan(1, 2, 60.0, storedWithoutFloor(250.0, 750.0, 0.002, weak, 0.021, 10.0, 30.0, 45.0, false, 90),
                     600.30, 2)},
               false);
}

// An MS/MS scan of the fragments (a fifth to a twentieth of their height) sampled every 0.01 Da
// on a floor of 3 to 7, stored without it at an absolute threshold far above it: every point of
// 100 or less left out.
inline std::string highThresholdRun()
{
  std::vector<Envelope> weak = fragments(600.30);
  for (std::size_t k = 0; k < weak.size(); ++k) weak[k].height /= 5.0 + 15.0 * static_cast<double>(k % 3) / 2.0;
  return mzxml({scan(1, 2, 60.0, storedWithoutFloor(250.0, 750.0, 0.01, weak, 0.025, 3.0, 7.0, 100.0, false, 92),
                     600.30, 2)},
               false);
}

// An MS/MS scan of ion counts every 0.01 Da: the fragments at 4 to 40 ions at their top over a
// carpet of 0.02 stray ions a point, each point a Poisson draw, the points that counted none left
// out.
inline std::string ionCountingRun()
{
  std::vector<Envelope> few = fragments(600.30);
  for (std::size_t k = 0; k < few.size(); ++k) few[k].height = 4.0 + 36.0 * static_cast<double>((k * 5) % 12) / 11.0;
  const auto peaks = isotopePeaks(few);
  Noise noise(93);
  std::vector<float> out;
  const long count = std::lround((750.0 - 250.0) / 0.01) + 1;
  for (long i = 0; i < count; ++i) {
    const double mz = 250.0 + 0.01 * static_cast<double>(i);
    // A Poisson draw by the product of uniforms (Knuth), the mean at most some tens.
    const double limit = std::exp(-(signalAt(peaks, mz, 0.025) + 0.02));
    int ions = 0;
    for (double product = noise.next(); product > limit; product *= noise.next()) ++ions;
    if (ions == 0) continue;
    out.push_back(static_cast<float>(mz));
    out.push_back(static_cast<float>(ions));
  }
  return mzxml({scan(1, 2, 60.0, out, 600.30, 2)}, false);
}

// The clusters of an MS survey scan: three singly charged, two doubly charged.
const std::vector<Envelope> kSurveyClusters = {
    {450.25, 1, 8000.0}, {500.269, 2, 9000.0}, {620.3, 1, 6000.0}, {800.418, 2, 5000.0}, {910.45, 1, 7000.0}};

// One MS survey scan of kSurveyClusters every 0.01 Da on a floor of 5 to 8: stored whole, without
// its floor (every point of 20 or less left out), or without it and one zero kept beside each
// stretch.
enum class Stored { whole, withoutFloor, withoutFloorZeroBeside };
inline std::string surveyScanRun(Stored stored)
{
  const std::vector<float> values =
      storedWithoutFloor(400.0, 1000.0, 0.01, kSurveyClusters, 0.034, 5.0, 8.0, stored == Stored::whole ? -1.0 : 20.0,
                         stored == Stored::withoutFloorZeroBeside, 91);
  return mzxml({scan(1, 1, 60.0, values)}, false);
}

// Every occurrence of `from` in `text` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A text XY spectrum: "m/z intensity" lines.
inline std::string textXy(const std::vector<float>& values)
{
  std::string text;
  char line[64];
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    std::snprintf(line, sizeof line, "%.4f %.0f\n", static_cast<double>(values[i]), static_cast<double>(values[i + 1]));
    text += line;
  }
  return text;
}

}  // namespace golden_runs
